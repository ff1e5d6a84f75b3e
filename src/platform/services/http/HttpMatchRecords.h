#pragma once
// The match records over HTTP: `GET /matches/mine?limit=N` with the session ticket of the
// last login, and `GET /verify/<match>.json`, answered on the main thread at the start of a
// frame of the world the client was made in.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/World.h"
#include "platform/services/MatchRecordsClient.h"
#include "platform/services/http/ServiceConnection.h"

namespace vn {

// The list's answer read strictly and bounded; nothing when it is not one.
std::optional<std::vector<MatchSummary>> ParseMyMatches(std::string_view body);
// A match id as the server makes them: 32 hex digits.
bool IsMatchId(std::string_view id);

class HttpMatchRecords final : public MatchRecordsClient {
 public:
  using TicketSource = std::function<std::string()>;
  // `serverUrl` is Endpoints::http(); `ticket` answers the session ticket (never logged).
  HttpMatchRecords(const std::string& serverUrl, TicketSource ticket,
                   World& world = World::Current());

  void ListMyMatches(int limit, std::function<void(const std::vector<MatchSummary>&)> onSuccess,
                     ErrorCallback onFailure) override;
  void FetchRecord(std::string matchId, std::function<void(const std::string&)> onSuccess,
                   ErrorCallback onFailure) override;

 private:
  ServiceConnection matches_;
  ServiceConnection verify_;
  TicketSource ticket_;
};

}  // namespace vn
