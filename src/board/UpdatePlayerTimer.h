#pragma once
// A seat's turn timer: drains its picture's fill over the turn time, warns when a quarter is
// left, and when it runs out records a missed turn and, on the seat's own device, ends it.
#include <string>

#include "board/BoardTable.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Image.h"

namespace vn {

class UpdatePlayerTimer : public Component {
 public:
  static constexpr float kWarningFill = 0.25f;

  float playerTime = 20;
  Handle<Image> timer;
  bool timeSoundsStarted = false;
  // Entry 0 plays the warning.
  Handle<AudioSource> warningSource;
  Handle<BoardTable> GUIController;
  bool myTimer = false;
  bool paused = false;

  void Start() override { CacheTimer(); }
  void OnEnable() override { CacheTimer(); }
  void OnDisable() override;
  void Update() override;

  void Pause();
  void restartTimer();
  void updateClock();

 protected:
  virtual bool recordsMissedTurns() const { return true; }
  BoardTable* table() const { return GUIController.get(); }

 private:
  void CacheTimer();
  void StopWarning();
};

// The pass-and-play timer: it records no missed turn and ends the turn on its own table.
class OfflineUpdatePlayerTimer : public UpdatePlayerTimer {
 protected:
  bool recordsMissedTurns() const override { return false; }
};

}  // namespace vn
