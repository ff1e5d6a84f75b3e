/*
 * Runs the chat endpoint. A Connection authenticates a client, then turns its requests into calls
 * on the Channel and Presence objects of its application, which the service finds or makes by id.
 * When a cluster is given, messages from other nodes enter through the service's on... methods and
 * are passed to the same objects, but only for applications already present here. The WebSocket
 * route and the cluster callbacks hold the service weakly.
 */
#include "services/chat/ChatService.h"

#include <set>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"
#include "services/chat/Channel.h"
#include "services/chat/ChatLimits.h"
#include "services/chat/ChatMember.h"
#include "services/chat/Presence.h"
#include "services/chat/SharedChannels.h"
#include "services/common/GuardedConnection.h"
#include "services/common/IoOwned.h"

namespace vn::server::chat {

namespace net = boost::asio;
namespace wire = protocol::chat;

namespace {

using ChatWire = GuardedWire<wire::decodeRequest, wire::encodeReport, wire::ErrorReport>;

constexpr ConnectionGuard kGuard{"chat", kAuthenticateTimeout, kDisconnectTimeout,
                                 kMessagesPerSecond, kMessageBurst, kStrikesBeforeClose,
                                 wire::errors::kRateLimited, wire::errors::kNotAuthenticated};

// One client's session. member_ is set exactly while the client is joined to presence, and
// channels_ lists what it is subscribed to; the handlers that use app_ and member_ do not check
// them, so they must run only after authenticate has succeeded.
class Connection final : public GuardedConnection<Connection, ChatWire> {
 public:
  // The base reads the service before it is moved into service_, and id_ then goes through
  // service_, so service_ must stay declared before id_.
  explicit Connection(std::shared_ptr<ChatService> service)
      : GuardedConnection(service->io(), kGuard),
        service_(std::move(service)),
        id_(service_->nextConnectionId()) {}

  // Repeats the clean-up for a connection destroyed without onClose; after an earlier onClose it
  // does nothing.
  ~Connection() override { leaveEverything(); }

  void onClose() override { leaveEverything(); }

 private:
  friend GuardedConnection;

  void authenticate(const wire::Authenticate& auth) {
    // The token was issued for the realtime application; chat accepts it for its user.
    const auto claims =
        service_->signer().verify(auth.token, service_->clock().nowSeconds(), std::nullopt);
    // A valid token is not enough: it must also belong to the user the client claims to be.
    if (!claims || claims->userId != auth.userId) {
      answer(wire::errors::kBadToken, "The token is not valid for this user.");
      closeConnection();
      return;
    }
    app_ = service_->appFor(auth.appId);
    if (!app_) {
      answer(wire::errors::kTooMany, "The service cannot take another application now.");
      closeConnection();
      return;
    }
    // Made only after both checks have passed, because a set member_ tells leaveEverything that
    // there is something to undo.
    member_ = std::make_shared<ChatMember>(id_, claims->userId, peer());
    markAuthenticated();
    app_->presence->connect(member_);
  }

  // Safe to call twice, as member_ is empty after the first run. It is reset last because the
  // channels and presence need it to know who is leaving.
  void leaveEverything() {
    if (!member_) return;
    for (const auto& channel : channels_) channel.second->unsubscribe(member_);
    channels_.clear();
    app_->presence->disconnect(member_);
    member_.reset();
  }

  void handle(const wire::Authenticate&) {
    answer(wire::errors::kBadRequest, "Already authenticated.");
  }
  void handle(const wire::Subscribe& r) {
    // The set drops names repeated in the request, and names already held are skipped, so neither
    // counts against the limit. A client holding a and b that asks for b, c, c is checked against
    // 3 channels.
    std::set<std::string> fresh;
    for (const auto& name : r.channels) {
      if (!channels_.contains(name)) fresh.insert(name);
    }
    if (channels_.size() + fresh.size() > wire::kChannelsPerClientMax) {
      return answer(wire::errors::kTooMany, "Too many channels.");
    }
    for (const auto& name : fresh) {
      auto channel = service_->channel(*app_, name);
      if (!channel) return answer(wire::errors::kTooMany, "No more channels can be made now.");
      channel->subscribe(member_);
      channels_.emplace(name, std::move(channel));
    }
    // Echoes the names as requested, including those that were already subscribed.
    send(wire::Subscribed{r.channels});
  }
  void handle(const wire::Unsubscribe& r) {
    // Names the client does not hold are passed over, yet they still appear in the reply.
    for (const auto& name : r.channels) {
      if (auto it = channels_.find(name); it != channels_.end()) {
        it->second->unsubscribe(member_);
        channels_.erase(it);
      }
    }
    send(wire::Unsubscribed{r.channels});
  }
  void handle(wire::Publish& r) {
    // This looks at the connection's own list so the client gets an error at once; Channel checks
    // its subscribers again on its strand.
    auto it = channels_.find(r.channel);
    if (it == channels_.end()) return answer(wire::errors::kNotSubscribed, "Subscribe first.");
    it->second->publish(member_, std::move(r.message));
  }
  void handle(wire::SetStatus& r) {
    app_->presence->setStatus(member_, r.status, std::move(r.room));
  }
  void handle(wire::AddFriends& r) { app_->presence->follow(member_, std::move(r.userIds)); }
  void handle(wire::RemoveFriends& r) { app_->presence->unfollow(member_, std::move(r.userIds)); }
  void handle(wire::SendPrivateMessage& r) {
    app_->presence->sendPrivate(member_, std::move(r.to), std::move(r.message));
  }

  void send(const wire::Report& report) { sendText(wire::encodeReport(report)); }

  std::shared_ptr<ChatService> service_;
  const std::uint64_t id_;
  std::shared_ptr<ChatApp> app_;
  std::shared_ptr<ChatMember> member_;
  std::map<std::string, std::shared_ptr<Channel>> channels_;
};

}  // namespace

ChatService::ChatService(net::io_context& io, const ServerSecret& secret,
                         std::shared_ptr<const Clock> clock, std::shared_ptr<Cluster> cluster)
    : io_(io),
      signer_(secret, kRealtimeTokenPurpose),
      clock_(std::move(clock)),
      cluster_(std::move(cluster)) {}

std::unique_ptr<WebSocketHandler> ChatService::accept(const IncomingRequest&) {
  // The connection keeps a shared pointer to the service, which therefore lives at least as long
  // as its connections. The service itself must already be owned by a shared_ptr.
  return std::make_unique<Connection>(shared_from_this());
}

std::uint64_t ChatService::nextConnectionId() {
  // Ids must be unique across threads because a Channel keys its subscribers by them.
  std::lock_guard lock(mutex_);
  return ++connections_;
}

// Can return null, which authenticate reports to the client as too many applications. Without a
// cluster sharedChannels stays null, and the channels made later reach only this node's
// subscribers.
std::shared_ptr<ChatApp> ChatService::appFor(const std::string& appId) {
  return apps_.findOrMake(appId, [&] {
    auto app = std::make_shared<ChatApp>();
    app->presence = std::make_shared<Presence>(io_, cluster_, appId, clock_);
    if (cluster_) app->sharedChannels = std::make_shared<SharedChannels>(cluster_, appId);
    return app;
  });
}

void ChatService::onPresenceChannel(std::string_view channel, std::string_view text) {
  constexpr std::string_view kPrefix = "vn:presence:";
  if (!channel.starts_with(kPrefix)) return;
  // The rest of the channel name is the application id: "vn:presence:abc" leads to "abc".
  auto app = apps_.find(std::string(channel.substr(kPrefix.size())));
  if (!app) return;  // nobody of that application here
  // Text that does not parse is dropped without an error.
  if (auto notice = parsePresenceNotice(text)) app->presence->noticed(std::move(*notice));
}

// Passes on a message that another node addressed to this one; the parsed message names the
// application and the recipient. It is dropped if that application is not in use here.
void ChatService::onNodeMessage(std::string_view text) {
  auto message = parseRemoteMessage(text);
  if (!message) return;
  if (auto app = apps_.find(message->app)) {
    app->presence->deliver(std::move(message->to), std::move(message->text));
  }
}

void ChatService::onNodeGone(const std::string& node) {
  // The gone node may have had users in any application, so each live one is told.
  apps_.forEachLive([&node](ChatApp& app) { app.presence->nodeGone(node); });
}

void ChatService::onChannelMessage(std::string_view channel, std::string_view text) {
  auto notice = parseChannelNotice(channel, text);
  // This node delivered its own subscribers' messages when they were published.
  if (!notice || !cluster_ || notice->node == cluster_->nodeId()) return;
  auto app = apps_.find(notice->app);
  if (!app) return;
  // Only a channel somebody here is subscribed to hears it; none is made for it.
  if (auto c = app->channels.find(notice->channel)) {
    c->deliver(std::move(notice->sender), std::move(notice->message));
  }
}

// Returns null when no channel can be made, so callers must check. Connections asking for the same
// name in one application get the same Channel, which is how they hear each other.
std::shared_ptr<Channel> ChatService::channel(ChatApp& app, const std::string& name) {
  return app.channels.findOrMake(
      name, [&] { return std::make_shared<Channel>(io_, name, app.sharedChannels); });
}

void installChatService(Router& router, net::io_context& io, const ServerSecret& secret,
                        std::shared_ptr<const Clock> clock, std::shared_ptr<Cluster> cluster) {
  // The cluster is copied, not moved, because it is still needed for the registrations below. What
  // comes back is a weak handle, so the callbacks do not keep the service alive.
  auto service = ownByIo(io, std::make_shared<ChatService>(io, secret, std::move(clock), cluster));
  if (cluster) {
    cluster->onMessages("vn:presence:", [service](std::string_view channel, std::string_view text) {
      if (auto s = service.lock()) s->onPresenceChannel(channel, text);
    });
    // This channel is this node's own, so its name says nothing more and the handler ignores it.
    cluster->onMessages(cluster->nodeChannel(), [service](std::string_view, std::string_view text) {
      if (auto s = service.lock()) s->onNodeMessage(text);
    });
    cluster->onMessages(std::string(SharedChannels::kPrefix),
                        [service](std::string_view channel, std::string_view text) {
                          if (auto s = service.lock()) s->onChannelMessage(channel, text);
                        });
    cluster->onNodeGone([service](const std::string& node) {
      if (auto s = service.lock()) s->onNodeGone(node);
    });
  }
  router.registerWebSocket(
      "/chat", [service](const IncomingRequest& request) -> std::unique_ptr<WebSocketHandler> {
        auto s = service.lock();
        // Once the service is gone there is no handler to give, and the route returns null.
        return s ? s->accept(request) : nullptr;
      });
}

}  // namespace vn::server::chat
