/*
 * Checks base::Base64 against a table of byte strings and their expected encodings, one run per
 * row, with the row's name used in the test's name and in failure output.
 */
#include "base/Base64.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Base64Case {
    const char* name;
    // A std::string, as a row may hold NUL bytes: std::string("\0\0", 2) keeps both and must
    // encode to AAA=, where the bare literal would end at the first NUL and give an empty input.
    std::string bytes;
    std::string encoded;
};

void PrintTo(const Base64Case& c, std::ostream* os) {
    *os << c.name;
}

class Base64Encoding : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Encoding, WritesTheRfcAlphabetAndPadding) {
    EXPECT_EQ(base::Base64(GetParam().bytes), GetParam().encoded);
}

// The test vectors of RFC 4648, section 10, then what the credentials and
// every byte value bring.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Base64Encoding,
    testing::Values(Base64Case{"Empty", "", ""}, Base64Case{"One", "f", "Zg=="},
                    Base64Case{"Two", "fo", "Zm8="}, Base64Case{"Three", "foo", "Zm9v"},
                    Base64Case{"Four", "foob", "Zm9vYg=="}, Base64Case{"Five", "fooba", "Zm9vYmE="},
                    Base64Case{"Six", "foobar", "Zm9vYmFy"},
                    Base64Case{"Credentials", "user:p\xC3\xA4ss", "dXNlcjpww6Rzcw=="},
                    Base64Case{"HighBits", "\xFF\xFE\xFD", "//79"},
                    Base64Case{"NulBytes", std::string("\0\0", 2), "AAA="},
                    Base64Case{"LastDigits", "\xFB\xEF\xBE", "++++"}),
    [](const testing::TestParamInfo<Base64Case>& caseInfo) { return caseInfo.param.name; });

} // namespace
