/*
 * Checks and decodes picture bytes into a sprite image, and passes finished images to one
 * replaceable receiver. Decode() works from the cheapest test to the dearest: size, signature,
 * decoding, dimensions, then conversion to a fixed pixel layout. Decoding and delivery are
 * independent, so the caller takes the image from Decode() and gives it to Add() under a name.
 */
#include "platform/render/Pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

namespace vn::pictures {
namespace {

// Created on first use and empty until SetSink() fills it, which Add() reports as false.
Sink& TheSink() {
  static Sink sink;
  return sink;
}

bool HasSignature(std::string_view bytes) {
  // substr() shortens itself to the available bytes, so input shorter than a signature simply does
  // not match.
  auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  return starts("\x89PNG\r\n\x1a\n") || starts("\xFF\xD8\xFF") || starts("BM");
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

std::optional<art::SpriteImage> Decode(std::string_view bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<art::SpriteImage> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("no picture");
  if (bytes.size() > kMaxPictureBytes) return fail("picture larger than 1 MiB");
  if (!HasSignature(bytes)) return fail("not a PNG, JPEG or BMP picture");
  // SDL reads straight from the caller's memory without copying it. The size limit above also
  // keeps the cast to int in range.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail("cannot read the picture");
  // The 1 makes SDL_image close `rw` itself, even when decoding fails.
  std::unique_ptr<SDL_Surface, SurfaceDeleter> loaded(IMG_Load_RW(rw, 1));
  if (!loaded) return fail(std::string("cannot decode the picture: ") + IMG_GetError());
  if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxPictureSide ||
      loaded->h > kMaxPictureSide)
    return fail("picture larger than 1024 pixels a side");
  // RGBA32 fixes the byte order in memory as R, G, B, A on any platform, which the indexes p[0] to
  // p[3] rely on.
  std::unique_ptr<SDL_Surface, SurfaceDeleter> rgba(
      SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return fail("cannot convert the picture");
  art::SpriteImage image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Rows are stepped by pitch because a surface may pad them beyond width * 4 bytes. The output
    // has no padding: at width 3, pixel x=2, y=1 lands at index 5.
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = row + x * 4;
      image.rgba[static_cast<size_t>(y) * image.width + x] = art::PackRgba(p[0], p[1], p[2], p[3]);
    }
  }
  // Shown at about the size of the game's own avatars.
  image.pixelsPerUnit = 2.0f;
  return image;
}

void SetSink(Sink sink) { TheSink() = std::move(sink); }

bool Add(const std::string& name, art::SpriteImage image) {
  if (!TheSink()) return false;
  TheSink()(name, std::move(image));
  return true;
}

}  // namespace vn::pictures
