#version 410 core
// The debris render's result where no piece can reach and no floor shadow
// falls (its tile lists none): the effect's picture, clamped to valid
// premultiplied colour as the render pass ends, computed the same way.
uniform sampler2D fxTex;

in vec2 uv;
out vec4 fragColor;

void main()
{
	vec4 o = WindowAt( fxTex, uv );
	o.a = clamp( o.a, 0.0, 1.0 );
	fragColor = vec4( clamp( o.rgb, vec3( 0.0 ), vec3( o.a ) ), o.a );
}
