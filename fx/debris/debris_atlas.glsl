#version 410 core
// Debris atlas: FX_DEBRIS_ATLAS_COLUMNS x FX_DEBRIS_ATLAS_ROWS tiles
// (fx/SharedConstants.h), piece i in column i mod FX_DEBRIS_ATLAS_COLUMNS and
// row i / FX_DEBRIS_ATLAS_COLUMNS from the bottom. A piece born this frame
// gets the square of the effect output it broke away from; every other tile
// is carried over.
uniform sampler2D fxTex;     // this frame's effect output
uniform sampler2D prevAtlas; // the atlas of the previous step
uniform sampler2D s0Tex;     // this frame's new state, stage 0 (birth position)
uniform sampler2D s2Tex;     // this frame's new state, stage 2 (size, spawned)
uniform float aspect;

in vec2 uv;
out vec4 fragColor;

void main()
{
	vec2 grid = vec2( float( FX_DEBRIS_ATLAS_COLUMNS ), float( FX_DEBRIS_ATLAS_ROWS ) );
	ivec2 t = clamp( ivec2( floor( uv * grid ) ), ivec2( 0 ),
					 ivec2( FX_DEBRIS_ATLAS_COLUMNS - 1, FX_DEBRIS_ATLAS_ROWS - 1 ) );
	int i = t.y * FX_DEBRIS_ATLAS_COLUMNS + t.x;
	vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	if ( S2.z < 0.5 )
	{
		fragColor = texture( prevAtlas, uv );
		return;
	}
	// The tile spans the piece's size (a half edge in frame heights) around
	// its birth position.
	vec2 loc = fract( uv * grid ) * 2.0 - 1.0;
	vec2 c = texelFetch( s0Tex, ivec2( i, 0 ), 0 ).xy;
	fragColor = WindowAt( fxTex, c + loc * S2.x * vec2( 1.0 / max( aspect, 1e-4 ), 1.0 ) );
}
