// Local notifications: due on the game's clock, recorded without a notification service,
// and shown as desktop notifications through a real session bus whose notification service
// is played by this test.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/TestGame.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "tests/support/Process.h"

namespace vn {
namespace {

LocalNotification Reminder(int id, const std::string& message) {
  LocalNotification n;
  n.id = id;
  n.title = "Vornelle";
  n.message = message;
  n.sound = true;
  return n;
}

// Polling is what shows a due notification; moving the clock alone does not fill the shown list.
// Delays are given in milliseconds while the world advances in seconds.
TEST(NotificationsTest, ScheduledOnesShowWhenDueUnlessCancelled) {
  TestGame game;
  LocalNotifications& all = LocalNotifications::Instance();
  // The instance is shared by the tests of this process, so a presenter or pending entries left by
  // another test are removed first.
  all.SetPresenter(nullptr);
  all.CancelAll();
  ASSERT_TRUE(all.Schedule(Reminder(1, "spin"), 5000));
  ASSERT_TRUE(all.Schedule(Reminder(2, "other"), 1000));
  ASSERT_TRUE(all.Schedule(Reminder(1, "spin again"), 5000)) << "replaces the pending id 1";
  EXPECT_EQ(all.pending().size(), 2u);
  all.Cancel(2);
  // At 4.9 s the reminder due at 5000 ms is still pending. Number 2, due at 1000 ms, would show
  // here had it not been cancelled. The next 0.2 s bring the clock to 5.1 s, past the due time.
  game.world().Advance(4.9);
  all.Poll();
  EXPECT_TRUE(all.shown().empty());
  game.world().Advance(0.2);
  all.Poll();
  ASSERT_EQ(all.shown().size(), 1u);
  EXPECT_EQ(all.shown()[0].message, "spin again");
  EXPECT_TRUE(all.pending().empty());
  all.ClearShown();
  EXPECT_TRUE(all.shown().empty());
  // Each gets its own id, from 100 up, because a repeated id would replace an entry and never fill
  // the list.
  for (size_t i = 0; i < kMaxPendingNotifications; ++i)
    ASSERT_TRUE(all.Schedule(Reminder(static_cast<int>(100 + i), "x"), 1000));
  // Id 99 is not pending, so it needs a new place and is refused.
  EXPECT_FALSE(all.Schedule(Reminder(99, "one too many"), 1000));
  all.CancelAll();
}

// The desktop's notification service on the session bus, as the freedesktop interface
// describes it, answering on its own thread and noting every call.
class NotificationService {
 public:
  // Returns only after Run has tried to connect and to take the name, so a client opened
  // afterwards finds the service in place. Run reports the start after a failed connection as
  // well, which keeps this wait from hanging; owned() tells whether the name was obtained.
  explicit NotificationService(const std::string& busAddress) {
    thread_ = std::thread([this, busAddress] { Run(busAddress); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  ~NotificationService() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() const { return owned_; }
  // Returns a copy made under the lock, as the service thread may still be appending.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  // GDBus checks incoming calls against this description before OnCall sees them, so the argument
  // positions and types read there, and the replies sent, must agree with it.
  static constexpr const char* kXml =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='GetServerInformation'><arg type='s' direction='out'/>"
      "<arg type='s' direction='out'/><arg type='s' direction='out'/>"
      "<arg type='s' direction='out'/></method>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='Notify'><arg type='s'/><arg type='u'/><arg type='s'/><arg type='s'/>"
      "<arg type='s'/><arg type='as'/><arg type='a{sv}'/><arg type='i'/>"
      "<arg type='u' direction='out'/></method>"
      "<method name='CloseNotification'><arg type='u'/></method>"
      "</interface></node>";

  void Run(const std::string& address) {
    // GDBus delivers an object's calls in the context that was the thread's default at
    // registration. Pushing this one first makes OnCall run on this thread's loop instead of the
    // global default context.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GError* error = nullptr;
    // Connects by address rather than through the process's shared session connection, which keeps
    // the service a separate peer from the client being tested. The message bus flag makes GDBus
    // introduce itself to the bus, as a bus requires before other calls.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus) {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
      static const GDBusInterfaceVTable vtable = {
          &NotificationService::OnCall, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so whoever sees the name can
      // already call it. Passing this is what gives OnCall its instance.
      g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                        &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        // Another reply than 1, or no reply at all, leaves owned_ false, and the test stops on
        // that.
        owned_ = result == 1;
        g_variant_unref(reply);
      }
      g_dbus_node_info_unref(info);
    }
    if (error) g_error_free(error);
    {
      // Changed under the mutex so that the waiting constructor cannot miss the wake-up between
      // its check and its sleep.
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    ready_.notify_all();
    // Calls that arrive before the loop runs wait in the context and are dispatched from here.
    if (bus) g_main_loop_run(loop_);
    if (bus) g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer self) {
    auto* s = static_cast<NotificationService*>(self);
    const std::string name = method;
    if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(ssss)", "test-service", "vornelle", "1", "1.2"));
      return;
    }
    if (name == "GetCapabilities") {
      // The "^as" format reads the array up to its null entry.
      const gchar* caps[] = {"body", "sound", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
      return;
    }
    // Calls are noted by method name. Notify adds its title and text, giving for example "Notify
    // Vornelle: Get your FREE fortune spin!", the form the test searches for.
    std::string note = name;
    if (name == "Notify") {
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      // "&s" lends a pointer into parameters instead of a copy, so nothing is freed here; the note
      // copies the text it keeps.
      g_variant_get_child(parameters, 0, "&s", &app);
      g_variant_get_child(parameters, 1, "u", &replaces);
      g_variant_get_child(parameters, 2, "&s", &icon);
      g_variant_get_child(parameters, 3, "&s", &summary);
      g_variant_get_child(parameters, 4, "&s", &body);
      note += std::string(" ") + summary + ": " + body;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    } else {
      // CloseNotification has no output arguments, so its reply is empty.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    std::lock_guard lock(s->mutex_);
    s->calls_.push_back(note);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  // Atomic because it is written on the service thread and read by owned() without the lock.
  std::atomic<bool> owned_{false};
  std::vector<std::string> calls_;
};

TEST(NotificationsTest, ADesktopWithANotificationServiceShowsTheReminder) {
  // A session bus of this test's own.
  test::Process bus("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  // The daemon was told to print its address on standard output, so a line read here means there
  // is a bus to connect to.
  const std::optional<std::string> address = bus.ReadLine(std::chrono::seconds(10));
  ASSERT_TRUE(address && !address->empty()) << "no session bus";
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string old = saved ? saved : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
  // Puts the environment back on every way out of the test, a failed ASSERT included. The flag
  // separates a variable that was unset from one that was empty.
  struct Restore {
    std::string old;
    bool had;
    ~Restore() {
      if (had)
        setenv("DBUS_SESSION_BUS_ADDRESS", old.c_str(), 1);
      else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  } restore{old, saved != nullptr};

  std::string why;
  // A reachable bus is not enough: with no owner of the notification name, opening gives null and
  // a reason.
  EXPECT_EQ(OpenDesktopNotifications("Vornelle", &why), nullptr) << "nobody serves them yet";
  EXPECT_FALSE(why.empty());

  NotificationService service(*address);
  ASSERT_TRUE(service.owned());
  auto desktop = OpenDesktopNotifications("Vornelle", &why);
  ASSERT_NE(desktop, nullptr) << why;
  EXPECT_EQ(desktop->name(), "desktop");

  TestGame game;
  LocalNotifications& all = LocalNotifications::Instance();
  all.CancelAll();
  // Ownership moves to the shared instance and desktop is null afterwards, so its name is checked
  // before this.
  all.SetPresenter(std::move(desktop));
  ASSERT_TRUE(all.Schedule(Reminder(1, "Get your FREE fortune spin!"), 2000));
  game.world().Advance(2.1);
  all.Poll();
  // Cleared while the presenter is still set, so that the shown notification can be closed on the
  // desktop. The presenter is then dropped, since the shared instance outlives this test and its
  // bus.
  all.ClearShown();
  all.SetPresenter(nullptr);
  const std::vector<std::string> calls = service.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Notify Vornelle: Get your FREE fortune spin!"),
            calls.end())
      << (calls.empty() ? "no call" : calls.front());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "CloseNotification"), calls.end());
  bus.Signal(SIGTERM);
}

}  // namespace
}  // namespace vn
