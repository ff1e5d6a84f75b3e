#include "platform/services/http/ServiceConnection.h"

#include "platform/engine/Debug.h"
#include "protocol/WireError.h"

namespace vn {

ServiceConnection::ServiceConnection(std::string baseUrl, std::string serviceName, World& world)
    : baseUrl_(std::move(baseUrl)), serviceName_(std::move(serviceName)), world_(world) {
  while (baseUrl_.ends_with('/')) baseUrl_.pop_back();
  hook_ = world_.AddPreFrameHook([this] { DeliverAnswers(); });
}

ServiceConnection::~ServiceConnection() {
  // The world may already be gone when a long-lived owner is torn down after it.
  if (World::CurrentOrNull() == &world_) world_.RemoveHook(hook_);
}

std::string ServiceConnection::UrlOf(std::string_view path) const {
  // "/backend/Register" on "http://HOST:PORT/backend": the base already names the service.
  if (auto second = path.find('/', 1); path.starts_with('/') && second != std::string_view::npos)
    path.remove_prefix(second);
  return baseUrl_ + std::string(path);
}

net::RequestOptions ServiceConnection::Options(net::HttpHeaders headers) const {
  net::RequestOptions options;
  options.timeout = kServiceRequestTimeout;
  options.headers = std::move(headers);
  options.maxResponseBytes = kMaxServiceAnswerBytes;
  return options;
}

void ServiceConnection::PostJson(std::string_view path, const nlohmann::json& body,
                                 net::HttpHeaders headers, BodyCallback onSuccess,
                                 ErrorCallback onFailure) {
  http_->PostJson(UrlOf(path), body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  Finisher(std::string(path), std::move(onSuccess), std::move(onFailure)),
                  Options(std::move(headers)));
}

void ServiceConnection::Get(std::string_view pathAndQuery, net::HttpHeaders headers,
                            BodyCallback onSuccess, ErrorCallback onFailure) {
  // The log names the path only: a query may carry what the player typed.
  std::string operation(pathAndQuery.substr(0, pathAndQuery.find('?')));
  http_->Get(UrlOf(pathAndQuery),
             Finisher(std::move(operation), std::move(onSuccess), std::move(onFailure)),
             Options(std::move(headers)));
}

net::HttpCallback ServiceConnection::Finisher(std::string operation, BodyCallback onSuccess,
                                              ErrorCallback onFailure) {
  return [this, operation = std::move(operation), onSuccess = std::move(onSuccess),
          onFailure = std::move(onFailure)](net::HttpResult result) {
    if (auto error = ErrorOf(result)) {
      // Codes and curl's text only: neither carries a ticket, token or password.
      Debug::Log(serviceName_ + " " + operation + " failed: " + error->code +
                 (error->details.empty() ? "" : " (" + error->details + ")"));
      ready_.push_back([onFailure, error = std::move(*error)] {
        if (onFailure) onFailure(error);
      });
      return;
    }
    ready_.push_back([onSuccess, body = std::move(result.body)] {
      if (onSuccess) onSuccess(body);
    });
  };
}

void ServiceConnection::Refuse(BackendError error, ErrorCallback onFailure) {
  ready_.push_back([onFailure = std::move(onFailure), error = std::move(error)] {
    if (onFailure) onFailure(error);
  });
}

void ServiceConnection::DeliverAnswers() {
  http_->Poll();
  if (ready_.empty()) return;
  auto batch = std::exchange(ready_, {});
  const std::weak_ptr<const void> alive = life_;
  for (auto& deliver : batch) {
    // A callback may destroy this connection's owner; the rest of the batch goes with it.
    if (alive.expired()) return;
    deliver();
  }
}

void ServiceConnection::CancelAll() {
  // A client that goes away cancels its transfers without running their callbacks.
  http_ = std::make_unique<net::HttpClient>();
  ready_.clear();
}

std::optional<BackendError> ServiceConnection::ErrorOf(const net::HttpResult& result) {
  if (result.IsTransportError())
    return BackendError{std::string(kTransportError),
                        "Cannot reach the game service. Check the connection and try again.",
                        result.transportError};
  if (!result.IsHttpError()) return std::nullopt;
  const std::string status = "HTTP status " + std::to_string(result.status);
  auto body = nlohmann::json::parse(result.body, nullptr, false);
  if (auto wire = protocol::decodeError(body); wire && !wire->code.empty()) {
    if (wire->message.empty()) wire->message = "The game service refused the request.";
    return BackendError{std::move(wire->code), std::move(wire->message), status};
  }
  // Not an answer of ours: a proxy, a wrong address or another program on that port.
  return BackendError{std::string(kTransportError), "The game service gave an unexpected answer.",
                      status};
}

BackendError ServiceConnection::UnreadableAnswer() {
  return BackendError{std::string(kTransportError), "The game service gave an unexpected answer.",
                      "unreadable answer"};
}

}  // namespace vn
