#pragma once
// A seat's dice: rolls a value (drawn for the local player, given for a bot or a mirrored
// roll), plays the rolling animation and hands the shown value to the board controller.
#include <array>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace vn {

class LudoGameController;

class GameDiceController : public Component {
 public:
  static constexpr const char* kRollState = "RollDiceAnimation";

  std::array<std::string, 6> diceValueSprites{"dice1", "dice2", "dice3",
                                              "dice4", "dice5", "dice6"};
  Handle<GameObject> arrowObject;
  Handle<GameObject> diceValueObject;
  Handle<GameObject> diceAnim;
  bool isMyDice = false;
  Handle<LudoGameController> LudoController;
  int player = 1;
  Handle<Button> button;
  Handle<GameObject> notInteractable;
  int steps = 0;
  std::string rollSound = "dice_roll";

  void Start() override;

  void RollDice();
  void RollDiceStart(int value);
  void RollDiceBot(int value);
  void SetDiceValue();
  void EnableShot();
  void DisableShot();
  void EnableDiceShadow();
  void DisableDiceShadow();
  // The rolling animation plays (a hidden dice does not roll).
  bool rolling() const;

 protected:
  LudoGameController* controller() const { return LudoController.get(); }
};

// Sits on the rolling animation and reports its end to the dice.
class DiceController2 : public Component {
 public:
  Handle<GameDiceController> mainDice;
  void Start() override;
  void FinishAnim();

 private:
  int listener_ = 0;
};

}  // namespace vn
