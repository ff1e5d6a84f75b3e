#pragma once
// How a table drives its board game: the turn begins for the local seat, for another seat,
// for a bot, or (pass-and-play) moves from one seat position to another. The board game
// controller registers itself in the match state as `miniGame`.
#include "platform/engine/GameObject.h"

namespace vn {

class IMiniGame : public Component {
 public:
  virtual void setMyTurn() = 0;
  virtual void setOpponentTurn() = 0;
  virtual void CheckShot() = 0;
  virtual void BotTurn(bool first) = 0;
  virtual void setOpponentTurnForOffline(int i, int before) = 0;
};

}  // namespace vn
