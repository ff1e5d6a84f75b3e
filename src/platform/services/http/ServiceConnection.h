#pragma once
// One HTTP service as the game's adapters speak to it: JSON requests on libcurl's multi
// interface, polled at the start of every frame of a world, and each answer handed to the
// caller's success or failure callback on the main thread, one at a time.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/World.h"
#include "platform/net/HttpClient.h"
#include "platform/services/BackendClient.h"

namespace vn {

// The largest answer a service call accepts: a full set of user-data records fits.
inline constexpr std::size_t kMaxServiceAnswerBytes = 4 * 1024 * 1024;
// An answer that has not arrived by then fails as a transport error.
inline constexpr std::chrono::seconds kServiceRequestTimeout{20};

class ServiceConnection {
 public:
  using BodyCallback = std::function<void(const std::string& body)>;

  // `baseUrl` is the service's address ("http://HOST:PORT/backend"); operation paths are
  // given with the service's own first segment ("/backend/Register"), which the base
  // already names. `serviceName` begins the log line of a failed call.
  ServiceConnection(std::string baseUrl, std::string serviceName, World& world);
  // Pending requests are cancelled: none of their callbacks runs.
  ~ServiceConnection();
  ServiceConnection(const ServiceConnection&) = delete;
  ServiceConnection& operator=(const ServiceConnection&) = delete;

  void PostJson(std::string_view path, const nlohmann::json& body, net::HttpHeaders headers,
                BodyCallback onSuccess, ErrorCallback onFailure);
  // `pathAndQuery` as for PostJson, with any query already escaped.
  void Get(std::string_view pathAndQuery, net::HttpHeaders headers, BodyCallback onSuccess,
           ErrorCallback onFailure);

  // Answers `error` at the start of the next frame, as a refused request would be; for
  // input the client refuses before sending anything.
  void Refuse(BackendError error, ErrorCallback onFailure);

  // Cancels every pending request: none of their callbacks runs.
  void CancelAll();
  // Requests sent and not yet answered, plus answers waiting for the next frame.
  std::size_t pending() const { return http_->PendingCount() + ready_.size(); }
  const std::string& baseUrl() const { return baseUrl_; }

  // Adapts a typed success callback: the body is decoded with the protocol's codec for T;
  // an answer that does not decode fails as an unreadable answer instead.
  template <class T>
  static BodyCallback Decoding(std::function<void(const T&)> onSuccess, ErrorCallback onFailure) {
    return [onSuccess = std::move(onSuccess),
            onFailure = std::move(onFailure)](const std::string& body) {
      std::optional<T> decoded;
      try {
        decoded = nlohmann::json::parse(body).get<T>();
      } catch (const nlohmann::json::exception&) {
      }
      if (decoded) {
        if (onSuccess) onSuccess(*decoded);
      } else if (onFailure) {
        onFailure(UnreadableAnswer());
      }
    };
  }

  // The error of a finished request that did not succeed; for a success, nothing.
  static std::optional<BackendError> ErrorOf(const net::HttpResult& result);
  static BackendError UnreadableAnswer();

 private:
  net::RequestOptions Options(net::HttpHeaders headers) const;
  std::string UrlOf(std::string_view path) const;
  net::HttpCallback Finisher(std::string operation, BodyCallback onSuccess,
                             ErrorCallback onFailure);
  void DeliverAnswers();

  std::string baseUrl_;
  std::string serviceName_;
  World& world_;
  int hook_ = 0;
  std::unique_ptr<net::HttpClient> http_ = std::make_unique<net::HttpClient>();
  // Answers that finished during this frame's poll, delivered after it: a callback may then
  // issue requests or destroy the owner of this connection.
  std::vector<std::function<void()>> ready_;
  std::shared_ptr<const void> life_ = std::make_shared<char>(0);
};

}  // namespace vn
