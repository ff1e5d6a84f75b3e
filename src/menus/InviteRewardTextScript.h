#pragma once
// The label that tells what inviting friends earns: "Earn N coins".

#include "platform/engine/GameObject.h"

namespace vn {

class InviteRewardTextScript : public Component {
 public:
  void Start() override;
};

}  // namespace vn
