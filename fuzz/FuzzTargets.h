// Entry points that feed untrusted bytes to the parsers that read outside input. Each
// takes one input, as libFuzzer's entry does; a fault shows as a crash or a sanitizer
// report. The same functions run under libFuzzer (scripts/fuzz, the clang `fuzz` preset)
// and over the checked-in corpus in the ordinary test run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vn::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  std::string_view name;  // also the folder of its corpus under fuzz/corpus/
  Entry run;
};

int backendMessages(const std::uint8_t* data, std::size_t size);
int socialMessages(const std::uint8_t* data, std::size_t size);
int realtimeMessages(const std::uint8_t* data, std::size_t size);
int chatMessages(const std::uint8_t* data, std::size_t size);
int walletRequests(const std::uint8_t* data, std::size_t size);
int walletReplies(const std::uint8_t* data, std::size_t size);
int httpRoutes(const std::uint8_t* data, std::size_t size);
int boardEvents(const std::uint8_t* data, std::size_t size);
int botScripts(const std::uint8_t* data, std::size_t size);
int deploymentConfig(const std::uint8_t* data, std::size_t size);
int preferenceStore(const std::uint8_t* data, std::size_t size);

std::span<const Target> targets();

// A property every input must keep; a broken one aborts with `what`, which the fuzzer or
// the corpus run reports with the input that broke it.
void check(bool holds, const char* what);

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vn::fuzz
