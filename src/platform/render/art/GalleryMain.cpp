// art-gallery: writes a contact sheet of every sprite and a board preview as PNG files, so
// that the art can be looked at without starting the game.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/art/Gallery.h"
#include "platform/render/art/SpriteLibrary.h"

namespace {

bool SavePng(const vn::art::SpriteImage& img, const std::string& path) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img.rgba.data()), img.width,
                                         img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  std::vector<std::string> only;
  std::vector<std::string> raw;  // sprites written one file each, at full size
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--raw" && i + 1 < argc) {
      raw.push_back(argv[++i]);
    } else if (arg == "--help") {
      std::puts(
          "art-gallery [--out DIR] [--raw NAME]... [NAME...]: writes DIR/gallery.png and\n"
          "DIR/board.png; --raw also writes DIR/NAME.png at full size");
      return 0;
    } else {
      only.push_back(arg);
    }
  }
  vn::art::SpriteLibrary sprites;
  for (const std::string& name : raw) {
    const vn::art::SpriteImage* img = sprites.Find(name);
    if (!img || !SavePng(*img, dir + "/" + name + ".png")) {
      std::fprintf(stderr, "art-gallery: no sprite %s\n", name.c_str());
      return 1;
    }
  }
  if (!raw.empty() && only.empty()) return 0;
  bool ok = SavePng(vn::art::RenderContactSheet(sprites, only), dir + "/gallery.png");
  if (only.empty()) ok = SavePng(vn::art::RenderBoardPreview(sprites), dir + "/board.png") && ok;
  if (!ok) {
    std::fprintf(stderr, "art-gallery: could not write the pictures to %s\n", dir.c_str());
    return 1;
  }
  std::printf("wrote %s/gallery.png%s\n", dir.c_str(), only.empty() ? " and board.png" : "");
  return 0;
}
