#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "cli/ThUtil/ThRedact.h"

namespace {

struct Case {
    const char* in;
    const char* out;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.in << '"';
}

class Redact : public ::testing::TestWithParam<Case> {};

TEST_P(Redact, HidesEverySecretValue) {
    EXPECT_EQ(redactSecrets(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    CommandTexts, Redact,
    ::testing::Values(
        Case{"/c0 set securitykey=Abc$123 oldsecuritykey=0ld!Key passphrase=Pass keyid=Id1",
             "/c0 set securitykey=******** oldsecuritykey=******** passphrase=******** keyid=Id1"},
        Case{"/ c 0 SET SecurityKey=abc PASSPHRASE=x",
             "/ c 0 SET SecurityKey=******** PASSPHRASE=********"},
        Case{"/c0 set securitykey = abc passphrase= p oldSecurityKey =q",
             "/c0 set securitykey = ******** passphrase= ******** oldSecurityKey =********"},
        Case{"/c0/fall import preview securitykey=Foreign#Pass J",
             "/c0/fall import preview securitykey=******** J"},
        Case{"/c0 compare securitykey=a=b=c", "/c0 compare securitykey=********"},
        Case{"/c0 set\tsecuritykey=tab\tvalue", "/c0 set\tsecuritykey=********\tvalue"},
        Case{"/c0/f0 show all securitykey=k1 securitykey=k2",
             "/c0/f0 show all securitykey=******** securitykey=********"},
        // Nothing to hide.
        Case{"/c0 delete securitykey", "/c0 delete securitykey"},
        Case{"/c0 set securitykey keyid=abc", "/c0 set securitykey keyid=abc"},
        Case{"/c0 set securitykey file=/tmp/k", "/c0 set securitykey file=/tmp/k"},
        Case{"/c0 compare securitykey=", "/c0 compare securitykey="},
        Case{"/c0 show mysecuritykey=abc", "/c0 show mysecuritykey=abc"},
        Case{"/c0 show all", "/c0 show all"}, Case{"", ""}));

}  // namespace
