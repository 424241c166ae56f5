#version 410 core
// Body physics. Stage 0 writes the spring velocity and this frame's signal
// (the next frame's temporal reference), stage 1 the body velocity and the
// spring displacement. With two colour targets bound, one pass at stage 0
// writes both: the second output always carries stage 1's result. Where only
// one target can be bound the program runs once per stage.
uniform sampler2D fieldTex; // this frame's smoothed mask field
uniform sampler2D physTex;  // previous rg body velocity, ba displacement
uniform sampler2D physVTex; // previous rg spring velocity, b/a previous signal parts
uniform sampler2D gradTex;  // rg the signal's gradient, b its change since the previous frame
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
uniform float stage;

in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
layout( location = 1 ) out vec4 physOut;

void main()
{
	vec2 e = fieldTexel;
	vec4 F = texture( fieldTex, uv );
	vec4 Pp = texture( physTex, uv );
	vec4 Vp = texture( physVTex, uv );

	// Lucas-Kanade normal equations over a 5 x 5 window, 1.5 texels apart. The
	// signal (the small-blurred mask with a quarter of the luma, so texture
	// inside the body carries motion too) is differentiated once per texel by
	// the gradients pass; a filtered read gives it at a window position.
	//
	// That equals the central difference of two filtered signal reads a texel
	// either side, because both are linear in the field, except where a read
	// leans on the clamped edge: within a texel of the border the difference
	// of the two clamped reads is the edge texel's gradient weighted by how
	// far inside the position lies (qt + 0.5 texels on the low side, s + 0.5
	// - qt on the high side, 0 beyond), while the filtered gradient gives it
	// whole. edgeWeight restores that weight per axis; it is exactly 1 more
	// than half a texel inside, so the interior is untouched.
	vec2 size = 1.0 / e;
	float Sxx = 0.0;
	float Sxy = 0.0;
	float Syy = 0.0;
	float Sxt = 0.0;
	float Syt = 0.0;
	for ( int j = -2; j <= 2; j++ )
	{
		for ( int i = -2; i <= 2; i++ )
		{
			vec2 q = uv + vec2( float( i ), float( j ) ) * e * 1.5;
			vec4 d = texture( gradTex, q );
			vec2 qt = q * size;
			vec2 edgeWeight = clamp( qt + 0.5, 0.0, 1.0 ) * clamp( size + 0.5 - qt, 0.0, 1.0 );
			vec2 g = d.rg * edgeWeight;
			float t = d.b / dt;
			float w = exp( -float( i * i + j * j ) * 0.25 );
			Sxx = Sxx + g.x * g.x * w;
			Sxy = Sxy + g.x * g.y * w;
			Syy = Syy + g.y * g.y * w;
			Sxt = Sxt + g.x * t * w;
			Syt = Syt + g.y * t * w;
		}
	}

	// Tikhonov-regularised solve: flat regions give a small, not a wild, flow.
	float tr = Sxx + Syy;
	float lambda = tr * 0.02 + 1e-3;
	float det = ( Sxx + lambda ) * ( Syy + lambda ) - Sxy * Sxy;
	vec2 vn = -vec2( ( Syy + lambda ) * Sxt - Sxy * Syt, ( Sxx + lambda ) * Syt - Sxy * Sxt ) / max( det, 1e-6 );

	// Keying and sensor noise does not count as motion.
	vn = clamp( vn, -4.0, 4.0 );
	vn = vn * smoothstep( 0.03, 0.09, length( vn ) );

	// Trust the measurement only where the signal has structure to track.
	float cw = smoothstep( 20.0, 200.0, tr ) * warm;

	// Velocity carried over from the neighbours; those inside the body count more.
	vec2 nbrSum = vec2( 0.0 );
	float mSum = 0.0;
	for ( int k = 0; k < 8; k++ )
	{
		float ang = 6.2831853 * float( k ) / 8.0;
		vec2 q = uv + vec2( cos( ang ), sin( ang ) ) * e * 2.5;
		float m = 0.3 + texture( fieldTex, q ).g;
		nbrSum = nbrSum + m * texture( physTex, q ).rg;
		mSum = mSum + m;
	}
	vec2 nbr = nbrSum / mSum;

	// The body keeps its velocity longer (rate 1.5 per second) than empty space (4).
	float inside = smoothstep( 0.3, 0.7, F.g );
	float keep = exp( -dt * mix( 4.0, 1.5, inside ) );

	vec2 vel = mix( mix( nbr, Pp.rg, 0.35 ) * keep, vn, cw * 0.6 ) * warm;
	vec2 acc = clamp( ( vel - Pp.rg ) / dt, -6.0, 6.0 );

	// Damped spring driven against the body's acceleration: stiffness 101
	// (1.6 Hz), damping ratio 0.35 for a visible overshoot. Semi-implicit Euler.
	float c = 2.0 * 0.35 * sqrt( 101.0 );
	vec2 sv = Vp.rg + ( -101.0 * Pp.ba - c * Vp.rg - acc * 3.0 * inertia ) * dt;
	vec2 D = clamp( Pp.ba + sv * dt, -0.08, 0.08 );

	physOut = vec4( vel, D * warm );
	if ( stage < 0.5 )
		fragColor = vec4( sv * warm, F.g, F.a );
	else
		fragColor = vec4( vel, D * warm );
}
