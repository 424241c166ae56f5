#version 410 core
// The tile map: for each tile of the output, whether the effect can draw
// anything in it. An effect that skips empty tiles promises that its colour
// is transparent black wherever, at the point it samples, the input is
// transparent and the mask field's large blur (b) is at most fieldLevel (0
// unless the effect names a higher level for this frame). The point it samples
// lies within `reach` (uv, per axis) of the pixel: the inertia displacement
// and the offsets of the framework's looks. So a tile is empty when no input
// texel and no field texel that a filtered read anywhere in the tile, grown
// by reach, can touch holds anything: every read there finds no coverage
// and a field at or below that level (a filtered read mixes texels, so it
// is never above the largest of them).
uniform sampler2D cellTex;  // per 8 x 8 cell of the stage input: r 1 where it holds coverage
uniform sampler2D fieldTex; // this frame's mask field
uniform vec2 inputSize;     // the stage input texture's size in texels
uniform vec2 maxUV;         // visible part of the input texture
uniform vec2 renderSize;    // the output in pixels
uniform vec2 reach;         // how far from a pixel the effect and the looks sample, in uv
uniform float tileSize;     // pixels
uniform float fieldLevel;   // large blur at or below which the effect draws nothing

in vec2 uv;
out vec4 fragColor;

// Texels a filtered read anywhere in [lo, hi] (texel coordinates) can touch,
// clamped to the texture as every read clamps its coordinate.
ivec4 Footprint( vec2 lo, vec2 hi, ivec2 size )
{
	ivec2 a = clamp( ivec2( floor( lo - 0.5 ) ), ivec2( 0 ), size - 1 );
	ivec2 b = clamp( ivec2( floor( hi - 0.5 ) ) + 1, ivec2( 0 ), size - 1 );
	return ivec4( a, b );
}

void main()
{
	// The tile's pixel centres in uv, grown by reach and clamped as reads clamp.
	vec2 first = floor( gl_FragCoord.xy ) * tileSize;
	vec2 last = min( first + tileSize, renderSize ) - 1.0;
	vec2 lo = clamp( ( first + 0.5 ) / renderSize - reach, 0.0, 1.0 );
	vec2 hi = clamp( ( last + 0.5 ) / renderSize + reach, 0.0, 1.0 );

	// A footprint larger than this is not searched: the tile counts as drawn,
	// which only costs the skipping. It bounds the pass for any field and
	// render size (a tall field under a small output makes a tile's footprint
	// most of the field) and keeps every search under the loop limits some
	// drivers impose: llvmpipe ends a shader's loops after 65535 iterations
	// in all, silently, which would leave a tile that holds something empty.
	const int kMaxTexels = 16384;

	bool drawn = false;
	ivec2 fieldSize = textureSize( fieldTex, 0 );
	ivec4 f = Footprint( lo * vec2( fieldSize ), hi * vec2( fieldSize ), fieldSize );
	if ( ( f.z - f.x + 1 ) * ( f.w - f.y + 1 ) > kMaxTexels )
		drawn = true;
	for ( int y = f.y; y <= f.w && !drawn; y++ )
		for ( int x = f.x; x <= f.z && !drawn; x++ )
			drawn = texelFetch( fieldTex, ivec2( x, y ), 0 ).b > fieldLevel;

	ivec2 cells = textureSize( cellTex, 0 );
	ivec4 t = Footprint( lo * maxUV * inputSize, hi * maxUV * inputSize, ivec2( inputSize ) );
	if ( ( t.z / 8 - t.x / 8 + 1 ) * ( t.w / 8 - t.y / 8 + 1 ) > kMaxTexels )
		drawn = true;
	for ( int y = t.y / 8; y <= t.w / 8 && !drawn; y++ )
		for ( int x = t.x / 8; x <= t.z / 8 && !drawn; x++ )
			drawn = texelFetch( cellTex, min( ivec2( x, y ), cells - 1 ), 0 ).r > 0.5;

	fragColor = vec4( drawn ? 1.0 : 0.0, 0.0, 0.0, 0.0 );
}
