#pragma once
// A seat's avatar panel: name, picture, crown and place badge. Whether its seat still plays
// (`Active`) or has its place (`finished`) it reads from the board's match.
#include <array>
#include <string>

#include "board/LudoGameController.h"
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
  std::string PlayerLeftRoomAudio = "opponent_turn";

  // The panel shows seat `seat` of `board`'s match.
  void Bind(LudoGameController* board, int seat);
  // True before the match starts; then while the seat neither finished nor left.
  bool Active() const;
  bool finished() const;

  // The seat's player left or was removed: the panel shrinks and says so.
  void PlayerLeftRoom();
  void setPositionSprite(int place);

 private:
  Handle<LudoGameController> board_;
  int seat_ = -1;
};

}  // namespace vn
