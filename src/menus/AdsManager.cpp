/*
 * Passes advert requests to the ad provider and credits the reward of a watched video. One manager
 * serves the process: Get makes it when none is registered, and Awake removes a later copy. Banner
 * and interstitial calls end at the provider, while a rewarded video comes back through a callback
 * that adds coins to the signed-in profile, plays a sound and opens a dialog.
 */
#include "menus/AdsManager.h"

#include "accounts/PlayerDataService.h"
#include "foundation/StaticStrings.h"
#include "menus/DialogGUIController.h"
#include "platform/engine/Debug.h"
#include "platform/services/ads/AdProvider.h"
#include "platform/ui/Audio.h"

namespace vn {

Handle<AdsManager>& AdsManager::instance() {
  static Handle<AdsManager> one;
  return one;
}

AdsManager& AdsManager::Get() {
  if (AdsManager* m = instance().get()) return *m;
  GameObject* holder = GameObject::Create(kObjectName);
  auto* manager = holder->AddComponent<AdsManager>();
  // Registered here as well as in Awake, so Get does not depend on when the engine runs Awake.
  instance() = Handle<AdsManager>(manager);
  GameObject::DontDestroyOnLoad(holder);
  return *manager;
}

void AdsManager::Awake() {
  // A manager that Get has already registered finds itself here and carries on.
  if (AdsManager* first = instance().get(); first && first != this) {
    GameObject::Destroy(gameObject());
    return;
  }
  instance() = Handle<AdsManager>(this);
  GameObject::DontDestroyOnLoad(gameObject());
  Debug::Log("Ads ready: " + (StaticStrings::adMobiOSID.empty() ? std::string("no ad unit")
                                                                : StaticStrings::adMobiOSID));
}

void AdsManager::FindAdObjects() {
  if (!bannerView) bannerView = GameObject::FindIncludingInactive("AdBanner");
  if (!interstitial) interstitial = GameObject::FindIncludingInactive("AdInterstitial");
  if (!rewardBasedVideo) rewardBasedVideo = GameObject::FindIncludingInactive("AdRewardedVideo");
}

void AdsManager::ShowBanner() {
  ads::AdProvider::Instance().ShowBanner();
  FindAdObjects();
}

void AdsManager::HideBanner() { ads::AdProvider::Instance().HideBanner(); }

void AdsManager::ShowInterstitial() {
  ads::AdProvider::Instance().ShowInterstitial();
  FindAdObjects();
}

void AdsManager::ShowVideo() {
  // The provider reports each video once, when it was watched to its end and closed; a
  // video closed early reports nothing.
  ads::AdProvider::Instance().ShowRewardedVideo([self = Handle<AdsManager>(this)](std::int32_t) {
    // The manager may be gone when the video ends, hence the handle. The provider's number is
    // ignored; the amount is rewardForVideoAd.
    if (AdsManager* m = self.get()) m->HandleRewardBasedVideoRewarded();
  });
  FindAdObjects();
}

void AdsManager::HandleRewardBasedVideoRewarded() {
  // Counts calls, not confirmed profile updates. Each call credits again, so there must be one per
  // video.
  ++rewardsCredited_;
  Debug::Log("Video reward: " + std::to_string(StaticStrings::rewardForVideoAd) + " coins");
  PlayerDataService::SignedIn().addCoinsRequest(StaticStrings::rewardForVideoAd);
  Audio::PlayOneShot("reward");
  DialogGUIController::Show("You earned " + std::to_string(StaticStrings::rewardForVideoAd) +
                            " coins!");
}

}  // namespace vn
