
// The program's entry point. The effect's own main runs as fxMainVyr; around
// it the framework's common features are applied, each compiled in only when
// its switch is 1 and run only when its parameters ask for it. The lean
// program (FX_LEAN defined) leaves out the looks that are off at the
// defaults, Studio 3D and the motion reveal: the framework draws with it
// while they are off, because a software rasterizer runs a look's code
// whether its switch is on or not. Its reveal variant (FX_LEAN_KEEPS_REVEAL
// too) keeps the reveal, for frames that show it without Studio 3D.
void main()
{
	// Undisplaced uv of the fragment; lighting, reveal and brand stay screen-fixed.
	vec2 uv0 = i_uv / maxUV;
	fxUV = i_uv;
	fxUV0 = i_uv;

#if FX_GENERIC_INERTIA
	// The effect rides the body: it is sampled where the body was.
	if ( Inertia > 0.0 )
	{
		vec2 Dm;
		if ( fxInertiaPre > 0.5 )
		{
			// Already low-passed once for this frame.
			Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
		}
		else
		{
			// The low-pass's taps (inertia_taps.glsl), circular on screen.
			vec2 sum = vec2( 0.0 );
			float wsum = 0.0;
			for ( int k = 0; k < kInertiaTaps; k++ )
			{
				float a = inertiaTapAngle( k );
				float r = inertiaTapRadius( k );
				vec2 o = vec2( cos( a ) * r * resolution.y / resolution.x, sin( a ) * r );
				float w = inertiaTapWeight( k );
				sum = sum + w * inertiaD( uv0 + o );
				wsum = wsum + w;
			}
			Dm = sum / wsum;
		}
		float d = length( Dm );
		if ( d > FX_INERTIA_CAP )
			Dm = Dm * ( FX_INERTIA_CAP / d );
		// A body at rest shows no jitter.
		Dm = Dm * smoothstep( 0.0015, 0.005, d );
		fxUV = i_uv - Dm * Inertia * maxUV;
	}
#endif

	fxMainVyr();

#if FX_MAKE_3D && !defined( FX_LEAN )
	if ( Studio_3D > 0.001 )
		fragColor = make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * FX_RIM_EDGE, Studio_3D * 0.7 );
#endif

#if FX_MOTION_REVEAL && ( !defined( FX_LEAN ) || defined( FX_LEAN_KEEPS_REVEAL ) )
	// Where nothing moves the plain input shows, where the body moves the effect.
	if ( fxReveal > 0.5 )
	{
		float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
		fragColor = mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, Motion ) );
	}
#endif

#if FX_BRAND
	fragColor = brandScreen( fragColor, uv0 );
#endif

	// The Studio 3D rim highlights and out-of-range control values can push
	// colour beyond alpha or out of 0..1; the host always gets valid
	// premultiplied colour (valid colour passes unchanged).
	fragColor = safePM( fragColor );
}
