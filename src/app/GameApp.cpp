#include "app/GameApp.h"

#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManagerJson.h"
#include "foundation/StaticStrings.h"
#include "foundation/GameManager.h"
#include "menus/MenuServices.h"
#include "platform/services/Endpoints.h"
#include "platform/services/Reachability.h"
#include "platform/services/SystemBrowser.h"
#include "platform/services/http/HttpBackendClient.h"
#include "platform/services/http/HttpMatchRecords.h"
#include "platform/services/http/SocialClient.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "platform/automation/AutomationDriver.h"
#include "platform/engine/Debug.h"
#include "platform/engine/FramePacer.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/ui/Audio.h"
#include "platform/store/Device.h"
#include "scenes/Scenes.h"
#include "services/app/EmbeddedServer.h"
#include "table/MatchServices.h"
#include "table/Rejoin.h"
#include "table/ReplayTable.h"
#include "wallet/WalletClient.h"
#ifdef VN_HAS_WINDOW
#include "platform/render/Pictures.h"
#include "platform/render/SoundOutput.h"
#include "platform/render/UrlOpener.h"
#include "platform/render/Window.h"
#include "platform/render/art/SpriteLibrary.h"
#endif

namespace vn {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string DefaultProfileDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/vornelle";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/vornelle";
  return ".vornelle";
}

// Reads whole lines from standard input without blocking the frame.
class LineReader {
 public:
  // Waits up to `timeoutMs` (0: not at all, -1: until a line or the end) for a line.
  std::optional<std::string> Next(int timeoutMs) {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      if (eof_) {
        if (buffer_.empty()) return std::nullopt;
        return std::exchange(buffer_, {});
      }
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, timeoutMs);
      if (ready <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) {
        eof_ = true;
        continue;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
      if (buffer_.size() > AutomationDriver::kMaxLineBytes * 4 &&
          buffer_.find('\n') == std::string::npos)
        buffer_.clear();  // an endless line is dropped, not kept
      timeoutMs = 0;
    }
  }
  bool eof() const { return eof_ && buffer_.empty(); }

 private:
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace

std::optional<int> ParseOptions(int argc, char** argv, AppOptions& o) {
  CLI::App app{"Vornelle, a Ludo game for two or four players"};
  app.add_option("--server", o.server, "URL of a running server (ws://HOST:PORT)");
  app.add_option("--profile-dir", o.profileDir, "Directory of this device's preferences");
  app.add_option("--seed", o.seed, "Seed of every random draw");
  app.add_flag("--headless", o.headless, "Run without a window");
  app.add_flag("--no-network", o.noNetwork, "Report no network, as a device in flight mode");
  app.add_flag("--virtual-time", o.virtualTime, "Headless only: time advances only when told");
  app.add_option("--time-scale", o.timeScale, "Game speed")->check(CLI::Range(0.0f, 100.0f));
  app.add_flag("--automation", o.automation, "Read automation commands on standard input");
  app.add_flag("--gallery", o.gallery, "Show every picture");
  app.add_flag("--software", o.software, "Draw with the software renderer");
  app.add_option("--scene", o.scene, "Scene to start in");
  app.add_option("--seats", o.seats, "Seats of a development table")->check(CLI::IsMember({2, 4}));
  app.add_option("--mode", o.mode, "Mode of a development table")
      ->check(CLI::IsMember({"Classic", "Master", "Quick"}));
  app.add_option("--config", o.config, "Deployment settings file (JSON)");
  app.add_option("--set", o.settings, "Override of a deployment setting: KEY=VALUE");
  app.add_option("--width", o.width, "Window width")->check(CLI::Range(200, 4000));
  app.add_option("--height", o.height, "Window height")->check(CLI::Range(200, 4000));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (o.gallery) o.scene = "Gallery";
  return std::nullopt;
}

int RunGame(const AppOptions& options) {
  const std::string profileDir = options.profileDir.empty() ? DefaultProfileDir() : options.profileDir;
  std::error_code ec;
  std::filesystem::create_directories(profileDir, ec);
  Debug::SetLogFile(profileDir + "/vornelle.log");
  if (auto error = StaticStrings::ConfigureFromFile(options.config, options.settings)) {
    std::cerr << "vornelle: " << *error << "\n";
    return 2;
  }
  if (options.seed) Random::InitState(*options.seed);
  Device::Open(profileDir, [](std::string_view line) { Debug::Log(line); });

  // The wallet web API: one client for the whole run. Declared before the world, so every
  // table that holds the match adapter is gone before it is.
  net::HttpClient walletHttp;
  wallet::WalletClient walletClient(walletHttp, {},
                                    [](std::string_view line) { Debug::Log(line); });
  const auto walletOwner = std::make_shared<int>(0);
  WalletMatchWallet matchWallet(walletClient, walletOwner);

  VirtualClock virtualClock;
  World world(options.virtualTime ? static_cast<Clock*>(&virtualClock) : nullptr);
  Time::SetTimeScale(options.timeScale);
  // Reminders fall due on the game's clock; a desktop with a notification service shows
  // them, otherwise they are only recorded (automation: "notifications").
  world.AddPreFrameHook([] { LocalNotifications::Instance().Poll(); });
  struct NotificationsScope {
    ~NotificationsScope() { LocalNotifications::Instance().SetPresenter(nullptr); }
  } notificationsScope;
  if (!options.headless) {
    std::string why;
    auto desktop = OpenDesktopNotifications(StaticStrings::notificationTitle, &why);
    if (!desktop) Debug::Log("Notifications are recorded only: " + why);
    LocalNotifications::Instance().SetPresenter(std::move(desktop));
  }

#ifdef VN_HAS_WINDOW
  // The sound device closes before the process's own teardown begins.
  struct SoundScope {
    ~SoundScope() {
      Audio::SetOutput(nullptr);
      pictures::SetSink(nullptr);
      SystemBrowser::SetOpener(nullptr);
      if (World* w = World::CurrentOrNull()) w->SetClipboardSink(nullptr);
    }
  } soundScope;
  std::unique_ptr<Window> window;
  if (!options.headless) {
    std::string error;
    Window::Options wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.software = options.software;
    window = Window::Open(wo, &error);
    if (!window) {
      std::cerr << "vornelle: " << error << "\n";
      return 1;
    }
    Audio::SetOutput(OpenSoundOutput());
    // Pictures downloaded at run time are shown through the window's sprites.
    pictures::SetSink([w = window.get()](const std::string& name, art::SpriteImage image) {
      w->sprites().Add(name, std::move(image));
    });
    // Shared texts (a private room's invitation) go to the desktop's clipboard.
    world.SetClipboardSink([w = window.get()](const std::string& text) { w->SetClipboardText(text); });
    // Web pages (the wallet's payment page) open in the desktop's browser.
    SystemBrowser::SetOpener(OpenUrlInSystemBrowser);
    // The sound switch stores 1 for off.
    if (PlayerPrefs().GetInt(StaticStrings::SoundsKey) != 0) Audio::SetVolume(0);
  }
#else
  if (!options.headless) {
    std::cerr << "vornelle: this build has no window; run with --headless\n";
    return 1;
  }
#endif

  // Without --server the game brings its own services, on this machine only.
  std::unique_ptr<server::EmbeddedServer> embedded;
  std::string serverUrl = options.server;
  if (serverUrl.empty()) {
    server::EmbeddedServerOptions so;
    so.dataDir = profileDir + "/server";
    so.threads = 2;
    embedded = std::make_unique<server::EmbeddedServer>(so);
    if (auto error = embedded->start()) {
      std::cerr << "vornelle: cannot start the embedded server: " << error->message << "\n";
      return 1;
    }
    serverUrl = "ws://127.0.0.1:" + std::to_string(embedded->port());
    (options.automation ? std::cerr : std::cout)
        << "embedded server listening 127.0.0.1:" << embedded->port() << std::endl;
  }
  if (!Endpoints::SetServer(serverUrl)) {
    std::cerr << "vornelle: --server takes ws://HOST:PORT, not " << serverUrl << "\n";
    return 2;
  }
  reachability::SetNoNetwork(options.noNetwork);
  // The backend and the social network answer through this world's frames. Their clients
  // are made only now that the server address is known (made earlier, every request went to
  // an address without a host), and go before the world and the embedded server do.
  std::unique_ptr<HttpMatchRecords> matchRecords;
  {
    auto backend = std::make_shared<HttpBackendClient>(Endpoints::backend(), world);
    // "My matches" asks for the signed-in player's matches with the same ticket.
    matchRecords = std::make_unique<HttpMatchRecords>(
        Endpoints::http(),
        [weak = std::weak_ptr<HttpBackendClient>(backend)]() -> std::string {
          auto client = weak.lock();
          return client ? client->sessionTicket() : std::string();
        },
        world);
    // Wallet requests carry the session ticket of the backend login they speak for.
    walletClient.SetSessionTicketSource(
        [weak = std::weak_ptr<HttpBackendClient>(backend)]() -> std::string {
          auto client = weak.lock();
          return client ? client->sessionTicket() : std::string();
        });
    GameManager::Instance().backendClient = std::move(backend);
  }
  GameManager::Instance().socialClient = std::make_shared<SocialClient>(Endpoints::social(), world);
  struct ServiceClientsScope {
    ~ServiceClientsScope() {
      GameManager::Instance().backendClient.reset();
      GameManager::Instance().socialClient.reset();
    }
  } serviceClientsScope;

  // The wallet endpoints follow the server unless the deployment names its own.
  if (StaticStrings::baseUrl.empty()) StaticStrings::baseUrl = Endpoints::wallet();
  if (StaticStrings::baseUrlNew.empty()) StaticStrings::baseUrlNew = Endpoints::walletBetting();
  walletClient.SetEndpoints({StaticStrings::baseUrl, StaticStrings::baseUrlNew});
  // Wallet replies arrive on the main thread at the start of a frame.
  world.AddPreFrameHook([&walletHttp] { walletHttp.Poll(); });
  scenes::SetMatchWallet(&matchWallet);
  menus::SetMenuWallet(&walletClient);
  menus::SetMenuMatchRecords(matchRecords.get());
  SetAccountsWallet(&walletClient);
  struct MatchWalletScope {
    ~MatchWalletScope() {
      scenes::SetMatchWallet(nullptr);
      menus::SetMenuWallet(nullptr);
      menus::SetMenuMatchRecords(nullptr);
      SetAccountsWallet(nullptr);
    }
  } matchWalletScope;
  Debug::Log("Server: " + serverUrl);

#ifdef VN_HAS_WINDOW
  if (window) scenes::SetGalleryPictures(window->sprites().Names());
#endif
  scenes::devOptions().seats = options.seats;
  scenes::devOptions().mode = options.mode;
  scenes::RegisterAll();
  if (!SceneManager::HasScene(options.scene)) {
    std::cerr << "vornelle: no scene named " << options.scene << "\n";
    return 2;
  }
  Debug::Log("Vornelle starting in " + options.scene + (options.headless ? " (headless)" : ""));

  bool windowOpen = true;
  // Frames are paced to a deadline grid; the wait ends early when input arrives.
  FramePacer pacer(kFrameSeconds);
  auto waitForNextFrame = [&] {
    const double wait = pacer.NextWait(SteadySeconds());
#ifdef VN_HAS_WINDOW
    if (window) {
      window->WaitForEvents(wait);
      return;
    }
#endif
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, static_cast<int>(std::ceil(wait * 1000)));
  };
  auto runFrame = [&] {
#ifdef VN_HAS_WINDOW
    if (window && !window->PumpEvents()) {
      windowOpen = false;
      world.Quit();
    }
#endif
    if (options.virtualTime)
      world.Step(static_cast<float>(kFrameSeconds));
    else
      world.RunFrame();
#ifdef VN_HAS_WINDOW
    if (window) window->Render();
#endif
  };

  SceneManager::LoadScene(options.scene);

  if (!options.automation) {
    while (!world.quitRequested() && windowOpen) {
      runFrame();
      if (!options.virtualTime) waitForNextFrame();
    }
    PlayerPrefs().Save();
    return 0;
  }

  auto advance = [&](double seconds) {
    if (options.virtualTime) {
      double left = seconds;
      while (left > 1e-9 && !world.quitRequested()) {
        const double step = std::min(left, kFrameSeconds);
#ifdef VN_HAS_WINDOW
        if (window) window->PumpEvents();
#endif
        world.Step(static_cast<float>(step));
#ifdef VN_HAS_WINDOW
        // Every game frame is offered to the window, as in real time; an unchanged one is
        // not drawn.
        if (window) window->Render();
#endif
        left -= step;
      }
    } else {
      const double end = Time::unscaledTime() + seconds;
      while (Time::unscaledTime() < end && !world.quitRequested()) {
        runFrame();
        waitForNextFrame();
      }
    }
  };
  AutomationDriver driver(runFrame, advance);
#ifdef VN_HAS_WINDOW
  driver.AddCommand("screenshot", [&](const std::string& path) -> nlohmann::json {
    if (!window) return {{"ok", false}, {"error", "no window in headless mode"}};
    if (path.empty()) return {{"ok", false}, {"error", "screenshot takes a file name"}};
    std::string error;
    if (!window->Screenshot(path, &error)) return {{"ok", false}, {"error", error}};
    return {{"ok", true}, {"file", path}};
  });
  driver.AddCommand("frames", [&](const std::string&) -> nlohmann::json {
    if (!window) return {{"ok", false}, {"error", "no window in headless mode"}};
    return {{"ok", true}, {"drawn", window->framesDrawn()}, {"renderer", window->rendererName()}};
  });
#else
  driver.AddCommand("screenshot", [](const std::string&) -> nlohmann::json {
    return {{"ok", false}, {"error", "no window in headless mode"}};
  });
#endif

  // Development: "invite PLAYERID STAKE" opens a private room and invites that player to it.
  driver.AddCommand("invite", [](const std::string& args) -> nlohmann::json {
    const size_t space = args.find(' ');
    const std::string id = args.substr(0, space);
    const std::string stakeText = space == std::string::npos ? "" : args.substr(space + 1);
    const std::optional<int32_t> stake = MyPlayerData::ParseInt32(stakeText);
    if (id.empty() || !stake || *stake < 0)
      return {{"ok", false}, {"error", "invite takes a player id and a stake"}};
    PlayFabManager* manager = GameManager::Instance().playfabManager.get();
    if (!manager || !manager->InviteToPrivateRoom(id, *stake))
      return {{"ok", false}, {"error", "not connected"}};
    return {{"ok", true}, {"room", GameManager::Instance().privateRoomID}};
  });
  driver.AddCommand("prefs", [](const std::string&) -> nlohmann::json {
    return {{"ok", true}, {"prefs", nlohmann::json::parse(PlayerPrefs().ToJson())}};
  });
  // The web addresses the game handed to the system's browser, oldest first.
  driver.AddCommand("browser", [](const std::string&) -> nlohmann::json {
    return {{"ok", true}, {"opened", SystemBrowser::OpenedUrls()}};
  });
  // "clock [+|-SECONDS]": the device's local date and time as ticks; with virtual time the
  // date can be moved, as a player sets the device's clock.
  driver.AddCommand("clock", [&](const std::string& args) -> nlohmann::json {
    if (!args.empty()) {
      char* end = nullptr;
      const double seconds = std::strtod(args.c_str(), &end);
      if (!options.virtualTime || end == args.c_str() || *end != '\0' || !std::isfinite(seconds) ||
          std::fabs(seconds) > 1e9)
        return {{"ok", false}, {"error", "clock takes +SECONDS or -SECONDS, with --virtual-time"}};
      virtualClock.SetLocalTicks(virtualClock.LocalTicks() +
                                 static_cast<int64_t>(seconds * kTicksPerSecond));
    }
    return {{"ok", true}, {"localTicks", world.clock().LocalTicks()}};
  });
  driver.AddCommand("notifications", [](const std::string&) -> nlohmann::json {
    const LocalNotifications& all = LocalNotifications::Instance();
    nlohmann::json pending = nlohmann::json::array();
    for (const LocalNotifications::Pending& p : all.pending()) {
      pending.push_back({{"id", p.notification.id},
                         {"title", p.notification.title},
                         {"message", p.notification.message},
                         {"dueIn", all.SecondsUntil(p.notification.id)}});
    }
    nlohmann::json shown = nlohmann::json::array();
    for (const LocalNotification& n : all.shown())
      shown.push_back({{"id", n.id}, {"title", n.title}, {"message", n.message}});
    return {{"ok", true},
            {"presenter", all.presenterName()},
            {"pending", pending},
            {"shown", shown}};
  });
  driver.AddCommand("gm", [](const std::string&) -> nlohmann::json {
    return {{"ok", true}, {"gm", ToJson(GameManager::Instance())}};
  });
  driver.AddCommand("table", [](const std::string&) -> nlohmann::json {
    return {{"ok", true}, {"table", nlohmann::json::parse(DescribeTable())}};
  });
  // The replay on the table: speed, paused, events played and in all, results shown.
  driver.AddCommand("replay", [](const std::string&) -> nlohmann::json {
    return {{"ok", true}, {"replay", nlohmann::json::parse(DescribeReplay())}};
  });
  driver.AddCommand("watch", [](const std::string& room) -> nlohmann::json {
    if (!WatchRoom(room)) return {{"ok", false}, {"error", "cannot watch now"}};
    return {{"ok", true}};
  });

  LineReader reader;
  // The first frame draws the starting scene before the first command is read.
  runFrame();
  while (!world.quitRequested() && windowOpen) {
    const int waitMs = options.virtualTime
                           ? -1
                           : static_cast<int>(std::ceil(pacer.NextWait(SteadySeconds()) * 1000));
    if (auto line = reader.Next(waitMs)) {
      if (line->empty()) continue;
      std::cout << driver.ExecuteLine(*line) << std::endl;
    } else if (reader.eof()) {
      break;
    } else if (!options.virtualTime) {
      runFrame();
    }
  }
  return 0;
}

}  // namespace vn
