/*
 * Writes the friend-invite reward into the text on its own object once, when the component starts.
 */
#include "menus/InviteRewardTextScript.h"

#include <string>

#include "foundation/StaticStrings.h"
#include "platform/ui/Text.h"

namespace vn {

void InviteRewardTextScript::Start() {
  if (auto* t = gameObject()->GetComponent<Text>())
    t->text = "Earn " + std::to_string(StaticStrings::rewardCoinsForFriendInvite) + " coins";
}

}  // namespace vn
