#pragma once
// The adverts of the game, over the ad provider: a banner while the player waits for
// opponents, an interstitial when a match is left, and a rewarded video whose reward (the
// video-ad coins) goes into the player's profile once per video watched to its end.

#include <cstdint>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class AdsManager : public Component {
 public:
  static constexpr const char* kObjectName = "AdsManager";
  // The one ads manager of the process (a later copy destroys its own object).
  static Handle<AdsManager>& instance();
  // The manager, made and kept across scenes on first use.
  static AdsManager& Get();

  Handle<GameObject> bannerView, interstitial, rewardBasedVideo;

  void Awake() override;
  void ShowBanner();
  void HideBanner();
  void ShowInterstitial();
  // Shows a rewarded video; the reward arrives in HandleRewardBasedVideoRewarded.
  void ShowVideo();
  // The provider reports a video watched to its end: the video-ad coins are added.
  void HandleRewardBasedVideoRewarded();
  int rewardsCredited() const { return rewardsCredited_; }

 private:
  void FindAdObjects();
  int rewardsCredited_ = 0;
};

}  // namespace vn
