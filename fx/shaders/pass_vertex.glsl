#version 410 core
// Shared vertex stage of every framework pass: the screen quad arrives in clip
// space, so the position goes straight through and the quad's texture
// coordinate becomes the fragment's uv.
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;

out vec2 uv;

void main()
{
	gl_Position = vPosition;
	uv = vUV;
}
