// How much of a core the real game takes while nothing moves, and how many frames it draws:
// starts the game program (its window under the current display, with its embedded server)
// on a static pass-and-play table and on the start screen, lets the turn cues settle, and
// reads the process's CPU time over a measured span; before that, while the cues still pulse,
// it counts the frames a second of a running animation. A plain program: run it under
// xvfb-run from the build directory.
//
//   idle_bench [--software] [--seconds N]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kSettleSeconds = 6.0;  // the turn cues pulse for about four seconds
constexpr double kReplyTimeoutSeconds = 20.0;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User plus system CPU seconds of a process, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = content.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(content.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Game {
 public:
  Game(const std::string& scene, bool software, const std::string& profile) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, STDERR_FILENO);
      close(in[1]);
      close(out[0]);
      std::vector<std::string> args{VN_GAME_PATH, "--automation", "--scene", scene, "--seats", "4",
                                    "--seed", "3", "--profile-dir", profile};
      if (software) args.push_back("--software");
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toGame_ = in[1];
    fromGame_ = out[0];
  }
  ~Game() {
    if (pid_ <= 0) return;
    Send("quit");
    close(toGame_);
    const double end = Now() + 5;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      poll(nullptr, 0, 20);
    }
    close(fromGame_);
  }
  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Sends one command and answers its reply line (empty after the timeout).
  std::string Ask(const std::string& command) {
    Send(command);
    const double end = Now() + kReplyTimeoutSeconds;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (line.rfind("{", 0) == 0) return line;
        continue;
      }
      const double left = end - Now();
      if (left <= 0) return {};
      pollfd p{fromGame_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) return {};
      char chunk[4096];
      const ssize_t n = read(fromGame_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  long FramesDrawn() {
    const std::string reply = Ask("frames");
    const size_t at = reply.find("\"drawn\":");
    return at == std::string::npos ? -1 : std::atol(reply.c_str() + at + 8);
  }
  // Waits on the wall clock without touching the game (it runs its own loop meanwhile).
  static void Wait(double seconds) {
    const double end = Now() + seconds;
    while (Now() < end) poll(nullptr, 0, static_cast<int>((end - Now()) * 1000) + 1);
  }

 private:
  void Send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(toGame_, line.data(), line.size()) < 0) return;
  }
  pid_t pid_ = -1;
  int toGame_ = -1, fromGame_ = -1;
  std::string buffer_;
};

void Measure(const char* what, const std::string& scene, bool software, double seconds, bool animate) {
  const std::string profile =
      (std::filesystem::temp_directory_path() / ("vornelle-idle-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(profile);
  {
    Game game(scene, software, profile);
    if (!game.ok() || game.Ask("scene").empty()) {
      std::printf("%s: the game did not start\n", what);
      return;
    }
    // The first seconds animate (the turn cues pulse): frames a second of a running animation.
    Game::Wait(1.0);
    const long pulse0 = game.FramesDrawn();
    const double pulseStart = Now();
    Game::Wait(2.0);
    const long pulse1 = game.FramesDrawn();
    if (animate)
      std::printf("%-34s pulsing cues: %.1f frames a second\n", what,
                  static_cast<double>(pulse1 - pulse0) / (Now() - pulseStart));
    Game::Wait(kSettleSeconds - 3.0);
    const long frames0 = game.FramesDrawn();
    const double cpu0 = CpuSeconds(game.pid()), wall0 = Now();
    Game::Wait(seconds);
    const double cpu1 = CpuSeconds(game.pid()), wall1 = Now();
    const long frames1 = game.FramesDrawn();
    std::printf("%-34s idle: %5.2f %% of a core, %ld frames drawn in %.1f s\n", what,
                100.0 * (cpu1 - cpu0) / (wall1 - wall0), frames1 - frames0, wall1 - wall0);
  }
  std::filesystem::remove_all(profile);
}

}  // namespace

int main(int argc, char** argv) {
  bool software = false;
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--software") == 0) software = true;
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "idle_bench needs a display: run it under xvfb-run\n");
    return 2;
  }
  const std::string renderer = software ? " (--software)" : "";
  Measure(("static table" + renderer).c_str(), "OfflineGameScene", software, seconds, true);
  Measure(("start screen" + renderer).c_str(), "LoginSplash", software, seconds, false);
  return 0;
}
