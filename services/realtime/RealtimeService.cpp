/*
 * Serves the /realtime WebSocket and wires up what finished matches need. A connection first
 * authenticates, which gives it a lobby and a Member; after that each request is checked against
 * the member's stage and passed to the lobby (create, join, watch, rejoin) or to the current room
 * (events, rolls, properties). The Member is the state shared with rooms on other threads, and its
 * stage allows one room operation at a time. The service holds the lobbies, one for each
 * application and version, and the match records. installRealtimeService sets the records' hooks
 * before it registers the socket route.
 */
#include "services/realtime/RealtimeService.h"

#include "services/realtime/MatchRecords.h"
#include "services/realtime/VerifyPage.h"

#include <algorithm>

#include "protocol/realtime/RealtimeMessages.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/common/GuardedConnection.h"
#include "services/common/IoOwned.h"
#include "services/common/Log.h"
#include "services/realtime/Lobby.h"
#include "services/realtime/Member.h"
#include "services/realtime/RealtimeLimits.h"
#include "services/realtime/Room.h"

namespace vn::server::realtime {

namespace net = boost::asio;
namespace rt = protocol::realtime;

namespace {

using RealtimeWire = GuardedWire<rt::decodeRequest, rt::encodeReport, rt::ErrorReport>;

constexpr ConnectionGuard kGuard{"realtime", kAuthenticateTimeout, kDisconnectTimeout,
                                 kMessagesPerSecond, kMessageBurst, kStrikesBeforeClose,
                                 rt::errors::kRateLimited, rt::errors::kNotAuthenticated};

// One WebSocket on /realtime. Runs on the connection's strand; what it shares with the
// lobby and rooms is its Member.
class Connection final : public GuardedConnection<Connection, RealtimeWire> {
 public:
  // The base is initialised first, so it reads the argument before the move into service_. id_
  // reads service_ and therefore has to stay declared after it.
  explicit Connection(std::shared_ptr<RealtimeService> service)
      : GuardedConnection(service->io(), kGuard),
        service_(std::move(service)),
        id_(service_->nextConnectionId()) {}

  // Only when the server shuts down does a connection end without onClose; the rooms and
  // lobbies are going away with it then, and other threads may be gone already.
  ~Connection() override {
    // close clears the member's pointer to its room; the room it returns is let go without a call
    // to drop.
    if (member_) member_->close();
  }

  void onClose() override { leaveEverything(); }

 private:
  friend GuardedConnection;

  // The token has to verify for the application the client names and carry the user id he states.
  // member_ is set only once the token and the lobby are accepted, so leaveEverything has nothing
  // to undo for a refused connection.
  void authenticate(const rt::Authenticate& auth) {
    const auto claims =
        service_->signer().verify(auth.token, service_->clock().nowSeconds(), auth.appId);
    if (!claims || claims->userId != auth.userId) {
      serverLog().info("realtime client {} refused: bad token", remote());
      answer(rt::errors::kBadToken, "The token is not valid for this user and application.");
      closeConnection();
      return;
    }
    lobby_ = service_->lobbyFor(auth.appId, auth.appVersion);
    if (!lobby_) {
      answer(rt::errors::kBusy, "The service cannot take another application version now.");
      closeConnection();
      return;
    }
    auto p = peer().lock();
    // The socket is already gone; no member has been made and no load counted, so there is nothing
    // to take back.
    if (!p) return;
    member_ = std::make_shared<Member>(id_, claims->userId, peer(), p->executor());
    appId_ = auth.appId;
    appVersion_ = auth.appVersion;
    // leaveEverything takes this one off again, so both must stay tied to member_ being set.
    if (auto* cluster = service_->cluster()) cluster->addLoad(1);
    markAuthenticated();
    sendText(rt::encodeReport(rt::ConnectedToMaster{claims->userId}));
  }

  // The member is closed first: from then on enterRoom returns false, so a join still on its way
  // cannot put a gone connection into a room. The room that close hands back is then told, and the
  // lobby after it. Resetting member_ makes a second call do nothing.
  void leaveEverything() {
    if (!member_) return;
    if (auto* cluster = service_->cluster()) cluster->addLoad(-1);
    if (auto room = member_->close()) room->drop(member_);
    lobby_->exit(member_, false);
    member_.reset();
  }

  // Starts a create or join: only from the master connection, one at a time.
  bool startJoining() {
    // moveStage compares and sets under the member's lock, so of two requests only the first gets
    // through. Whoever finishes the operation has to move the stage on, or later joins are
    // answered with busy.
    if (member_->moveStage(Member::Stage::Master, Member::Stage::Joining)) return true;
    // This second read only picks the error to answer; a room may have changed the stage since the
    // refusal.
    const auto stage = member_->place().stage;
    if (stage == Member::Stage::InRoom) {
      answer(rt::errors::kAlreadyInRoom, "Leave the current room first.");
    } else {
      answer(rt::errors::kBusy, "Another room operation is on its way.");
    }
    return false;
  }

  // The room this connection is in, or nullptr after answering not_in_room.
  std::shared_ptr<Room> currentRoom() {
    // This is a copy taken under the lock, and its shared pointer keeps the room alive during the
    // call even if the member leaves meanwhile.
    auto place = member_->place();
    if (place.stage != Member::Stage::InRoom || !place.room) {
      answer(rt::errors::kNotInRoom, "Join a room first.");
      return nullptr;
    }
    // Actor 0 marks a spectator. Handlers that go through currentRoom are closed to him, while
    // LeaveRoom reads the place itself and so still works for him.
    if (place.actor == 0) {
      answer(rt::errors::kSpectator, "A spectator watches the match and takes no part in it.");
      return nullptr;
    }
    return place.room;
  }

  void handle(const rt::Authenticate&) {
    answer(rt::errors::kBadRequest, "Already authenticated.");
  }
  void handle(const rt::JoinLobby&) {
    if (member_->place().stage != Member::Stage::Master) {
      return answer(rt::errors::kAlreadyInRoom, "The lobby is joined from the master connection.");
    }
    lobby_->enter(member_);
  }
  void handle(const rt::LeaveLobby&) { lobby_->exit(member_, true); }
  // A request without a ticket goes on with placed false; a ticket that fails ends the request.
  // The check ties the ticket to this user, application, version and room name, and it comes
  // before startJoining so that a refusal leaves the stage at Master and the client can try again.
  void handle(rt::CreateRoom& r) {
    bool placed = false;
    if (!r.ticket.empty()) {
      placed = service_->tickets()->check(r.ticket, member_->userId(), appId_, appVersion_, r.name,
                                          service_->clock().nowSeconds()) == TicketKind::Create;
      if (!placed) {
        serverLog().info("realtime client {} refused: bad room ticket", remote());
        return send(rt::OperationFailed{rt::OperationKind::CreateRoom,
                                        {std::string(rt::errors::kBadToken),
                                         "The room ticket is not valid."}});
      }
    }
    if (!startJoining()) return;
    lobby_->createRoom(member_, std::move(r), placed);
  }
  void handle(rt::JoinRoom& r) {
    std::optional<TicketKind> ticket;
    if (!r.ticket.empty()) {
      ticket = service_->tickets()->check(r.ticket, member_->userId(), appId_, appVersion_, r.name,
                                          service_->clock().nowSeconds());
      // A valid ticket of the wrong kind is refused like an invalid one: Create and Watch tickets
      // do not open a join. Other kinds are passed on for the lobby to tell apart.
      if (!ticket || *ticket == TicketKind::Create || *ticket == TicketKind::Watch) {
        serverLog().info("realtime client {} refused: bad room ticket", remote());
        return send(rt::OperationFailed{rt::OperationKind::JoinRoom,
                                        {std::string(rt::errors::kBadToken),
                                         "The room ticket is not valid."}});
      }
    }
    if (!startJoining()) return;
    lobby_->joinRoom(member_, std::move(r.name), ticket);
  }
  void handle(rt::JoinRandomRoom& r) {
    if (!startJoining()) return;
    lobby_->joinRandomRoom(member_, std::move(r));
  }
  void handle(const rt::LeaveRoom&) {
    // The room is fetched before the stage moves. Of two leave requests only the first finds
    // InRoom, so leave is called once.
    auto room = member_->place().room;
    if (!room || !member_->moveStage(Member::Stage::InRoom, Member::Stage::Leaving)) {
      return answer(rt::errors::kNotInRoom, "Not in a room.");
    }
    room->leave(member_);
  }
  void handle(rt::SetRoomProperties& r) {
    if (auto room = currentRoom()) room->setProperties(member_, std::move(r.properties));
  }
  void handle(const rt::SetRoomFlags& r) {
    if (auto room = currentRoom()) room->setFlags(member_, r);
  }
  void handle(rt::SetPlayerProperties& r) {
    if (auto room = currentRoom()) room->setPlayerProperties(member_, std::move(r.properties));
  }
  void handle(rt::RaiseEvent& r) {
    if (auto room = currentRoom()) room->raiseEvent(member_, std::move(r));
  }
  void handle(const rt::RequestRoll& r) {
    if (auto room = currentRoom()) room->requestRoll(member_, r);
  }
  void handle(rt::RejoinRoom& r) {
    if (!startJoining()) return;
    lobby_->rejoinRoom(member_, std::move(r));
  }
  void handle(rt::WatchRoom& r) {
    bool sent = false;
    if (!r.ticket.empty()) {
      // As with the other tickets, a wrong one is refused before the stage changes, and none at
      // all leaves sent false for the lobby to judge.
      sent = service_->tickets()->check(r.ticket, member_->userId(), appId_, appVersion_, r.name,
                                        service_->clock().nowSeconds()) == TicketKind::Watch;
      if (!sent) {
        serverLog().info("realtime client {} refused: bad room ticket", remote());
        return send(rt::OperationFailed{rt::OperationKind::WatchRoom,
                                        {std::string(rt::errors::kBadToken),
                                         "The room ticket is not valid."}});
      }
    }
    if (!startJoining()) return;
    lobby_->watchRoom(member_, std::move(r.name), sent);
  }
  void handle(const rt::RevealDice&) {
    if (auto room = currentRoom()) room->revealDice(member_);
  }
  void handle(const rt::SetBackgroundTimeout& r) {
    // The clamped value serves twice, as the socket's idle timeout and as the seat's keeping time,
    // so a request outside the range is adjusted rather than refused.
    const int seconds =
        std::clamp(r.seconds, rt::kBackgroundTimeoutMinSeconds, rt::kBackgroundTimeoutMaxSeconds);
    if (auto p = peer().lock()) p->setIdleTimeout(std::chrono::seconds(seconds));
    // A room keeps the seat of a dropped connection as long as the game asked for.
    member_->keepSeat(seconds, service_->sharedClock());
  }

  std::shared_ptr<RealtimeService> service_;
  const std::uint64_t id_;
  void send(const rt::Report& report) { sendText(rt::encodeReport(report)); }

  // Null until authenticate succeeds and again after leaveEverything. The request handlers use it
  // unchecked, so they must run only between the two.
  std::shared_ptr<Member> member_;
  std::shared_ptr<Lobby> lobby_;
  std::string appId_;
  std::string appVersion_;
};

}  // namespace

// records_ is built from the member clock_, since the parameter has been moved from; clock_
// therefore has to be declared before records_ in the class.
RealtimeService::RealtimeService(net::io_context& io, const ServerSecret& secret,
                                 std::shared_ptr<const Clock> clock,
                                 std::shared_ptr<Cluster> cluster)
    : io_(io),
      signer_(secret, kRealtimeTokenPurpose),
      clock_(std::move(clock)),
      cluster_(std::move(cluster)),
      tickets_(std::make_shared<RoomTickets>(secret)),
      records_(std::make_shared<MatchRecords>(clock_)) {}

std::unique_ptr<WebSocketHandler> RealtimeService::accept(const IncomingRequest&) {
  // The connection holds a shared pointer to the service, which stays alive as long as any
  // connection does.
  return std::make_unique<Connection>(shared_from_this());
}

std::shared_ptr<Lobby> RealtimeService::lobbyFor(const std::string& appId,
                                                 const std::string& appVersion) {
  // Identifiers hold no spaces, so the key is unambiguous.
  const std::string key = appId + " " + appVersion;
  // The caller has to expect an empty result; authenticate answers it with busy and closes.
  return lobbies_.findOrMake(key, [&] {
    if (!cluster_) return std::make_shared<Lobby>(io_, records_);
    auto lobby = std::make_shared<Lobby>(
        io_, records_, SharedLobby{cluster_, tickets_, clock_, appId, appVersion});
    // A clustered lobby is started before anyone can receive it from here; one without a cluster
    // needs no start.
    lobby->start();
    return lobby;
  });
}

void RealtimeService::relayListing(std::string_view channel, std::string_view text) {
  // "vn:lobby:APP VERSION", the lobby's key after the prefix.
  constexpr std::string_view kPrefix = "vn:lobby:";
  if (!channel.starts_with(kPrefix)) return;
  const std::string key(channel.substr(kPrefix.size()));
  // "vn:lobby:game 1.2" gives the key "game 1.2". find makes no lobby, so a listing for an
  // application that has none on this node is dropped.
  if (auto lobby = lobbies_.find(key)) lobby->relayListing(std::string(text));
}

void installRealtimeService(Router& router, net::io_context& io, const ServerSecret& secret,
                            std::shared_ptr<const Clock> clock, std::shared_ptr<Cluster> cluster,
                            MatchRecords::Settler settler, MatchService matches,
                            MatchRecords::Charger charger) {
  // The callbacks below keep only this handle and lock it at each call: once the service is gone,
  // cluster messages are ignored and new sockets get no handler. cluster is copied, not moved,
  // because it is used again below.
  auto service = ownByIo(io, std::make_shared<RealtimeService>(io, secret, std::move(clock), cluster));
  if (cluster) {
    cluster->onMessages("vn:lobby:", [service](std::string_view channel, std::string_view text) {
      if (auto s = service.lock()) s->relayListing(channel, text);
    });
  }
  if (auto s = service.lock()) {
    // The hooks are set before the socket route exists, because MatchRecords reads them without a
    // lock and rooms may call them from any thread.
    s->records()->setSettler(std::move(settler));
    s->records()->setCharger(std::move(charger));
    // The store is copied out before keeping is moved away; read afterwards it would be null and
    // the match list would never be installed.
    const std::shared_ptr<MatchStore> store = matches.keeping.store;
    s->records()->setKeeping(std::move(matches.keeping));
    installVerifyPage(router, s->records(), matches.reads);
    // The match list needs the store, the read queue and a way to resolve session tickets; the
    // verify page is installed without these conditions.
    if (store && matches.reads && matches.sessionOwner) {
      installMatchList(router, store, std::move(matches.sessionOwner), matches.reads);
    }
  }
  router.registerWebSocket(
      "/realtime", [service](const IncomingRequest& request) -> std::unique_ptr<WebSocketHandler> {
        auto s = service.lock();
        return s ? s->accept(request) : nullptr;
      });
}

}  // namespace vn::server::realtime
