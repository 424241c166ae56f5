
// The taps of the spring displacement's low-pass that the inertia look
// rides on: nine on a golden-angle spiral within 0.04 frame heights, the
// centre one counting twice. The main wrapper takes them at every output
// pixel; for big outputs inertia_lowpass.glsl takes them once per field
// texel, and the wrapper reads its result instead. Tap k lies
// inertiaTapRadius( k ) frame heights from the pixel at the angle
// inertiaTapAngle( k ), with the weight inertiaTapWeight( k ).
const int kInertiaTaps = 9;

float inertiaTapAngle( int k )
{
	return 2.39996 * float( k );
}

float inertiaTapRadius( int k )
{
	return k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / float( kInertiaTaps - 1 ) );
}

float inertiaTapWeight( int k )
{
	return k == 0 ? 2.0 : 1.0;
}
