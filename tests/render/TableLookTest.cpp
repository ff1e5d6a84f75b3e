// The pass-and-play table as a player sees it, drawn in a real window (a virtual X display
// in CI) on the virtual clock: pawns stand out on their own colour, the finished pawns are
// counted, banners come and go, the back key and taps beside a window close it, and a table
// that waits for a player stops drawing frames.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardPrefab.h"
#include "board/LudoGameController.h"
#include "board/LudoPawnController.h"
#include "board/TableBanner.h"
#include "board/rules/BoardLayout.h"
#include "menus/GameFinishWindowController.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/render/Window.h"
#include "platform/ui/Audio.h"
#include "scenes/Scenes.h"

namespace vn {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

float Luminance(const uint8_t* px) { return 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2]; }

class TableLookTest : public ::testing::Test {
 protected:
  // One window for the whole suite, as the game has one for its whole run.
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    Window::Options options;
    options.software = true;
    options.width = 1080;
    options.height = 1920;
    sharedWindow = Window::Open(options, &openError).release();
  }
  static void TearDownTestSuite() {
    delete sharedWindow;
    sharedWindow = nullptr;
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs these under xvfb-run)";
    ASSERT_TRUE(sharedWindow) << openError;
    window = sharedWindow;
    shot = std::filesystem::temp_directory_path() /
           ("vornelle-table-" + std::to_string(::getpid()) + ".png");
    Random::InitState(7);
    scenes::devOptions() = {4, "Classic"};
    scenes::RegisterAll();
    SceneManager::LoadScene("OfflineGameScene");
    Frames(0.3);
    ASSERT_EQ(game.Run("scene")["scene"], "OfflineGameScene");
  }
  void TearDown() override { std::filesystem::remove(shot); }

  // Runs game frames for `seconds`, each offered to the window as the game's loop does.
  void Frames(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += World::kVirtualFrameSeconds) {
      window->PumpEvents();
      game.world().Step(World::kVirtualFrameSeconds);
      window->Render();
    }
  }
  SurfacePtr Shot() {
    std::string error;
    EXPECT_TRUE(window->Screenshot(shot.string(), &error)) << error;
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    return SurfacePtr(s, &SDL_FreeSurface);
  }
  const uint8_t* Pixel(SDL_Surface* s, Vec2 canvas) {
    const Vec2 p = window->CanvasToWindow(canvas);
    const int x = std::clamp(static_cast<int>(p.x), 0, s->w - 1);
    const int y = std::clamp(static_cast<int>(p.y), 0, s->h - 1);
    return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  }
  // Mean luminance on a circle of `radius` canvas units around `centre`.
  float RingLuminance(SDL_Surface* s, Vec2 centre, float radius) {
    float sum = 0;
    constexpr int kSamples = 16;
    for (int i = 0; i < kSamples; ++i) {
      const float a = 6.2831853f * i / kSamples;
      sum += Luminance(Pixel(s, centre + Vec2{radius * std::cos(a), radius * std::sin(a)}));
    }
    return sum / kSamples;
  }
  GameObject* Object(const std::string& path) {
    GameObject* o = GameObject::FindIncludingInactive(path.substr(path.rfind('/') + 1));
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  LudoPawnController* Pawn(int position, int index) {
    GameObject* o = Object("Pawn" + std::to_string(position) + "_" + std::to_string(index));
    return o ? o->GetComponent<LudoPawnController>() : nullptr;
  }
  bool Active(const std::string& path) {
    return game.Run("dump " + path + " 0")["node"].value("activeInHierarchy", false);
  }
  void PressKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    Frames(2 * World::kVirtualFrameSeconds);
  }
  void TapAt(Vec2 canvas) {
    // The window's pixels are its points here (no high-density scaling under X).
    const Vec2 p = window->CanvasToWindow(canvas);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    Frames(2 * World::kVirtualFrameSeconds);
  }

  static inline Window* sharedWindow = nullptr;
  static inline std::string openError;
  TestGame game;
  Window* window = nullptr;
  std::filesystem::path shot;
};

TEST_F(TableLookTest, APawnStandsOutOnItsOwnColour) {
  // Each position's first pawn is put on its own start cell and on the first cell of its
  // home column, both of the pawn's colour; the ring of its cap must differ clearly in
  // luminance from the colour of the cell (read at the cell's corners, clear of its arrow).
  struct Case {
    const char* cell;
    int pathIndex;
  };
  const Case cases[] = {{"start cell", 0}, {"home column", rules::kPathLength - 6}};
  for (const Case& c : cases) {
    for (int q = 0; q < rules::kBoardPositions; ++q) {
      LudoPawnController* pawn = Pawn(q, 0);
      ASSERT_NE(pawn, nullptr);
      const rules::Vec2 p = rules::cellPosition(rules::pathCell(q, c.pathIndex));
      const Vec2 cell{p.x, p.y};
      const Affine2 board = pawn->gameObject()->parent()->rect().localToWorld();
      const SurfacePtr without = Shot();
      ASSERT_TRUE(without);
      std::vector<float> corners;
      for (Vec2 k : {Vec2{13, 13}, Vec2{-13, 13}, Vec2{13, -13}, Vec2{-13, -13}})
        corners.push_back(Luminance(Pixel(without.get(), board.Apply(cell + k))));
      std::sort(corners.begin(), corners.end());
      const float cellLuminance = (corners[1] + corners[2]) / 2;
      const Vec2 home = pawn->rectTransform().anchoredPosition;
      pawn->rectTransform().anchoredPosition = cell;
      Frames(World::kVirtualFrameSeconds);
      const SurfacePtr with = Shot();
      ASSERT_TRUE(with);
      // The cap's centre sits above the pawn's centre (the pin's foot is below it).
      const float capLuminance = RingLuminance(with.get(), board.Apply(cell) + Vec2{0, 6.6f}, 3.4f);
      EXPECT_GT(std::fabs(capLuminance - cellLuminance), 30.0f)
          << c.cell << " of position " << q << ": cap " << capLuminance << " on "
          << cellLuminance;
      pawn->rectTransform().anchoredPosition = home;
      Frames(World::kVirtualFrameSeconds);
    }
  }
}

TEST_F(TableLookTest, FinishedPawnsAreCountedOnTheHomeTriangle) {
  const rules::Vec2 h = rules::cellPosition(rules::pathCell(1, rules::kPathLength - 1));
  GameObject* badge = Object("Canvas/Board/FinishedCounts/FinishedCount1");
  ASSERT_NE(badge, nullptr);
  const Vec2 at = badge->rect().worldPosition();
  EXPECT_FALSE(Active("//FinishedCount1"));
  // The match goes on from a board where three of the position's pawns are home.
  GameObject* specific = Object("Canvas/GameSpecific");
  ASSERT_NE(specific, nullptr);
  LudoGameController* lc = specific->GetComponent<LudoGameController>();
  ASSERT_NE(lc, nullptr);
  rules::Board board = lc->board();
  const int seat = Pawn(1, 0)->playerIndex;
  for (int i = 0; i < 3; ++i) {
    const rules::PawnId p = rules::pawnId(seat, i);
    board.pawn(p).currentPosition = static_cast<std::int8_t>(rules::kFinishIndex);
    board.cell(board.cellOf(p)).pawns.push_back(p);
    ++board.seat(seat).finishedPawns;
    Pawn(1, i)->rectTransform().anchoredPosition = {h.x, h.y};
  }
  lc->match() = rules::Match(board, lc->match().seatInTurn());
  Frames(0.1);
  // A pawn that arrives is announced.
  ASSERT_NE(TableBanner::Find(), nullptr);
  EXPECT_EQ(TableBanner::Find()->text(), banner::kPawnHome);
  Frames(TableBanner::kShowSeconds);
  EXPECT_TRUE(Active("//FinishedCount1"));
  const auto count = game.Run("dump Canvas/Board/FinishedCounts/FinishedCount1/Count 0");
  EXPECT_EQ(count["node"]["components"][0].value("text", ""), "3") << count.dump();
  // The count is drawn: a dark disc with a bright digit in it.
  const SurfacePtr s = Shot();
  ASSERT_TRUE(s);
  int bright = 0, dark = 0;
  for (float dx = -8; dx <= 8; dx += 1)
    for (float dy = -8; dy <= 8; dy += 1) {
      const float l = Luminance(Pixel(s.get(), at + Vec2{dx, dy}));
      bright += l > 200;
      dark += l < 60;
    }
  EXPECT_GT(bright, 10);
  EXPECT_GT(dark, 60);
}

TEST_F(TableLookTest, TheThreeSixesBannerShowsAndGoesOnTheClock) {
  TableBanner* b = TableBanner::Find();
  ASSERT_NE(b, nullptr);
  const SurfacePtr before = Shot();
  const float boardCentre = Luminance(Pixel(before.get(), {60, 0}));
  Audio::ClearPlayed();
  b->Show(banner::kThreeSixes, banner::kTurnLostSound);
  Frames(0.5);
  EXPECT_TRUE(Active("Canvas/TableBanner/Panel"));
  EXPECT_EQ(game.Run("dump Canvas/TableBanner/Panel/Text 0")["node"]["components"][0].value("text", ""),
            banner::kThreeSixes);
  const SurfacePtr during = Shot();
  EXPECT_LT(Luminance(Pixel(during.get(), {60, 0})), 80.0f) << "the banner covers the board";
  EXPECT_NE(std::find(Audio::played().begin(), Audio::played().end(), banner::kTurnLostSound),
            Audio::played().end());
  Frames(TableBanner::kShowSeconds);
  EXPECT_FALSE(Active("Canvas/TableBanner/Panel"));
  const SurfacePtr after = Shot();
  EXPECT_NEAR(Luminance(Pixel(after.get(), {60, 0})), boardCentre, 3.0f);
}

TEST_F(TableLookTest, TheBackKeyClosesTheTopWindowThenAsksBeforeLeaving) {
  ASSERT_TRUE(game.Ok("click Canvas/Player1/MainObject"));
  Frames(0.1);
  ASSERT_TRUE(Active("Canvas/PlayerInfoWindow/Window"));
  PressKey(SDLK_ESCAPE);
  EXPECT_FALSE(Active("Canvas/PlayerInfoWindow/Window"));
  EXPECT_FALSE(Active("Canvas/LeaveQuestion/Window")) << "one key press does one thing";
  // With no window open the table asks before leaving; a phone's back button does the same.
  PressKey(SDLK_AC_BACK);
  ASSERT_TRUE(Active("Canvas/LeaveQuestion/Window"));
  EXPECT_EQ(game.Run("scene")["scene"], "OfflineGameScene");
  // A tap inside the question's panel does not close it; a tap beside it does.
  TapAt({0, 20});
  EXPECT_TRUE(Active("Canvas/LeaveQuestion/Window"));
  TapAt({0, 400});
  EXPECT_FALSE(Active("Canvas/LeaveQuestion/Window"));
  EXPECT_EQ(game.Run("scene")["scene"], "OfflineGameScene");
}

TEST_F(TableLookTest, AStaticTableStopsDrawingAndAnAnimationDrawsEveryFrame) {
  // The turn cues pulse for a few seconds, then the waiting table is still.
  Frames(6);
  const uint64_t settled = window->framesDrawn();
  Frames(2);
  EXPECT_EQ(window->framesDrawn(), settled);
  // A roll animates: every frame of it is drawn.
  ASSERT_TRUE(game.Ok("click Canvas/Dice0"));
  Frames(0.4);
  EXPECT_GE(window->framesDrawn(), settled + 20);
}

TEST_F(TableLookTest, TheResultsWindowSoundsItsFanfareOnceTurnsItsRaysAndOffersANewMatch) {
  GameObject* holder = Object("Canvas/GameFinishWindow");
  ASSERT_NE(holder, nullptr);
  auto* finish = holder->GetComponent<GameFinishWindowController>();
  ASSERT_NE(finish, nullptr);
  const std::vector<FinishRow> winner{{"User 1", "User 1", ""}};
  const std::vector<FinishRow> others{{"User 2", "User 2", ""}};
  auto count = [](const std::string& sound) {
    return std::count(Audio::played().begin(), Audio::played().end(), sound);
  };
  struct Case {
    const char* what;
    bool tablePlayedTheWin;
    long wins;
  };
  const Case cases[] = {{"the window alone", false, 1}, {"right after the table's own fanfare", true, 1}};
  for (const Case& c : cases) {
    if (GameObject* w = finish->Window.get()) w->SetActive(false);
    Frames(3);
    Audio::ClearPlayed();
    if (c.tablePlayedTheWin) Audio::PlayOneShot(finish->winSound);
    finish->showWindow(winner, others, 0, 0);
    EXPECT_EQ(count(finish->windowSound), 1) << c.what;
    EXPECT_EQ(count(finish->winSound), c.wins) << c.what;
  }
  GameObject* rays = Object("Canvas/GameFinishWindow/Window/Rays");
  ASSERT_NE(rays, nullptr);
  const float before = rays->rect().rotation;
  Frames(0.5);
  EXPECT_NEAR(std::fabs(rays->rect().rotation - before),
              0.5f * GameFinishWindowController::kRaysDegreesPerSecond, 2.0f);
  EXPECT_TRUE(Active("Canvas/GameFinishWindow/Window/PlayAgainButton"));
}

// Sees the frame as a person with deuteranopia or protanopia would (a common linear model of
// the two, applied to the screen's colours).
struct Simulation {
  const char* name;
  float m[3][3];
};
constexpr Simulation kSimulations[] = {
    {"deuteranopia", {{0.367f, 0.861f, -0.228f}, {0.280f, 0.673f, 0.047f}, {-0.012f, 0.043f, 0.969f}}},
    {"protanopia", {{0.152f, 1.053f, -0.205f}, {0.115f, 0.786f, 0.099f}, {-0.004f, -0.048f, 1.052f}}},
};

TEST_F(TableLookTest, TheFourSeatsKeepDistinctShapesForColourBlindEyes) {
  // Each seat's pawn caps, seen through each simulation and compared by their pattern of
  // light and dark alone (so a colour that looks like another does not count): every two
  // seats differ. Plain caps of four colours differ by under 0.1 here; the shapes by 0.19 or
  // more.
  const SurfacePtr s = Shot();
  ASSERT_TRUE(s);
  for (const Simulation& sim : kSimulations) {
    std::array<std::vector<float>, rules::kBoardPositions> patterns;
    for (int q = 0; q < rules::kBoardPositions; ++q) {
      LudoPawnController* pawn = Pawn(q, 0);
      ASSERT_NE(pawn, nullptr);
      const Vec2 cap = pawn->rectTransform().worldPosition() + Vec2{0, 6.6f};
      std::vector<float>& p = patterns[q];
      for (float dy = -3.5f; dy <= 3.5f; dy += 0.5f)
        for (float dx = -3.5f; dx <= 3.5f; dx += 0.5f) {
          const uint8_t* px = Pixel(s.get(), cap + Vec2{dx, dy});
          float seen[3];
          for (int k = 0; k < 3; ++k)
            seen[k] = std::clamp(sim.m[k][0] * px[0] + sim.m[k][1] * px[1] + sim.m[k][2] * px[2], 0.f, 255.f);
          p.push_back(0.2126f * seen[0] + 0.7152f * seen[1] + 0.0722f * seen[2]);
        }
      float mean = 0, spread = 0;
      for (float v : p) mean += v;
      mean /= static_cast<float>(p.size());
      for (float v : p) spread += (v - mean) * (v - mean);
      spread = std::sqrt(spread / static_cast<float>(p.size())) + 1e-3f;
      for (float& v : p) v = (v - mean) / spread;
    }
    for (int a = 0; a < rules::kBoardPositions; ++a)
      for (int b = a + 1; b < rules::kBoardPositions; ++b) {
        float diff = 0;
        for (size_t i = 0; i < patterns[a].size(); ++i) diff += std::fabs(patterns[a][i] - patterns[b][i]);
        diff /= static_cast<float>(patterns[a].size());
        EXPECT_GT(diff, 0.15f) << sim.name << ": positions " << a << " and " << b;
      }
  }
}

TEST(SoftwareWindow, DrawsWithoutOpenGL) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  VirtualClock clock;
  World world{&clock};
  std::string error;
  Window::Options options;
  options.software = true;
  options.hidden = true;
  auto window = Window::Open(options, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->rendererName(), "software");
  EXPECT_TRUE(window->Render());
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  // No OpenGL driver was loaded into the process to decide how to show the frame.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    EXPECT_EQ(line.find("swrast"), std::string::npos) << line;
    EXPECT_EQ(line.find("libGLX"), std::string::npos) << line;
    EXPECT_EQ(line.find("libLLVM"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace vn
