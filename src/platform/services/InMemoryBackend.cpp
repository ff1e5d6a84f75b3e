/*
 * Plays the account server for tests: it checks a request against accounts held in memory, changes
 * them at once and queues the outcome as a closure. Each request method first goes through
 * Refused, which logs it and may answer with a failure, then runs its own checks and ends in one
 * queued answer through Answer or Fail. A pre-frame hook of the world empties that queue. The
 * logins and Register set signedIn_, and the calls that need a sign-in act on the account it
 * names.
 */
#include "platform/services/InMemoryBackend.h"

#include <algorithm>
#include <cstdio>

#include "protocol/BackendMessages.h"

namespace vn {
namespace {

namespace errors = protocol::backend::errors;

// An existing record is left as it is and its position returned; a missing one is created first.
// Either way the caller gets a record to overwrite.
UserDataRecords::iterator Upsert(UserDataRecords& records, const std::string& key) {
  return records.try_emplace(key).first;
}

}  // namespace

InMemoryBackend::InMemoryBackend(World& world) : world_(world) {
  hook_ = world_.AddPreFrameHook([this] {
    // Answers queued while these are delivered wait for the next frame.
    auto batch = std::exchange(pending_, {});
    // With the queue swapped out first, a callback that makes a new request appends to pending_
    // and not to the vector this loop is walking.
    for (auto& deliver : batch) deliver();
  });
}

InMemoryBackend::~InMemoryBackend() {
  // The hook captures this, so it has to come out before the object goes. The test compares
  // addresses only and does not use world_ itself.
  if (World::CurrentOrNull() == &world_) world_.RemoveHook(hook_);
}

void InMemoryBackend::Answer(std::function<void()> deliver) {
  pending_.push_back(std::move(deliver));
}

// The code is only a view, so it is copied into the queued error. An empty onFailure is allowed:
// the error is then dropped, but the answer still takes its place in the queue.
void InMemoryBackend::Fail(const ErrorCallback& onFailure, std::string_view code,
                           std::string message) {
  Answer([onFailure, error = BackendError{std::string(code), std::move(message), {}}] {
    if (onFailure) onFailure(error);
  });
}

// True means that a failure is already queued, so the caller must return at once or the request
// would be answered twice.
bool InMemoryBackend::Refused(const std::string& request, const ErrorCallback& onFailure,
                              bool needsSignIn) {
  // Logged before any decision, so refused requests appear in requests() too.
  requests_.push_back(request);
  if (failAll_) {
    // The error is copied into the closure, so clearing failAll_ before the next frame does not
    // change an answer already queued. This case comes before the sign-in check: a signed-out
    // caller gets the forced error.
    Answer([onFailure, error = *failAll_] {
      if (onFailure) onFailure(error);
    });
    return true;
  }
  // Signed in means that signedIn_ names an existing account, not just that it is set. Methods
  // that pass this check rely on it and dereference FindAccount(signedIn_) without a null test.
  if (needsSignIn && !FindAccount(signedIn_)) {
    Fail(onFailure, errors::kNotLoggedIn, "Must be logged in to call this method");
    return true;
  }
  return false;
}

InMemoryBackend::Account* InMemoryBackend::FindBy(std::string Account::*field,
                                                  std::string_view value) {
  // Accounts leave the fields they do not use empty. Without this guard, a search for an empty
  // email would return the first account that has none.
  if (value.empty()) return nullptr;
  for (auto& a : accounts_)
    if (a.*field == value) return &a;
  return nullptr;
}

InMemoryBackend::Account* InMemoryBackend::FindAccount(std::string_view playerId) {
  return FindBy(&Account::playerId, playerId);
}

InMemoryBackend::Account& InMemoryBackend::Create() {
  char id[17];
  // Sixteen padded hex digits and the terminator fill the 17 bytes exactly. The ids are
  // predictable: the first account is 000000005EED0001, the second 000000005EED0002.
  std::snprintf(id, sizeof id, "%016X", 0x5EED0000u + static_cast<unsigned>(nextAccount_++));
  Account& a = accounts_.emplace_back();
  a.playerId = id;
  return a;
}

std::string InMemoryBackend::AddAccount(UserDataRecords records) {
  Account& a = Create();
  a.records = std::move(records);
  return a.playerId;
}

// The id is not checked here; one that no account has makes the next request that needs a sign-in
// fail with kNotLoggedIn.
void InMemoryBackend::SignIn(const std::string& playerId) { signedIn_ = playerId; }

void InMemoryBackend::AddSocialToken(std::string accessToken, std::string socialUserId) {
  // Lookups take the first match, so adding a token again with another user id does not change
  // whom it stands for. Several tokens may stand for one user.
  socialTokens_.emplace_back(std::move(accessToken), std::move(socialUserId));
}

void InMemoryBackend::SetTitleId(std::string titleId) { titleId_ = std::move(titleId); }

void InMemoryBackend::LoginWithCustomId(std::string customId, CreateAccount create,
                                        std::function<void(const LoginResult&)> onSuccess,
                                        ErrorCallback onFailure) {
  if (Refused("LoginWithCustomId", onFailure, false)) return;
  if (customId.empty() || customId.size() > kMaxIdLength)
    return Fail(onFailure, errors::kInvalidRequest, "Invalid custom id");
  LoginResult result;
  Account* a = FindBy(&Account::customId, customId);
  if (!a) {
    if (create == CreateAccount::No)
      return Fail(onFailure, errors::kAccountNotFound, "User not found");
    a = &Create();
    a->customId = customId;
    result.newlyCreated = true;
  }
  result.playerId = a->playerId;
  // The sign-in takes effect now, ahead of onSuccess, so a request made right after this call
  // already runs as this account.
  signedIn_ = a->playerId;
  Answer([onSuccess, result] { onSuccess(result); });
}

void InMemoryBackend::LoginWithSocialToken(std::string accessToken, CreateAccount create,
                                           std::function<void(const LoginResult&)> onSuccess,
                                           ErrorCallback onFailure) {
  if (Refused("LoginWithSocialToken", onFailure, false)) return;
  auto token = std::find_if(socialTokens_.begin(), socialTokens_.end(),
                            [&](const auto& t) { return t.first == accessToken; });
  // An empty token is refused even if one was registered. This check must also stay ahead of the
  // uses of token->second below, since end() must not be dereferenced.
  if (accessToken.empty() || token == socialTokens_.end())
    return Fail(onFailure, errors::kInvalidSocialToken, "Invalid social access token");
  LoginResult result;
  Account* a = FindBy(&Account::socialUserId, token->second);
  if (!a) {
    if (create == CreateAccount::No)
      return Fail(onFailure, errors::kAccountNotFound, "User not found");
    a = &Create();
    a->socialUserId = token->second;
    result.newlyCreated = true;
  }
  result.playerId = a->playerId;
  signedIn_ = a->playerId;
  Answer([onSuccess, result] { onSuccess(result); });
}

void InMemoryBackend::LoginWithEmail(std::string email, std::string password,
                                     std::function<void(const LoginResult&)> onSuccess,
                                     ErrorCallback onFailure) {
  // Only the address goes into the request log; the password is left out.
  if (Refused("LoginWithEmail " + email, onFailure, false)) return;
  Account* a = FindBy(&Account::email, email);
  if (!a) return Fail(onFailure, errors::kAccountNotFound, "User not found");
  if (a->password != password)
    return Fail(onFailure, errors::kInvalidCredentials, "Invalid email address or password");
  // Set only after both checks, so a failed login leaves whoever was signed in before in place.
  signedIn_ = a->playerId;
  Answer([onSuccess, result = LoginResult{a->playerId, false}] { onSuccess(result); });
}

void InMemoryBackend::Register(std::string email, std::string password,
                               std::function<void(const LoginResult&)> onSuccess,
                               ErrorCallback onFailure) {
  if (Refused("Register " + email, onFailure, false)) return;
  // Accepts an address of 1 to 256 characters and a password of 6 to 256: "12345" is refused,
  // "123456" passes.
  if (email.empty() || email.size() > kMaxIdLength || password.size() < 6 ||
      password.size() > kMaxIdLength)
    return Fail(onFailure, errors::kInvalidRequest, "Invalid input parameters");
  // Keeps addresses unique among registered accounts; FindBy returns the first match, so a second
  // account with the same address could not be reached by email login.
  if (FindBy(&Account::email, email))
    return Fail(onFailure, errors::kEmailTaken, "Email address not available");
  Account& a = Create();
  a.email = std::move(email);
  a.password = std::move(password);
  signedIn_ = a.playerId;
  Answer([onSuccess, result = LoginResult{a.playerId, true}] { onSuccess(result); });
}

void InMemoryBackend::SendRecoveryEmail(std::string email, DoneCallback onSuccess,
                                        ErrorCallback onFailure) {
  if (Refused("SendRecoveryEmail " + email, onFailure, false)) return;
  if (!FindBy(&Account::email, email))
    return Fail(onFailure, errors::kAccountNotFound, "User not found");
  // The callback takes no arguments, so it is queued as it is, without a wrapping lambda.
  Answer(std::move(onSuccess));
}

void InMemoryBackend::LinkSocialAccount(std::string accessToken, ForceLink force,
                                        DoneCallback onSuccess, ErrorCallback onFailure) {
  if (Refused("LinkSocialAccount", onFailure)) return;
  auto token = std::find_if(socialTokens_.begin(), socialTokens_.end(),
                            [&](const auto& t) { return t.first == accessToken; });
  if (token == socialTokens_.end())
    return Fail(onFailure, errors::kInvalidSocialToken, "Invalid social access token");
  // A social user already linked to the signed-in account is no conflict, so repeating a link
  // succeeds without force.
  if (Account* other = FindBy(&Account::socialUserId, token->second);
      other && other->playerId != signedIn_) {
    if (force == ForceLink::No)
      return Fail(onFailure, errors::kLinkInUse,
                  "Social account already linked to another account");
    // The other account loses the link before this one gains it. Otherwise two accounts would
    // share the social id and a social login would pick whichever was created first.
    other->socialUserId.clear();
  }
  // Replaces a different social id that the account may have had.
  FindAccount(signedIn_)->socialUserId = token->second;
  Answer(std::move(onSuccess));
}

void InMemoryBackend::SetDisplayName(std::string displayName,
                                     std::function<void(const std::string&)> onSuccess,
                                     ErrorCallback onFailure) {
  if (Refused("SetDisplayName " + displayName, onFailure)) return;
  if (displayName.empty() || displayName.size() > kMaxIdLength)
    return Fail(onFailure, errors::kInvalidRequest, "Invalid display name");
  FindAccount(signedIn_)->displayName = displayName;
  Answer([onSuccess, displayName] { onSuccess(displayName); });
}

void InMemoryBackend::GetUserData(std::string playerId,
                                  std::function<void(const UserDataRecords&)> onSuccess,
                                  ErrorCallback onFailure) {
  if (Refused("GetUserData " + playerId, onFailure)) return;
  // An empty id reads the signed-in account, as the hosted service does.
  const Account* a = FindAccount(playerId.empty() ? signedIn_ : playerId);
  // The signed-in account is known to exist by now, so only an explicit, unknown id ends here.
  if (!a) return Fail(onFailure, errors::kAccountNotFound, "User not found");
  // The answer is the records as they are now, not when it is delivered.
  Answer([onSuccess, records = a->records] { onSuccess(records); });
}

void InMemoryBackend::UpdateUserData(UserDataEntries entries, UserDataPermission permission,
                                     DoneCallback onSuccess, ErrorCallback onFailure) {
  std::string request = "UpdateUserData";
  // Entries a=1 and b=2 are logged as "UpdateUserData a=1 b=2", values included.
  for (const auto& [key, value] : entries) request += " " + key + "=" + value;
  if (Refused(request, onFailure)) return;
  if (entries.empty() || entries.size() > kMaxEntriesPerUpdate)
    return Fail(onFailure, errors::kInvalidRequest, "Invalid number of keys");
  // All entries are checked before the first is written, so one bad key or value leaves the
  // records as they were. An empty value is allowed, an empty key is not.
  for (const auto& [key, value] : entries)
    if (key.empty() || key.size() > kMaxKeyLength || value.size() > kMaxValueLength)
      return Fail(onFailure, errors::kInvalidRequest, "Invalid key or value");
  // The whole write is applied at once, as the hosted service does.
  Account& a = *FindAccount(signedIn_);
  for (auto& [key, value] : entries) {
    // Records whose keys are not in the request stay untouched; a key that exists gets both the
    // new value and the new permission.
    auto it = Upsert(a.records, key);
    it->second.value = std::move(value);
    it->second.permission = permission;
  }
  Answer(std::move(onSuccess));
}

// The first argument is unnamed and has no effect: the list is the same for either choice.
void InMemoryBackend::GetFriends(IncludeSocialFriends,
                                 std::function<void(const std::vector<FriendInfo>&)> onSuccess,
                                 ErrorCallback onFailure) {
  if (Refused("GetFriends", onFailure)) return;
  std::vector<FriendInfo> list;
  // The list is built now, in the order the friends were added, and ids without an account are
  // skipped.
  for (const auto& id : FindAccount(signedIn_)->friends)
    if (const Account* f = FindAccount(id))
      list.push_back({f->playerId, f->displayName, f->socialUserId});
  Answer([onSuccess, list = std::move(list)] { onSuccess(list); });
}

void InMemoryBackend::AddFriend(std::string friendPlayerId, DoneCallback onSuccess,
                                ErrorCallback onFailure) {
  if (Refused("AddFriend " + friendPlayerId, onFailure)) return;
  // Adding oneself gives the same error as an unknown id.
  if (!FindAccount(friendPlayerId) || friendPlayerId == signedIn_)
    return Fail(onFailure, errors::kAccountNotFound, "User not found");
  auto& friends = FindAccount(signedIn_)->friends;
  if (std::find(friends.begin(), friends.end(), friendPlayerId) != friends.end())
    return Fail(onFailure, errors::kAlreadyFriends, "Users are already friends");
  // Friendship is one-way here: the other account's list does not change.
  friends.push_back(std::move(friendPlayerId));
  Answer(std::move(onSuccess));
}

void InMemoryBackend::RemoveFriend(std::string friendPlayerId, DoneCallback onSuccess,
                                   ErrorCallback onFailure) {
  if (Refused("RemoveFriend " + friendPlayerId, onFailure)) return;
  auto& friends = FindAccount(signedIn_)->friends;
  // std::erase returns how many entries it removed, so the one call both removes the friend and
  // tells whether he was in the list.
  if (std::erase(friends, friendPlayerId) == 0)
    return Fail(onFailure, errors::kNotFriends, "Users are not friends");
  Answer(std::move(onSuccess));
}

void InMemoryBackend::GetRealtimeToken(std::string applicationId,
                                       std::function<void(const std::string&)> onSuccess,
                                       ErrorCallback onFailure) {
  if (Refused("GetRealtimeToken", onFailure)) return;
  if (applicationId.empty() || applicationId.size() > kMaxIdLength)
    return Fail(onFailure, errors::kInvalidRequest, "Invalid application id");
  // Built now, so a later sign-in does not alter it: player 000000005EED0001 and application "app"
  // give "token-000000005EED0001-app".
  Answer([onSuccess, token = "token-" + signedIn_ + "-" + applicationId] { onSuccess(token); });
}

}  // namespace vn
