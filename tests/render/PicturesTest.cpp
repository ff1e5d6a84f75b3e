/*
 * Checks the picture decoder on images built in memory: a small BMP comes back with its size and
 * colours intact, and unsuitable bytes are refused with a reason.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/render/Pictures.h"

namespace vn {
namespace {

// A BMP of `w` x `h` pixels, all one colour, as a picture service would send it.
std::string Bmp(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 10, 255));
  // The memory stream cannot grow, so 1024 bytes beyond the pixels leave room for the BMP headers.
  std::string bytes(static_cast<size_t>(w) * h * 4 + 1024, '\0');
  SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_SaveBMP_RW(s, rw, 0);
  // The stream's position after saving is the file's length; the unused tail would otherwise count
  // as picture bytes.
  bytes.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return bytes;
}

TEST(PicturesTest, APictureIsDecodedOnlyWithinItsSizeAndTypeLimits) {
  std::string why;
  const auto picture = pictures::Decode(Bmp(200, 200), &why);
  ASSERT_TRUE(picture) << why;
  EXPECT_EQ(picture->width, 200);
  EXPECT_EQ(picture->height, 200);
  EXPECT_EQ(art::Red(picture->at(10, 10)), 200);
  EXPECT_EQ(art::Alpha(picture->at(10, 10)), 255);

  struct Case {
    std::string bytes;
    const char* why;
  };
  std::string truncated = Bmp(64, 64);
  // Sixty bytes keep the BMP signature but none of the 16,384 pixel bytes.
  truncated.resize(60);
  // The 1025 x 4 picture has fewer pixels than the accepted 200 x 200 one, so only its width can
  // rule it out.
  const Case refused[] = {
      {"", "empty"},
      {"GIF89a....", "a type the game does not take"},
      {"<html>not found</html>", "an error page"},
      {truncated, "a cut-off picture"},
      {Bmp(1025, 4), "wider than the limit"},
      {std::string("BM") + std::string(pictures::kMaxPictureBytes, 'x'), "too many bytes"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(pictures::Decode(c.bytes, &why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace vn
