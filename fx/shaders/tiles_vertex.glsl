#version 410 core
// Vertex stage that draws the output as a grid of tiles, six vertices a tile
// (two triangles) in one draw, for the passes that skip the tiles where
// nothing can be drawn: vertices 6 i to 6 i + 5 cover tile (i mod columns,
// i / columns). A tile whose class in fxTileMap differs from fxTileClass
// collapses outside the clip volume and draws nothing; class -1 draws every
// tile. Each fragment sees exactly what it would see from a single quad over
// the output: uv 0..1 across it (for pass programs) and i_uv = uv * maxUV (for
// the main program), so skipping tiles changes no drawn pixel.
uniform vec2 maxUV;
uniform sampler2D fxTileMap; // a texel per tile in each band of rows: any channel above 0 where something can be drawn
uniform vec4 fxTileGrid;     // columns, rows, one tile's width and height in uv
uniform float fxTileClass;   // 1: the tiles that draw, 0: the empty ones, -1: every tile
uniform float fxTileBands;   // bands of the grid's rows the map stacks, one above the other

out vec2 uv;
out vec2 i_uv;

void main()
{
	const vec2 corners[6] = vec2[6]( vec2( 0.0, 1.0 ), vec2( 1.0, 1.0 ), vec2( 0.0, 0.0 ), vec2( 0.0, 0.0 ),
									 vec2( 1.0, 1.0 ), vec2( 1.0, 0.0 ) );
	int columns = max( int( fxTileGrid.x ), 1 );
	int index = gl_VertexID / 6;
	ivec2 tile = ivec2( index % columns, index / columns );
	// The last row and column end at the output's edge.
	uv = min( ( vec2( tile ) + corners[gl_VertexID % 6] ) * fxTileGrid.zw, vec2( 1.0 ) );
	i_uv = uv * maxUV;
	// The map may stack bands of the grid's rows (debris_tiles.glsl): a tile
	// draws where its texel in any band says so.
	int rows = max( int( fxTileGrid.y ), 1 );
	int bands = max( int( fxTileBands ), 1 );
	bool drawn = false;
	for ( int band = 0; band < bands; band++ )
		drawn = drawn || any( greaterThan( texelFetch( fxTileMap, tile + ivec2( 0, band * rows ), 0 ), vec4( 0.0 ) ) );
	bool draws = fxTileClass < 0.0 || drawn == ( fxTileClass > 0.5 );
	gl_Position = draws ? vec4( uv * 2.0 - 1.0, 0.0, 1.0 ) : vec4( 2.0, 2.0, 2.0, 1.0 );
}
