#version 410 core
// The tile map: for each tile of the output, whether the effect can draw
// anything in it. An effect that skips empty tiles promises that its colour
// is transparent black wherever, at the points it samples, the input is
// transparent and the mask field's large blur (b) is at most effectLevel (0
// unless the effect names a higher level for this frame). The points it
// samples lie within effectBox (offsets from the pixel in uv, lowest xy and
// highest zw: the inertia displacement). The framework's looks sample at the
// undisplaced pixel, within lookBox (Studio 3D: its drop shadow up and to
// the left, its rim tube close by), and draw nothing where the blur there is
// at most lookLevel; lookBox is empty (lowest above highest) without them.
// So a tile is empty when no input texel and no field texel that a filtered
// read anywhere in the tile, moved by those boxes, can touch holds anything:
// every read there finds no coverage and a field at or below its level (a
// filtered read mixes texels, so it is never above the largest of them).
//
// The g channel marks, among those, the tiles where Studio 3D's rim tube can
// be drawn: where the large blur read at some pixel of the tile (undisplaced,
// as the look reads it) can lie strictly between rimLevels.x and rimLevels.y.
// A filtered read lies between the smallest and the largest texel it mixes,
// so a tile whose texels all lie outside that range has no rim. rimLevels
// empty (x above y): no tile has one.
uniform sampler2D cellTex;  // per cell of the stage input (FX_CELL_SIZE a side): r 1 where it holds coverage
uniform sampler2D fieldTex; // this frame's mask field
uniform sampler2D fieldMax; // the largest b of each block of field texels (FX_FIELD_BLOCK_SIZE a side)
uniform vec2 inputSize;     // the stage input texture's size in texels
uniform vec2 maxUV;         // visible part of the input texture
uniform vec2 renderSize;    // the output in pixels
uniform vec4 effectBox;     // the effect's reads around a pixel, uv: lowest xy, highest zw
uniform float effectLevel;  // large blur at or below which the effect draws nothing
uniform vec4 lookBox;       // the looks' reads around a pixel, uv (empty: lowest above highest)
uniform float lookLevel;    // large blur at or below which the looks draw nothing
uniform float tileSize;     // pixels
uniform vec2 rimLevels;     // large blur between which the rim tube can be drawn (empty: x above y)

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

// A footprint larger than this is not searched: the tile counts as drawn,
// which only costs the skipping. It bounds the pass for any field and render
// size (a tall field under a small output makes a tile's footprint most of
// the field) and keeps every search under the loop limits some drivers
// impose: llvmpipe ends a shader's loops after 65535 iterations in all,
// silently, which would leave a tile that holds something empty.
const int kMaxTexels = 16384;

// Whether a field texel under the tile's pixels moved by box is above level.
// Four texels at a time: a gather at the corner shared by a 2 x 2 block
// (its lowest texel + 1, over the size) returns exactly those texels; past
// the last row or column the clamp-to-edge wrap returns the edge texel,
// which lies in the footprint too.
bool FieldAbove( vec2 lo, vec2 hi, vec4 box, float level )
{
	ivec2 fieldSize = textureSize( fieldTex, 0 );
	vec2 a = clamp( lo + box.xy, 0.0, 1.0 );
	vec2 b = clamp( hi + box.zw, 0.0, 1.0 );
	ivec4 f = Footprint( a * vec2( fieldSize ), b * vec2( fieldSize ), fieldSize );
	if ( ( f.z - f.x + 1 ) * ( f.w - f.y + 1 ) > kMaxTexels )
		return true;
	// The blocks first: where none holds a texel above the level, no texel
	// of the footprint is, and the texels need not be read one by one.
	bool blockAbove = false;
	for ( int y = f.y / FX_FIELD_BLOCK_SIZE; y <= f.w / FX_FIELD_BLOCK_SIZE && !blockAbove; y++ )
		for ( int x = f.x / FX_FIELD_BLOCK_SIZE; x <= f.z / FX_FIELD_BLOCK_SIZE && !blockAbove; x++ )
			blockAbove = texelFetch( fieldMax, ivec2( x, y ), 0 ).r > level;
	if ( !blockAbove )
		return false;
	vec2 size = vec2( fieldSize );
	for ( int y = f.y; y <= f.w; y += 2 )
		for ( int x = f.x; x <= f.z; x += 2 )
		{
			vec4 four = textureGather( fieldTex, vec2( float( min( x, f.z - 1 ) + 1 ), float( min( y, f.w - 1 ) + 1 ) ) / size, 2 );
			if ( any( greaterThan( four, vec4( level ) ) ) )
				return true;
		}
	return false;
}

// Whether the large blur read at some pixel centre in [lo, hi] can lie
// within rimLevels.
bool RimReaches( vec2 lo, vec2 hi )
{
	if ( rimLevels.x > rimLevels.y )
		return false;
	ivec2 fieldSize = textureSize( fieldTex, 0 );
	ivec4 f = Footprint( clamp( lo, 0.0, 1.0 ) * vec2( fieldSize ), clamp( hi, 0.0, 1.0 ) * vec2( fieldSize ), fieldSize );
	if ( ( f.z - f.x + 1 ) * ( f.w - f.y + 1 ) > kMaxTexels )
		return true;
	// Four texels at a time, as FieldAbove reads them: a block at an odd
	// edge takes in a texel beside the footprint, which can only widen the
	// range found and mark a tile the tube cannot reach (drawn, as always,
	// by the main program).
	vec2 size = vec2( fieldSize );
	vec4 least = vec4( 1e30 );
	vec4 most = vec4( -1e30 );
	for ( int y = f.y; y <= f.w; y += 2 )
		for ( int x = f.x; x <= f.z; x += 2 )
		{
			vec4 four = textureGather( fieldTex, vec2( float( min( x, f.z - 1 ) + 1 ), float( min( y, f.w - 1 ) + 1 ) ) / size, 2 );
			least = min( least, four );
			most = max( most, four );
		}
	return max( max( most.x, most.y ), max( most.z, most.w ) ) > rimLevels.x
		   && min( min( least.x, least.y ), min( least.z, least.w ) ) < rimLevels.y;
}

void main()
{
	// The tile's pixel centres in uv.
	vec2 first = floor( gl_FragCoord.xy ) * tileSize;
	vec2 last = min( first + tileSize, renderSize ) - 1.0;
	vec2 lo = ( first + 0.5 ) / renderSize;
	vec2 hi = ( last + 0.5 ) / renderSize;

	bool looks = lookBox.x <= lookBox.z;
	bool drawn = FieldAbove( lo, hi, effectBox, effectLevel ) || ( looks && FieldAbove( lo, hi, lookBox, lookLevel ) );

	// The input is read within both boxes.
	vec4 box = looks ? vec4( min( effectBox.xy, lookBox.xy ), max( effectBox.zw, lookBox.zw ) ) : effectBox;
	vec2 a = clamp( lo + box.xy, 0.0, 1.0 );
	vec2 b = clamp( hi + box.zw, 0.0, 1.0 );
	// The cells, four at a time as the field's texels above.
	vec2 cells = vec2( textureSize( cellTex, 0 ) );
	ivec4 t = Footprint( a * maxUV * inputSize, b * maxUV * inputSize, ivec2( inputSize ) ) / FX_CELL_SIZE;
	if ( !drawn && ( t.z - t.x + 1 ) * ( t.w - t.y + 1 ) > kMaxTexels )
		drawn = true;
	for ( int y = t.y; y <= t.w && !drawn; y += 2 )
		for ( int x = t.x; x <= t.z && !drawn; x += 2 )
			drawn = any( greaterThan(
				textureGather( cellTex, vec2( float( min( x, t.z - 1 ) + 1 ), float( min( y, t.w - 1 ) + 1 ) ) / cells, 0 ),
				vec4( 0.5 ) ) );

	fragColor = vec4( drawn ? 1.0 : 0.0, drawn && RimReaches( lo, hi ) ? 1.0 : 0.0, 0.0, 0.0 );
}
