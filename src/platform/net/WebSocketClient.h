#pragma once
// A WebSocket connection (ws://) for the realtime and chat services that never blocks a
// frame: connecting, reading and writing are asynchronous on an I/O context that Poll()
// services once per frame; every event reaches its handler from Poll() on the main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vn::net {

// The largest message accepted from the server; a larger one closes the connection.
inline constexpr std::size_t kDefaultMaxWebSocketMessageBytes = 1024 * 1024;
// Messages waiting behind the one being written; Send() refuses beyond this.
inline constexpr std::size_t kMaxQueuedWebSocketMessages = 256;
// Resolving, connecting and the handshake together must finish within this.
inline constexpr int kWebSocketConnectSeconds = 30;

struct WebSocketClose {
  std::uint16_t code = 0;  // 1000 for a normal close; 1005 when the peer gave none
  std::string reason;
};

struct WebSocketHandlers {
  std::function<void()> onOpen;
  std::function<void(std::string text)> onMessage;
  // A close handshake finished, started by either side. Ends the connection.
  std::function<void(WebSocketClose close)> onClose;
  // Connecting failed or the connection broke without a close handshake. Ends the
  // connection.
  std::function<void(std::string error)> onError;
};

class WebSocketClient {
 public:
  enum class State { Idle, Connecting, Open, Closing, Closed };

  explicit WebSocketClient(WebSocketHandlers handlers,
                           std::size_t maxMessageBytes = kDefaultMaxWebSocketMessageBytes);
  // Drops the connection without a close handshake; no handler runs.
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Starts connecting to ws://host[:port][/path][?query] with extra handshake headers.
  // Returns false, and does nothing, while a connection is in use; a malformed address
  // reports onError from Poll().
  bool Connect(std::string_view url, std::vector<std::pair<std::string, std::string>> headers = {});
  // Queues a text message. Refused (false) unless open, or when the queue is full.
  bool Send(std::string text);
  // Starts the close handshake once queued messages are written.
  void Close(std::uint16_t code = 1000, std::string reason = {});

  // Runs ready I/O without waiting, then the handlers of what happened, in order.
  // A handler may call Send, Close or Connect; it may also destroy the client.
  void Poll();

  State state() const { return state_; }

 private:
  struct Connection;
  struct Event;

  void Emit(Event event);
  // Closes the socket at once and marks the connection ended, reporting nothing.
  void Drop();
  void Fail(std::string error);
  void StartRead();
  void StartWrite();
  void StartClose();

  WebSocketHandlers handlers_;
  std::size_t maxMessageBytes_;
  State state_ = State::Idle;
  std::unique_ptr<Connection> connection_;
  std::deque<Event> events_;
  // Numbers each connection, so events of an earlier one are never taken for the current's.
  std::uint64_t generation_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace vn::net
