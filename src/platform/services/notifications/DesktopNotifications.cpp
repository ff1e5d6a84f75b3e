// Desktop notifications through libnotify: the session bus's notification service shows
// them. One notification object per id, so that a later one replaces it and a clear
// closes it.
#include <libnotify/notify.h>

#include <cstdlib>
#include <map>

#include "platform/engine/Debug.h"
#include "platform/services/notifications/LocalNotifications.h"

namespace vn {
namespace {

// Each entry of the map owns one reference to its notification object, released in Close or in the
// destructor. An instance is made after notify_init has succeeded, and its destructor ends the
// library again.
class DesktopNotifications final : public NotificationPresenter {
 public:
  ~DesktopNotifications() override {
    // The objects are released before the library they belong to is shut down.
    for (auto& [id, n] : shown_) g_object_unref(n);
    notify_uninit();
  }

  void Show(const LocalNotification& n) override {
    // For a new id the map inserts a null pointer, which tells a first showing from a later one.
    // The slot is a reference, so the new object lands in the map.
    NotifyNotification*& slot = shown_[n.id];
    if (!slot) {
      slot = notify_notification_new(n.title.c_str(), n.message.c_str(), nullptr);
    } else {
      notify_notification_update(slot, n.title.c_str(), n.message.c_str(), nullptr);
    }
    notify_notification_set_urgency(slot, NOTIFY_URGENCY_NORMAL);
    // Set on every showing, because the object is reused: a silent notification after a loud one
    // must override the earlier hint. The hint takes over the new variant.
    notify_notification_set_hint(slot, "suppress-sound", g_variant_new_boolean(!n.sound));
    if (n.sound)
      notify_notification_set_hint(slot, "sound-name", g_variant_new_string("message-new-instant"));
    GError* error = nullptr;
    // After a failure the object stays in the map, and the next Show with this id updates it and
    // tries again.
    if (!notify_notification_show(slot, &error)) {
      Debug::LogError(std::string("Desktop notification not shown: ") +
                      (error ? error->message : "no answer"));
      if (error) g_error_free(error);
    }
  }

  void Close(int id) override {
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    GError* error = nullptr;
    // A failed close is not reported; the entry is dropped either way.
    if (!notify_notification_close(it->second, &error) && error) g_error_free(error);
    g_object_unref(it->second);
    shown_.erase(it);
  }

  std::string name() const override { return "desktop"; }

 private:
  std::map<int, NotifyNotification*> shown_;
};

}  // namespace

std::unique_ptr<NotificationPresenter> OpenDesktopNotifications(const std::string& appName,
                                                                std::string* why) {
  // Without a session bus there is no service to ask (and no bus is started for it).
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A variable that is set but empty counts as no bus.
  if (!bus || !*bus) {
    if (why) *why = "no session bus";
    return nullptr;
  }
  if (!notify_init(appName.c_str())) {
    if (why) *why = "the notification library did not start";
    return nullptr;
  }
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocolVersion = nullptr;
  // This asks the service itself, which notify_init alone does not prove to be there. On failure
  // the library is shut down here, as no presenter exists whose destructor would do it.
  if (!notify_get_server_info(&name, &vendor, &version, &protocolVersion)) {
    notify_uninit();
    if (why) *why = "no notification service on the session bus";
    return nullptr;
  }
  Debug::Log(std::string("Desktop notifications by ") + (name ? name : "?"));
  // The four strings belong to the caller, and g_free accepts null.
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(protocolVersion);
  return std::make_unique<DesktopNotifications>();
}

}  // namespace vn
