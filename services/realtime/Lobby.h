// The lobby of one application id and version: the rooms that exist, their listing for
// clients in the lobby, and the matching of create, join-by-name and random joins. Its
// state lives on its own strand; rooms report their changes to it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "protocol/realtime/RealtimeMessages.h"
#include "services/realtime/Member.h"
#include "services/realtime/MatchRecords.h"
#include "services/realtime/Room.h"

namespace vn::server::realtime {

class Lobby : public std::enable_shared_from_this<Lobby> {
 public:
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

  // Rooms keep their revealed dice in `records` (may be null).
  Lobby(boost::asio::io_context& io, std::shared_ptr<MatchRecords> records);

  // Each posts to the lobby's strand. The member has moved to Stage::Joining for the
  // three joins; a failure moves it back and answers operationFailed.
  void enter(std::shared_ptr<Member> member);
  void exit(std::shared_ptr<Member> member, bool report);
  void createRoom(std::shared_ptr<Member> member, protocol::realtime::CreateRoom request);
  void joinRoom(std::shared_ptr<Member> member, std::string name);
  void joinRandomRoom(std::shared_ptr<Member> member, protocol::realtime::JoinRandomRoom request);

  // Back into a kept seat, or in as a spectator: the room checks the rest.
  void rejoinRoom(std::shared_ptr<Member> member, protocol::realtime::RejoinRoom request);
  void watchRoom(std::shared_ptr<Member> member, std::string name);

  // From rooms: `room` tells a room from a later one of the same name.
  void updateListing(const std::string& name, const Room* room, RoomListing listing);
  void removeRoom(const std::string& name, const Room* room);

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

  Strand strand_;
  std::unordered_map<std::string, Entry> rooms_;
  std::map<std::uint64_t, std::string> byAge_;  // random joins fill the oldest room first
  std::uint64_t nextOrder_ = 0;
  std::unordered_map<std::uint64_t, std::shared_ptr<Member>> listeners_;
  std::mt19937_64 names_;
  std::shared_ptr<MatchRecords> records_;
};

protocol::realtime::ListedRoom listedRoom(const std::string& name, const RoomListing& listing);

}  // namespace vn::server::realtime
