#include <gtest/gtest.h>

#include <string>

#include "libmods/PelUtil/List/list.h"

namespace {

using StrList = UTILS::List<std::string>;

std::string join(const StrList& l) {
    std::string s;
    for (auto it = l.begin(); it != l.end(); ++it)
        s += *it;
    return s;
}

StrList make(const char* letters) {
    StrList l;
    for (const char* p = letters; *p; ++p)
        l.push_back(std::string(1, *p));
    return l;
}

TEST(UtilsList, NewListIsEmptyAndReadsDefaultAtFirst) {
    StrList l;
    EXPECT_TRUE(l.first() == l.end());
    EXPECT_EQ(l.getCount(), 0u);
    EXPECT_EQ(l.first().retrieve(), "");
}

TEST(UtilsList, IndexAccessGrowsToTheIndex) {
    UTILS::List<int*> p;
    EXPECT_EQ(p[2], nullptr);
    EXPECT_EQ(p.getCount(), 3u);
    StrList l = make("ab");
    l[5] = "z";
    EXPECT_EQ(l.getCount(), 6u);
    EXPECT_EQ(l[5], "z");
}

TEST(UtilsList, ConstIndexPastEndGivesDefaultAndDoesNotGrow) {
    const StrList l = make("ab");
    EXPECT_EQ(l[7], "");
    EXPECT_EQ(l.getCount(), 2u);
}

TEST(UtilsList, ResizeTakesHighestIndex) {
    StrList l = make("abc");
    l.resize(1);
    EXPECT_EQ(l.getCount(), 3u);
    l.resize(3);
    EXPECT_EQ(l.getCount(), 4u);
}

TEST(UtilsList, InsertPositions) {
    StrList a = make("ab");
    a.insert(std::string("x"), a.zeroth());
    EXPECT_EQ(join(a), "xab");
    StrList b = make("ab");
    b.insert(std::string("x"), b.end());
    EXPECT_EQ(join(b), "abx");
    StrList c = make("ab");
    c.insert(std::string("x"), c.first());
    EXPECT_EQ(join(c), "axb");
    StrList d = make("ab");
    auto it = d.insert(std::string("a"), d.end());
    EXPECT_TRUE(it == d.first()) << "insert returns the first equal element";
    EXPECT_EQ(join(d), "aba");
}

TEST(UtilsList, RemoveObjRemovesOnlyTheFirstMatch) {
    StrList l = make("abab");
    l.remove_obj("a");
    EXPECT_EQ(join(l), "bab");
    l.remove_obj("q");
    EXPECT_EQ(join(l), "bab");
    EXPECT_FALSE(l.objfound);
}

TEST(UtilsList, CopyAndSelfAssignment) {
    StrList l = make("abc");
    l = l;
    EXPECT_EQ(join(l), "abc");
    StrList copy(l);
    EXPECT_EQ(join(copy), "abc");
    EXPECT_EQ(copy.getCount(), 3u);
}

TEST(UtilsList, PopFrontEmptiesSingleElementList) {
    StrList l = make("a");
    EXPECT_EQ(l.pop_front(), "a");
    EXPECT_TRUE(l.empty());
}

TEST(UtilsList, IteratorSteps) {
    StrList l = make("abc");
    auto it = l.first();
    it += 10;
    EXPECT_TRUE(it == l.end());
    EXPECT_EQ(it.operator->(), nullptr);
    StrList two = make("ab");
    auto e = two.end();
    --e;
    EXPECT_EQ(*e, "b");
    StrList none;
    auto z = none.end();
    --z;
    EXPECT_TRUE(z == none.zeroth());
}

TEST(UtilsList, DefaultElementDoesNotKeepWrites) {
    StrList l;
    l.end().retrieve() = "dirty";
    EXPECT_EQ(l.end().retrieve(), "");
}

}  // namespace

namespace {

TEST(UtilsList, InsertAfterReturnsTheNewElement) {
    StrList l = make("ac");
    StrList::iterator b = l.insertAfter(l.first(), "b");
    EXPECT_EQ(*b, "b");
    EXPECT_EQ(join(l), "abc");
    StrList::iterator z = l.insertAfter(l.end(), "z");
    EXPECT_EQ(*z, "z");
    l.insertAfter(l.zeroth(), "0");
    EXPECT_EQ(join(l), "0abcz");
    EXPECT_EQ(l.getCount(), 5u);
}

TEST(UtilsList, EmptiedListsAreUsableAgain) {
    StrList l = make("abc");
    StrList::iterator end = l.end();
    l.makeEmpty();
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(l.getCount(), 0u);
    EXPECT_TRUE(l.first() == end);
    l.push_back("d");
    EXPECT_EQ(join(l), "d");
    StrList copy = l;
    l.clear();
    EXPECT_EQ(join(copy), "d");
    StrList moved(std::move(copy));
    EXPECT_TRUE(copy.isEmpty());
    copy.push_back("e");
    EXPECT_EQ(join(moved) + join(copy), "de");
}

}  // namespace
