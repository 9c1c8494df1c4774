/*
 * Runs redactArguments over a table of argument lists and compares the whole result, so arguments
 * that must stay are checked as strictly as those that must be hidden. Each row is a Case holding
 * the input and the expected output, and becomes a test of its own through the parameterised
 * suite.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ThUtil/ThRedact.h"

namespace {

using Args = std::vector<std::string>;

// A list in "out" can be shorter in text but has as many arguments as "in"; the values are
// replaced in place.
struct Case {
    Args in;
    Args out;
};

// googletest finds this by argument-dependent lookup and uses it to name the failing row. The
// brackets show where one argument ends, which matters when it contains blanks.
void PrintTo(const Case& c, std::ostream* os) {
    for (const std::string& arg : c.in)
        *os << '[' << arg << ']';
}

class Redact : public ::testing::TestWithParam<Case> {};

TEST_P(Redact, HidesEverySecretValue) {
    EXPECT_EQ(redactArguments(GetParam().in), GetParam().out);
}

// The mask is eight asterisks whatever the length of the value, and the keyword keeps its spelling
// and case. Keywords match as whole words only: "mysecuritykey" and "securitykeys" are left alone.
// A bare keyword takes the next argument as its value, even "keyid=abc", but inside one single
// argument it needs the "=". There the mask also swallows all that follows, because the end of a
// value with blanks cannot be known: "securitykey=Zz9!Key Space J" loses the "J" too.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Redact,
    ::testing::Values(
        Case{{"/c0", "set", "securitykey=Abc$123", "oldsecuritykey=0ld!Key", "passphrase=Pass",
              "keyid=Id1"},
             {"/c0", "set", "securitykey=********", "oldsecuritykey=********",
              "passphrase=********", "keyid=Id1"}},
        Case{{"/c0", "SET", "SecurityKey=abc", "PASSPHRASE=x"},
             {"/c0", "SET", "SecurityKey=********", "PASSPHRASE=********"}},
        // A value with blanks, quotes or "=" is one argument, hidden whole.
        Case{{"/c0", "set", "securitykey=Zz9!Key Space"}, {"/c0", "set", "securitykey=********"}},
        Case{{"/c0", "set", "securitykey=\"Zz9 !Key\"", "passphrase='p q'"},
             {"/c0", "set", "securitykey=********", "passphrase=********"}},
        Case{{"/c0", "compare", "securitykey=a=b=c"}, {"/c0", "compare", "securitykey=********"}},
        Case{{"/c0", "set", "securitykey= \tlead"}, {"/c0", "set", "securitykey= \t********"}},
        // The keyword, "=" and the value as arguments of their own.
        Case{{"/c0", "set", "securitykey", "=", "Zz9!Key Space", "J"},
             {"/c0", "set", "securitykey", "=", "********", "J"}},
        Case{{"/c0", "set", "passphrase=", "p p", "keyid=k"},
             {"/c0", "set", "passphrase=", "********", "keyid=k"}},
        Case{{"/c0", "set", "oldSecurityKey", "=q r"},
             {"/c0", "set", "oldSecurityKey", "=********"}},
        // The argument after a keyword given alone is taken for its value.
        Case{{"/c0", "set", "securitykey", "Zz9!Key Space"},
             {"/c0", "set", "securitykey", "********"}},
        Case{{"/c0", "set", "securitykey", "keyid=abc"}, {"/c0", "set", "securitykey", "********"}},
        Case{{"/c0/fall", "import", "preview", "securitykey=Foreign #Pass", "J"},
             {"/c0/fall", "import", "preview", "securitykey=********", "J"}},
        Case{{"/c0/fall", "show", "all", "securitykey", "=", "F o", "securitykey=k2"},
             {"/c0/fall", "show", "all", "securitykey", "=", "********", "securitykey=********"}},
        // A whole command given as one argument: the rest of it after the key goes.
        Case{{"/c0 set securitykey=Zz9!Key Space J"}, {"/c0 set securitykey=********"}},
        Case{{"/c0 set securitykey = abc passphrase= p"}, {"/c0 set securitykey = ********"}},
        // Nothing to hide.
        Case{{"/c0", "delete", "securitykey"}, {"/c0", "delete", "securitykey"}},
        Case{{"/c0 set securitykey keyid=abc"}, {"/c0 set securitykey keyid=abc"}},
        Case{{"/c0", "compare", "securitykey="}, {"/c0", "compare", "securitykey="}},
        Case{{"/c0", "show", "mysecuritykey=abc", "securitykeys=x"},
             {"/c0", "show", "mysecuritykey=abc", "securitykeys=x"}},
        Case{{"/c0", "show", "all"}, {"/c0", "show", "all"}}, Case{{}, {}}));

}  // namespace
