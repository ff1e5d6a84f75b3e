/*
 * Keeps two lists, the notifications waiting for their time and those already shown, and moves
 * entries from the first to the second. Schedule stamps a due time from the world's clock, and
 * Poll hands what is due to the presenter, if there is one, and records it as shown. An id appears
 * at most once in each list.
 */
#include "platform/services/notifications/LocalNotifications.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/World.h"

namespace vn {
namespace {

// Without a world the time is 0, so a due time then equals the delay itself.
double ClockNow() {
  const World* w = World::CurrentOrNull();
  return w ? w->clock().Now() : 0.0;
}

void Cut(std::string& text) {
  if (text.size() > kMaxNotificationTextChars) text.resize(kMaxNotificationTextChars);
}

}  // namespace

LocalNotifications& LocalNotifications::Instance() {
  static LocalNotifications instance;
  return instance;
}

void LocalNotifications::SetPresenter(std::unique_ptr<NotificationPresenter> presenter) {
  presenter_ = std::move(presenter);
}

std::string LocalNotifications::presenterName() const {
  return presenter_ ? presenter_->name() : "recorded";
}

bool LocalNotifications::Schedule(LocalNotification n, int64_t delayMs) {
  Cut(n.title);
  Cut(n.message);
  Cut(n.bigIcon);
  // The old one goes before the limit is tested, so replacing works with a full list: 32 pending
  // with id 5 among them become 31, and the new id 5 fits. A refused call has therefore had no
  // entry of that id to lose.
  std::erase_if(pending_, [&](const Pending& p) { return p.notification.id == n.id; });
  if (pending_.size() >= kMaxPendingNotifications) {
    Debug::LogError("Notification " + std::to_string(n.id) + " not scheduled: too many pending");
    return false;
  }
  // A negative delay counts as none, and 1500 ms become 1.5 s.
  const double delay = static_cast<double>(std::max<int64_t>(0, delayMs)) / 1000.0;
  pending_.push_back({std::move(n), ClockNow() + delay});
  return true;
}

void LocalNotifications::Cancel(int id) {
  std::erase_if(pending_, [&](const Pending& p) { return p.notification.id == id; });
}

void LocalNotifications::ClearShown() {
  if (presenter_) {
    for (const LocalNotification& n : shown_) presenter_->Close(n.id);
  }
  shown_.clear();
}

void LocalNotifications::CancelAll() {
  pending_.clear();
  ClearShown();
}

void LocalNotifications::Poll() {
  if (pending_.empty()) return;
  const double now = ClockNow();
  // Due entries leave the pending list before the first is shown. They are shown in the order they
  // were scheduled, not by due time.
  std::vector<Pending> due;
  std::erase_if(pending_, [&](Pending& p) {
    if (p.dueAt > now) return false;
    due.push_back(std::move(p));
    return true;
  });
  for (Pending& p : due) {
    Debug::Log("Notification shown: " + std::to_string(p.notification.id));
    if (presenter_) presenter_->Show(p.notification);
    // An id shown again moves to the end of the list, so the entry dropped at the limit is the one
    // shown longest ago.
    std::erase_if(shown_, [&](const LocalNotification& s) { return s.id == p.notification.id; });
    if (shown_.size() >= kMaxShownNotifications) shown_.erase(shown_.begin());
    shown_.push_back(std::move(p.notification));
  }
}

double LocalNotifications::SecondsUntil(int id) const {
  for (const Pending& p : pending_) {
    // One that is overdue but not polled yet answers 0, which keeps it apart from the negative
    // answer for none.
    if (p.notification.id == id) return std::max(0.0, p.dueAt - ClockNow());
  }
  return -1;
}

}  // namespace vn
