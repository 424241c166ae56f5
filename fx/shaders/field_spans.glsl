#version 410 core
// The spans of the mask field the blur passes draw: for each row of 8 x 8
// cells, the first cell and one past the last (r >= g: none) that lie within
// reach cells of a cell holding anything (field_cells), along the row or
// across it. Both blur passes read at most reach cells away along their
// axis, so past the spans every read they would make finds only zeros and
// they would write exact zeros: the horizontal pass's target is cleared
// there, and the vertical pass's target already holds the raw field's zeros.
uniform sampler2D cellTex; // a texel per cell: r above 0.5 where it holds anything
uniform int reach;         // cells

in vec2 uv;
out vec4 fragColor;

void main()
{
	ivec2 cells = textureSize( cellTex, 0 );
	int row = int( gl_FragCoord.y );
	int first = cells.x;
	int last = -1;
	for ( int y = max( row - reach, 0 ); y <= min( row + reach, cells.y - 1 ); y++ )
	{
		for ( int x = 0; x < cells.x; x++ )
		{
			if ( texelFetch( cellTex, ivec2( x, y ), 0 ).r > 0.5 )
			{
				first = min( first, x );
				last = max( last, x );
			}
		}
	}
	if ( last >= 0 )
	{
		first = max( first - reach, 0 );
		last = min( last + reach, cells.x - 1 );
	}
	fragColor = vec4( float( first ), float( last + 1 ), 0.0, 0.0 );
}
