// Reads, by uv across the part its passes drew, of a target of the plugin's
// that may be allocated larger than that part (platform/gl/RenderTarget.h,
// Extent). fxWindow.xy takes the part's uv into the texture's; fxWindow.zw
// is the largest texture uv read: the centre of the part's last texel where
// the texture is larger, so that a read past the part sees its edge texel as
// the clamp-to-edge wrap shows it where the texture is not, and 2 there (the
// same reads as without a window: uv * 1, and no clamp).
uniform vec4 fxWindow;

vec4 WindowAt( sampler2D tex, vec2 uv )
{
	return texture( tex, min( uv * fxWindow.xy, fxWindow.zw ) );
}
