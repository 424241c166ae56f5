
vec2 fxUV = vec2( 0.0 );
vec2 fxUV0 = vec2( 0.0 );
uniform sampler2D revealField;
uniform float fxReveal; // 1 while the motion reveal runs, as the frame plan decided
uniform sampler2D inertiaField;
uniform float fxInertiaPre;
