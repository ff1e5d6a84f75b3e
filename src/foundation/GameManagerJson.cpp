/*
 * Turns the shared match state into one JSON object without changing it. ToJson writes plain
 * fields directly and passes opponent slots, profiles and seats through the helpers above it,
 * while most object references become booleans under `refs`. Null is kept apart from an empty list
 * or object, so a reader can tell unset from empty.
 */
#include "foundation/GameManagerJson.h"

namespace vn {
namespace {

template <class T>
nlohmann::json Slots(const std::vector<std::optional<T>>& slots) {
  nlohmann::json list = nlohmann::json::array();
  // A free slot becomes null instead of being dropped, so position i still means opponent i: with
  // only slot 1 filled the result is [null, x, null].
  for (const auto& s : slots) list.push_back(s ? nlohmann::json(*s) : nlohmann::json());
  return list;
}

nlohmann::json Profile(const MyPlayerData& profile) {
  // Null means no records are held; a loaded profile with none in it gives {}, which is why the
  // next line starts from an explicit object.
  if (!profile.data) return nullptr;
  nlohmann::json records = nlohmann::json::object();
  for (const auto& [key, record] : *profile.data) records[key] = record.value;
  return records;
}

// `data` comes out null both when the seat has no profile and when its profile holds no records.
nlohmann::json Seat(const PlayerObject& seat) {
  return {{"name", seat.name},
          {"id", seat.id},
          {"avatar", seat.avatar},
          {"isBot", seat.isBot},
          {"isActive", seat.isActive},
          {"canEnterHome", seat.canEnterHome},
          {"finishedPawns", seat.finishedPawns},
          {"data", seat.data ? Profile(*seat.data) : nlohmann::json()}};
}

}  // namespace

nlohmann::json ToJson(const GameManager& gm) {
  nlohmann::json seats = nullptr;
  if (gm.playerObjects) {
    seats = nlohmann::json::array();
    // Empty seat pointers are skipped, so positions can shift: seats A, empty, C come out as [A,
    // C].
    for (const auto& seat : *gm.playerObjects)
      if (seat) seats.push_back(Seat(*seat));
  }
  // The braces form an object only because each inner list is a pair that starts with a string;
  // one entry of another shape would turn the result into an array. `currentPlayer` goes out as an
  // id, tested first because the handle may be empty.
  return {
      {"readyPlayersCount", gm.readyPlayersCount},
      {"botDiceValues", gm.botDiceValues},
      {"botDelays", gm.botDelays},
      {"needToKillOpponentToEnterHome", gm.needToKillOpponentToEnterHome},
      {"playerObjects", seats},
      {"currentPlayer", gm.currentPlayer ? nlohmann::json(gm.currentPlayer->id) : nullptr},
      {"facebookAvatar", gm.facebookAvatar},
      {"myPlayerData", Profile(gm.myPlayerData)},
      {"privateRoomID", gm.privateRoomID},
      {"GameScene", gm.GameScene},
      {"opponentsAvatars", Slots(gm.opponentsAvatars)},
      {"opponentsNames", Slots(gm.opponentsNames)},
      {"opponentsIDs", Slots(gm.opponentsIDs)},
      {"requiredPlayers", gm.requiredPlayers},
      {"firstPlayerInGame", gm.firstPlayerInGame},
      {"currentPlayersCount", gm.currentPlayersCount},
      {"offlineMode", gm.offlineMode},
      {"myPlayerIndex", gm.myPlayerIndex},
      {"playerTime", gm.playerTime},
      {"LinkFbAccount", gm.LinkFbAccount},
      {"stopTimer", gm.stopTimer},
      {"logged", gm.logged},
      {"friendsIDForStatus", gm.friendsIDForStatus},
      {"nameMy", gm.nameMy},
      {"avatarMy", gm.avatarMy},
      {"avatarMyUrl", gm.avatarMyUrl},
      {"facebookIDMy", gm.facebookIDMy},
      {"roomOwner", gm.roomOwner},
      {"friendsStatuses", gm.friendsStatuses},
      {"invitationID", gm.invitationID},
      {"mode", ToString(gm.mode)},
      {"type", ToString(gm.type)},
      {"playWith", ToString(gm.playWith)},
      {"diceShot", gm.diceShot},
      {"gameSceneStarted", gm.gameSceneStarted},
      {"payoutCoins", gm.payoutCoins},
      {"JoinedByID", gm.JoinedByID},
      {"refs",
       {{"myAvatarGameObject", bool(gm.myAvatarGameObject)},
        {"myNameGameObject", bool(gm.myNameGameObject)},
        {"initMenuScript", bool(gm.initMenuScript)},
        {"facebookFriendsMenu", bool(gm.facebookFriendsMenu)},
        {"matchPlayerObject", bool(gm.matchPlayerObject)},
        {"backButtonMatchPlayers", bool(gm.backButtonMatchPlayers)},
        {"facebookManager", bool(gm.facebookManager)},
        {"FacebookLinkButton", bool(gm.FacebookLinkButton)},
        {"dialog", bool(gm.dialog)},
        {"invitationDialog", bool(gm.invitationDialog)},
        {"chatClient", bool(gm.chatClient)},
        {"friendButtonMenu", bool(gm.friendButtonMenu)},
        {"smallMenu", bool(gm.smallMenu)},
        {"playfabManager", bool(gm.playfabManager)},
        {"controlAvatars", bool(gm.controlAvatars)},
        {"connectionLost", bool(gm.connectionLost)},
        {"miniGame", bool(gm.miniGame)}}},
  };
}

}  // namespace vn
