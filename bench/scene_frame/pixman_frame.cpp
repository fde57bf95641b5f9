/*
 * PixmanFrame's constructor turns each picture into premultiplied pixels wrapped in a pixman
 * image, and turns each quad of TypicalFrame into a prepared quad with its source image, an
 * optional solid mask and its rectangle. Draw then fills the target with black and composites
 * every prepared quad over it in list order. The images wrap the Target and Pixels vectors without
 * copying them, so those vectors must stay unchanged for as long as the images live. The
 * destructor unrefs the masks, the picture images and then the target image.
 */
#include "bench/scene_frame/pixman_frame.h"

namespace bench {

namespace {

// pixman blends premultiplied pixels.
std::uint32_t Premultiplied(std::uint32_t pixel) {
  // Each colour channel is scaled by alpha and rounded by adding 127 before dividing by 255. For
  // example, 0x80FF0000 has a = 128, and red becomes (255 * 128 + 127) / 255 = 128, so the result
  // is 0x80800000.
  const std::uint32_t a = pixel >> 24;
  auto channel = [a](std::uint32_t value) { return (value * a + 127) / 255; };
  return a << 24 | channel(pixel >> 16 & 255) << 16 | channel(pixel >> 8 & 255) << 8 |
         channel(pixel & 255);
}

// Only the vertex colour's alpha is used. It is repeated in all four channels, which matches
// TypicalFrame, where every colour has red, green and blue at 255. Multiplying by 257 widens 8
// bits to pixman's 16 bits, so 255 becomes 65535 and 102 becomes 26214.
pixman_image_t *SolidMask(std::uint32_t color) {
  const std::uint16_t alpha = static_cast<std::uint16_t>((color >> 24) * 257);
  const pixman_color_t solid = {alpha, alpha, alpha, alpha};
  return pixman_image_create_solid_fill(&solid);
}

} // namespace

// Target holds 800 * 600 pixels, and TargetImage draws into it directly with a stride of 4 bytes
// per pixel.
PixmanFrame::PixmanFrame() : Target(static_cast<std::size_t>(ScreenWidth) * ScreenHeight) {
  TargetImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, ScreenWidth, ScreenHeight, Target.data(),
                                         ScreenWidth * 4);
  for (int i = 0; i < static_cast<int>(Picture::Count); ++i) {
    const Picture picture = static_cast<Picture>(i);
    const PictureSize size = SizeOf(picture);
    // The pixels are kept as a member because pixman_image_create_bits draws from this buffer
    // rather than from a copy of it.
    Pixels[i] = PixelsOf(picture);
    for (std::uint32_t &pixel : Pixels[i])
      pixel = Premultiplied(pixel);
    Images[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, size.Width, size.Height, Pixels[i].data(),
                                         size.Width * 4);
  }
  for (const Quad &quad : TypicalFrame()) {
    const PictureSize size = SizeOf(quad.Source);
    // Opaque white would leave the picture unchanged, so no mask is made for it, and a null mask
    // composites the source alone.
    pixman_image_t *mask = quad.Color == 0xFFFFFFFFu ? nullptr : SolidMask(quad.Color);
    Quads.push_back(
        {Images[static_cast<int>(quad.Source)], mask, quad.X, quad.Y, size.Width, size.Height});
  }
}

PixmanFrame::~PixmanFrame() {
  for (const PreparedQuad &quad : Quads)
    if (quad.Mask)
      pixman_image_unref(quad.Mask);
  for (pixman_image_t *image : Images)
    pixman_image_unref(image);
  pixman_image_unref(TargetImage);
}

// The SRC fill replaces every target pixel, so nothing from the previous frame shows through the
// translucent quads.
void PixmanFrame::Draw() {
  const pixman_color_t black = {0, 0, 0, 0xFFFF};
  const pixman_rectangle16_t screen = {0, 0, ScreenWidth, ScreenHeight};
  pixman_image_fill_rectangles(PIXMAN_OP_SRC, TargetImage, &black, 1, &screen);
  for (const PreparedQuad &quad : Quads) {
    // pixman clips the parts of a quad that lie off the target.
    pixman_image_composite32(PIXMAN_OP_OVER, quad.Source, quad.Mask, TargetImage, 0, 0, 0, 0,
                             quad.X, quad.Y, quad.Width, quad.Height);
  }
}

} // namespace bench
