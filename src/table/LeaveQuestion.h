#pragma once
// The question a table asks before the player leaves a match that is still running, saying
// what leaving costs. "Canvas/LeaveQuestion/Window": "Message", "LeaveButton", "StayButton".
#include <cstdint>
#include <functional>
#include <string>

#include "board/BoardPrefab.h"
#include "foundation/Enums.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace vn {

// What leaving now means for the player, as the question says it.
std::string LeaveQuestionText(TableKind kind, MyGamePlayWith currency, std::int64_t stake);

class LeaveQuestion : public Component {
 public:
  Handle<GameObject> window;
  Handle<Text> message;
  // Runs when the player confirms.
  std::function<void()> onLeave;

  // The table's question, if the scene has one.
  static LeaveQuestion* Find();
  void Open(const std::string& text);
  void Close();
  bool open() const;
  void Confirm();
};

LeaveQuestion* BuildLeaveQuestion(GameObject* parent, std::function<void()> onLeave);

}  // namespace vn
