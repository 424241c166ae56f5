#version 410 core
// Vertex stage that draws one quad per row of tiles, over the row's span of
// tiles that can show something (from the first such tile of the row to the
// last), six vertices a row in one draw: vertices 6 i to 6 i + 5 are tile
// row i, whose span each vertex finds in the tile map itself. A row without such a tile collapses
// outside the clip volume. fxSpanMargin grows every span on each side (uv),
// for a pass whose reads reach past its pixel. The empty tiles a span takes
// in are drawn as always, which is exact, only less cheap; one quad a row
// sets up far faster than one a tile. uv runs 0..1 across the whole output
// as a single quad's would, and the fragment stages that draw with it take
// their positions from gl_FragCoord, so a pixel's value does not depend on
// which quad drew it.
uniform sampler2D fxTileMap; // a texel per tile: r above 0.5 where something can be drawn
uniform vec4 fxTileGrid;     // columns, rows, one tile's width and height in uv
uniform vec2 fxSpanMargin;   // uv added to each side of a span
uniform float fxAllTiles;    // 1: every tile of every row, whatever the map holds

out vec2 uv;

void main()
{
	const vec2 corners[6] = vec2[6]( vec2( 0.0, 1.0 ), vec2( 1.0, 1.0 ), vec2( 0.0, 0.0 ), vec2( 0.0, 0.0 ),
									 vec2( 1.0, 1.0 ), vec2( 1.0, 0.0 ) );
	int row = gl_VertexID / 6;
	int columns = max( int( fxTileGrid.x ), 1 );
	int first = fxAllTiles > 0.5 ? 0 : columns;
	int last = fxAllTiles > 0.5 ? columns - 1 : -1;
	for ( int x = 0; x < ( fxAllTiles > 0.5 ? 0 : columns ); x++ )
	{
		if ( texelFetch( fxTileMap, ivec2( x, row ), 0 ).r > 0.5 )
		{
			first = min( first, x );
			last = x;
		}
	}
	vec2 lo = clamp( vec2( float( first ), float( row ) ) * fxTileGrid.zw - fxSpanMargin, 0.0, 1.0 );
	vec2 hi = clamp( vec2( float( last + 1 ), float( row + 1 ) ) * fxTileGrid.zw + fxSpanMargin, 0.0, 1.0 );
	uv = mix( lo, hi, corners[gl_VertexID % 6] );
	gl_Position = first <= last ? vec4( uv * 2.0 - 1.0, 0.0, 1.0 ) : vec4( 2.0, 2.0, 2.0, 1.0 );
}
