#pragma once
// The game backend over HTTP: one JSON POST per operation to the backend service, the
// session ticket of the last login on every later call, answers on the main thread at the
// start of a frame of the world the client was made in.

#include <string>

#include "platform/engine/World.h"
#include "platform/services/BackendClient.h"
#include "platform/services/http/ServiceConnection.h"

namespace vn {

// Callbacks belong to the caller: one that may outlive the object it touches captures that
// object's LifeToken and returns when it has expired. Destroying the client drops every
// answer still pending; a callback may destroy the client (later answers are dropped).
class HttpBackendClient final : public BackendClient {
 public:
  // `backendUrl` is Endpoints::backend() ("http://HOST:PORT/backend"). Create it after the
  // world it delivers in.
  explicit HttpBackendClient(std::string backendUrl, World& world = World::Current());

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

  // The player id of the last successful login or registration; empty before one.
  const std::string& playerId() const { return playerId_; }
  bool signedIn() const { return !ticket_.empty(); }
  // The session ticket of the last login, for the services that accept it too (the
  // wallet); empty when signed out. Never logged.
  const std::string& sessionTicket() const { return ticket_; }
  // Drops the session: later calls go without a ticket until the next login.
  void SignOut();
  // Cancels every pending call: none of their callbacks runs.
  void CancelAll() { service_.CancelAll(); }
  std::size_t pendingCalls() const { return service_.pending(); }

 private:
  void Login(std::string_view path, const nlohmann::json& body,
             std::function<void(const LoginResult&)> onSuccess, ErrorCallback onFailure);
  // A call that needs the session ticket.
  void Call(std::string_view path, const nlohmann::json& body,
            ServiceConnection::BodyCallback onSuccess, ErrorCallback onFailure);
  void CallDone(std::string_view path, const nlohmann::json& body, DoneCallback onSuccess,
                ErrorCallback onFailure);

  ServiceConnection service_;
  std::string titleId_;
  std::string ticket_;  // never logged
  std::string playerId_;
};

}  // namespace vn
