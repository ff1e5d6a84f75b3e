#include "services/chat/ChatService.h"

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <set>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"
#include "services/chat/Channel.h"
#include "services/chat/ChatLimits.h"
#include "services/chat/ChatMember.h"
#include "services/chat/Presence.h"
#include "services/common/IoOwned.h"
#include "services/common/Log.h"
#include "services/common/TokenBucket.h"

namespace vn::server::chat {

namespace net = boost::asio;
namespace wire = protocol::chat;

namespace {

class Connection final : public WebSocketHandler {
 public:
  explicit Connection(std::shared_ptr<ChatService> service)
      : service_(std::move(service)),
        id_(service_->nextConnectionId()),
        bucket_(kMessagesPerSecond, kMessageBurst),
        authenticated_(std::make_shared<std::atomic<bool>>(false)) {}

  ~Connection() override { leaveEverything(); }

  void onOpen(std::weak_ptr<WebSocketPeer> peer) override {
    peer_ = peer;
    if (auto p = peer_.lock()) p->setIdleTimeout(kDisconnectTimeout);
    auto timer = std::make_shared<net::steady_timer>(service_->io(), kAuthenticateTimeout);
    timer->async_wait([timer, peer, done = authenticated_](boost::system::error_code ec) {
      if (ec || done->load()) return;
      if (auto p = peer.lock()) p->close();
    });
  }

  void onMessage(std::string_view text) override {
    if (closing_) return;  // what arrives after the decision to close is not read
    if (!bucket_.take()) return refuse(wire::errors::kRateLimited, "Too many messages; slow down.");
    auto decoded = wire::decodeRequest(text);
    if (auto* error = std::get_if<wire::WireError>(&decoded)) {
      return refuse(error->code, error->message);
    }
    auto& request = std::get<wire::Request>(decoded);
    if (!member_) {
      if (auto* auth = std::get_if<wire::Authenticate>(&request)) return authenticate(*auth);
      return refuse(wire::errors::kNotAuthenticated, "Authenticate first.");
    }
    std::visit([this](auto& r) { handle(r); }, request);
  }

  void onClose() override { leaveEverything(); }

 private:
  void closeConnection() {
    closing_ = true;
    if (auto p = peer_.lock()) p->close();
  }

  void answer(std::string_view code, std::string message) {
    if (auto p = peer_.lock()) {
      p->send(std::make_shared<const std::string>(
          wire::encodeReport(wire::ErrorReport{{std::string(code), std::move(message)}})));
    }
  }

  void refuse(std::string_view code, std::string message) {
    answer(code, std::move(message));
    if (++strikes_ >= kStrikesBeforeClose) {
      closing_ = true;
      if (auto p = peer_.lock()) {
        serverLog().info("chat client {} closed after {} refused messages", p->remoteAddress(),
                         strikes_);
        p->close();
      }
    }
  }

  void authenticate(const wire::Authenticate& auth) {
    // The token was issued for the realtime application; chat accepts it for its user.
    const auto claims =
        service_->signer().verify(auth.token, service_->clock().nowSeconds(), std::nullopt);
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
    member_ = std::make_shared<ChatMember>(id_, claims->userId, peer_);
    authenticated_->store(true);
    app_->presence->connect(member_);
  }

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
    send(wire::Subscribed{r.channels});
  }
  void handle(const wire::Unsubscribe& r) {
    for (const auto& name : r.channels) {
      if (auto it = channels_.find(name); it != channels_.end()) {
        it->second->unsubscribe(member_);
        channels_.erase(it);
      }
    }
    send(wire::Unsubscribed{r.channels});
  }
  void handle(wire::Publish& r) {
    auto it = channels_.find(r.channel);
    if (it == channels_.end()) return answer(wire::errors::kNotSubscribed, "Subscribe first.");
    it->second->publish(member_, std::move(r.message));
  }
  void handle(const wire::SetStatus& r) { app_->presence->setStatus(member_, r.status); }
  void handle(wire::AddFriends& r) { app_->presence->follow(member_, std::move(r.userIds)); }
  void handle(wire::RemoveFriends& r) { app_->presence->unfollow(member_, std::move(r.userIds)); }
  void handle(wire::SendPrivateMessage& r) {
    app_->presence->sendPrivate(member_, std::move(r.to), std::move(r.message));
  }

  void send(const wire::Report& report) {
    if (auto p = peer_.lock())
      p->send(std::make_shared<const std::string>(wire::encodeReport(report)));
  }

  std::shared_ptr<ChatService> service_;
  const std::uint64_t id_;
  std::weak_ptr<WebSocketPeer> peer_;
  TokenBucket bucket_;
  int strikes_ = 0;
  bool closing_ = false;
  std::shared_ptr<std::atomic<bool>> authenticated_;
  std::shared_ptr<ChatApp> app_;
  std::shared_ptr<ChatMember> member_;
  std::map<std::string, std::shared_ptr<Channel>> channels_;
};

}  // namespace

ChatService::ChatService(net::io_context& io, const ServerSecret& secret,
                         std::shared_ptr<const Clock> clock)
    : io_(io), signer_(secret, kRealtimeTokenPurpose), clock_(std::move(clock)) {}

std::unique_ptr<WebSocketHandler> ChatService::accept(const IncomingRequest&) {
  return std::make_unique<Connection>(shared_from_this());
}

std::uint64_t ChatService::nextConnectionId() {
  std::lock_guard lock(mutex_);
  return ++connections_;
}

std::shared_ptr<ChatApp> ChatService::appFor(const std::string& appId) {
  std::lock_guard lock(mutex_);
  if (auto it = apps_.find(appId); it != apps_.end()) return it->second;
  if (apps_.size() >= kAppsMax) return nullptr;
  auto app = std::make_shared<ChatApp>();
  app->presence = std::make_shared<Presence>(io_);
  apps_.emplace(appId, app);
  return app;
}

std::shared_ptr<Channel> ChatService::channel(ChatApp& app, const std::string& name) {
  std::lock_guard lock(app.channelsMutex);
  if (auto it = app.channels.find(name); it != app.channels.end()) return it->second;
  if (app.channels.size() >= kChannelsPerAppMax) return nullptr;
  auto channel = std::make_shared<Channel>(io_, name);
  app.channels.emplace(name, channel);
  return channel;
}

void installChatService(Router& router, net::io_context& io, const ServerSecret& secret,
                        std::shared_ptr<const Clock> clock) {
  auto service = ownByIo(io, std::make_shared<ChatService>(io, secret, std::move(clock)));
  router.registerWebSocket(
      "/chat", [service](const IncomingRequest& request) -> std::unique_ptr<WebSocketHandler> {
        auto s = service.lock();
        return s ? s->accept(request) : nullptr;
      });
}

}  // namespace vn::server::chat
