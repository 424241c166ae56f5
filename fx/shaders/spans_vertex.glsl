#version 410 core
// Vertex stage that draws one quad per row of tiles, over the row's span of
// tiles that can show something (tiles_spans.glsl), six vertices an instance:
// instance i is tile row i. A row without such a tile collapses outside the
// clip volume. fxSpanMargin grows every span on each side (uv), for a pass
// whose reads reach past its pixel. uv runs 0..1 across the whole output as
// a single quad's would, and the fragment stages that draw with it take
// their positions from gl_FragCoord, so a pixel's value does not depend on
// which quad drew it.
uniform sampler2D fxTileSpans; // a texel per tile row: r the first tile, g one past the last
uniform vec4 fxTileGrid;       // columns, rows, one tile's width and height in uv
uniform vec2 fxSpanMargin;     // uv added to each side of a span

out vec2 uv;

void main()
{
	const vec2 corners[6] = vec2[6]( vec2( 0.0, 1.0 ), vec2( 1.0, 1.0 ), vec2( 0.0, 0.0 ), vec2( 0.0, 0.0 ),
									 vec2( 1.0, 1.0 ), vec2( 1.0, 0.0 ) );
	int row = gl_InstanceID;
	vec4 span = texelFetch( fxTileSpans, ivec2( 0, row ), 0 );
	vec2 lo = clamp( vec2( span.r, float( row ) ) * fxTileGrid.zw - fxSpanMargin, 0.0, 1.0 );
	vec2 hi = clamp( vec2( span.g, float( row + 1 ) ) * fxTileGrid.zw + fxSpanMargin, 0.0, 1.0 );
	uv = mix( lo, hi, corners[gl_VertexID % 6] );
	gl_Position = span.r < span.g ? vec4( uv * 2.0 - 1.0, 0.0, 1.0 ) : vec4( 2.0, 2.0, 2.0, 1.0 );
}
