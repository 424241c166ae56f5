#version 410 core
// The main pass's picture, drawn at full size into a target of the plugin's
// own, copied texel for texel into the host's framebuffer.
uniform sampler2D src;
uniform vec2 origin; // the host viewport's lower-left corner in window coordinates

in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = texelFetch( src, ivec2( gl_FragCoord.xy - origin ), 0 );
}
