#include <gtest/gtest.h>

#include "libmods/PelUtil/ExactCast.h"

namespace {

struct Base {
    virtual ~Base() = default;
};
struct Leaf : Base {};
struct SubLeaf : Leaf {};
struct Other : Base {};

// The exact class is the fast way; whatever else is given must get the
// answer dynamic_cast gives: a subclass is still the class asked for,
// another class or null is not.
TEST(ExactCast, AnswersAsDynamicCastForTheClassItselfASubclassAnotherClassAndNull) {
    Leaf leaf;
    SubLeaf subLeaf;
    Other other;
    struct Case {
        const char* what;
        Base* from;
    } cases[] = {
        {"the class itself", &leaf},
        {"a subclass", &subLeaf},
        {"another class", &other},
        {"null", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exactCast<Leaf>(c.from), dynamic_cast<Leaf*>(c.from));
        const Base* constFrom = c.from;
        EXPECT_EQ(exactCast<const Leaf>(constFrom), dynamic_cast<const Leaf*>(constFrom));
        EXPECT_EQ(exactCast<SubLeaf>(c.from), dynamic_cast<SubLeaf*>(c.from));
    }
    EXPECT_EQ(exactCast<Leaf>(static_cast<Base*>(&subLeaf)), static_cast<Leaf*>(&subLeaf));
    EXPECT_EQ(exactCast<Leaf>(static_cast<Base*>(&other)), nullptr);
}

}  // namespace
