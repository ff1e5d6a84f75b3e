/*
 * Shows the game's own advert panels: a banner, an interstitial and a rewarded video. Root builds
 * them hidden on first use, under an object that outlasts scene changes, and the Show methods call
 * it before they switch a panel on. Closing a panel only hides it, so it is used again. For the
 * video, hiding is also the moment when its reward is settled.
 */
#include "platform/services/ads/AdProvider.h"

#include <memory>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ModalWindow.h"
#include "platform/ui/Text.h"

namespace vn::ads {
namespace {

constexpr Color kAdBack = Color::FromRgb(245, 240, 220);
constexpr Color kAdText = Color::FromRgb(60, 60, 60);
// A rewarded video runs this long before its reward is earned.
constexpr float kVideoSeconds = 5.0f;

// Does nothing when the handle is empty or its object is gone, so callers need no check of their
// own.
void SetActive(const Handle<GameObject>& o, bool active) {
  if (GameObject* g = o.get()) g->SetActive(active);
}

// A labelled panel with a close button that hides it.
GameObject* AdPanel(GameObject* parent, const char* name, ui::Box box, const char* text) {
  GameObject* panel = ui::Node(parent, name, box);
  panel->AddComponent<Image>("", kAdBack);
  ui::Label(panel, "AdLabel", {{0, box.size.y / 2 - 14}, {box.size.x - 80, 22}}, "Advertisement",
            16, kAdText);
  ui::Label(panel, "AdText", {{0, -6}, {box.size.x - 90, box.size.y - 40}}, text, 20, kAdText)
      ->bestFit = true;
  Button* close = ui::MakeButton(panel, "CloseAdButton",
                                 {{box.size.x / 2 - 24, box.size.y / 2 - 22}, {40, 40}},
                                 "button_grey", "X", 20);
  // The listener holds a handle and not the raw pointer, so it can tell when the panel no longer
  // exists.
  Handle<GameObject> self = panel;
  close->onClick.AddListener([self] { SetActive(self, false); });
  panel->SetActive(false);
  return panel;
}

// Reports the reward of a video once it has run its time and is closed.
class RewardedVideo : public Component {
 public:
  // Good for one showing: ShowRewardedVideo sets it and OnDisable clears it.
  std::function<void(std::int32_t)> rewarded;
  float shown = 0;
  // The panel is reused, so time from an earlier showing must not count towards this one.
  void OnEnable() override { shown = 0; }
  void Update() override { shown += Time::deltaTime(); }
  // The close button only deactivates the panel, so the outcome is decided here. After 5 seconds
  // or more the callback gets the coins; after 4.9 it is dropped without being called.
  void OnDisable() override {
    if (!rewarded) return;
    // Taken out and cleared before the call, so a callback that starts another video can store a
    // new one without it being wiped afterwards. The explicit null is needed because a moved-from
    // std::function has an unspecified value.
    auto done = std::move(rewarded);
    rewarded = nullptr;
    if (shown >= kVideoSeconds) {
      Debug::Log("Rewarded video watched: " + std::to_string(kRewardedVideoCoins));
      done(kRewardedVideoCoins);
    } else {
      Debug::Log("Rewarded video closed early");
    }
  }
};

}  // namespace

AdProvider& AdProvider::Instance() {
  static AdProvider provider;
  return provider;
}

GameObject* AdProvider::Root() {
  // A live root means the panels are already built; if it was destroyed, the handle yields null
  // and everything is built anew.
  if (GameObject* r = root_.get()) return r;
  GameObject* root = GameObject::Create("Ads");
  root->rect().SetCentered({0, 0}, World::kCanvasSize);
  GameObject::DontDestroyOnLoad(root);
  banner_ = AdPanel(root, "AdBanner", {{0, -World::kCanvasSize.y / 2 + 45}, {520, 80}},
                    "Vornelle tables are open around the clock.");
  GameObject* interstitial = AdPanel(root, "AdInterstitial", {{0, 0}, {480, 700}},
                                     "Play with friends: open a private room and share its code.");
  GameObject* video = AdPanel(root, "AdRewardedVideo", {{0, 0}, {480, 700}},
                              "Watch to the end for a reward.");
  // A full-screen advert closes with the back key as with its close button (a video closed
  // early gives nothing); a tap beside it does not close it.
  for (GameObject* full : {interstitial, video})
    full->AddComponent<ModalWindow>()->closesOnOutsideTap = false;
  interstitial_ = interstitial;
  video->AddComponent<RewardedVideo>();
  video_ = video;
  root_ = root;
  return root;
}

void AdProvider::ShowBanner() {
  Root();
  SetActive(banner_, true);
  if (GameObject* b = banner_.get()) b->SetAsLastSibling();
}

// Does not call Root, so hiding a banner that was never shown builds nothing.
void AdProvider::HideBanner() { SetActive(banner_, false); }

bool AdProvider::bannerShown() const {
  const GameObject* b = banner_.get();
  // Also false before the first use and while a parent of the banner is inactive.
  return b && b->activeInHierarchy();
}

void AdProvider::ShowInterstitial() {
  Root();
  SetActive(interstitial_, true);
}

void AdProvider::ShowRewardedVideo(std::function<void(std::int32_t)> rewarded) {
  Root();
  if (GameObject* v = video_.get()) {
    // The callback is stored before the panel is switched on, so it is in place however soon the
    // panel is closed.
    if (auto* r = v->GetComponent<RewardedVideo>()) r->rewarded = std::move(rewarded);
    v->SetActive(true);
  }
}

}  // namespace vn::ads
