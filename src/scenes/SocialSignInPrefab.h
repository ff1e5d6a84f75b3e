#pragma once
// The social network's sign-in window, as the login screen and the menu place it.

#include "accounts/SocialSignInWindow.h"
#include "platform/engine/GameObject.h"

namespace vn::scenes {

// Builds "socialSignInWindow" over `canvas`, hidden: a list of the network's people
// ("SocialPerson<i>"), "socialPassword", "socialStatusText", "socialAllowButton" and
// "socialCancelButton".
SocialSignInWindow* BuildSocialSignInWindow(GameObject* canvas);

}  // namespace vn::scenes
