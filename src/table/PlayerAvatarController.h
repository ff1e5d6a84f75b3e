#pragma once
// A seat's avatar panel: name, picture, crown and place badge; its Active and finished
// flags carry the seat's status for turn passing and ranking.
#include <array>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace vn {

class PlayerAvatarController : public Component {
 public:
  Handle<Text> Name;
  Handle<Image> Avatar;
  Handle<GameObject> Timer;
  Handle<GameObject> leftRoomObject;
  Handle<GameObject> MainObject;
  Handle<GameObject> Crown;
  Handle<Image> Position;
  std::array<std::string, 4> PositionSprites{"place1", "place2", "place3", "place4"};
  bool Active = true;
  bool finished = false;
  std::string PlayerLeftRoomAudio = "opponent_turn";

  void PlayerLeftRoom();
  void setPositionSprite(int place);
};

}  // namespace vn
