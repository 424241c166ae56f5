#version 410 core
// Which 8 x 8 cells of the field the body physics' flow window can find a
// signal from: r 1 where the cell or one of its eight neighbours carries one
// (field_cells with PHYSICS_SIGNAL). The window reads the gradients at most
// 3 texels away with a filtered read (one texel further), and a gradient or
// change there is made from the signal at most one more texel away: 5
// texels in all, less than a cell, so the neighbours cover every texel it
// can reach.
uniform sampler2D cellTex; // a texel per cell: r above 0.5 where it carries a signal

in vec2 uv;
out vec4 fragColor;

void main()
{
	ivec2 cells = textureSize( cellTex, 0 );
	ivec2 c = ivec2( gl_FragCoord.xy );
	bool any = false;
	for ( int y = -1; y <= 1; y++ )
		for ( int x = -1; x <= 1; x++ )
			any = any || texelFetch( cellTex, clamp( c + ivec2( x, y ), ivec2( 0 ), cells - 1 ), 0 ).r > 0.5;
	fragColor = vec4( any ? 1.0 : 0.0, 0.0, 0.0, 1.0 );
}
