#pragma once
// The automation operations as a C++ fixture: a world on the virtual clock whose frames run
// only when a test says so, driven by the same commands a script would send.

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/automation/AutomationDriver.h"
#include "platform/engine/Clock.h"
#include "platform/engine/World.h"

namespace vn {

class TestGame {
 public:
  TestGame()
      : driver_([this] { world_.Step(World::kVirtualFrameSeconds); },
                [this](double s) { world_.Advance(s); }) {}

  // Runs one automation command, e.g. Run("click Canvas/PlayButton").
  nlohmann::json Run(std::string_view command) { return driver_.Execute(command); }
  bool Ok(std::string_view command) { return Run(command).value("ok", false); }
  World& world() { return world_; }
  AutomationDriver& driver() { return driver_; }

 private:
  VirtualClock clock_;
  World world_{&clock_};
  AutomationDriver driver_;
};

}  // namespace vn
