// The busiest backend requests are read from the parser's events, without a tree: for
// every body, tricky ones included, that reading answers as the tree-based one does.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "services/backend/FlatRequests.h"
#include "services/common/JsonApi.h"

namespace vn::server::test {
namespace {

namespace wire = vn::protocol::backend;

// Wraps the inner text in that many arrays: two levels around 1 give [[1]], and two around nothing
// give [[]], whose deepest array is empty.
std::string nested(int levels, const std::string& inner) {
  return std::string(static_cast<std::size_t>(levels), '[') + inner +
         std::string(static_cast<std::size_t>(levels), ']');
}

struct Case {
  std::string body;
  // The tree-based reading of a login with a custom id: "" accepted, else its refusal.
  std::string loginRefusal;
};

// The tests compare these texts exactly, so a change to the wording of a refusal has to be made
// here too.
const char* const kWrongField = "The request is missing a field or has a field of the wrong type.";
const char* const kNotJson = "The request is not valid JSON.";
const char* const kTooDeep = "The request is nested too deeply.";

// Decodes one body both ways and requires the same outcome: equal requests, or refusals with the
// same message. It says nothing of which outcome is right, as two readers wrong in the same way
// would still agree.
template <class T>
void expectSameReading(const std::string& body) {
  HttpRequest http;
  http.body() = body;
  const IncomingRequest req{http, "/", "", "test"};
  auto tree = decodeBody<T>(req);
  auto flat = decodeFlatBody<T>(req);
  // Must stop the function on a mismatch, because std::get below throws when the variant holds the
  // other alternative.
  ASSERT_EQ(tree.index(), flat.index()) << body;
  if (auto* t = std::get_if<T>(&tree)) {
    // Comparing the serialised forms spares the request types an equality operator.
    EXPECT_EQ(nlohmann::json(*t), nlohmann::json(std::get<T>(flat))) << body;
  } else {
    EXPECT_EQ(std::get<Failure>(tree).message, std::get<Failure>(flat).message) << body;
  }
}

TEST(FlatRequests, ReadAsTheTreeDoesWhateverTheBody) {
  // The members stand without braces so that the rows can add to them. The first 17 characters are
  // exactly the titleId member, which is not valid JSON inside an array.
  const std::string login = R"("titleId":"A1B2C","customId":"d1")";
  const Case cases[] = {
      {"{" + login + R"(,"createAccount":true})", ""},
      {"{" + login + "}", ""},
      {"{" + login + R"(,"createAccount":null})", ""},
      {"{" + login + R"(,"createAccount":1})", kWrongField},
      {"{" + login + R"(,"createAccount":"true"})", kWrongField},
      {R"({"titleId":1,"customId":"d1"})", kWrongField},
      {R"({"titleId":null,"customId":"d1"})", kWrongField},
      {R"({"customId":"d1"})", kWrongField},
      {R"({"titleId":"x","titleId":"A1B2C","customId":"d"})", ""},
      {R"({"titleId":5,"titleId":"A1B2C","customId":"d"})", ""},
      {R"({"titleId":"A1B2C","titleId":5,"customId":"d"})", kWrongField},
      {R"({"titleId":{"a":"b"},"customId":"d"})", kWrongField},
      {R"({"titleId":["a"],"customId":"d"})", kWrongField},
      {R"({"titleId":-1.5e3,"customId":18446744073709551616})", kWrongField},
      {"{" + login + R"(,"extra":{"deep":[1,2,{"x":null}]}})", ""},
      {R"({"titleId":"\u00e9\ud83d\ude00","customId":"d\n"})", ""},
      {"[]", kWrongField},
      {"[" + login.substr(0, 17) + "]", kNotJson},
      {R"(["titleId"])", kWrongField},
      {R"("titleId")", kWrongField},
      {"1", kWrongField},
      {"null", kWrongField},
      {"", kNotJson},
      {"{", kNotJson},
      {"{" + login + "}x", kNotJson},
      {"{" + login + ",}", kNotJson},
      {"{" + login + R"(,"bad":"\ud800"})", kNotJson},
      {"{" + login + ",\"bad\":\"\xff\"}", kNotJson},
      {"{" + login + ",\"bad\":\"\xc3\"}", kNotJson},
      // Nesting: eight levels below the body hold values; a ninth may only open empty.
      {"{" + login + R"(,"x":)" + nested(7, "1") + "}", ""},
      {"{" + login + R"(,"x":)" + nested(8, "") + "}", ""},
      {"{" + login + R"(,"x":)" + nested(8, "1") + "}", kTooDeep},
      {"{" + login + R"(,"x":)" + nested(9, "") + "}", kTooDeep},
      {"{" + login + R"(,"x":)" + nested(200, "") + "}", kTooDeep},
      {"{" + login + R"(,"x":)" + nested(9, "") + ",}", kTooDeep},
      {nested(9, ""), kWrongField},
      {nested(9, "") + "x", kNotJson},
      {nested(10, "") + "x", kTooDeep},
      // The fields of the other requests.
      {R"({"playFabId":"ABC"})", kWrongField},
      {R"({"playFabId":null})", kWrongField},
      {R"({"playFabId":7})", kWrongField},
      {R"({"accessToken":"t","titleId":"A1B2C"})", kWrongField},
      {R"({"data":{"Coins":"1","Coins":"2"},"keysToRemove":["a","b","a"]})", kWrongField},
      {R"({"data":{"Coins":1}})", kWrongField},
      {R"({"data":{"a":{"b":"c"}}})", kWrongField},
      {R"({"data":{"a":["c"]}})", kWrongField},
      {R"({"data":[["a","b"]]})", kWrongField},
      {R"({"data":{},"keysToRemove":[]})", kWrongField},
      {R"({"data":null,"keysToRemove":null,"permission":null})", kWrongField},
      {R"({"data":{"a":"1"},"data":{"b":"2"}})", kWrongField},
      {R"({"data":{"a":"1"},"data":null})", kWrongField},
      {R"({"data":{"a":"1"},"data":7})", kWrongField},
      {R"({"keysToRemove":["a",1]})", kWrongField},
      {R"({"keysToRemove":["a",["b"]]})", kWrongField},
      {R"({"keysToRemove":"a"})", kWrongField},
      {R"({"keysToRemove":{"a":"b"}})", kWrongField},
      {R"({"permission":"Private","data":{"k":"v"}})", kWrongField},
      {R"({"permission":true})", kWrongField},
  };
  for (const Case& c : cases) {
    HttpRequest http;
    http.body() = c.body;
    const IncomingRequest req{http, "/", "", "test"};
    // The login outcome is checked against the table itself, which pins down the right answer and
    // not just agreement between the two readers.
    auto login = decodeFlatBody<wire::LoginWithCustomIdRequest>(req);
    if (c.loginRefusal.empty()) {
      EXPECT_TRUE(std::holds_alternative<wire::LoginWithCustomIdRequest>(login)) << c.body;
    } else {
      auto* f = std::get_if<Failure>(&login);
      // Stops here if the body was accepted, since the pointer is null then and is read next.
      ASSERT_TRUE(f) << c.body;
      EXPECT_EQ(f->message, c.loginRefusal) << c.body;
    }
    // Each body is read as all four requests, whichever it was written for. A row listed as a
    // wrong field for the login may well be accepted as another type, and there only agreement
    // with the tree is required.
    expectSameReading<wire::LoginWithCustomIdRequest>(c.body);
    expectSameReading<wire::LoginWithSocialRequest>(c.body);
    expectSameReading<wire::GetUserDataRequest>(c.body);
    expectSameReading<wire::UpdateUserDataRequest>(c.body);
  }
}

TEST(FlatRequests, KeepTheLastOfADuplicatedMember) {
  HttpRequest http;
  // Members repeat at two levels: Coins within the first data object, and data and permission in
  // the body itself.
  http.body() = R"({"data":{"Coins":"1","Coins":"2","Gems":"3"},"data":{"Coins":"4"},)"
                R"("keysToRemove":["x"],"permission":"Public","permission":"Private"})";
  const IncomingRequest req{http, "/", "", "test"};
  auto read = decodeFlatBody<wire::UpdateUserDataRequest>(req);
  ASSERT_TRUE(std::holds_alternative<wire::UpdateUserDataRequest>(read));
  const auto& r = std::get<wire::UpdateUserDataRequest>(read);
  // The second data object replaces the first and is not merged into it. Gems is therefore gone,
  // and Coins is 4 and neither 1 nor 2. A reader that fills the map as events arrive has to empty
  // it when data opens again.
  EXPECT_EQ(r.data, (std::map<std::string, std::string>{{"Coins", "4"}}));
  EXPECT_EQ(r.keysToRemove, std::vector<std::string>{"x"});
  EXPECT_EQ(r.permission, "Private");
}

}  // namespace
}  // namespace vn::server::test
