
// The room the debris pieces fly in, as the simulation, the tile lists and
// the render pass all see it (put ahead of each of their texts): the floor,
// the camera, where a piece appears in the picture and how far from there it
// can draw. The tile lists (debris_tiles.glsl) list for each tile the pieces
// whose reach touches it, and the render pass tests each pixel against the
// same reach, so that no piece a pixel would draw is missing from its tile.

// The floor pieces land on: its height in uv of the frame.
const float kFloorY = 0.03;

// The camera, DCAM frame heights in front of the picture.
const float DCAM = 2.0;

// Pieces less than kShadowHeight above the floor cast a shadow on it, drawn
// in the strip of the frame below uv.y kShadowStrip.
const float kShadowHeight = 0.2;
const float kShadowStrip = 0.08;

// Perspective towards the frame centre C, in the render pass's picture space
// (x scaled by the aspect asp), for a piece's state texels S0, S2 and S3: its
// scale persp, where it appears (cp), how fast it moves on screen (vP, of
// length spd) and its size sz0.
void projectPiece( vec4 S0, vec4 S2, vec4 S3, vec2 C, float asp, out float persp, out vec2 cp, out vec2 vP,
				   out float spd, out float sz0 )
{
	persp = DCAM / max( DCAM + S3.x, 0.35 );
	cp = C + ( vec2( S0.x * asp, S0.y ) - C ) * persp;
	vP = vec2( S0.z * asp, S0.w ) * persp;
	spd = length( vP );
	sz0 = S2.x * persp;
}

// How far from cp a projected piece of size sz0 and speed spd can draw: its
// size stretched along the travel and swollen by the material (stretch,
// expand), its flutter (flutA) and one frame's shutter (dt).
float pieceReach( float sz0, float spd, float stretch, float expand, float flutA, float dt )
{
	return sz0 * ( 1.0 + stretch * spd * 8.0 ) * ( 1.0 + expand ) * 1.7 + flutA * 0.2 + spd * dt * 1.5;
}
