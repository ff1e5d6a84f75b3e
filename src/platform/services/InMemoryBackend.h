#pragma once
// A backend that keeps its accounts in memory, for unit and scene tests. Like the real
// service it answers later: every answer is delivered at the start of the next frame of the
// world it was created in, one at a time, never from inside the call that asked.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/services/BackendClient.h"

namespace vn {

class InMemoryBackend final : public BackendClient {
 public:
  // Limits of one request, as the hosted service enforces them.
  static constexpr size_t kMaxEntriesPerUpdate = 32;
  static constexpr size_t kMaxKeyLength = 64;
  static constexpr size_t kMaxValueLength = 10000;
  static constexpr size_t kMaxIdLength = 256;

  // Create it after the world and destroy it before; pending answers are dropped with it.
  explicit InMemoryBackend(World& world = World::Current());
  ~InMemoryBackend() override;
  InMemoryBackend(const InMemoryBackend&) = delete;
  InMemoryBackend& operator=(const InMemoryBackend&) = delete;

  void SetTitleId(std::string titleId) override;
  void LoginWithCustomId(std::string customId, CreateAccount create,
                         std::function<void(const LoginResult&)> onSuccess,
                         ErrorCallback onFailure) override;
  void LoginWithSocialToken(std::string accessToken, CreateAccount create,
                            std::function<void(const LoginResult&)> onSuccess,
                            ErrorCallback onFailure) override;
  void LoginWithEmail(std::string email, std::string password,
                      std::function<void(const LoginResult&)> onSuccess,
                      ErrorCallback onFailure) override;
  void Register(std::string email, std::string password,
                std::function<void(const LoginResult&)> onSuccess,
                ErrorCallback onFailure) override;
  void SendRecoveryEmail(std::string email, DoneCallback onSuccess,
                         ErrorCallback onFailure) override;
  void LinkSocialAccount(std::string accessToken, ForceLink force, DoneCallback onSuccess,
                         ErrorCallback onFailure) override;
  void SetDisplayName(std::string displayName, std::function<void(const std::string&)> onSuccess,
                      ErrorCallback onFailure) override;
  void GetUserData(std::string playerId, std::function<void(const UserDataRecords&)> onSuccess,
                   ErrorCallback onFailure) override;
  void UpdateUserData(UserDataEntries entries, UserDataPermission permission,
                      DoneCallback onSuccess, ErrorCallback onFailure) override;
  void GetFriends(IncludeSocialFriends include,
                  std::function<void(const std::vector<FriendInfo>&)> onSuccess,
                  ErrorCallback onFailure) override;
  void AddFriend(std::string friendPlayerId, DoneCallback onSuccess,
                 ErrorCallback onFailure) override;
  void RemoveFriend(std::string friendPlayerId, DoneCallback onSuccess,
                    ErrorCallback onFailure) override;
  void GetRealtimeToken(std::string applicationId,
                        std::function<void(const std::string&)> onSuccess,
                        ErrorCallback onFailure) override;

  // --- for tests ---
  struct Account {
    std::string playerId;
    std::string customId;
    std::string socialUserId;
    std::string email;
    std::string password;
    std::string displayName;
    UserDataRecords records;
    std::vector<std::string> friends;  // player ids
  };
  // A new account with these records; answers its player id.
  std::string AddAccount(UserDataRecords records = {});
  // Signs an account in without a login request.
  void SignIn(const std::string& playerId);
  const std::string& signedInPlayerId() const { return signedIn_; }
  // The access token that stands for a social-network user.
  void AddSocialToken(std::string accessToken, std::string socialUserId);
  Account* FindAccount(std::string_view playerId);
  // While set, every request fails with this error.
  void FailEveryRequest(std::optional<BackendError> error) { failAll_ = std::move(error); }
  // One line per request in the order they were made: the operation and its main argument.
  const std::vector<std::string>& requests() const { return requests_; }
  size_t pendingAnswers() const { return pending_.size(); }
  const std::string& titleId() const { return titleId_; }

 private:
  void Answer(std::function<void()> deliver);
  // Queues the failure if one applies; true when the request was answered that way.
  bool Refused(const std::string& request, const ErrorCallback& onFailure, bool needsSignIn = true);
  void Fail(const ErrorCallback& onFailure, std::string_view code, std::string message);
  Account* FindBy(std::string Account::*field, std::string_view value);
  Account& Create();

  World& world_;
  int hook_ = 0;
  std::vector<std::function<void()>> pending_;
  std::deque<Account> accounts_;  // stable addresses for FindAccount
  std::vector<std::pair<std::string, std::string>> socialTokens_;  // token, social user id
  std::string signedIn_;
  std::string titleId_;
  std::optional<BackendError> failAll_;
  std::vector<std::string> requests_;
  int nextAccount_ = 1;
};

}  // namespace vn
