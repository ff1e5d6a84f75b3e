// Drawing in a real window (under a virtual X display in CI): a screenshot of a scene differs
// from a blank frame, shows colours where the scene put them, and taps reach buttons.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/World.h"
#include "platform/render/Window.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

struct Pixel {
  int r, g, b;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs these under xvfb-run)";
    std::string error;
    Window::Options options;
    options.software = true;
    window = Window::Open(options, &error);
    ASSERT_TRUE(window) << error;
    shot = std::filesystem::temp_directory_path() /
           ("vornelle-window-" + std::to_string(::getpid()) + ".png");
  }
  void TearDown() override {
    window.reset();
    std::filesystem::remove(shot);
  }
  // The window's screenshot, read back as RGBA pixels (the caller frees it); null on failure.
  SDL_Surface* Shot() {
    std::string error;
    if (!window->Screenshot(shot.string(), &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return s;
  }
  Pixel At(SDL_Surface* s, Vec2 canvas) {
    const Vec2 p = window->CanvasToWindow(canvas);
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<int>(p.y) * s->pitch;
    const uint8_t* px = row + static_cast<int>(p.x) * 4;
    return {px[0], px[1], px[2]};
  }

  VirtualClock clock;
  World world{&clock};
  std::unique_ptr<Window> window;
  std::filesystem::path shot;
};

TEST_F(WindowTest, ScreenshotShowsTheSceneColoursWhereTheyWereDrawn) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Back", {{0, 0}, World::kCanvasSize}, "", Color::FromRgb(20, 20, 40));
  ui::Picture(canvas, "Red", {{-150, 300}, {100, 100}}, "", Color::FromRgb(192, 7, 13));
  ui::Picture(canvas, "Green", {{150, -300}, {100, 100}}, "", Color::FromRgb(3, 164, 74));
  ui::Label(canvas, "Title", {{0, 0}, {400, 80}}, "Vornelle", 48);
  world.Step(World::kVirtualFrameSeconds);
  window->Render();

  SDL_Surface* s = Shot();
  ASSERT_NE(s, nullptr) << "no screenshot";

  const Pixel red = At(s, {-150, 300});
  const Pixel green = At(s, {150, -300});
  const Pixel back = At(s, {200, 200});
  EXPECT_NEAR(red.r, 192, 3);
  EXPECT_NEAR(red.g, 7, 3);
  EXPECT_NEAR(green.g, 164, 3);
  EXPECT_NEAR(back.b, 40, 3);
  // The title's letters are bright pixels somewhere in its box.
  int bright = 0;
  for (float x = -150; x < 150; x += 2)
    if (At(s, {x, 0}).r > 200) ++bright;
  EXPECT_GT(bright, 5) << "the title was drawn";
  SDL_FreeSurface(s);
}

// A picture that grows a little every frame (a window opening) is scaled anew each frame;
// once the store of scaled pictures is full, old ones go and the one being drawn stays.
TEST_F(WindowTest, APictureScaledAnewEveryFrameKeepsDrawingPastTheScaledPictureStore) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  Image* coin = ui::Picture(canvas, "Coin", {{0, 0}, {100, 100}}, "coin");
  constexpr int kFrames = 1000;  // more distinct sizes than the store holds
  for (int frame = 0; frame < kFrames; ++frame) {
    const float side = 20.0f + 0.5f * static_cast<float>(frame);
    coin->gameObject()->rect().sizeDelta = {side, side};
    world.Step(World::kVirtualFrameSeconds);
    window->Render();
  }
  SDL_Surface* s = Shot();
  ASSERT_NE(s, nullptr) << "no screenshot";
  const Pixel middle = At(s, {0, 0});
  EXPECT_GT(middle.r + middle.g, 200) << "the gold coin is drawn";
  SDL_FreeSurface(s);
}

TEST_F(WindowTest, TapsReachTheTopmostButtonOnly) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  int under = 0, over = 0;
  ui::MakeButton(canvas, "Under", {{0, 0}, {200, 100}}, "")->onClick.AddListener([&] { ++under; });
  ui::MakeButton(canvas, "Over", {{50, 0}, {100, 100}}, "")->onClick.AddListener([&] { ++over; });
  EXPECT_EQ(window->HitTest({60, 0})->gameObject()->name(), "Over");
  EXPECT_EQ(window->HitTest({-80, 0})->gameObject()->name(), "Under");
  EXPECT_EQ(window->HitTest({0, 300}), nullptr);
  const Vec2 back = window->WindowToCanvas(window->CanvasToWindow({33, -44}).x,
                                           window->CanvasToWindow({33, -44}).y);
  EXPECT_NEAR(back.x, 33, 0.5);
  EXPECT_NEAR(back.y, -44, 0.5);
}

}  // namespace
}  // namespace vn
