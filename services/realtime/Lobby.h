// The lobby of one application id and version: the rooms that exist, their listing for
// clients in the lobby, and the matching of create, join-by-name and random joins. Its
// state lives on its own strand; rooms report their changes to it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "protocol/realtime/RealtimeMessages.h"
#include "services/common/Clock.h"
#include "services/common/Cluster.h"
#include "services/realtime/Member.h"
#include "services/realtime/MatchRecords.h"
#include "services/realtime/Room.h"
#include "services/realtime/RoomDirectory.h"
#include "services/realtime/RoomTickets.h"

namespace vn::server::realtime {

// What a lobby shares with the other nodes when the server runs with Redis.
struct SharedLobby {
  std::shared_ptr<Cluster> cluster;
  std::shared_ptr<const RoomTickets> tickets;
  std::shared_ptr<const Clock> clock;
  std::string app;
  std::string version;
};

class Lobby : public std::enable_shared_from_this<Lobby> {
 public:
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

  // Rooms keep their revealed dice in `records` (may be null). With `shared`, the rooms of
  // every node are one lobby: call start() once the lobby is owned.
  Lobby(boost::asio::io_context& io, std::shared_ptr<MatchRecords> records,
        std::optional<SharedLobby> shared = std::nullopt);
  void start();

  // Each posts to the lobby's strand. The member has moved to Stage::Joining for the
  // three joins; a failure moves it back and answers operationFailed.
  void enter(std::shared_ptr<Member> member);
  void exit(std::shared_ptr<Member> member, bool report);
  // `placed`: another node sent the member here to make the room.
  void createRoom(std::shared_ptr<Member> member, protocol::realtime::CreateRoom request,
                  bool placed = false);
  // `ticket` is set when another node sent the member here for this room.
  void joinRoom(std::shared_ptr<Member> member, std::string name,
                std::optional<TicketKind> ticket = std::nullopt);
  void joinRandomRoom(std::shared_ptr<Member> member, protocol::realtime::JoinRandomRoom request);

  // Back into a kept seat, or in as a spectator: the room checks the rest.
  void rejoinRoom(std::shared_ptr<Member> member, protocol::realtime::RejoinRoom request);
  // `ticketed`: another node sent the member here to watch; it is not sent on again.
  void watchRoom(std::shared_ptr<Member> member, std::string name, bool ticketed = false);

  // From rooms: `room` tells a room from a later one of the same name.
  void updateListing(const std::string& name, const Room* room, RoomListing listing);
  void removeRoom(const std::string& name, const Room* room);

  // A listing change another node (or this one) announced: a room list of one room.
  void relayListing(std::string text);

 private:
  struct Entry {
    std::shared_ptr<Room> room;
    RoomListing listing;
    std::uint64_t order = 0;
  };

  void fail(const Member& member, protocol::realtime::OperationKind kind, std::string_view code,
            std::string message);
  void stopListing(const Member& member);
  // Tells the clients in the lobby about one room's change.
  void publish(const std::string& name, const Entry* entry, bool wasListed);
  std::string freshName();
  void makeRoom(std::shared_ptr<Member> member, std::shared_ptr<Room> room);
  void createHere(std::shared_ptr<Member> member, protocol::realtime::CreateRoom request);
  void sendTo(const std::shared_ptr<Member>& member, protocol::realtime::MoveTo move);
  // The move to `node` for `room` with a ticket of `kind` for the member; nothing when the
  // node's address is unknown. On the Redis strand.
  std::optional<protocol::realtime::MoveTo> moveTo(const Member& member, const std::string& node,
                                                   const std::string& room, TicketKind kind,
                                                   protocol::realtime::OperationKind operation);
  // What the directory keeps of a room; `wasListed` says whether its change is news to the
  // lobby's listeners.
  DirectoryRoom directoryRoom(const std::string& name, const RoomListing& listing,
                              bool wasListed) const;
  void scheduleKeepAlive();
  // Runs f(self) on the Redis strand, in order, unless the lobby is gone by then: work
  // waiting for Redis never keeps it alive.
  template <class F>
  void onRedis(F&& f) {
    boost::asio::post(*redis_, [weak = weak_from_this(), f = std::forward<F>(f)]() mutable {
      if (auto self = weak.lock()) f(self);
    });
  }
  void keepAlive();

  Strand strand_;
  std::unordered_map<std::string, Entry> rooms_;
  std::map<std::uint64_t, std::string> byAge_;  // random joins fill the oldest room first
  std::uint64_t nextOrder_ = 0;
  std::unordered_map<std::uint64_t, std::shared_ptr<Member>> listeners_;
  std::mt19937_64 names_;
  std::shared_ptr<MatchRecords> records_;
  // Only with Redis: the directory and the strand its commands run on, in order.
  std::optional<SharedLobby> shared_;
  std::shared_ptr<RoomDirectory> directory_;
  std::optional<Cluster::RedisStrand> redis_;
  std::unique_ptr<boost::asio::steady_timer> keepAliveTimer_;
};

protocol::realtime::ListedRoom listedRoom(const std::string& name, const RoomListing& listing);

}  // namespace vn::server::realtime
