#pragma once
// The advertisement provider behind the game: a banner, an interstitial and a rewarded video.
// This one is a stand-in drawn by the game itself: every ad is plainly labelled as an
// advertisement, can be closed, and nothing goes over the network.
#include <cstdint>
#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn::ads {

// Coins a finished rewarded video reports.
inline constexpr std::int32_t kRewardedVideoCoins = 100;

class AdProvider {
 public:
  // The provider of this process (its objects are made on first use and kept across scenes).
  static AdProvider& Instance();

  void ShowBanner();
  void HideBanner();
  bool bannerShown() const;
  void ShowInterstitial();
  // `rewarded` gets the reward when the video is watched to its end and closed; closing it
  // early gives nothing.
  void ShowRewardedVideo(std::function<void(std::int32_t coins)> rewarded);

 private:
  GameObject* Root();
  Handle<GameObject> root_, banner_, interstitial_, video_;
};

}  // namespace vn::ads
