/*
 * Fans chat messages out to a channel's subscribers. Each operation is posted to the strand, which
 * alone touches the subscriber map, so no lock is needed and calls may come from different
 * threads. The posted work holds a shared pointer to the channel, so a Channel must be owned by a
 * shared_ptr.
 */
#include "services/chat/Channel.h"

#include <boost/asio/post.hpp>

#include "protocol/chat/ChatMessages.h"

namespace vn::server::chat {

namespace net = boost::asio;
namespace wire = protocol::chat;

Channel::Channel(net::io_context& io, std::string name, std::shared_ptr<SharedChannels> shared)
    : strand_(net::make_strand(io)), name_(std::move(name)), shared_(std::move(shared)) {}

void Channel::subscribe(std::shared_ptr<ChatMember> member) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    self->subscribers_[member->id()] = member;
  });
}

void Channel::unsubscribe(std::shared_ptr<ChatMember> member) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    self->subscribers_.erase(member->id());
  });
}

void Channel::publish(std::shared_ptr<ChatMember> member, std::string message) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member),
                      message = std::move(message)]() mutable {
    // Checked on the strand, so an unsubscribe that ran before this message stops it.
    if (!self->subscribers_.contains(member->id())) return;
    // Must come before the message is moved into the report below.
    if (self->shared_) self->shared_->publish(self->name_, member->userId(), message);
    auto text = std::make_shared<const std::string>(wire::encodeReport(
        wire::ChannelMessage{self->name_, member->userId(), std::move(message)}));
    // Subscribers share one encoded text, and the sender gets it too.
    for (const auto& [id, m] : self->subscribers_) m->send(text);
  });
}

// Goes to local subscribers only; passing it back to shared_ would send it round the nodes again.
void Channel::deliver(std::string sender, std::string message) {
  net::post(strand_, [self = shared_from_this(), sender = std::move(sender),
                      message = std::move(message)]() mutable {
    if (self->subscribers_.empty()) return;
    auto text = std::make_shared<const std::string>(wire::encodeReport(
        wire::ChannelMessage{self->name_, std::move(sender), std::move(message)}));
    for (const auto& [id, m] : self->subscribers_) m->send(text);
  });
}

}  // namespace vn::server::chat
