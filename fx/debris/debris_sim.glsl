#version 410 core
// Debris simulation: one fragment per piece (FX_DEBRIS_PIECES x 1), writing
// the piece's new state in four quarters, one RGBA texel per piece in each of
// four targets:
//   state0: pos.xy vel.xy   state1: life grav ang spin
//   state2: size sd spawned lifeS   state3: z vz tilt tspd
// pos is in uv of the frame, vel in uv per second, sizes and depths in frame
// heights; the floor lies at kFloorY (debris_room.glsl, put ahead of this
// text). The built-ins this text calls are not routed to the fx wrappers
// (SafeCalls), so every division and root that could meet a zero is guarded
// here.
uniform sampler2D fxTex;     // this frame's effect output (capture target)
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;   // rg body velocity (uv / s)
uniform sampler2D fieldTex;  // r mask, g small blur, b wide blur
uniform sampler2D motionTex; // r motion history (the mask field again without motion)

uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float aspect;

uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
uniform float mCollide;
uniform float mFloor;

in vec2 uv;
layout( location = 0 ) out vec4 state0;
layout( location = 1 ) out vec4 state1;
layout( location = 2 ) out vec4 state2;
layout( location = 3 ) out vec4 state3;

float h21( vec2 p )
{
	p = fract( p * vec2( 123.34, 456.21 ) );
	p = p + dot( p, p + 45.32 );
	return fract( p.x * p.y );
}

// Central difference of the wide-blur channel: it points into the body.
vec2 wideGradient( vec2 p )
{
	const float h = 0.004;
	return vec2( texture( fieldTex, p + vec2( h, 0.0 ) ).b - texture( fieldTex, p - vec2( h, 0.0 ) ).b,
				 texture( fieldTex, p + vec2( 0.0, h ) ).b - texture( fieldTex, p - vec2( 0.0, h ) ).b );
}

void main()
{
	int i = int( gl_FragCoord.x );
	float fi = float( i );
	vec4 S0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
	vec4 S1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 );
	vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	vec4 S3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );

	vec2 pos = S0.xy;
	vec2 vel = S0.zw;
	float life = S1.x;
	float grav = S1.y;
	float ang = S1.z;
	float spin = S1.w;
	float size = S2.x;
	float sd = S2.y;
	float spawned = 0.0;
	// Targets start cleared, so a never-born piece reads 0: treat as scale 1.
	float lifeS = S2.w > 0.1 ? S2.w : 1.0;
	float z = S3.x;
	float vz = S3.y;
	float tilt = S3.z;
	float tspd = S3.w;

	float asp = max( aspect, 1e-4 );

	if ( life > 0.0 )
	{
		// Bigger pieces have a longer time constant and so fall faster.
		float sizeMid = 0.5 * ( mSizeMin + mSizeMax );
		float tau = max( mTau * clamp( size / max( sizeMid, 1e-4 ), 0.35, 2.8 ), 1e-4 );

		// Exact solution of linear drag towards the terminal velocity, so the
		// path does not depend on the frame rate.
		float k = exp( -dt / tau );
		vec2 gv = vec2( 0.0, -grav * tau );
		vec2 velOld = vel;
		vel = gv + ( velOld - gv ) * k;

		// Random walk; it moves the piece from the next frame on.
		vel = vel + ( vec2( h21( vec2( fi, seed ) ), h21( vec2( seed, fi + 5.0 ) ) ) - 0.5 ) * mTurb *
						vec2( 1.0 / asp, 1.0 ) * sqrt( max( dt, 0.0 ) ) * 4.0;

		pos = pos + gv * dt + ( velOld - gv ) * tau * ( 1.0 - k );

		// The body: only pieces near its depth, and not in their first moments
		// (they are born on the surface and would bounce straight away).
		if ( mCollide > 0.0 && ( 1.0 - life ) * mLife > 0.08 && abs( z ) < 0.28 )
		{
			vec4 Fc = texture( fieldTex, pos );
			if ( Fc.r > 0.5 )
			{
				vec2 gn = wideGradient( pos );
				vec2 gP = vec2( gn.x / asp, gn.y );
				float gl = length( gP );
				if ( gl > 1e-6 )
				{
					vec2 n = -gP / gl;
					vec2 vP = vec2( vel.x * asp, vel.y );
					vec2 bP = texture( physTex, pos ).rg * 1.6;
					bP.x = bP.x * asp;
					vec2 vr = vP - bP;
					float vn = dot( vr, n );
					if ( vn < 0.0 )
					{
						vec2 vt = vr - vn * n;
						float r = mRest * mCollide;
						float fr = mFric * mCollide;
						vr = -r * vn * n + vt * ( 1.0 - fr );
						spin = spin + ( vt.x * n.y - vt.y * n.x ) * 40.0 * fr;
						tspd = tspd + abs( vn ) * 6.0 * fr;
						vP = bP + vr;
						vel = vec2( vP.x / asp, vP.y );
					}
					float pen = max( ( Fc.g - 0.5 ) * 0.03, 0.0 ) + 0.004;
					pos = pos + vec2( n.x / asp, n.y ) * pen * mCollide;
				}
			}
		}

		// Floor: only falling pieces land; restitution and friction unscaled.
		if ( mFloor > 0.5 && mCollide > 0.0 && grav > 0.05 )
		{
			float fy = kFloorY + size * 0.5;
			if ( pos.y < fy )
			{
				pos.y = fy;
				if ( vel.y < 0.0 )
				{
					vel.y = -vel.y * mRest;
					if ( vel.y < 0.06 )
						vel.y = 0.0;
					vel.x = vel.x * ( 1.0 - mFric * 0.7 );
					spin = spin * 0.4;
					tspd = tspd * 0.3;
				}
				vel.x = vel.x * exp( -dt * 6.0 * mFric );
				// Lying down: the flip settles towards flat, face up or down.
				tilt = mix( tilt, floor( tilt / 3.14159 + 0.5 ) * 3.14159, 0.25 );
			}
		}

		// Frame sides; there is no ceiling.
		if ( mCollide > 0.0 )
		{
			if ( pos.x < 0.0 && vel.x < 0.0 )
			{
				pos.x = 0.0;
				vel.x = -vel.x * mRest;
			}
			if ( pos.x > 1.0 && vel.x > 0.0 )
			{
				pos.x = 1.0;
				vel.x = -vel.x * mRest;
			}
		}

		vz = vz * k;
		z = clamp( z + vz * dt, -1.1, 3.0 );

		ang = ang + spin * dt;
		spin = spin * exp( -dt / 1.5 );
		tilt = tilt + tspd * dt;
		tspd = tspd * exp( -dt / 2.0 );

		life = life - dt / max( mLife * lifeS, 1e-4 );

		if ( pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35 )
			life = 0.0;
	}
	else if ( h21( vec2( fi, seed ) ) < min( amount * 0.6 * mSpawn, 0.95 ) )
	{
		// Birth: the first of 24 random places on the moving silhouette edge
		// where the effect has drawn something.
		for ( int k = 0; k < 24; k++ )
		{
			float fk = float( k );
			vec2 c = vec2( h21( vec2( fi * 1.37 + fk, seed * 1.1 ) ), h21( vec2( fk * 2.11 + fi, seed * 1.7 + 3.0 ) ) );
			vec2 bv = texture( physTex, c ).rg * 1.6;
			float spd = length( bv * vec2( asp, 1.0 ) );
			float edge = 1.0 - abs( texture( fieldTex, c ).b - 0.5 ) * 2.0;
			float mot = useMotion > 0.5 ? texture( motionTex, c ).r : 1.0;
			if ( edge < 0.35 || mot < 0.3 || WindowAt( fxTex, c ).a < 0.6 )
				continue;

			vec2 gn = wideGradient( c );
			float gl = length( gn );
			vec2 nout = gl > 1e-5 ? -gn / gl : vec2( 0.0 );

			// A still point on the underside of the body may drip.
			bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
			if ( spd < 0.15 && !drip )
				continue;
			if ( drip && h21( vec2( fi + 3.0, seed * 2.3 ) ) > 0.25 )
				continue;

			vec4 hh = vec4( h21( vec2( fi, seed + 7.0 ) ), h21( vec2( fi + 9.0, seed ) ), h21( vec2( seed, fi * 3.0 ) ),
							h21( vec2( seed * 0.7, fi + 11.0 ) ) );
			float strong = smoothstep( 0.15, 1.2, spd );

			pos = c;
			vec2 u = bv * mInherit * inertia;
			if ( drip )
				vel = vec2( 0.0, -0.05 );
			else
				vel = u + nout * ( mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + strong ) ) * vec2( 1.0 / asp, 1.0 ) * inertia +
					  ( hh.xy - 0.5 ) * vec2( 0.14 / asp, 0.14 ) * ( 0.5 + strong );

			// Some pieces fly at the camera, some away.
			z = 0.0;
			vz = drip ? 0.0 : ( hh.w - 0.5 ) * 2.0 * ( mPop * 1.8 + 0.15 ) * ( 0.4 + strong ) * inertia;
			life = 1.0;
			grav = ( mG >= 0.0 && mG < 0.5 ) ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
			ang = 0.0;
			spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + strong );
			tilt = 0.0;
			tspd = ( hh.z - 0.5 ) * 2.0 * ( mSpin * 1.2 + 0.4 ) * ( 0.4 + strong );

			// Violent movement moves the size towards one end of the range,
			// then a wide log-normal spread.
			float sMid = 0.5 * ( mSizeMin + mSizeMax );
			float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
			size = mix( sMid, target, strong * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z );
			size = size * exp( ( hh.w - 0.5 ) * 1.9 );
			size = clamp( size, mSizeMin * 0.4, mSizeMax * 2.0 );

			// Light pieces are flung harder, heavy ones lag.
			float massK = clamp( size / max( sMid, 1e-4 ), 0.4, 2.5 );
			if ( !drip )
				vel = ( vel - u ) / sqrt( massK ) + u * ( 0.7 + 0.6 * fract( hh.y * 5.3 ) );

			lifeS = 0.6 + 0.8 * fract( hh.x * 7.31 + hh.w );
			sd = hh.x * 97.0;
			spawned = 1.0;
			break;
		}
	}

	state0 = vec4( pos, vel );
	state1 = vec4( max( life, 0.0 ), grav, ang, spin );
	state2 = vec4( size, sd, spawned, lifeS );
	state3 = vec4( z, vz, tilt, tspd );
}
