#version 410 core
// Once-per-frame low-pass of the spring displacement for big outputs, so the
// main wrapper reads one texel instead of its taps per output pixel: the
// same taps (inertia_taps.glsl, put ahead of this text) with the aspect
// factor the wrapper uses.
uniform sampler2D physTex;
uniform float aspYX; // viewport height / width: keeps the tap disc circular on screen

in vec2 uv;
out vec4 fragColor;

void main()
{
	vec2 sum = vec2( 0.0 );
	float wsum = 0.0;
	for ( int k = 0; k < kInertiaTaps; k++ )
	{
		float a = inertiaTapAngle( k );
		float r = inertiaTapRadius( k );
		vec2 q = clamp( uv + vec2( cos( a ) * r * aspYX, sin( a ) * r ), 0.0, 1.0 );
		float w = inertiaTapWeight( k );
		sum = sum + w * texture( physTex, q ).ba;
		wsum = wsum + w;
	}
	fragColor = vec4( sum / wsum, 0.0, 1.0 );
}
