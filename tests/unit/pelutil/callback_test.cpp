#include <gtest/gtest.h>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/callback.h"

namespace {

typedef CBFunctor1wRet<int, int> IntFn;
typedef CBFunctor2wRet<int, int, long> PairFn;

int twice(int x) {
    return 2 * x;
}
int negate(int x) {
    return -x;
}
long sum(int a, int b) {
    return static_cast<long>(a) + b;
}

enum Stat { STAT_OK = 0, STAT_BUSY = 0x2D };
Stat busyWhenOdd(int x) {
    return x % 2 ? STAT_BUSY : STAT_OK;
}

class Counter {
  public:
    explicit Counter(int base) : base_(base) {}
    virtual ~Counter() {}
    int plus(int x) { return base_ + x; }
    int minus(int x) { return base_ - x; }
    int peek(int x) const { return base_ * x; }
    virtual int kind(int) { return 1; }

  protected:
    int base_;
};

class Special : public Counter {
  public:
    Special() : Counter(0) {}
    int kind(int) override { return 2; }
};

TEST(CBFunctor, EmptyFunctorsAreUnsetAndEqual) {
    IntFn a(0);
    IntFn b;
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a < b);
    PairFn c(0);
    EXPECT_FALSE(c);
    EXPECT_TRUE(c == PairFn(0));
}

TEST(CBFunctor, PlainFunctionIsCalledThroughItsTranslator) {
    IntFn f = makeFunctor((IntFn*)0, twice);
    EXPECT_TRUE(f);
    EXPECT_EQ(f(21), 42);
    PairFn g = makeFunctor((PairFn*)0, &sum);
    EXPECT_EQ(g(40, 2), 42L);
}

TEST(CBFunctor, ResultIsConvertedToTheFunctorsType) {
    CBFunctor1wRet<int, unsigned short> f =
        makeFunctor((CBFunctor1wRet<int, unsigned short>*)0, busyWhenOdd);
    EXPECT_EQ(f(3), 0x2D);
    EXPECT_EQ(f(2), 0);
}

TEST(CBFunctor, PlainEquality) {
    IntFn a = makeFunctor((IntFn*)0, twice);
    IntFn b = makeFunctor((IntFn*)0, twice);
    IntFn c = makeFunctor((IntFn*)0, negate);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);
    EXPECT_FALSE(a == IntFn(0));
    EXPECT_NE(a < c, c < a);
    EXPECT_FALSE(a < b);
}

TEST(CBFunctor, MemberFunctionIsCalledOnItsObject) {
    Counter ten(10);
    IntFn f = makeFunctor((IntFn*)0, ten, &Counter::plus);
    EXPECT_TRUE(f);
    EXPECT_EQ(f(5), 15);
    const Counter three(3);
    IntFn g = makeFunctor((IntFn*)0, three, &Counter::peek);
    EXPECT_EQ(g(4), 12);
}

TEST(CBFunctor, VirtualMemberDispatchesOnTheObject) {
    Special s;
    Counter& asBase = s;
    IntFn f = makeFunctor((IntFn*)0, asBase, &Counter::kind);
    EXPECT_EQ(f(0), 2);
}

TEST(CBFunctor, MemberEquality) {
    Counter one(1), two(2);
    IntFn a = makeFunctor((IntFn*)0, one, &Counter::plus);
    IntFn a2 = makeFunctor((IntFn*)0, one, &Counter::plus);
    IntFn b = makeFunctor((IntFn*)0, two, &Counter::plus);
    IntFn m = makeFunctor((IntFn*)0, one, &Counter::minus);
    EXPECT_TRUE(a == a2);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == m);
    EXPECT_NE(a < m, m < a);
    EXPECT_NE(a < b, b < a);
    EXPECT_FALSE(a < a2);
}

TEST(CBFunctor, PlainAndMemberNeverEqualAndPlainOrdersFirst) {
    Counter one(1);
    IntFn plain = makeFunctor((IntFn*)0, twice);
    IntFn member = makeFunctor((IntFn*)0, one, &Counter::plus);
    EXPECT_FALSE(plain == member);
    EXPECT_TRUE(plain < member);
    EXPECT_FALSE(member < plain);
    EXPECT_TRUE(IntFn(0) < member);
}

TEST(CBFunctor, FactorySlotsHoldCopiesByValue) {
    ArrayList<IntFn> slots(2);
    slots.add(IntFn(0));
    slots.add(makeFunctor((IntFn*)0, twice));
    Counter five(5);
    slots.add(makeFunctor((IntFn*)0, five, &Counter::plus));
    EXPECT_TRUE(slots.get(0) == IntFn(0));
    int total = 0;
    for (U16 i = 0; i < slots.getCount(); ++i) {
        IntFn f = slots.get(i);
        if (f)
            total += f(1);
    }
    EXPECT_EQ(total, 2 + 6);
}

}  // namespace
