#pragma once
// Local notifications of this device: schedule one with an id and a delay, cancel by id,
// clear the shown ones, cancel all. The game's clock decides when a scheduled one is due;
// a presenter shows it (a desktop notification where a notification service runs); without
// one the notifications are only recorded, which automation reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace vn {

// Longer texts are cut; more pending notifications than this refuse the newest.
inline constexpr size_t kMaxNotificationTextChars = 256;
inline constexpr size_t kMaxPendingNotifications = 32;
inline constexpr size_t kMaxShownNotifications = 32;

struct LocalNotification {
  int id = 0;
  std::string title;
  std::string message;
  Color accent = Color::White();
  bool sound = false;
  bool vibrate = false;
  bool lights = false;
  std::string bigIcon;
};

// What shows a due notification to the player.
class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  virtual void Show(const LocalNotification& n) = 0;
  virtual void Close(int id) = 0;
  virtual std::string name() const = 0;
};

class LocalNotifications {
 public:
  // The notifications of this process.
  static LocalNotifications& Instance();

  // None: due notifications are recorded as shown and nothing else happens.
  void SetPresenter(std::unique_ptr<NotificationPresenter> presenter);
  std::string presenterName() const;

  // `n` shows `delayMs` milliseconds from now on the world's clock; a pending one with the
  // same id is replaced. False (one log line) when too many are pending.
  bool Schedule(LocalNotification n, int64_t delayMs);
  // The pending one with that id does not show.
  void Cancel(int id);
  // The shown ones go away.
  void ClearShown();
  void CancelAll();
  // Shows every pending notification that is due; the main loop calls it every frame.
  void Poll();

  struct Pending {
    LocalNotification notification;
    double dueAt = 0;  // seconds on the world's clock
  };
  const std::vector<Pending>& pending() const { return pending_; }
  const std::vector<LocalNotification>& shown() const { return shown_; }
  // Seconds from now until the pending notification `id` is due, or a negative number when
  // none is pending.
  double SecondsUntil(int id) const;

 private:
  std::unique_ptr<NotificationPresenter> presenter_;
  std::vector<Pending> pending_;
  std::vector<LocalNotification> shown_;
};

// A desktop notification through the session's notification service, or null (with `why`)
// when no such service answers on the session bus.
std::unique_ptr<NotificationPresenter> OpenDesktopNotifications(const std::string& appName,
                                                                std::string* why);

}  // namespace vn
