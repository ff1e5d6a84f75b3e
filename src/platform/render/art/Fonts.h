#pragma once
// The game's fonts: where the installed font files are, and text or emoji rendered with them
// into pictures that the art generators and the renderer can use.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/art/Canvas.h"
#include "platform/render/art/SpriteImage.h"

namespace vn::art {

enum class FontFace { Regular, Bold, Emoji };

// Path of the font file for a face (DejaVu Sans, DejaVu Sans Bold, Noto Color Emoji), or
// nothing when it is not installed. VN_FONT_DIR, when set, is searched first.
std::optional<std::string> FindFontFile(FontFace face);

// The colour emoji font only has one bitmap size; emoji are rendered at it and then scaled.
inline constexpr int kEmojiFontSize = 109;

// Opens fonts on first use and keeps them until it is destroyed.
class FontCache {
 public:
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The text in one line, anti-aliased, in the colour; outlinePx > 0 draws only the outline
  // ring of that width (draw it first, then the text on top). Empty picture when the font is
  // missing. pixelsPerUnit of the result is 1.
  SpriteImage RenderText(std::string_view utf8, FontFace face, int pixelSize, Color colour,
                         int outlinePx = 0);
  // One emoji code point from the colour emoji font, or nothing when the font or the glyph
  // is missing.
  std::optional<SpriteImage> RenderEmoji(char32_t codepoint);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vn::art
