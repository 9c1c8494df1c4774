#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cli/Parser/PrsdObj/KeyValueAdapter.h"

namespace {

const int kController = 305;
const int kVd = 306;
const int kForce = 400;

class KeyValueAdapterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        add(kController, "0");
        add(kVd, "1");
        add(kController, "2");
        add(kForce, "");
        add(kController, "5");
    }
    void add(U16 key, const char* value) {
        owned_.emplace_back(new KeyValue(key, value));
        list_.add(owned_.back().get());
    }
    KeyValue* at(unsigned i) { return owned_[i].get(); }

    std::vector<std::unique_ptr<KeyValue>> owned_;
    KeyValuePairList list_;
};

TEST_F(KeyValueAdapterTest, CountsAllAndByKey) {
    KeyValueAdapter kva(list_);
    EXPECT_EQ(kva.count(), 5);
    EXPECT_EQ(kva(), 5);
    EXPECT_EQ(kva.count(kController), 3);
    EXPECT_EQ(kva(kController), 3);
    EXPECT_EQ(kva(kForce), 1);
    EXPECT_EQ(kva(999), 0);
}

TEST_F(KeyValueAdapterTest, GetsTheNthOccurrenceInListOrder) {
    KeyValueAdapter kva(list_);
    EXPECT_EQ(kva.get(kController, 0), at(0));
    EXPECT_EQ(kva(kController, 1), at(2));
    EXPECT_EQ(kva(kController, 2), at(4));
    EXPECT_EQ(kva(kVd, 0), at(1));
}

TEST_F(KeyValueAdapterTest, MissingOccurrencesAreNull) {
    KeyValueAdapter kva(list_);
    struct Case {
        int token;
        int ind;
    };
    const Case cases[] = {
        {kController, 3},
        {kVd, 1},
        {999, 0},
        {kController, -1},
        // Keys are 16-bit: a token outside that range matches nothing.
        {kController + 65536, 0},
        {kController - 65536, 0},
        {-1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.token << "," << c.ind);
        EXPECT_EQ(kva.get(c.token, c.ind), nullptr);
        EXPECT_EQ(kva(c.token, c.ind), nullptr);
    }
    EXPECT_EQ(kva(kController + 65536), 0);
    EXPECT_EQ(kva(-1), 0);
}

TEST_F(KeyValueAdapterTest, PositionalAccess) {
    KeyValueAdapter kva(list_);
    for (int i = 0; i < kva.count(); ++i) {
        EXPECT_EQ(kva.get(i), at(i));
        EXPECT_EQ(kva[static_cast<unsigned>(i)], at(i));
    }
}

TEST_F(KeyValueAdapterTest, PositionPastTheEndReadsNullWithoutGrowingTheList) {
    KeyValueAdapter kva(list_);
    EXPECT_EQ(kva.get(5), nullptr);
    EXPECT_EQ(kva[9u], nullptr);
    EXPECT_EQ(kva.get(-1), nullptr);
    EXPECT_EQ(list_.getCount(), 5u);
}

TEST_F(KeyValueAdapterTest, CopiesViewTheSameLiveList) {
    KeyValueAdapter kva(list_);
    KeyValueAdapter copy(kva);
    add(kVd, "3");
    EXPECT_EQ(copy(kVd), 2);
    EXPECT_EQ(copy(kVd, 1), at(5));
    KeyValueAdapter other(list_);
    other = copy;
    EXPECT_EQ(other.count(), 6);
}

TEST(KeyValueAdapter, EmptyList) {
    KeyValuePairList empty;
    KeyValueAdapter kva(empty);
    EXPECT_EQ(kva.count(), 0);
    EXPECT_EQ(kva(kController), 0);
    EXPECT_EQ(kva(kController, 0), nullptr);
}

}  // namespace
