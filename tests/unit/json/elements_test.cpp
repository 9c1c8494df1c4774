/*
 * Exercises the JSON value types with gtest cases: ordered objects, arrays, scalars and the
 * generic element that can hold one of them. Constness decides what a failed access does: through
 * a mutable value it creates or replaces an entry, through a const one it reports on standard
 * error and hands back a fallback. The two reading helpers therefore take const objects, so that a
 * check cannot alter what it checks. Cases that expect messages open an FdCapture just before the
 * calls concerned and compare the text that finish() returns. The cases build their own values and
 * share none, and the last group repeats the lookups on objects of up to 300 members.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "libmods/PelUtil/json/elements.h"
#include "tests/unit/json/support.h"

namespace {

using jsontest::FdCapture;

// Reads through const references, so neither step appends a member or changes its type. A missing
// name or a value of another type is reported on standard error and yields a fallback text, not a
// test failure at this point.
std::string textOf(const json::Object& object, const std::string& name) {
    const json::UnknownElement& element = object[name];
    const json::String& text = element;
    return text.Value();
}

// Walks the members in their stored order and keeps repeated names, so a comparison with a list
// checks order and duplicates at once.
std::vector<std::string> namesOf(const json::Object& object) {
    std::vector<std::string> names;
    for (json::Object::const_iterator it = object.Begin(); it != object.End(); ++it)
        names.push_back(it->name);
    return names;
}

TEST(JsonObject, AccessAppendsAMissingMemberOnce) {
    json::Object object;
    // The mutable lookup of an unknown name appends the member with a null value. The second
    // lookup must return that same element, which the address comparison shows; equal values alone
    // would not.
    json::UnknownElement& first = object["A"];
    EXPECT_EQ(object.Size(), 1u);
    EXPECT_TRUE(first == json::UnknownElement(json::Null()));
    json::UnknownElement& second = object["A"];
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(object.Size(), 1u);
}

// This one name is exempt from the rule that names are unique: mutable access appends a new member
// even when one is present. The values are read back with an iterator, because another mutable
// lookup by that name would add a third member.
TEST(JsonObject, EveryLegacyMessageAssignmentAddsALine) {
    json::Object object;
    object["Legacy Message"] = json::String("x");
    object["Legacy Message"] = json::String("y");
    ASSERT_EQ(object.Size(), 2u);
    json::Object::iterator it = object.Begin();
    EXPECT_EQ(static_cast<const json::String&>(it->element).Value(), "x");
    ++it;
    EXPECT_EQ(static_cast<const json::String&>(it->element).Value(), "y");
}

TEST(JsonObject, DuplicateInsertKeepsTheOldValueAndSaysSoOnStandardError) {
    json::Object object;
    object["A"] = json::String("old");
    object["B"] = json::Number(2);
    FdCapture out(1), err(2);
    // The refused insert still returns a usable position, that of the member already present, so
    // the caller gets to "A" with its old value.
    json::Object::iterator at = object.Insert(json::Object::Member("A", json::String("new")));
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(err.finish(), "\nObject member already exists\n");
    EXPECT_EQ(at->name, "A");
    EXPECT_EQ(textOf(object, "A"), "old");
    EXPECT_EQ(object.Size(), 2u);
}

TEST(JsonObject, MergeKeepsPresentNamesAndAppendsEveryLegacyMessage) {
    json::Object target;
    target["A"] = json::String("mine");
    json::Object other;
    other["A"] = json::String("theirs");
    other["Legacy Message"] = json::String("one");
    other["Legacy Message"] = json::String("two");

    FdCapture err(2);
    target += other;
    // Only "A" is a duplicate, so the message appears once; the two legacy messages are appended
    // without one, behind the present member and in their source order.
    EXPECT_EQ(err.finish(), "\nObject member already exists\n");
    EXPECT_EQ(namesOf(target), (std::vector<std::string>{"A", "Legacy Message", "Legacy Message"}));
    EXPECT_EQ(textOf(target, "A"), "mine");
}

TEST(JsonObject, MergingIntoItselfEndsAfterOnePass) {
    json::Object object;
    object["Legacy Message"] = json::String("a");
    object["Legacy Message"] = json::String("b");
    // The source grows while it is being read. The merge must stop at the members present when it
    // began: two are read and two added, giving 4. A walk up to the moving end would meet its own
    // additions and never finish.
    object += object;
    EXPECT_EQ(object.Size(), 4u);
}

TEST(JsonObject, InsertAfterAPositionAndFindTheFirstOfEqualNames) {
    json::Object object;
    object["A"] = json::Number(1);
    object["C"] = json::Number(3);
    // The position names the member to insert behind, not before: with Begin() at "A", the new "B"
    // lands between "A" and "C".
    json::Object::iterator at =
        object.Insert(json::Object::Member("B", json::Number(2)), object.Begin());
    EXPECT_EQ(at->name, "B");
    EXPECT_EQ(namesOf(object), (std::vector<std::string>{"A", "B", "C"}));

    EXPECT_TRUE(object.Find("a") == object.End());  // case matters
    object["Legacy Message"] = json::String("first");
    object["Legacy Message"] = json::String("second");
    EXPECT_EQ(static_cast<const json::String&>(object.Find("Legacy Message")->element).Value(),
              "first");
}

TEST(JsonArray, MutableIndexGrowsWithNulls) {
    json::Array array;
    // Writing index 3 of an empty array creates slots 0 to 3. Slots 0 to 2 stay null and the
    // assignment fills the last, so the size is 4.
    array[3] = json::Number(7);
    ASSERT_EQ(array.Size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(array[i] == json::UnknownElement(json::Null())) << i;
    EXPECT_TRUE(array[3] == json::UnknownElement(json::Number(7)));
}

TEST(JsonArray, InsertAfterAPosition) {
    json::Array array;
    array.Insert(json::Number(1));
    array.Insert(json::Number(3));
    array.Insert(json::Number(2), array.Begin());
    std::vector<long> values;
    for (json::Array::iterator it = array.Begin(); it != array.End(); ++it)
        values.push_back(static_cast<const json::Number&>(*it).Value());
    EXPECT_EQ(values, (std::vector<long>{1, 2, 3}));
}

TEST(JsonElement, MutableViewReplacesAValueOfAnotherType) {
    json::UnknownElement element = json::Number(5);
    // Binding a mutable reference of another type changes the element itself: the number 5 is
    // discarded and an empty object takes its place. Code that only wants to look must go through
    // a const element.
    json::Object& object = element;
    EXPECT_TRUE(object.Empty());
    EXPECT_TRUE(element == json::UnknownElement(json::Object()));
}

TEST(JsonElement, FailedReadOnlyViewsReportOnStandardErrorAndYieldDefaults) {
    const json::UnknownElement number = json::Number(5);
    FdCapture out(1), err(2);
    // Each of the two const conversions fails and reports once. The references they yield can
    // still be read after the capture ends, and the number keeps its value.
    const json::String& text = number;
    const json::Object& object = number;
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(err.finish(), "\nBad Cast\n\nBad Cast\n");
    EXPECT_EQ(text.Value(), "");
    EXPECT_TRUE(object.Empty());
    EXPECT_TRUE(number == json::UnknownElement(json::Number(5)));
}

TEST(JsonElement, ReadOnlyLookupsOfMissingEntries) {
    const json::Object empty;
    json::Object filled;
    filled["A"] = json::Number(1);
    filled["B"] = json::Number(2);
    // A const reference to the same object selects the read-only lookup. Asking filled["X"]
    // directly would append a null member and the size check at the end would see 3.
    const json::Object& constFilled = filled;
    const json::Array noElements;
    json::Array two;
    two.Insert(json::Number(1));
    two.Insert(json::Number(2));
    const json::Array& constTwo = two;

    FdCapture err(2);
    // The four misses write one message each, in the order of the calls, two for objects and then
    // two for arrays. An empty container answers with null, a filled one with its last entry.
    EXPECT_TRUE(empty["X"] == json::UnknownElement(json::Null()));
    EXPECT_TRUE(constFilled["X"] == json::UnknownElement(json::Number(2)));  // the last member
    EXPECT_TRUE(noElements[0] == json::UnknownElement(json::Null()));
    EXPECT_TRUE(constTwo[5] == json::UnknownElement(json::Number(2)));  // the last element
    EXPECT_EQ(err.finish(),
              "\nObject member not found\n\nObject member not found\n"
              "\nArray out of bounds\n\nArray out of bounds\n");
    EXPECT_EQ(filled.Size(), 2u);
    EXPECT_EQ(two.Size(), 2u);
}

// The table fixes the less obvious conversions. A negative number reads as 255 or 0xFF whatever
// its size, so -5 does not give its low byte, 251. Hex output keeps the low 32 bits: 0x1ABCDEF09
// loses its leading 1, while decimal output prints the largest 64-bit value whole. A real number
// has two decimals unless NoDecimal is set, and HexDump does not affect it.
TEST(JsonElement, TextConversion) {
    struct Case {
        json::UnknownElement value;
        std::string text;
        json::ElementType type;
    };
    const std::vector<Case> cases = {
        {json::Number(-5), "255", json::TYPE_NUMBER},
        {json::Number(42), "42", json::TYPE_NUMBER},
        {json::Number(31, json::Number::HexDump), "0x1F", json::TYPE_NUMBER},
        {json::Number(-1, json::Number::HexDump), "0xFF", json::TYPE_NUMBER},
        {json::Number(0), "0", json::TYPE_NUMBER},
        {json::Number(0, json::Number::HexDump), "0x0", json::TYPE_NUMBER},
        {json::Number(0x1ABCDEF09L, json::Number::HexDump), "0xABCDEF09", json::TYPE_NUMBER},
        {json::Number(9223372036854775807L), "9223372036854775807", json::TYPE_NUMBER},
        {json::Number(31, json::Number::NoDecimal), "31", json::TYPE_NUMBER},
        {json::RealNumber(7, json::RealNumber::NoDecimal), "7", json::TYPE_NUMBER},
        {json::RealNumber(7), "7.00", json::TYPE_NUMBER},
        {json::RealNumber(7, json::RealNumber::HexDump), "7.00", json::TYPE_NUMBER},
        {json::Boolean(true), "true", json::TYPE_NONNUMBER},
        {json::Boolean(false), "false", json::TYPE_NONNUMBER},
        {json::String(std::string("abc")), "abc", json::TYPE_NONNUMBER},
        {json::Null(), "<Null>", json::TYPE_NONNUMBER},
        {json::Object(), "<Object>", json::TYPE_NONNUMBER},
        {json::Array(), "<Array>", json::TYPE_NONNUMBER},
    };
    for (const Case& c : cases) {
        json::UnknownElement::const_toStringVisitor constText;
        c.value.Accept(constText);
        EXPECT_EQ(constText.str, c.text);
        EXPECT_EQ(constText.type, c.type) << c.text;

        // The table entry is const here and takes the const visitor only; the mutable visitor
        // needs a copy of its own. Both must agree on text and type.
        json::UnknownElement copy = c.value;
        json::UnknownElement::toStringVisitor text;
        copy.Accept(text);
        EXPECT_EQ(text.str, c.text);
        EXPECT_EQ(text.type, c.type) << c.text;
    }
    // A visitor that has not visited anything yet reports the default type, distinct from both
    // types in the table.
    EXPECT_EQ(json::UnknownElement::const_toStringVisitor().type, json::TYPE_DEFAULT);
}

TEST(JsonElement, EqualityIgnoresFlagsButNotTypes) {
    // The flag affects how a number is printed, not what it equals: 3 shown in hex is still 3. An
    // integer 1 and a real 1 differ, because the held types are compared too.
    EXPECT_TRUE(json::UnknownElement(json::Number(3, json::Number::HexDump)) ==
                json::UnknownElement(json::Number(3)));
    EXPECT_TRUE(json::UnknownElement(json::Number(1)) != json::UnknownElement(json::RealNumber(1)));
    EXPECT_TRUE(json::UnknownElement(json::Null()) == json::UnknownElement());

    json::Object a, b;
    a["X"] = json::Number(1);
    b["X"] = json::Number(1);
    EXPECT_TRUE(a == b);
    b["X"] = json::Number(2);
    EXPECT_TRUE(a != b);
}

TEST(JsonElement, SelfAssignmentAndAssigningOwnMember) {
    json::Object inner;
    inner["k"] = json::String("v");
    json::Object outer;
    outer["A"] = inner;
    outer["B"] = json::Number(1);

    json::UnknownElement element = outer;
    json::UnknownElement& self = element;
    element = self;
    EXPECT_TRUE(element == json::UnknownElement(outer));

    // The source lies inside the tree that the target owns. The assignment must secure the inner
    // value before it releases the old tree, or it would read freed memory.
    element = element["A"];
    EXPECT_TRUE(element == json::UnknownElement(inner));

    json::Object copy = outer;
    json::Object& same = copy;
    copy = same;
    EXPECT_TRUE(copy == outer);
}

TEST(JsonElement, ContainersHoldCopies) {
    json::Object row;
    row["A"] = json::Number(1);
    json::Array rows;
    rows.Insert(row);
    json::Object result;
    result["rows"] = rows;

    // Both sources are changed after they were stored. The held array must still have one row with
    // "A" equal to 1, so neither level may share data with its source.
    row["A"] = json::Number(2);
    rows.Clear();
    const json::Array& held = static_cast<const json::UnknownElement&>(result["rows"]);
    ASSERT_EQ(held.Size(), 1u);
    EXPECT_TRUE(held[0]["A"] == json::UnknownElement(json::Number(1)));
}

}  // namespace

namespace {

// A value handed over is taken, not copied: the tree lands whole in its new
// place and the source stays a valid (null or empty) value.
TEST(JsonMoves, AHandedOverTreeMovesWholeAndLeavesAValidSource) {
    json::Object row;
    row["DID"] = json::Number(7);
    row["State"] = json::String("Onln");
    json::Array rows;
    rows.Insert(std::move(row));
    EXPECT_TRUE(row.Empty());
    row["DID"] = json::Number(8);  // the moved-from object is usable again
    // Passed without std::move, the row is copied this time; the first row went in by move. Row 0
    // must still have its "State" text.
    rows.Insert(row);
    ASSERT_EQ(rows.Size(), 2u);
    EXPECT_EQ(textOf(rows[0], "State"), "Onln");

    json::Object report;
    report["PD LIST"] = std::move(rows);
    EXPECT_TRUE(rows.Empty());
    const json::Array& kept = report["PD LIST"];
    EXPECT_EQ(kept.Size(), 2u);

    json::UnknownElement taken(std::move(report["PD LIST"]));
    EXPECT_TRUE(report["PD LIST"] == json::UnknownElement(json::Null()));
    const json::Array& moved = taken;
    EXPECT_EQ(moved.Size(), 2u);

    json::UnknownElement swapped(json::String("old"));
    // Move assignment exchanges the two values, so the source ends up with the target's former
    // "old" and not with null, unlike move construction above.
    swapped = std::move(taken);
    const json::String& left = taken;
    EXPECT_EQ(left.Value(), "old");

    // A null target hands the source its null, as the swap would.
    json::UnknownElement empty;
    json::UnknownElement text(json::String("new"));
    empty = std::move(text);
    const json::String& filled = empty;
    EXPECT_EQ(filled.Value(), "new");
    EXPECT_TRUE(text == json::UnknownElement(json::Null()));
}

}  // namespace

namespace {

// Objects of many members are looked up through an index; every way the
// members change keeps it right, and the answers are those of a walk.
json::Object manyMembers(int count, const std::string& prefix = "Key ") {
    // Gives each member a value equal to its position, so a lookup that lands on the wrong member
    // shows up as a wrong number.
    json::Object object;
    for (int i = 0; i < count; ++i)
        object[prefix + std::to_string(i)] = json::Number(i);
    return object;
}

// A missing name would answer with the last member's value, so the cases below test absence with
// Find() and use this only for names expected to be present.
long numberOf(const json::Object& object, const std::string& name) {
    const json::Number& number = object[name];
    return number.Value();
}

TEST(JsonLargeObject, LookupsAndDuplicatesAcrossTheIndexSize) {
    // The expected answers are the same for all sizes, whichever way the lookup is done. The
    // counts 11, 12 and 13 go up one member at a time.
    for (int count : {1, 11, 12, 13, 40, 300}) {
        json::Object object = manyMembers(count);
        ASSERT_EQ(object.Size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(numberOf(object, "Key " + std::to_string(i)), i) << count << " " << i;
        EXPECT_TRUE(object.Find("Key " + std::to_string(count)) == object.End()) << count;
        // Done after the loop that reads numbers, since it turns the value of "Key 0" into a
        // string. The size stays at count, which shows that the name was found and not appended.
        object["Key 0"] = json::String("again");  // the member, not a new one
        EXPECT_EQ(object.Size(), static_cast<size_t>(count)) << count;
        FdCapture err(2);
        json::Object::iterator at = object.Insert(json::Object::Member("Key 0", json::Number(9)));
        EXPECT_EQ(err.finish(), "\nObject member already exists\n") << count;
        // "Key 0" was added first, so the position returned for the refused duplicate must be the
        // start, even when the object has just one member.
        EXPECT_TRUE(at == object.Begin()) << count;
        EXPECT_EQ(object.Size(), static_cast<size_t>(count)) << count;
    }
}

TEST(JsonLargeObject, InsertedMembersKeepTheirPlaceAndAreFound) {
    json::Object object = manyMembers(20);
    json::Object::iterator third = object.Begin();
    // Moves from "Key 0" to "Key 2". This iterator is used again after the insert below, so
    // inserting must leave existing iterators valid.
    third += 2;
    json::Object::iterator at = object.Insert(json::Object::Member("New", json::Number(-1)), third);
    EXPECT_EQ(at->name, "New");
    json::Object::iterator next = third;
    ++next;
    EXPECT_TRUE(next == at);
    EXPECT_TRUE(object.Find("New") == at);
    EXPECT_TRUE(object.Find("Key 2") == third);
    // End() as the position appends, which the step back from the new end confirms.
    object.Insert(json::Object::Member("Last", json::Number(-2)), object.End());
    json::Object::iterator last = object.End();
    --last;
    EXPECT_TRUE(object.Find("Last") == last);
}

TEST(JsonLargeObject, LegacyMessagesRepeatAndTheFirstIsFound) {
    json::Object object = manyMembers(30);
    object["Legacy Message"] = json::String("one");
    object["Legacy Message"] = json::String("two");
    // Added last but placed right behind "Key 0", ahead of "one" and "two". The lookup must go by
    // position and not by time of insertion, so it now finds "zero". The size is 30 + 2 + 1 = 33.
    object.Insert(json::Object::Member("Legacy Message", json::String("zero")), object.Begin());
    EXPECT_EQ(object.Size(), 33u);
    EXPECT_EQ(textOf(object, "Legacy Message"), "zero");
    object += object;  // every name but the legacy messages is refused
    // The three legacy messages are appended once more: 33 + 3 = 36. The 30 keys add nothing.
    EXPECT_EQ(object.Size(), 36u);
}

TEST(JsonLargeObject, CopiesMovesAndClearKeepLookupsRight) {
    json::Object original = manyMembers(50);
    json::Object copy = original;
    // A copy needs lookup data of its own. If it still led to the original's members, this write
    // would change "Key 7" there as well.
    copy["Key 7"] = json::Number(700);
    copy["Only In Copy"] = json::Number(1);
    EXPECT_EQ(numberOf(original, "Key 7"), 7);
    EXPECT_TRUE(original.Find("Only In Copy") == original.End());
    EXPECT_EQ(numberOf(copy, "Key 7"), 700);

    json::Object moved(std::move(copy));
    EXPECT_TRUE(copy.Empty());
    // The lookup must be emptied along with the members; a leftover entry would lead to a member
    // that now belongs to the other object.
    EXPECT_TRUE(copy.Find("Key 7") == copy.End());
    EXPECT_EQ(numberOf(moved, "Only In Copy"), 1);

    // A move assignment swaps: each side finds what it now holds.
    json::Object other = manyMembers(20, "Other ");
    other = std::move(moved);
    EXPECT_EQ(numberOf(other, "Key 7"), 700);
    EXPECT_TRUE(other.Find("Other 3") == other.End());
    EXPECT_EQ(numberOf(moved, "Other 3"), 3);
    EXPECT_TRUE(moved.Find("Key 7") == moved.End());

    json::Object assigned = manyMembers(15, "Gone ");
    // Copy assignment replaces the old names in the lookup as well as the members: "Gone 1" must
    // not be found any more.
    assigned = original;
    EXPECT_TRUE(assigned.Find("Gone 1") == assigned.End());
    EXPECT_EQ(numberOf(assigned, "Key 49"), 49);

    original.Clear();
    EXPECT_TRUE(original.Find("Key 1") == original.End());
    original = manyMembers(14, "Again ");
    // "Key 1" existed before the Clear(). It must count as new now, giving 14 + 1 = 15; a stale
    // lookup entry would keep it from being appended.
    original["Key 1"] = json::Number(1);
    EXPECT_EQ(original.Size(), 15u);
    EXPECT_EQ(numberOf(original, "Again 13"), 13);

    // A large object held in a generic value, copied and converted.
    json::UnknownElement held = manyMembers(25);
    json::UnknownElement twin = held;
    // Writes through the generic value into the object it holds. The copy is deep, so held keeps 3
    // under this name and the two no longer compare equal.
    twin["Key 3"] = json::Number(33);
    EXPECT_EQ(numberOf(held, "Key 3"), 3);
    EXPECT_EQ(numberOf(twin, "Key 3"), 33);
    EXPECT_TRUE(held != twin);
}

}  // namespace
