/*
 * Checks IsValidEmailAddress against a table of accepted and refused addresses. One test walks the
 * table and compares the answer with the expected flag, so a further case needs just a new row.
 * Several accepted rows have a near miss among the refused ones, such as a last label of 24
 * characters and one of 25.
 */
#include <gtest/gtest.h>

#include <string>

#include "accounts/AccountLimits.h"
#include "accounts/EmailAddress.h"

namespace vn {
namespace {

// One row: the address, the expected answer, and the reason that labels a failure.
struct AddressCase {
  std::string address;
  bool accepted;
  const char* why;
};

TEST(EmailAddressTest, TheRegistrationPatternAcceptsAndRefusesAsItAlwaysHas) {
  // The last label is at its upper limit of 24 characters here; a refused row below appends one
  // more "c" to make 25.
  const std::string longest = "a@b." + std::string(24, 'c');
  // The row with the bytes c3 a9 is split into two literals because a hex escape takes in the hex
  // digits that follow it, and the next letter, a, is one. In the last row the local part alone
  // has kEmailMaxBytes bytes, so the whole address is over that length by the 12 bytes of
  // "@example.com".
  const AddressCase cases[] = {
      {"ann@example.com", true, "plain address"},
      {"a@b.co", true, "shortest last label"},
      {"first.last@mail.example.co.uk", true, "dots in both parts"},
      {"a+tag-1!#$%&'*/=?^`{}|~x@example.com", true, "every special character inside"},
      {"x_y@example.com", true, "word characters inside"},
      {"aBc@example.com", true, "upper case inside the local part"},
      {"ann@sUb.example.com", true, "upper case inside a label before the last"},
      {"1@2.io", true, "digits"},
      {"\"john doe\"@example.com", true, "quoted local part"},
      {"user@[192.168.0.1]", true, "bracketed address"},
      {longest, true, "last label of 24 characters"},
      {"a\xc3\xa9"
       "a@example.com",
       true, "a letter beyond ASCII inside the local part"},
      {"Ann@example.com", false, "upper-case first letter"},
      {"annA@example.com", false, "upper-case last letter of the local part"},
      {"ann@Sub.example.com", false, "upper-case first letter of a label"},
      {"a@example.COM", false, "upper-case last label"},
      {"a..b@example.com", false, "two dots in a row"},
      {".a@example.com", false, "leading dot"},
      {"a.@example.com", false, "dot before the at sign"},
      {"a@example", false, "no dot in the domain"},
      {"a@b.c", false, "last label of one character"},
      {longest + "c", false, "last label of 25 characters"},
      {"a@-example.com", false, "label starting with a dash"},
      {"a@example.c_m", false, "underscore in the last label"},
      {"a@[1.2.3]", false, "bracketed address of three groups"},
      {"a@[1234.2.3.4]", false, "bracketed group of four digits"},
      {"\"unterminated@example.com", false, "quote never closed"},
      {"\"a\\\"@example.com", false, "closing quote escaped"},
      {"ann@example.com\n", false, "a line break after the address"},
      {"ann@example.com ", false, "a space after the address"},
      {"", false, "empty"},
      {"a\xff@example.com", false, "not UTF-8"},
      {std::string(account_limits::kEmailMaxBytes, 'a') + "@example.com", false, "too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.address);
    EXPECT_EQ(IsValidEmailAddress(c.address), c.accepted);
  }
}

}  // namespace
}  // namespace vn
