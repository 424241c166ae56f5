#version 410 core
// The part of the body-physics flow window that is linear in the field: at
// each field texel the signal's central-difference gradient and its change
// since the previous frame. Bilinear filtering is linear too, so the physics
// pass reads these at its 25 window positions with one filtered sample each
// and gets the same gradients and changes as five signal samples and one
// state sample per position would give (within a texel of the border, where
// the two clamp to the edge differently, the physics pass weights the
// gradient to match).
uniform sampler2D fieldTex; // this frame's smoothed mask field
uniform sampler2D physVTex; // b/a: the previous frame's signal parts
uniform vec2 fieldTexel;

in vec2 uv;
out vec4 fragColor;

// The small-blurred mask with a quarter of the luma, as the physics pass
// defines its signal.
float sig( ivec2 p, ivec2 size )
{
	vec4 f = texelFetch( fieldTex, clamp( p, ivec2( 0 ), size - 1 ), 0 );
	return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
	ivec2 size = textureSize( fieldTex, 0 );
	ivec2 p = ivec2( gl_FragCoord.xy );
	vec2 g = vec2( ( sig( p + ivec2( 1, 0 ), size ) - sig( p - ivec2( 1, 0 ), size ) ) / ( 2.0 * fieldTexel.x ),
				   ( sig( p + ivec2( 0, 1 ), size ) - sig( p - ivec2( 0, 1 ), size ) ) / ( 2.0 * fieldTexel.y ) );
	vec4 prev = texelFetch( physVTex, clamp( p, ivec2( 0 ), size - 1 ), 0 );
	float change = sig( p, size ) - ( 0.75 * prev.b + 0.25 * prev.a );
	fragColor = vec4( g, change, 0.0 );
}
