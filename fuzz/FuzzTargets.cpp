/*
 * Lists the fuzz entry points by name for a run over the corpus, and ends the process when a
 * property fails, so that a broken rule looks to the fuzzer like any other crash.
 */
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

namespace vn::fuzz {

namespace {
constexpr Target kTargets[] = {
    {"backend_messages", &backendMessages}, {"social_messages", &socialMessages},
    {"realtime_messages", &realtimeMessages}, {"chat_messages", &chatMessages},
    {"wallet_requests", &walletRequests},   {"wallet_replies", &walletReplies},
    {"http_routes", &httpRoutes},           {"board_events", &boardEvents},
    {"bot_scripts", &botScripts},           {"deployment_config", &deploymentConfig},
    {"preference_store", &preferenceStore},
};
}  // namespace

// The span points into static storage, so callers may keep it.
std::span<const Target> targets() { return kTargets; }

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

}  // namespace vn::fuzz
