#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libmods/PelUtil/KeptAnswers.h"

namespace {

constexpr size_t kOverhead = 10;

// Keeps `text` under `key`; every key of these tests hashes alike unless
// given its own, so the index must tell them apart by their bytes.
KeptAnswers::Entry* add(KeptAnswers& k, U32 group, const std::string& key, const std::string& text,
                        size_t hash = 7) {
    KeptAnswers::Entry* e = k.add(group, key, hash, text.size());
    std::memcpy(e->bytes(), text.data(), text.size());
    return e;
}

std::string textOf(const KeptAnswers& k, U32 group, const std::string& key, size_t hash = 7) {
    const KeptAnswers::Entry* e = k.find(group, key, hash);
    return e ? std::string(reinterpret_cast<const char*>(e->bytes()), e->size()) : "-";
}

TEST(KeptAnswers, PastTheBudgetTheOldestGoFirstAndTheNewestAlwaysStays) {
    // Each answer costs its key, its bytes and the overhead: 1 + 4 + 10.
    struct Case {
        size_t budget;
        const char* kept;  // what is still found of a, b, c, d, kept in that order
    };
    const Case cases[] = {
        {60, "abcd"},  // exactly the budget
        {59, "-bcd"},
        {45, "-bcd"},
        {44, "--cd"},
        {15, "---d"},
        {1, "---d"},  // one answer larger than the budget still answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        KeptAnswers k(c.budget, kOverhead);
        for (const char* key : {"a", "b", "c", "d"})
            add(k, 0, key, std::string(4, *key));
        std::string found;
        for (const char* key : {"a", "b", "c", "d"})
            found += textOf(k, 0, key)[0];
        EXPECT_EQ(c.kept, found);
    }
}

TEST(KeptAnswers, AnAnswerIsFoundByItsGroupAndItsWholeKey) {
    KeptAnswers k(1 << 20, kOverhead);
    add(k, 1, "key", "one");
    add(k, 2, "key", "two");
    add(k, 1, "kez", "three");
    add(k, 1, "", "empty");
    EXPECT_EQ("one", textOf(k, 1, "key"));
    EXPECT_EQ("two", textOf(k, 2, "key"));
    EXPECT_EQ("three", textOf(k, 1, "kez"));
    EXPECT_EQ("empty", textOf(k, 1, ""));
    EXPECT_EQ("-", textOf(k, 3, "key"));
    EXPECT_EQ("-", textOf(k, 1, "ke"));
    EXPECT_EQ("-", textOf(k, 1, "key", 8)) << "a key is looked up by the hash it was kept with";
}

// Past the first room of the index, answers erased from the middle, a
// group forgotten and the rest evicted still leave every other answer whole
// and the budget counted right.
TEST(KeptAnswers, ErasedAndForgottenAnswersLeaveTheOthersWhole) {
    constexpr int kAnswers = 300;
    const size_t each = 3 + 4 + kOverhead;
    KeptAnswers k(each * kAnswers, kOverhead);
    for (int i = 0; i < kAnswers; ++i)
        add(k, U32(i % 3), std::to_string(100 + i), std::to_string(1000 + i), size_t(i));
    for (int i = 0; i < kAnswers; i += 10)
        k.erase(k.find(U32(i % 3), std::to_string(100 + i), size_t(i)));
    k.forget(1);
    EXPECT_EQ(0u, k.count(1));
    EXPECT_EQ(90u, k.count(0));
    EXPECT_EQ(90u, k.count(2));
    for (int i = 0; i < kAnswers; ++i) {
        const bool stays = i % 10 != 0 && i % 3 != 1;
        EXPECT_EQ(stays ? std::to_string(1000 + i) : "-", textOf(k, U32(i % 3), std::to_string(100 + i), size_t(i)))
            << i;
    }
    // The room freed is counted: as many new answers fit before the oldest
    // that is left goes.
    const size_t left = k.count(0) + k.count(2);
    for (size_t i = 0; i < kAnswers - left; ++i)
        add(k, 5, std::to_string(500 + i), "newx", 1);
    EXPECT_EQ("1002", textOf(k, 2, "102", 2));
    add(k, 5, "999", "newx", 1);
    EXPECT_EQ("-", textOf(k, 2, "102", 2));
    EXPECT_EQ("1003", textOf(k, 0, "103", 3));
    k.clear();
    EXPECT_EQ(0u, k.count(0) + k.count(2) + k.count(5));
    EXPECT_EQ("-", textOf(k, 0, "103", 3));
}

}  // namespace
