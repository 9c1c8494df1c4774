/*
 * Checks that a run without arguments wraps its standard output in one XML document with a fixed
 * head and tail.
 */
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

TEST(Envelope, StandardOutputIsOneXmlDocument) {
    auto r = e2e::run({});
    EXPECT_XML_OK(r);
    // rfind from position 0 can match only at the very start, so nothing may precede the
    // declaration.
    EXPECT_EQ(r.out.rfind("<?xml version=\"1.0\"?><output xmlns:kolcli=\"tovrane\">\n"
                          "<list type=\"string\">\n<string>\n",
                          0),
              0u);
    EXPECT_NE(r.out.find("</string></list></output>"), std::string::npos);
}

}  // namespace
