#pragma once
// Process-wide settings, player-visible texts, device-preference key names and the chat
// tables. Numbers and tables are fixed; service settings and texts are deployment settings
// that a configuration file and `key=value` overrides may replace once at start-up.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vn {

class StaticStrings {
 public:
  // --- service settings (deployment) ---
  static inline std::string AndroidPackageName = "com.tarnwick";
  static inline std::string notificationTitle = "Vornelle";
  static inline std::string notificationMessage = "Get your FREE fortune spin!";
  // Wallet endpoints; empty makes every wallet request fail as a transport error. The app
  // points them at the embedded server's wallet when it runs one.
  static inline std::string baseUrl;
  static inline std::string baseUrlNew;
  static inline float WaitTimeUntilStartWithBots = 20.0f;
  static inline std::string PlayFabTitleID = "A17E5";
  static inline std::string PhotonAppID = "3f1c8a52-7d4e-4b9a-9c61-2e8f0d5b7a13";
  static inline std::string PhotonChatID = "8b2e6d14-5a9f-4c37-b0e2-71d3c9a6f458";
  static inline std::string adMobAndroidID;
  static inline std::string adMobiOSID = "vornelle-ad-unit-0001";
  // The store listing address without the package id; share texts append
  // `AndroidPackageName` to it.
  static inline std::string storeListingUrlPrefix = "https://vornelle.example/store?id=";

  // --- share and invitation texts (deployment) ---
  static inline std::string facebookShareLinkTitle =
      "I'm playing Kestrune!. Available on Android and iOS.";
  static inline std::string SharePrivateLinkMessage =
      "Join me in Kestrune. My PRIVATE ROOM CODE is:";
  static inline std::string SharePrivateLinkMessage2 = "Download Vornelle from:";
  static inline std::string ShareScreenShotText =
      "I finished game in Vornelle. It's my score :-) Join me and download Vornelle:";
  static inline std::string facebookInviteMessage = "Come play this great game!";
  static inline std::string IWantPlayAgain = "I want to play again!";
  static inline std::string cantPlayRightNow = "Can't play right now";
  static inline std::string waitingForOpponent = "Waiting for your opponent";

  // --- economy and rewards ---
  static constexpr int32_t initCashCount = 100000;
  static constexpr int32_t initCoinsCountGuest = 5000;
  static constexpr int32_t initCoinsCountFacebook = 15000;
  static constexpr int32_t CoinsForLinkToFacebook = 0;
  static constexpr int32_t rewardForVideoAd = 250;
  static constexpr int32_t rewardCoinsForFriendInvite = 250;
  static constexpr int32_t rewardCoinsForShareViaFacebook = 50;
  static constexpr bool hideCoinsTabInShop = false;
  static constexpr bool isFourPlayerModeEnabled = true;

  // --- timeouts ---
  static constexpr float photonDisconnectTimeout = 60.2f;  // deliberately not 60
  static constexpr float photonDisconnectTimeoutLong = 300.0f;

  // --- bets: two parallel lists, element i of the labels names element i of the values ---
  static const std::vector<int32_t>& bidValues() { return bids().values; }
  static const std::vector<std::string>& bidValuesStrings() { return bids().labels; }
  // Replaces both lists with the betting list of the wallet service. Refused (false, the old
  // lists stay, one log line) unless both have the same, non-zero length of at most kMaxBids.
  static bool SetBids(std::vector<int32_t> values, std::vector<std::string> labels);
  static void ResetBids();
  static constexpr size_t kMaxBids = 64;

  // --- device-preference key names ---
  static constexpr std::string_view SoundsKey = "EnableSounds";
  static constexpr std::string_view VibrationsKey = "EnableVibrations";
  static constexpr std::string_view NotificationsKey = "EnableNotifications";
  static constexpr std::string_view FriendsRequestesKey = "EnableFriendsRequestes";
  static constexpr std::string_view PrivateRoomKey = "EnablePrivateRoomRequestes";

  // --- chat tables ---
  static constexpr std::array<std::string_view, 18> chatMessages = {"Please don't kill",
                                                                    "Play Fast",
                                                                    "I will eat you",
                                                                    "You are good",
                                                                    "Well played",
                                                                    "Today is your day",
                                                                    "Hehehe",
                                                                    "Unlucky",
                                                                    "Thanks",
                                                                    "Yeah",
                                                                    "Remove Blockade",
                                                                    "Good Game",
                                                                    "Oops",
                                                                    "Today is my day",
                                                                    "All the best",
                                                                    "Hi",
                                                                    "Hello",
                                                                    "Nice move"};
  static constexpr std::array<std::string_view, 6> chatNames = {"Motivate", "Emoticons", "Cheers",
                                                                "Gags",     "Laughing",  "Talking"};
  static constexpr std::array<int32_t, 6> chatPrices = {1000, 5000, 10000, 50000, 100000, 250000};
  static constexpr std::array<std::array<std::string_view, 6>, 6> chatMessagesExtended = {{
      {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
       "You can win now!", "You're great!"},
      {":)", ":(", ":o", ";D", ":P", ":|"},
      {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever",
       "That was amazing"},
      {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
      {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
      {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
  }};
  static constexpr std::array<int32_t, 5> emojisPrices = {1000, 5000, 10000, 50000, 100000};

  // --- developer coin code (deployment; empty switches it off) ---
  static inline std::string addCoinsHackString = "Magic:BonusGem";
  // Whether a new nickname is the developer coin code. Never true while the code is off, so
  // an empty nickname does not grant coins.
  static bool IsAddCoinsHackString(std::string_view nickname);

  // --- texts read only by the other table game's controllers ---
  static constexpr std::string_view runOutOfTime = "ran out of time";
  static constexpr std::string_view youAreBreaking = "You start, good luck";
  static constexpr std::string_view opponentIsBreaking = "is starting";
  static constexpr std::string_view offlineModePlayer1Name = "Player 1";
  static constexpr std::string_view offlineModePlayer2Name = "Player 2";

  // The store listing address of this app: the prefix followed by the package id.
  static std::string StoreListingUrl();

  // --- deployment ---
  static constexpr size_t kMaxConfigBytes = 64 * 1024;
  static constexpr size_t kMaxSettingLength = 2048;
  // Applies a JSON object of deployment settings (member names as above; an empty text
  // means no file) and then each `key=value` override, in order. Everything is checked
  // first: on any error nothing changes and the error text is returned.
  static std::optional<std::string> Configure(std::string_view json,
                                              std::span<const std::string> overrides);
  // Reads the configuration file (empty path: none) and applies it with the overrides.
  static std::optional<std::string> ConfigureFromFile(const std::string& path,
                                                      std::span<const std::string> overrides);
  // Every deployment setting back to its default.
  static void ResetDeploymentDefaults();
  // The names that a configuration may set.
  static std::vector<std::string_view> DeploymentSettingNames();

 private:
  struct Bids {
    std::vector<int32_t> values;
    std::vector<std::string> labels;
  };
  static Bids& bids();
};

}  // namespace vn
