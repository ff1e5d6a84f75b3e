// Drawing in a real window (under a virtual X display in CI): a screenshot of a scene differs
// from a blank frame, shows colours where the scene put them, and taps reach buttons.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/World.h"
#include "platform/render/Window.h"
#include "platform/ui/Image.h"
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

// A radially filled picture (a turn timer) shows the share of its turn clockwise from the top,
// also when the share changes from frame to frame.
TEST_F(WindowTest, ARadialFillShowsItsShareClockwiseFromTheTop) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Back", {{0, 0}, World::kCanvasSize}, "", Color::FromRgb(0, 0, 40));
  Image* coin = ui::Picture(canvas, "Coin", {{0, 0}, {200, 200}}, "coin");
  coin->fillMethod = Image::FillMethod::Radial360;
  struct Case {
    float fill;
    bool topRight, bottomRight, bottomLeft, topLeft;
  };
  const Case cases[] = {{0.2f, true, false, false, false},
                        {0.45f, true, true, false, false},
                        {0.7f, true, true, true, false},
                        {0.95f, true, true, true, true},
                        {0.3f, true, false, false, false}};
  for (const Case& c : cases) {
    coin->SetFillAmount(c.fill);
    world.Step(World::kVirtualFrameSeconds);
    window->Render();
    SDL_Surface* s = Shot();
    ASSERT_NE(s, nullptr) << "no screenshot";
    auto gold = [&](Vec2 p) {
      const Pixel px = At(s, p);
      return px.r + px.g > 200;
    };
    // Points a little clockwise of each quarter's start, and the middle of each quarter.
    EXPECT_EQ(gold({40, 40}), c.topRight) << c.fill;
    EXPECT_EQ(gold({40, -40}), c.bottomRight) << c.fill;
    EXPECT_EQ(gold({-40, -40}), c.bottomLeft) << c.fill;
    EXPECT_EQ(gold({-40, 40}), c.topLeft) << c.fill;
    EXPECT_TRUE(gold({8, 60})) << "just clockwise of the top, at " << c.fill;
    EXPECT_FALSE(gold({-8, 60})) << "just before the top, at " << c.fill;
    SDL_FreeSurface(s);
  }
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

// A 9-slice picture drawn at window sizes that scale the canvas by uneven factors, at
// fractional sizes and places: its pieces meet without a gap (the background showing through)
// or a doubled line where they join.
TEST(SlicedPicture, ItsPiecesMeetWithoutSeamsAtAnyWindowSize) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs these under xvfb-run)";
  const std::filesystem::path shot = std::filesystem::temp_directory_path() /
                                     ("vornelle-slices-" + std::to_string(::getpid()) + ".png");
  struct Case {
    int width, height;
    Vec2 centre, size;
  };
  const Case cases[] = {{720, 1520, {13.3f, 7.7f}, {301.7f, 411.3f}},
                        {1080, 1920, {-20.25f, 40.5f}, {333.3f, 207.7f}},
                        {601, 1033, {0.4f, -3.1f}, {257.9f, 389.1f}},
                        {540, 960, {7.6f, 2.2f}, {211.1f, 173.3f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    VirtualClock clock;
    World world(&clock);
    std::string error;
    Window::Options options;
    options.software = true;
    options.width = c.width;
    options.height = c.height;
    auto window = Window::Open(options, &error);
    ASSERT_TRUE(window) << error;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
    ui::Picture(canvas, "Back", {{0, 0}, World::kCanvasSize}, "", Color::FromRgb(0, 0, 0));
    ui::Picture(canvas, "Window", {c.centre, c.size}, "window");
    world.Step(World::kVirtualFrameSeconds);
    window->Render();
    ASSERT_TRUE(window->Screenshot(shot.string(), &error)) << error;
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(shot);
    ASSERT_NE(s, nullptr);
    auto at = [&](int x, int y) {
      const uint8_t* px = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      return Pixel{px[0], px[1], px[2]};
    };
    // The picture's light face, inside its frame (at most 22 units wide), on the lines
    // through its middle: they cross every seam, 44 units from each edge.
    const Vec2 inside = c.size * 0.5f - Vec2{30, 30};
    const Vec2 a = window->CanvasToWindow(c.centre - inside);
    const Vec2 b = window->CanvasToWindow(c.centre + inside);
    const int x0 = static_cast<int>(std::ceil(std::min(a.x, b.x)));
    const int x1 = static_cast<int>(std::floor(std::max(a.x, b.x)));
    const int y0 = static_cast<int>(std::ceil(std::min(a.y, b.y)));
    const int y1 = static_cast<int>(std::floor(std::max(a.y, b.y)));
    const Vec2 mid = window->CanvasToWindow(c.centre);
    const int my = static_cast<int>(mid.y), mx = static_cast<int>(mid.x);
    int prev = -1;
    for (int x = x0; x <= x1; ++x) {
      const Pixel p = at(x, my);
      EXPECT_GT(p.r + p.g + p.b, 600) << "a gap at x " << x;
      // The face's colour changes only from top to bottom: one row has one colour.
      if (prev >= 0) {
        EXPECT_LE(std::abs(p.r + p.g + p.b - prev), 3) << "a line at x " << x;
      }
      prev = p.r + p.g + p.b;
    }
    prev = -1;
    for (int y = y0; y <= y1; ++y) {
      const Pixel p = at(mx, y);
      EXPECT_GT(p.r + p.g + p.b, 600) << "a gap at y " << y;
      // From top to bottom the face darkens smoothly, a little from row to row.
      if (prev >= 0) {
        EXPECT_LE(std::abs(p.r + p.g + p.b - prev), 4) << "a line at y " << y;
      }
      prev = p.r + p.g + p.b;
    }
    SDL_FreeSurface(s);
  }
}

// In a window taller than the canvas the background covers the bars above and below it, and
// a shade over the whole canvas (behind an open window) darkens them alike.
TEST(TallWindow, AShadeOverTheCanvasShadesTheBarsToo) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs these under xvfb-run)";
  VirtualClock clock;
  World world(&clock);
  std::string error;
  Window::Options options;
  options.software = true;
  options.width = 720;
  options.height = 1520;
  auto window = Window::Open(options, &error);
  ASSERT_TRUE(window) << error;
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "",
              Color::FromRgb(200, 200, 200));
  GameObject* shade = GameObject::Create("Shade");
  shade->rect().SetCentered({0, 0}, World::kCanvasSize);
  shade->AddComponent<Image>("", Color{0, 0, 0, 0.5f});
  world.Step(World::kVirtualFrameSeconds);
  window->Render();
  const std::filesystem::path shot = std::filesystem::temp_directory_path() /
                                     ("vornelle-shade-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(window->Screenshot(shot.string(), &error)) << error;
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  std::filesystem::remove(shot);
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(s, nullptr);
  auto red = [&](int x, int y) {
    return static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x * 4];
  };
  const int top = static_cast<int>(window->CanvasToWindow({0, World::kCanvasSize.y / 2}).y);
  ASSERT_GT(top, 20) << "the window has a bar above the canvas";
  EXPECT_NEAR(red(360, top + 100), 100, 3) << "the canvas is shaded";
  EXPECT_NEAR(red(360, top / 2), 100, 3) << "the bar above it too";
  EXPECT_NEAR(red(360, 1520 - top / 2), 100, 3) << "and the bar below";
  SDL_FreeSurface(s);
}

}  // namespace
}  // namespace vn
