/*
 * Turns text and emoji into SpriteImage pictures through SDL_ttf. A request looks up an open font
 * by face, size and outline; on a miss the font file is located on disk, opened and remembered.
 * The rendered surface is then converted to RGBA pixels and released. Failures come back as an
 * empty picture or nullopt, not as exceptions from the rendering calls.
 */
#include "platform/render/art/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace vn::art {
namespace {

const char* FileName(FontFace face) {
  switch (face) {
    case FontFace::Regular:
      return "DejaVuSans.ttf";
    case FontFace::Bold:
      return "DejaVuSans-Bold.ttf";
    case FontFace::Emoji:
      return "NotoColorEmoji.ttf";
  }
  return "";
}

// Takes ownership of the surface and frees it on every path, so callers can pass a render result
// straight in. A null surface or a failed conversion gives a default picture.
SpriteImage FromSurface(SDL_Surface* surface) {
  SpriteImage out;
  if (!surface) return out;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return out;
  out.width = rgba->w;
  out.height = rgba->h;
  out.pixelsPerUnit = 1.0f;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < rgba->h; ++y) {
    // Rows are copied one at a time because a surface's pitch may include padding beyond its
    // width.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) +
                                                        static_cast<ptrdiff_t>(y) * rgba->pitch);
    std::copy(row, row + rgba->w, out.rgba.begin() + static_cast<ptrdiff_t>(y) * out.width);
  }
  SDL_FreeSurface(rgba);
  return out;
}

}  // namespace

std::optional<std::string> FindFontFile(FontFace face) {
  namespace fs = std::filesystem;
  const std::string name = FileName(face);
  std::vector<fs::path> dirs;
  // The environment directory comes first, so a font there wins over the system copies.
  if (const char* env = std::getenv("VN_FONT_DIR")) dirs.emplace_back(env);
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  dirs.emplace_back("/usr/share/fonts/truetype/noto");
  dirs.emplace_back("/usr/share/fonts");
  dirs.emplace_back("/usr/local/share/fonts");
  // The error_code overloads make an unreadable directory count as a miss instead of throwing.
  std::error_code ec;
  for (const fs::path& dir : dirs) {
    if (fs::exists(dir / name, ec)) return (dir / name).string();
  }
  // Other layouts keep the same file names somewhere below the font roots.
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    if (!fs::is_directory(root, ec)) continue;
    for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
      if (ec) break;
      if (it->path().filename() == name) return it->path().string();
    }
  }
  return std::nullopt;
}

struct FontCache::Impl {
  bool ready = false;
  std::map<std::tuple<FontFace, int, int>, TTF_Font*> fonts;
  // A failed search is stored as nullopt, so the recursive walk over the font roots happens at
  // most once per face.
  std::map<FontFace, std::optional<std::string>> paths;

  TTF_Font* Get(FontFace face, int size, int outline) {
    if (!ready) return nullptr;
    const auto key = std::make_tuple(face, size, outline);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    auto path = paths.find(face);
    if (path == paths.end()) path = paths.emplace(face, FindFontFile(face)).first;
    TTF_Font* font = path->second ? TTF_OpenFont(path->second->c_str(), size) : nullptr;
    // The outline is a setting of the TTF_Font object itself, which is why it is part of the key:
    // sharing one font would change the plain text too.
    if (font && outline > 0) TTF_SetFontOutline(font, outline);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // Null is cached as well, so a font that failed to open is not tried again.
    fonts.emplace(key, font);
    return font;
  }
};

FontCache::FontCache() : impl_(std::make_unique<Impl>()) { impl_->ready = TTF_Init() == 0; }

FontCache::~FontCache() {
  // Fonts must be closed before TTF_Quit shuts the library down.
  for (auto& [key, font] : impl_->fonts) {
    if (font) TTF_CloseFont(font);
  }
  if (impl_->ready) TTF_Quit();
}

SpriteImage FontCache::RenderText(std::string_view utf8, FontFace face, int pixelSize, Color colour,
                                  int outlinePx) {
  TTF_Font* font = impl_->Get(face, pixelSize, outlinePx);
  if (!font || utf8.empty()) return {};
  const std::string text(utf8);
  // Clamps and rounds to the nearest byte, so 0.5 becomes 128.
  auto q = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const SDL_Color c{q(colour.r), q(colour.g), q(colour.b), q(colour.a)};
  return FromSurface(TTF_RenderUTF8_Blended(font, text.c_str(), c));
}

std::optional<SpriteImage> FontCache::RenderEmoji(char32_t codepoint) {
  TTF_Font* font = impl_->Get(FontFace::Emoji, kEmojiFontSize, 0);
  if (!font || !TTF_GlyphIsProvided32(font, static_cast<Uint32>(codepoint))) return std::nullopt;
  SpriteImage img = FromSurface(
      TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(codepoint), {255, 255, 255, 255}));
  // A failed render arrives here as an empty picture. Reporting it as nullopt makes Emoji draw its
  // fallback face and keeps it from dividing by a zero width.
  if (img.width == 0) return std::nullopt;
  return img;
}

}  // namespace vn::art
