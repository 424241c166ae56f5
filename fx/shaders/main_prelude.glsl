
vec2 fxUV;
vec2 fxUV0;
uniform sampler2D revealField;
uniform sampler2D inertiaField;
uniform float fxInertiaPre;
