#pragma once
// The game's view of the hosted backend: accounts, per-user data records, display names,
// friends and the realtime token. Every answer arrives later, on the main thread, as one
// call of either the success or the failure callback of its request.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vn {

enum class UserDataPermission { Private, Public };

// One user-data record as the backend keeps it; the game reads only `value`.
struct UserDataRecord {
  std::string value;
  int64_t lastUpdated = 0;  // seconds since the Unix epoch
  UserDataPermission permission = UserDataPermission::Public;
};
using UserDataRecords = std::map<std::string, UserDataRecord, std::less<>>;

// Keys and values of one write, in the order the caller gave them; keys are distinct.
using UserDataEntries = std::vector<std::pair<std::string, std::string>>;

// A failed call: the service's stable code (the codes of protocol/BackendMessages.h, or
// kTransportError when no answer came), a message fit to show, and any further details.
struct BackendError {
  std::string code;
  std::string message;
  std::string details;
};

// No answer from the service: network, address or configuration.
inline constexpr std::string_view kTransportError = "transport";

struct LoginResult {
  std::string playerId;
  bool newlyCreated = false;
};

struct FriendInfo {
  std::string friendPlayerId;
  std::string titleDisplayName;
  std::string socialUserId;  // empty unless the friend came from the social network
};

enum class CreateAccount { No, Yes };
enum class ForceLink { No, Yes };
enum class IncludeSocialFriends { No, Yes };

using ErrorCallback = std::function<void(const BackendError&)>;
using DoneCallback = std::function<void()>;

class BackendClient {
 public:
  virtual ~BackendClient() = default;

  // The title every later call belongs to (set before any other call).
  virtual void SetTitleId(std::string titleId) = 0;

  // --- accounts ---
  virtual void LoginWithCustomId(std::string customId, CreateAccount create,
                                 std::function<void(const LoginResult&)> onSuccess,
                                 ErrorCallback onFailure) = 0;
  virtual void LoginWithSocialToken(std::string accessToken, CreateAccount create,
                                    std::function<void(const LoginResult&)> onSuccess,
                                    ErrorCallback onFailure) = 0;
  virtual void LoginWithEmail(std::string email, std::string password,
                              std::function<void(const LoginResult&)> onSuccess,
                              ErrorCallback onFailure) = 0;
  // Registration signs the new account in; `newlyCreated` is true.
  virtual void Register(std::string email, std::string password,
                        std::function<void(const LoginResult&)> onSuccess,
                        ErrorCallback onFailure) = 0;
  virtual void SendRecoveryEmail(std::string email, DoneCallback onSuccess,
                                 ErrorCallback onFailure) = 0;
  virtual void LinkSocialAccount(std::string accessToken, ForceLink force, DoneCallback onSuccess,
                                 ErrorCallback onFailure) = 0;
  // Answers the display name as the backend stored it.
  virtual void SetDisplayName(std::string displayName,
                              std::function<void(const std::string&)> onSuccess,
                              ErrorCallback onFailure) = 0;

  // --- user data ---
  // All records of the account with that player id (empty: the signed-in account).
  virtual void GetUserData(std::string playerId,
                           std::function<void(const UserDataRecords&)> onSuccess,
                           ErrorCallback onFailure) = 0;
  // Writes the entries into the signed-in account's records, all in one step.
  virtual void UpdateUserData(UserDataEntries entries, UserDataPermission permission,
                              DoneCallback onSuccess, ErrorCallback onFailure) = 0;

  // --- friends ---
  virtual void GetFriends(IncludeSocialFriends include,
                          std::function<void(const std::vector<FriendInfo>&)> onSuccess,
                          ErrorCallback onFailure) = 0;
  virtual void AddFriend(std::string friendPlayerId, DoneCallback onSuccess,
                         ErrorCallback onFailure) = 0;
  virtual void RemoveFriend(std::string friendPlayerId, DoneCallback onSuccess,
                            ErrorCallback onFailure) = 0;

  // --- realtime ---
  // A token for the realtime and chat services of that application; never log it.
  virtual void GetRealtimeToken(std::string applicationId,
                                std::function<void(const std::string&)> onSuccess,
                                ErrorCallback onFailure) = 0;
};

}  // namespace vn
