#pragma once
// HTTP requests that never block a frame: transfers run on libcurl's multi interface, and
// Poll(), called once per frame on the main thread, advances them and runs each finished
// request's callback, one at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vn::net {

// The largest response body a request accepts unless it says otherwise.
inline constexpr std::size_t kDefaultMaxResponseBytes = 16 * 1024 * 1024;
// Redirects followed by a GET (picture addresses often point at a CDN).
inline constexpr long kMaxRedirects = 5;

struct HttpResult {
  // libcurl's text for a failed transfer (refused, unresolved, timed out, cancelled...);
  // empty when a response arrived.
  std::string transportError;
  // The HTTP status of the response; 0 when none arrived.
  long status = 0;
  // The response body, bytes as received (text or a picture).
  std::string body;

  bool IsTransportError() const { return !transportError.empty(); }
  bool IsHttpError() const { return transportError.empty() && status >= 400; }
  bool Ok() const { return !IsTransportError() && !IsHttpError(); }
  // One line for the debug log: the transport error or the HTTP status.
  std::string ErrorText() const;
};

using HttpCallback = std::function<void(HttpResult)>;
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct RequestOptions {
  // No limit unless one is given.
  std::optional<std::chrono::milliseconds> timeout;
  // Extra request headers, sent as "Name: value".
  HttpHeaders headers;
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
};

// Names one request for Cancel(); the zero handle names none.
struct RequestHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RequestHandle, RequestHandle) = default;
};

class HttpClient {
 public:
  HttpClient();
  // Requests still in flight are cancelled: their callbacks never run.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // POST of `fields` as application/x-www-form-urlencoded.
  RequestHandle PostForm(std::string_view url, const FormFields& fields, HttpCallback done,
                         RequestOptions options = {});
  // POST of a JSON text with content type application/json and `options.headers`.
  RequestHandle PostJson(std::string_view url, std::string json, HttpCallback done,
                         RequestOptions options = {});
  // GET with the body as bytes; follows up to kMaxRedirects redirects.
  RequestHandle Get(std::string_view url, HttpCallback done, RequestOptions options = {});

  // The callback of a cancelled request never runs. Returns false when the handle names no
  // pending request (finished, already cancelled or never issued).
  bool Cancel(RequestHandle handle);

  // Advances every transfer without waiting and runs the callbacks of those that finished.
  // A callback may issue or cancel requests; it must not destroy the client.
  void Poll();

  std::size_t PendingCount() const;

  // `name=value&...` with each part escaped by libcurl, as a form body is sent.
  static std::string EncodeForm(const FormFields& fields);

 private:
  struct Request;
  enum class Method { Get, PostForm, PostJson };

  RequestHandle Start(Method method, std::string_view url, std::string body, HttpCallback done,
                      RequestOptions options);
  void Finish(Request& request, HttpResult result);

  void* multi_ = nullptr;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::unique_ptr<Request>> requests_;
  // Finished requests whose callbacks the next Poll() runs, in the order they finished.
  std::vector<std::uint64_t> finished_;
};

}  // namespace vn::net
