#version 410 core
// Depth only, drawn with colour writes off over the spans of tiles that can
// show something before the main pass, whose depth test then turns the rest
// away.
//
// Built with RIM_DEPTH, it marks the main pass's spans for Studio 3D split
// at its rim tube's reach (TileMap.h): the tiles whose texel in the tile
// map has g set get depth 0, the near quad's (ScreenQuad::DrawNear), the
// others the quad's own; each quad meets its own tiles with an equal test.
#ifdef RIM_DEPTH
uniform sampler2D tileMap; // a texel per tile: g above 0.5 where the rim tube can reach
uniform float tileSize;    // pixels
#endif

in vec2 uv;
out vec4 fragColor;

void main()
{
#ifdef RIM_DEPTH
	ivec2 tile = ivec2( gl_FragCoord.xy / tileSize );
	gl_FragDepth = texelFetch( tileMap, tile, 0 ).g > 0.5 ? 0.0 : gl_FragCoord.z;
#endif
	fragColor = vec4( 0.0 );
}
