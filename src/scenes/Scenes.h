#pragma once
// The game's scenes: "LoginSplash", "MenuScene", "GameScene", "OfflineGameScene", and the
// development scenes. Each builder creates its objects and sets the controllers' fields.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Enums.h"

namespace vn {
class MatchWallet;
}

namespace vn::scenes {

// Registers every scene builder with the scene manager.
void RegisterAll();

// Options a development entry passes to a scene ("--seats 4 --mode Master").
struct DevOptions {
  int seats = 4;
  std::string mode = "Classic";
};
DevOptions& devOptions();
// The mode a development entry names ("Classic", "Master", "Quick"), or none.
std::optional<MyGameMode> ModeOfName(std::string_view name);

// Makes the object "StaticGameVariablesContainer" with the avatar and emoji tables, once per
// process; every profile's "AvatarIndex" and the chat's emoji read it.
void EnsureStaticGameVariables();

// The picture names the "Gallery" scene shows.
void SetGalleryPictures(std::vector<std::string> names);
void RegisterGallery();
void RegisterLoginSplash();
// The signed-in player's menu.
void RegisterMenuScene();
void RegisterOfflineGameScene();
// The online table; for development its other seats are bots in an in-process room.
void RegisterGameScene();
// A stored match played back on the table ("My matches").
void RegisterReplayScene();
// The wallet the online table sends its stake, balance and prize list messages through; none
// (the default) sends nothing. The program keeps it alive while scenes can load.
void SetMatchWallet(MatchWallet* wallet);
MatchWallet* matchWallet();

}  // namespace vn::scenes
