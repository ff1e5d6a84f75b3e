#pragma once
// What the game's clients of the WebSocket services share: the address of a service, the
// socket of one connection attempt (it authenticates on open and hands on the reports one
// at a time) and the sending of a request.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/net/WebSocketClient.h"

namespace vn::services {

// serverUrl (ws://HOST:PORT, trailing slashes allowed) with the service's path.
inline std::string serviceUrl(std::string serverUrl, std::string_view path) {
  while (!serverUrl.empty() && serverUrl.back() == '/') serverUrl.pop_back();
  serverUrl += path;
  return serverUrl;
}

// A frame carries one or more reports, one a line.
template <class F>
void forEachReport(std::string_view text, F&& onReport) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    onReport(text.substr(begin, end - begin));
    begin = end + 1;
  }
}

struct ReportSocketHandlers {
  std::function<void()> onOpen;  // sends the authentication
  std::function<void(std::string_view report)> onReport;
  std::function<void(const std::string& cause)> onEnded;
};

// A socket for one connection attempt. A close names as its cause the code of the last
// refusal in `lastError` (empty: none), which must outlive the socket.
inline std::unique_ptr<net::WebSocketClient> makeReportSocket(ReportSocketHandlers handlers,
                                                              const std::string& lastError) {
  net::WebSocketHandlers socket;
  socket.onOpen = std::move(handlers.onOpen);
  socket.onMessage = [onReport = std::move(handlers.onReport)](std::string text) {
    forEachReport(text, onReport);
  };
  socket.onClose = [onEnded = handlers.onEnded, &lastError](net::WebSocketClose close) {
    onEnded(lastError.empty() ? "closed: " + close.reason : lastError);
  };
  socket.onError = [onEnded = handlers.onEnded](std::string error) { onEnded(error); };
  return std::make_unique<net::WebSocketClient>(std::move(socket));
}

// Sends one encoded request; false unless the socket is open and takes it.
template <class Encode>
bool sendWhenOpen(net::WebSocketClient* socket, Encode&& encode) {
  if (!socket || socket->state() != net::WebSocketClient::State::Open) return false;
  return socket->Send(encode());
}

}  // namespace vn::services
