#pragma once
// The windows of the main menu, added by name: each screen the menu opens (stake screens,
// friends, tournaments, fortune wheel, shop, my matches, settings, dialogs) gives the menu
// a function that builds it. Every time the menu scene loads, each added window is built
// hidden on the menu's canvas; the menu's buttons open it by name. An open window is shown
// on top with its "ShowScreen" animation, and the back key, its close button or a tap beside
// its panel plays "HideScreen" and hides it (WindowTransitionController).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"

namespace vn::menus {

// Builds a window's objects under `canvas` and answers the window's root object. The root is
// what opens and closes; it is renamed to the window's name. A child named "Window" is taken
// as the window's panel (a tap beside it closes the window, and it is what grows and shrinks).
using MenuWindowBuilder = std::function<GameObject*(GameObject* canvas)>;

// The names of the menu's windows that the menu's own buttons open. A button whose window
// was never added stays hidden.
namespace window {
inline constexpr std::string_view kCoinConfiguration = "GameConfigurationScreen";
inline constexpr std::string_view kCashConfiguration = "GameCashConfigurationScreen";
inline constexpr std::string_view kVsComputer = "vsComputerCanvas";
inline constexpr std::string_view kOfflineConfiguration = "GameOfflineConfigurationScreen";
inline constexpr std::string_view kTournaments = "TournamentScreen";
inline constexpr std::string_view kFriends = "fbFriendsMenu";
inline constexpr std::string_view kFortuneWheel = "FortuneWheelWindow";
inline constexpr std::string_view kShop = "ShopWindow";
inline constexpr std::string_view kMyMatches = "MyMatchesWindow";
inline constexpr std::string_view kSettings = "SettingsWindow";
inline constexpr std::string_view kTopUp = "TopUpWindow";
inline constexpr std::string_view kWithdrawal = "WithdrawalWindow";
inline constexpr std::string_view kChangeName = "changeDialog";
inline constexpr std::string_view kRate = "rateWindow";
inline constexpr std::string_view kRewardedVideo = "rewardDialog";
inline constexpr std::string_view kQuitQuestion = "QuitQuestion";
}  // namespace window

// How a window sits among the others when the menu builds it.
enum class WindowKind {
  // Closes with the back key and a tap beside its panel.
  Modal = 0,
  // A full screen that the back key closes but a tap does not (nothing lies beside it).
  Screen = 1,
};

// Adds the window `name`, or replaces the builder an earlier call gave that name. Takes
// effect the next time the menu scene is built.
void AddMenuWindow(std::string_view name, MenuWindowBuilder build,
                   WindowKind kind = WindowKind::Modal);
bool HasMenuWindow(std::string_view name);
// The names added, in the order they were first added.
std::vector<std::string> MenuWindowNames();

// Builds every added window under `canvas`, in the order added, each hidden, with its
// transition and its back-key handling. The menu scene's builder calls this.
void BuildMenuWindows(GameObject* canvas);
// The built window of that name in the current scene, or null.
GameObject* FindMenuWindow(std::string_view name);
// Shows the window above the others and plays its show animation; false (and a log line)
// when the current scene has no such window.
bool OpenMenuWindow(std::string_view name);
// Plays the window's hide animation, which hides it; false when it is not open.
bool CloseMenuWindow(std::string_view name);
bool IsMenuWindowOpen(std::string_view name);
// Plays the hide animation of a window that has one, else hides it at once: for the close
// buttons inside a window.
void HideMenuWindow(GameObject* window);

// The look every menu window shares: a dimmed backdrop `name` over the whole canvas and a
// panel "Window" of `size` with a title bar and a "CloseButton" that hides the window.
GameObject* BuildWindowFrame(GameObject* canvas, const std::string& name, const std::string& title,
                             Vec2 size);
// Gives a window built outside the menu's list what the menu's windows have: the transition
// and the back key.
void FurnishWindow(GameObject* window, WindowKind kind = WindowKind::Modal);

}  // namespace vn::menus
