#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "libmods/PelUtil/json/elements.h"
#include "tests/unit/json/support.h"

namespace {

using jsontest::FdCapture;

std::string textOf(const json::Object& object, const std::string& name) {
    const json::UnknownElement& element = object[name];
    const json::String& text = element;
    return text.Value();
}

std::vector<std::string> namesOf(const json::Object& object) {
    std::vector<std::string> names;
    for (json::Object::const_iterator it = object.Begin(); it != object.End(); ++it)
        names.push_back(it->name);
    return names;
}

TEST(JsonObject, AccessAppendsAMissingMemberOnce) {
    json::Object object;
    json::UnknownElement& first = object["A"];
    EXPECT_EQ(object.Size(), 1u);
    EXPECT_TRUE(first == json::UnknownElement(json::Null()));
    json::UnknownElement& second = object["A"];
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(object.Size(), 1u);
}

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
    EXPECT_EQ(err.finish(), "\nObject member already exists\n");
    EXPECT_EQ(namesOf(target), (std::vector<std::string>{"A", "Legacy Message", "Legacy Message"}));
    EXPECT_EQ(textOf(target, "A"), "mine");
}

TEST(JsonObject, MergingIntoItselfEndsAfterOnePass) {
    json::Object object;
    object["Legacy Message"] = json::String("a");
    object["Legacy Message"] = json::String("b");
    object += object;
    EXPECT_EQ(object.Size(), 4u);
}

TEST(JsonObject, InsertAfterAPositionAndFindTheFirstOfEqualNames) {
    json::Object object;
    object["A"] = json::Number(1);
    object["C"] = json::Number(3);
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
    json::Object& object = element;
    EXPECT_TRUE(object.Empty());
    EXPECT_TRUE(element == json::UnknownElement(json::Object()));
}

TEST(JsonElement, FailedReadOnlyViewsReportOnStandardErrorAndYieldDefaults) {
    const json::UnknownElement number = json::Number(5);
    FdCapture out(1), err(2);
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
    const json::Object& constFilled = filled;
    const json::Array noElements;
    json::Array two;
    two.Insert(json::Number(1));
    two.Insert(json::Number(2));
    const json::Array& constTwo = two;

    FdCapture err(2);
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

        json::UnknownElement copy = c.value;
        json::UnknownElement::toStringVisitor text;
        copy.Accept(text);
        EXPECT_EQ(text.str, c.text);
        EXPECT_EQ(text.type, c.type) << c.text;
    }
    EXPECT_EQ(json::UnknownElement::const_toStringVisitor().type, json::TYPE_DEFAULT);
}

TEST(JsonElement, EqualityIgnoresFlagsButNotTypes) {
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
    swapped = std::move(taken);
    const json::String& left = taken;
    EXPECT_EQ(left.Value(), "old");
}

}  // namespace
