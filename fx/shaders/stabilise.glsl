#version 410 core
// Steadies the key's alpha over time. The whole allocated input texture is
// copied (sampled at uv, not uv * maxUV), so the result keeps the input's
// layout and later passes still select the visible part with maxUV.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
uniform float history;  // 0: the first pass of a pair of a new size: no history, transparent

in vec2 uv;
out vec4 fragColor;

void main()
{
	// The previous result has this target's size, and so has the input when
	// the program is built with SAME_SIZE (the usual case): each read then
	// falls on a texel centre and is one unfiltered read.
	ivec2 t = ivec2( gl_FragCoord.xy );
#ifdef SAME_SIZE
	vec4 c = texelFetch( inputTexture, t, 0 );
#else
	vec4 c = texture( inputTexture, uv );
#endif
	vec4 p = history > 0.5 ? texelFetch( prevTex, t, 0 ) : vec4( 0.0 );

	// Small alpha changes ease in by amin per frame; jumps above 0.45 are taken
	// at once so a person entering or leaving is not smeared.
	float k = clamp( amin + smoothstep( 0.1, 0.45, abs( c.a - p.a ) ), 0.0, 1.0 );
	float alpha = warm > 0.5 ? mix( p.a, c.a, k ) : c.a;

	// Colour comes from the current frame; where it is almost transparent the
	// previous colour is kept so a fading edge fades in its own colour, not black.
	vec3 rgb;
	if ( c.a > 0.02 )
		rgb = c.rgb / c.a;
	else if ( p.a > 1e-3 )
		rgb = p.rgb / p.a;
	else
		rgb = vec3( 0.0 );

	fragColor = vec4( rgb * alpha, alpha );
}
