/*
 * Runs HTTP transfers through libcurl's multi interface on the thread that calls Poll. Start
 * registers a Request, sets up its easy handle and adds it to the multi handle; Poll moves the
 * transfers on, turns ended ones into results and then runs the callbacks. Nothing progresses or
 * is delivered between polls, so Poll must be called regularly. A request stays in requests_ until
 * it is delivered or cancelled, so PendingCount includes finished ones whose callback is still
 * due.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace vn::net {

namespace {

void GlobalInitOnce() {
  // Guards the global setup when several clients are created, even from different threads.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* AsMulti(void* multi) { return static_cast<CURLM*>(multi); }

}  // namespace

std::string HttpResult::ErrorText() const {
  // A transport error comes first, and an empty text means neither kind of error.
  if (IsTransportError()) return transportError;
  if (IsHttpError()) return "HTTP status " + std::to_string(status);
  return {};
}

struct HttpClient::Request {
  Request(std::uint64_t requestId, CURLM* owner) : id(requestId), multi(owner) {}
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  // An easy handle must leave the multi handle before its cleanup, and the header list must
  // outlast the transfer that uses it. Destroying a Request therefore also aborts its transfer.
  ~Request() {
    if (easy) {
      if (inMulti) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    curl_slist_free_all(headers);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    size_t n = size * count;
    // With a limit of 100 and 90 bytes held, a chunk of 10 still fits and one of 20 ends the
    // transfer. The flag lets Poll tell this from other write errors.
    if (request->response.size() + n > request->maxResponseBytes) {
      request->tooLarge = true;
      return 0;  // makes libcurl abort the transfer with a write error
    }
    request->response.append(data, n);
    return n;
  }

  std::uint64_t id;
  CURLM* multi;
  CURL* easy = nullptr;
  bool inMulti = false;
  curl_slist* headers = nullptr;
  // libcurl does not copy the body given by CURLOPT_POSTFIELDS, so it has to live as long as the
  // transfer.
  std::string requestBody;
  std::string response;
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HttpCallback done;
  HttpResult result;
};

HttpClient::HttpClient() {
  GlobalInitOnce();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  // Requests detach themselves from the multi handle, so they must go while it still exists. Their
  // callbacks are not run.
  requests_.clear();
  if (multi_) curl_multi_cleanup(AsMulti(multi_));
}

std::string HttpClient::EncodeForm(const FormFields& fields) {
  GlobalInitOnce();
  std::string out;
  auto append = [&out](const std::string& part) {
    // A length of 0 makes libcurl measure the text with strlen, which is right for an empty part
    // as data() ends in a null.
    char* escaped = curl_easy_escape(nullptr, part.data(), static_cast<int>(part.size()));
    if (escaped) {
      out += escaped;
      curl_free(escaped);
    }
  };
  // Fields a = "x y" and b = "1&2" give a=x%20y&b=1%262.
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    append(name);
    out += '=';
    append(value);
  }
  return out;
}

RequestHandle HttpClient::PostForm(std::string_view url, const FormFields& fields,
                                   HttpCallback done, RequestOptions options) {
  return Start(Method::PostForm, url, EncodeForm(fields), std::move(done), std::move(options));
}

RequestHandle HttpClient::PostJson(std::string_view url, std::string json, HttpCallback done,
                                   RequestOptions options) {
  return Start(Method::PostJson, url, std::move(json), std::move(done), std::move(options));
}

RequestHandle HttpClient::Get(std::string_view url, HttpCallback done, RequestOptions options) {
  return Start(Method::Get, url, {}, std::move(done), std::move(options));
}

void HttpClient::Finish(Request& request, HttpResult result) {
  // Only the id is queued, so a request cancelled before delivery is simply not found in Poll.
  request.result = std::move(result);
  finished_.push_back(request.id);
}

RequestHandle HttpClient::Start(Method method, std::string_view url, std::string body,
                                HttpCallback done, RequestOptions options) {
  RequestHandle handle{nextId_++};
  auto owned = std::make_unique<Request>(handle.id, AsMulti(multi_));
  Request& request = *owned;
  // Registered before the first check that can fail, so that Poll finds the request for an early
  // error too. The reference stays valid because the map holds a pointer.
  requests_.emplace(handle.id, std::move(owned));
  request.done = std::move(done);
  request.maxResponseBytes = options.maxResponseBytes;
  request.requestBody = std::move(body);

  // Failures found before any transfer still reach the caller through Poll(), like any
  // other result, so a caller never sees its callback run inside its own call.
  if (url.empty()) {
    Finish(request, HttpResult{"no URL given", 0, {}});
    return handle;
  }
  request.easy = multi_ ? curl_easy_init() : nullptr;
  if (!request.easy) {
    Finish(request, HttpResult{"cannot start an HTTP transfer", 0, {}});
    return handle;
  }
  CURL* easy = request.easy;
  std::string urlText(url);
  // libcurl copies string options, so the local text may go when this method returns.
  curl_easy_setopt(easy, CURLOPT_URL, urlText.c_str());
  // Stops libcurl from using signals for timeouts, which multithreaded programs need.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Request::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  // Lets Poll get from a finished easy handle back to its Request.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
  if (options.timeout) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout->count()));
  }

  for (const auto& [name, value] : options.headers) {
    request.headers = curl_slist_append(request.headers, (name + ": " + value).c_str());
  }
  switch (method) {
    case Method::Get:
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      // Only GET follows redirects; a POST that is redirected ends with the 3xx status as its
      // result.
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
      break;
    case Method::PostJson:
      // JSON differs from a form only by this header, then shares the POST setup.
      request.headers = curl_slist_append(request.headers, "Content-Type: application/json");
      [[fallthrough]];
    case Method::PostForm:
      // libcurl sends a form body as application/x-www-form-urlencoded by itself. Its
      // "Expect: 100-continue" for larger bodies is turned off: it only adds a round trip.
      request.headers = curl_slist_append(request.headers, "Expect:");
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.requestBody.data());
      // The explicit size lets the body contain null bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.requestBody.size()));
      break;
  }
  if (request.headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headers);

  if (curl_multi_add_handle(AsMulti(multi_), easy) != CURLM_OK) {
    Finish(request, HttpResult{"cannot queue the HTTP transfer", 0, {}});
    return handle;
  }
  request.inMulti = true;
  return handle;
}

// Erasing destroys the Request, which aborts the transfer and drops the callback uncalled. The
// result is false if the request was already delivered or cancelled.
bool HttpClient::Cancel(RequestHandle handle) { return requests_.erase(handle.id) > 0; }

std::size_t HttpClient::PendingCount() const { return requests_.size(); }

void HttpClient::Poll() {
  if (multi_) {
    int running = 0;
    curl_multi_perform(AsMulti(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(AsMulti(multi_), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Request* request = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
      if (!request) continue;
      HttpResult result;
      CURLcode code = msg->data.result;
      // Tested before the code, since an oversized response also ends in a write error, whose text
      // would hide the cause.
      if (request->tooLarge) {
        result.transportError =
            "response larger than " + std::to_string(request->maxResponseBytes) + " bytes";
      } else if (code != CURLE_OK) {
        result.transportError =
            request->errorBuffer[0] ? request->errorBuffer : curl_easy_strerror(code);
      } else {
        // A 404 arrives here as well: the transfer succeeded, and the status carries the failure.
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &result.status);
        result.body = std::move(request->response);
      }
      // Removing the handle invalidates msg, so everything needed from it has been read above.
      curl_multi_remove_handle(AsMulti(multi_), request->easy);
      request->inMulti = false;
      Finish(*request, std::move(result));
    }
  }

  // Callbacks run after libcurl is done with this round, so a callback may issue or cancel
  // requests freely; results it causes are delivered by a later Poll().
  std::vector<std::uint64_t> ready;
  // Swapped out so that ids queued by callbacks go to the next round and do not disturb this loop.
  ready.swap(finished_);
  for (std::uint64_t id : ready) {
    auto it = requests_.find(id);
    if (it == requests_.end()) continue;  // cancelled by an earlier callback of this round
    std::unique_ptr<Request> request = std::move(it->second);
    // Out of the map before its callback runs, so PendingCount no longer includes it and
    // cancelling it there returns false.
    requests_.erase(it);
    HttpCallback done = std::move(request->done);
    HttpResult result = std::move(request->result);
    // Frees the easy handle and buffers first; the callback needs only the two values moved out.
    request.reset();
    if (done) done(std::move(result));
  }
}

}  // namespace vn::net
