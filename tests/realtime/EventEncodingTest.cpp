// A relayed event's text is written without a JSON tree; it must be the very text the
// general writer produces, for every content a client can send.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "protocol/realtime/RealtimeMessages.h"

namespace vn::protocol::realtime {
namespace {

TEST(EventEncodingTest, RelayedEventsReadAsTheGeneralWriterWritesThem) {
  const EventContent cases[] = {
      std::monostate{},
      std::int32_t{0},
      std::int32_t{INT32_MIN},
      std::int32_t{INT32_MAX},
      std::string{},
      std::string{"1;3;6|12|1735103945123.25"},
      std::string{"quote \" backslash \\ slash /"},
      std::string{"\b\f\n\r\t"},
      std::string{"\x01\x1f\x7f end"},
      std::string{"\0 inside", 8},
      std::string{"caf\xc3\xa9 \xe2\x82\xac"},  // beyond ASCII: the general path
      std::string{"bad \xff utf-8"},            // mended, not thrown on
  };
  for (const auto& content : cases) {
    for (const int code : {0, 51, 255}) {
      const Report report = EventReport{code, content, 3};
      const std::string fast = encodeReport(report);
      EXPECT_EQ(fast, encodeReportAsTree(report));
      auto back = decodeReport(fast);
      ASSERT_TRUE(back) << fast;
      const auto* event = std::get_if<EventReport>(&*back);
      ASSERT_NE(event, nullptr) << fast;
      EXPECT_EQ(event->code, code);
      EXPECT_EQ(event->sender, 3);
    }
  }
}

}  // namespace
}  // namespace vn::protocol::realtime
