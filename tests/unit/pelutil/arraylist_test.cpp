#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/ArListIt.h"

namespace {

// Reads the capacity and storage that the list keeps to itself.
template <class T>
struct Probe : ArrayList<T> {
    explicit Probe(U16 size) : ArrayList<T>(size) {}
    U16 capacity() const { return this->size_; }
    const T* storage() const { return this->listPtr_; }
};

template <class T>
std::vector<T> items(const ArrayList<T>& l) {
    std::vector<T> v;
    for (U16 i = 0; i < l.getCount(); ++i)
        v.push_back(l.get(i));
    return v;
}

template <class T>
void fill(ArrayList<T>& l, std::initializer_list<T> values) {
    for (const T& v : values)
        ASSERT_TRUE(l.add(v));
}

int ascending(int* a, int* b) {
    return *a - *b;
}

TEST(ArrayList, ZeroCapacityHasNoStorageUntilFirstAdd) {
    Probe<int> l(0);
    EXPECT_EQ(l.storage(), nullptr);
    EXPECT_EQ(l.capacity(), 0);
    EXPECT_TRUE(l.add(7));
    EXPECT_NE(l.storage(), nullptr);
    EXPECT_EQ(l.capacity(), 4);
    EXPECT_EQ(l.getCount(), 1);
    EXPECT_EQ(l.size(), 1);
}

TEST(ArrayList, GrowsByFourKeepingOrder) {
    Probe<int> l(List<int>::DEFAULT_LIST_SIZE);
    fill(l, {1, 2, 3, 4});
    EXPECT_EQ(l.capacity(), 4);
    fill(l, {5});
    EXPECT_EQ(l.capacity(), 8);
    EXPECT_EQ(items(l), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ArrayList, CapacitySequenceFromOne) {
    Probe<int> l(1);
    std::vector<U16> seen;
    for (int i = 0; i < 10; ++i) {
        l.add(i);
        if (seen.empty() || seen.back() != l.capacity())
            seen.push_back(l.capacity());
    }
    EXPECT_EQ(seen, (std::vector<U16>{1, 5, 9, 13}));
}

TEST(ArrayList, RecordElementsAreCopiesAndStorageIsDefaultConstructed) {
    struct Rec {
        int a = 11;
        char b[512] = {};
    };
    ArrayList<Rec> l(2);
    Rec r;
    r.a = 5;
    l.add(r);
    r.a = 6;
    EXPECT_EQ(l.get(0).a, 5);
    Probe<Rec> p(3);
    EXPECT_EQ(p.storage()[2].a, 11);
}

TEST(ArrayList, IndexOperatorsCutTheIndexTo16Bits) {
    ArrayList<int> l(4);
    fill(l, {10, 20, 30});
    EXPECT_EQ(l[1], 20);
    EXPECT_EQ(l(2u), 30);
    EXPECT_EQ(l(0x10001u), 20);
}

TEST(ArrayList, Remove) {
    struct Case {
        U16 index;
        std::vector<int> want;
    };
    const Case cases[] = {
        {0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}, {3, {1, 2, 3}}, {0xFFFF, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ArrayList<int> l(4);
        fill(l, {1, 2, 3});
        l.remove(c.index);
        EXPECT_EQ(items(l), c.want);
    }
}

TEST(ArrayList, RemoveKeepsStorageAndAllowsRefill) {
    Probe<int> l(4);
    fill(l, {1, 2, 3, 4, 5});
    for (int i = 0; i < 5; ++i)
        l.remove(0);
    EXPECT_EQ(l.getCount(), 0);
    EXPECT_EQ(l.capacity(), 8);
    fill(l, {9});
    EXPECT_EQ(items(l), (std::vector<int>{9}));
}

TEST(ArrayList, SortEmptyAndWithoutStorageDoesNothing) {
    ArrayList<int> none(0);
    none.sort(ascending);
    EXPECT_EQ(none.getCount(), 0);
    ArrayList<int> one(1);
    one.add(4);
    one.sort(ascending);
    EXPECT_EQ(items(one), (std::vector<int>{4}));
}

TEST(ArrayList, SortAscending) {
    ArrayList<int> l(4);
    fill(l, {3, 1, 2});
    l.sort(ascending);
    EXPECT_EQ(items(l), (std::vector<int>{1, 2, 3}));
}

int byLength(std::string* a, std::string* b) {
    return static_cast<int>(a->size()) - static_cast<int>(b->size());
}

TEST(ArrayList, SortElementsThatAreNotTriviallyCopyable) {
    ArrayList<std::string> l(2);
    const std::string longText(100, 'x');
    fill(l, {longText, std::string("ab"), std::string("a"), std::string("abcd")});
    l.sort(byLength);
    EXPECT_EQ(items(l), (std::vector<std::string>{"a", "ab", "abcd", longText}));
}

int byPointee(int** a, int** b) {
    return **a - **b;
}

TEST(ArrayList, SortPointersByTarget) {
    int v[] = {30, 10, 20};
    ArrayList<int*> l(4);
    fill(l, {&v[0], &v[1], &v[2]});
    l.sort(byPointee);
    EXPECT_EQ(items(l), (std::vector<int*>{&v[1], &v[2], &v[0]}));
}

struct Counted {
    static int destroyed;
    ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

TEST(ArrayList, DestroyingAListOfPointersLeavesTheTargets) {
    Counted a, b;
    Counted::destroyed = 0;
    {
        auto* l = new ArrayList<Counted*>(1);
        l->add(&a);
        l->add(&b);
        List<Counted*>* base = l;
        delete base;
    }
    EXPECT_EQ(Counted::destroyed, 0);
}

TEST(ArrayList, AddRefusedAtTheLargestCount) {
    Probe<U16> l(0xFFFF);
    for (U32 i = 0; i < 0xFFFF; ++i)
        ASSERT_TRUE(l.add(static_cast<U16>(i)));
    EXPECT_FALSE(l.add(0xAB));
    EXPECT_EQ(l.getCount(), 0xFFFF);
    EXPECT_EQ(l.capacity(), 0xFFFF);
    EXPECT_EQ(l.get(0xFFFE), 0xFFFE);
    l.remove(0);
    EXPECT_TRUE(l.add(0xAB));
    EXPECT_EQ(l.get(0xFFFE), 0xAB);
}

TEST(ArrayList, GrowthStopsAtTheLargestCapacityInsteadOfWrapping) {
    Probe<U16> l(0xFFFC);
    for (U32 i = 0; i < 0xFFFC; ++i)
        ASSERT_TRUE(l.add(1));
    ASSERT_TRUE(l.add(2));
    EXPECT_EQ(l.capacity(), 0xFFFF);
    EXPECT_TRUE(l.add(3));
    EXPECT_TRUE(l.add(4));
    EXPECT_FALSE(l.add(5));
    EXPECT_EQ(l.getCount(), 0xFFFF);
    EXPECT_EQ(l.get(0xFFFC), 2);
    EXPECT_EQ(l.get(0xFFFE), 4);
}

TEST(ArrayList, ReserveKeepsTheElementsAndNeverShrinks) {
    Probe<std::string> l(2);
    fill(l, {std::string("a"), std::string("b")});
    l.reserve(1);
    EXPECT_EQ(l.capacity(), 2);
    l.reserve(40);
    EXPECT_EQ(l.capacity(), 40);
    EXPECT_EQ(l.ArrayList<std::string>::capacity(), 40);
    EXPECT_EQ(items(l), (std::vector<std::string>{"a", "b"}));
    for (int i = 0; i < 38; ++i)
        ASSERT_TRUE(l.add("x"));
    EXPECT_EQ(l.capacity(), 40);
    // Past the reserved room the list grows by its own step again.
    ASSERT_TRUE(l.add("y"));
    EXPECT_EQ(l.capacity(), 44);
    EXPECT_EQ(l.get(40), "y");
}

TEST(ArrayListIterator, EmptyListIsDoneAtFirst) {
    ArrayList<int> l(0);
    ArrayListIterator<int> it(&l, 0);
    it.first();
    EXPECT_TRUE(it.isDone());
}

TEST(ArrayListIterator, WalksInOrderFromFirst) {
    ArrayList<int> l(4);
    fill(l, {4, 5, 6});
    ArrayListIterator<int> it(&l, 2);
    EXPECT_EQ(it.getCurrentIndex(), 2);
    EXPECT_EQ(it.getCurrentItem(), 6);
    std::vector<int> seen;
    std::vector<U16> at;
    for (it.first(); !it.isDone(); it.next()) {
        seen.push_back(it.getCurrentItem());
        at.push_back(it.getCurrentIndex());
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(at, (std::vector<U16>{0, 1, 2}));
}

TEST(ArrayListIterator, SeesTheListAsItChanges) {
    ArrayList<int> l(4);
    ArrayListIterator<int> it(&l, 0);
    it.first();
    EXPECT_TRUE(it.isDone());
    l.add(1);
    EXPECT_FALSE(it.isDone());
}

}  // namespace
