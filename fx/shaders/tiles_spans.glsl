#version 410 core
// Row spans of the tile map: for each row of tiles, the first tile that can
// show something and one past the last (r >= g: none). The passes that draw
// only where something can be shown then draw one quad per row (spans_vertex)
// instead of one per tile, which a rasterizer sets up far faster; the empty
// tiles a span takes in are drawn as always, which is exact, only less cheap.
uniform sampler2D tileMap; // a texel per tile: r above 0.5 where something can be drawn

in vec2 uv;
out vec4 fragColor;

void main()
{
	int row = int( gl_FragCoord.y );
	int columns = textureSize( tileMap, 0 ).x;
	int first = columns;
	int last = -1;
	for ( int x = 0; x < columns; x++ )
	{
		float marked = texelFetch( tileMap, ivec2( x, row ), 0 ).r;
		if ( marked > 0.5 )
		{
			first = min( first, x );
			last = x;
		}
	}
	fragColor = vec4( float( first ), float( last + 1 ), 0.0, 0.0 );
}
