// The realtime room service at /realtime: each WebSocket connection authenticates with a
// token the backend signed, then works with the lobby of its application id and version,
// and with rooms.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "services/common/Clock.h"
#include "services/common/Cluster.h"
#include "services/common/Config.h"
#include "services/common/ExpiringTable.h"
#include "services/common/Router.h"
#include "services/common/TokenSigner.h"
#include "services/common/WorkQueue.h"
#include "services/realtime/MatchList.h"
#include "services/realtime/MatchRecords.h"
#include "services/realtime/RealtimeLimits.h"
#include "services/realtime/RoomTickets.h"

namespace vn::server::realtime {

class Lobby;

class RealtimeService : public std::enable_shared_from_this<RealtimeService> {
 public:
  // With `cluster`, the lobby is every node's and joins may move to another node.
  RealtimeService(boost::asio::io_context& io, const ServerSecret& secret,
                  std::shared_ptr<const Clock> clock, std::shared_ptr<Cluster> cluster = nullptr);

  // The handler of a new connection on /realtime.
  std::unique_ptr<WebSocketHandler> accept(const IncomingRequest& request);

  // The lobby of one application version; nullptr when too many versions are in use.
  std::shared_ptr<Lobby> lobbyFor(const std::string& appId, const std::string& appVersion);

  boost::asio::io_context& io() { return io_; }
  const TokenSigner& signer() const { return signer_; }
  const Clock& clock() const { return *clock_; }
  const std::shared_ptr<const Clock>& sharedClock() const { return clock_; }
  std::uint64_t nextConnectionId() { return ++connections_; }
  const std::shared_ptr<MatchRecords>& records() const { return records_; }
  const std::shared_ptr<const RoomTickets>& tickets() const { return tickets_; }
  Cluster* cluster() const { return cluster_.get(); }
  // Hands a lobby change announced through Redis to the lobby of this node, if it has one.
  void relayListing(std::string_view channel, std::string_view text);

 private:
  boost::asio::io_context& io_;
  TokenSigner signer_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<Cluster> cluster_;
  std::shared_ptr<const RoomTickets> tickets_;
  std::atomic<std::uint64_t> connections_{0};
  // A lobby lives while a connection is in it.
  ExpiringTable<Lobby> lobbies_{kLobbiesMax};
  std::shared_ptr<MatchRecords> records_;
};

// How finished matches are kept and listed; left empty, they stay in this node's memory.
struct MatchService {
  MatchKeeping keeping;
  SessionOwner sessionOwner;
  // Runs the database reads of /verify and /matches/mine.
  std::shared_ptr<WorkQueue> reads;
};

// Registers /realtime on the router; the router's factory keeps the service alive.
// `settler` pays the prizes of refereed matches and `charger` takes their stakes (none:
// nothing is paid or taken).
void installRealtimeService(Router& router, boost::asio::io_context& io, const ServerSecret& secret,
                            std::shared_ptr<const Clock> clock,
                            std::shared_ptr<Cluster> cluster = nullptr,
                            MatchRecords::Settler settler = {}, MatchService matches = {},
                            MatchRecords::Charger charger = {});

}  // namespace vn::server::realtime
