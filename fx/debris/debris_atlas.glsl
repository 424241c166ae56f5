#version 410 core
// Debris atlas: 12 x 8 tiles of 32 x 32 texels, piece i in column i mod 12 and
// row i / 12 from the bottom. A piece born this frame gets the square of the
// effect output it broke away from; every other tile is carried over.
uniform sampler2D fxTex;     // this frame's effect output
uniform sampler2D prevAtlas; // the atlas of the previous step
uniform sampler2D s0Tex;     // this frame's new state, stage 0 (birth position)
uniform sampler2D s2Tex;     // this frame's new state, stage 2 (size, spawned)
uniform float aspect;

in vec2 uv;
out vec4 fragColor;

void main()
{
	ivec2 t = clamp( ivec2( floor( uv * vec2( 12.0, 8.0 ) ) ), ivec2( 0 ), ivec2( 11, 7 ) );
	int i = t.y * 12 + t.x;
	vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	if ( S2.z < 0.5 )
	{
		fragColor = texture( prevAtlas, uv );
		return;
	}
	// The tile spans the piece's size (a half edge in frame heights) around
	// its birth position.
	vec2 loc = fract( uv * vec2( 12.0, 8.0 ) ) * 2.0 - 1.0;
	vec2 c = texelFetch( s0Tex, ivec2( i, 0 ), 0 ).xy;
	fragColor = texture( fxTex, c + loc * S2.x * vec2( 1.0 / max( aspect, 1e-4 ), 1.0 ) );
}
