// art-gallery: writes a contact sheet of every sprite and a board preview as PNG files, so
// that the art can be looked at without starting the game.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/art/Gallery.h"
#include "platform/render/art/SpriteLibrary.h"
#include "platform/render/audio/SoundLibrary.h"

namespace {

// The surface borrows the pixels of img instead of copying them, so it is freed before returning,
// while img is still alive. The const_cast is there because SDL takes a non-const pointer. A row
// is width * 4 bytes: 272 for a picture 68 pixels wide. Returns false when the surface cannot be
// made or the file cannot be written.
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

// Reads the arguments, then follows one path: sounds alone, raw sprites alone, or the contact
// sheet, joined by the three scenes when no names were given.
int main(int argc, char** argv) {
  std::string dir = ".";
  std::vector<std::string> only;
  std::vector<std::string> raw;  // sprites written one file each, at full size
  bool sounds = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The i + 1 test guards the read of the value, and ++i consumes it so that the loop does not
    // take it for a sprite name.
    if (arg == "--out" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--raw" && i + 1 < argc) {
      raw.push_back(argv[++i]);
    } else if (arg == "--sounds") {
      sounds = true;
    } else if (arg == "--help") {
      std::puts(
          "art-gallery [--out DIR] [--raw NAME]... [--sounds] [NAME...]\n"
          "  writes DIR/gallery.png (every sprite, or the NAMEs given), DIR/board.png,\n"
          "  DIR/table.png and DIR/menu.png; --raw NAME also writes DIR/NAME.png at full\n"
          "  size; --sounds writes every sound as DIR/NAME.wav instead");
      return 0;
    } else {
      only.push_back(arg);
    }
  }
  if (sounds) {
    vn::audio::SoundLibrary library;
    for (const std::string& name : library.Names()) {
      const std::vector<uint8_t> wav = vn::audio::ToWav(*library.Find(name));
      const std::string path = dir + "/" + name + ".wav";
      std::FILE* f = std::fopen(path.c_str(), "wb");
      // With an item size of 1 fwrite returns bytes, so any smaller count means an incomplete
      // file.
      if (!f || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size()) {
        std::fprintf(stderr, "art-gallery: could not write %s\n", path.c_str());
        if (f) std::fclose(f);
        return 1;
      }
      std::fclose(f);
    }
    std::printf("wrote every sound to %s\n", dir.c_str());
    return 0;
  }
  vn::art::SpriteLibrary sprites;
  for (const std::string& name : raw) {
    const vn::art::SpriteImage* img = sprites.Find(name);
    if (!img || !SavePng(*img, dir + "/" + name + ".png")) {
      std::fprintf(stderr, "art-gallery: no sprite %s\n", name.c_str());
      return 1;
    }
  }
  // With --raw and no plain names the work is done; a plain name as well still produces the
  // contact sheet.
  if (!raw.empty() && only.empty()) return 0;
  bool ok = SavePng(vn::art::RenderContactSheet(sprites, only), dir + "/gallery.png");
  if (only.empty()) {
    // SavePng stands before && so that each picture is still attempted after an earlier one
    // failed.
    ok = SavePng(vn::art::RenderBoardPreview(sprites), dir + "/board.png") && ok;
    ok = SavePng(vn::art::RenderTablePreview(sprites), dir + "/table.png") && ok;
    ok = SavePng(vn::art::RenderMenuPreview(sprites), dir + "/menu.png") && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "art-gallery: could not write the pictures to %s\n", dir.c_str());
    return 1;
  }
  std::printf("wrote %s/gallery.png%s\n", dir.c_str(),
              only.empty() ? ", board.png, table.png and menu.png" : "");
  return 0;
}
