#pragma once
// The automation driver: one command a line in, one JSON object a line out. Every refused
// command answers {"ok":false,"error":"..."} and the game goes on.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vn {

class GameObject;

class AutomationDriver {
 public:
  // Runs one frame of the game (events, world, drawing) and answers whether it may go on.
  using FrameRunner = std::function<void()>;
  // Runs frames for `seconds` of game time.
  using Advancer = std::function<void(double seconds)>;
  using Query = std::function<nlohmann::json(const std::string& args)>;

  AutomationDriver(FrameRunner runFrame, Advancer advance);

  // Extra commands the game provides ("gm", "prefs", "screenshot").
  void AddCommand(const std::string& name, Query query);

  // Executes one line; the answer is a single JSON object.
  nlohmann::json Execute(std::string_view line);
  std::string ExecuteLine(std::string_view line) { return Execute(line).dump(); }
  bool quitRequested() const { return quit_; }

  // "A/B/C" from a scene root, or "//Name" anywhere among active and inactive objects.
  static GameObject* Resolve(std::string_view path);
  static nlohmann::json Dump(const GameObject* object, int depth);

  static constexpr size_t kMaxLineBytes = 64 * 1024;
  static constexpr double kMaxWaitSeconds = 3600;

 private:
  nlohmann::json Click(const std::string& path);
  nlohmann::json Type(const std::string& path, const std::string& text);
  nlohmann::json SetToggle(const std::string& path, const std::string& state);
  nlohmann::json Until(const std::string& args);
  bool Holds(const std::string& kind, const std::string& arg);

  FrameRunner runFrame_;
  Advancer advance_;
  std::map<std::string, Query> commands_;
  bool quit_ = false;
};

}  // namespace vn
