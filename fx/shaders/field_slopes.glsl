#version 410 core
// The mask field's slopes as the volume looks read them: at each field
// texel, the differences of its channels two texels ahead and two behind,
// per axis. Bilinear filtering is linear, and a read two texels to either
// side of a point falls at the same place between texels as the point
// itself, so one filtered read of these gives what the looks' four reads
// around it give, within float rounding (common.glsl, slopesAt).
//
// Two targets, each a texel wider than the field on every side: the first
// holds the dome's (0.65 b + 0.35 g) and the luma's (a) slopes, the second
// the mask's (r). The border texels hold the slopes a point within half a
// texel of the field's edge needs: its reads clamp to the edge, and the
// one-texel margin lets the filtered read of the slopes clamp the same way.
uniform sampler2D fieldTex; // this frame's mask field
uniform float maskFirst;    // 1: the mask's slopes go to the first output (one target at a time)

layout( location = 0 ) out vec4 slopes;
layout( location = 1 ) out vec4 maskSlopes;

vec4 at( ivec2 p, ivec2 size )
{
	return texelFetch( fieldTex, clamp( p, ivec2( 0 ), size - 1 ), 0 );
}

float dome( vec4 f )
{
	return 0.65 * f.b + 0.35 * f.g;
}

void main()
{
	ivec2 size = textureSize( fieldTex, 0 );
	// The field texel this one stands for, -1 to size.
	ivec2 k = ivec2( gl_FragCoord.xy ) - 1;
	vec4 x1 = at( k + ivec2( 2, 0 ), size );
	vec4 x0 = at( k - ivec2( 2, 0 ), size );
	vec4 y1 = at( k + ivec2( 0, 2 ), size );
	vec4 y0 = at( k - ivec2( 0, 2 ), size );
	vec4 mask = vec4( x1.r - x0.r, y1.r - y0.r, 0.0, 0.0 );
	slopes = maskFirst > 0.5 ? mask : vec4( dome( x1 ) - dome( x0 ), dome( y1 ) - dome( y0 ), x1.a - x0.a, y1.a - y0.a );
	maskSlopes = mask;
}
