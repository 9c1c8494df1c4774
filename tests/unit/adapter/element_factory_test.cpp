// The element factory, the Adapter creator and the facade's own SSD-cache
// test, over data objects that need no controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

namespace {

// A controller data object with chosen SSD-cache sizes; a negative size
// cannot be read.
class SscData : public AdapterDataOxu {
  public:
    SscData(int maxSize, int currentSize)
        : AdapterDataOxu(nullptr, nullptr), max_(maxSize), current_(currentSize) {}

    // Adapter::isSSCSupported gets its two sizes through these overrides, which is how a test can
    // choose them without a controller.
    int getMaxConfigurableSSCSize(U16* size) override { return answer(max_, size); }
    int getCurrentSSCSize(U16* size) override { return answer(current_, size); }

  private:
    // On a negative value the status is 4 and *size is left as it was, so a caller that skips the
    // status would use its own old value.
    static int answer(int value, U16* size) {
        if (value < 0)
            return 4;
        *size = static_cast<U16>(value);
        return 0;
    }
    // Kept as int, because a U16 could not hold the negative value that stands for a failed read.
    int max_;
    int current_;
};

// The static_cast is unchecked and relies on Adapter::create making an Adapter. No pointer to data
// is kept here, so callers pass a new object each time.
std::unique_ptr<Adapter> adapterOver(AdapterData* data) {
    return std::unique_ptr<Adapter>(static_cast<Adapter*>(Adapter::create(data, nullptr)));
}

// Shared by the three creators below, which append their names when called. A test clears it just
// before the factory calls it wants to observe.
std::string trace;

// A null return counts as declining, and the factory goes on to the next creator.
RaidElement* refusing(RaidElementData*, Controller*) {
    trace += "refusing ";
    return nullptr;
}

RaidElement* making(RaidElementData* data, Controller* ctrl) {
    trace += "making ";
    return Adapter::create(data, ctrl);
}

// Registered after making, so its word in the trace would mean the factory went on after an
// element was made.
RaidElement* late(RaidElementData*, Controller*) {
    trace += "late ";
    return nullptr;
}

// The null pointer carries only the type of functor to build; there is no object behind it.
ReCreateMethod functor(RaidElement* (*f)(RaidElementData*, Controller*)) {
    return makeFunctor(static_cast<ReCreateMethod*>(nullptr), f);
}

}  // namespace

TEST(RaidElementFactory, TriesCreatorsInRegistrationOrderUntilOneMakesAnElement) {
    // The factory is a shared instance and nothing here removes the creators again, so code 9
    // stays taken for later tests in the same process. A test that needs an empty slot must use
    // another code, as 7 below.
    RaidElementFactory* factory = RaidElementFactory::getInstance();
    factory->registerCreateMethod(9, functor(&refusing));
    factory->registerCreateMethod(9, functor(&making));
    factory->registerCreateMethod(9, functor(&late));
    trace.clear();
    std::unique_ptr<RaidElement> made(
        factory->create(9, new AdapterDataOxu(nullptr, nullptr), nullptr));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(trace, "refusing making ");
}

TEST(RaidElementFactory, GivesNothingForCodesWithoutCreators) {
    RaidElementFactory* factory = RaidElementFactory::getInstance();
    initRaidLib();
    EXPECT_EQ(factory->create(7, nullptr, nullptr), nullptr);
    // Codes beyond the 16 slots are neither kept nor served.
    factory->registerCreateMethod(16, functor(&making));
    factory->registerCreateMethod(255, functor(&making));
    trace.clear();
    EXPECT_EQ(factory->create(16, nullptr, nullptr), nullptr);
    EXPECT_EQ(factory->create(255, nullptr, nullptr), nullptr);
    // The null results alone would prove little, since making also returns null when its data is
    // null. The empty trace shows that it was not called.
    EXPECT_EQ(trace, "");
}

TEST(RaidElementFactory, AdapterCreatorRefusesAMissingDataObject) {
    initRaidLib();
    EXPECT_EQ(Adapter::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(RaidElementFactory::getInstance()->create(RE_TYPE_ADP, nullptr, nullptr), nullptr);
    std::unique_ptr<RaidElement> made(RaidElementFactory::getInstance()->create(
        RE_TYPE_ADP, new AdapterDataOxu(nullptr, nullptr), nullptr));
    EXPECT_NE(dynamic_cast<Adapter*>(made.get()), nullptr);
    EXPECT_EQ(made->getId(), nullptr);
}

TEST(Adapter, SscSupportFollowsTheConfigurableAndCurrentSizes) {
    struct Case {
        int maxSize, currentSize;
        int status;
        U8 supported, atMax;
    };
    // A size that cannot be read (-1 here) fails the question with its
    // status: an unread size is no answer, and never reads as "supported".
    const Case cases[] = {
        {0, 0, 0, 0, 0},     {100, 100, 0, 1, 1}, {100, 40, 0, 1, 0},
        {100, 140, 0, 0, 0}, {-1, 10, 4, 0, 0},   {100, -1, 4, 0, 0},
    };
    for (const Case& c : cases) {
        auto adapter = adapterOver(new SscData(c.maxSize, c.currentSize));
        // 7 is not an expected answer, so the zeros show that both outputs are written, even when
        // a size cannot be read. For 100/40 they become 1 and 0; for 100/140 the current size is
        // past the maximum and both become 0.
        U8 supported = 7, atMax = 7;
        EXPECT_EQ(adapter->isSSCSupported(&supported, &atMax), c.status)
            << c.maxSize << "/" << c.currentSize;
        EXPECT_EQ(supported, c.supported) << c.maxSize << "/" << c.currentSize;
        EXPECT_EQ(atMax, c.atMax) << c.maxSize << "/" << c.currentSize;
    }
}

// A data object without a controller cannot ask anything: every answer is a
// failure and no output is written.
TEST(Adapter, WithoutAControllerAnswersAreFailuresAndTouchNothing) {
    auto adapter = adapterOver(new AdapterDataOxu(nullptr, nullptr));
    U16 seq = 77;
    EXPECT_EQ(adapter->getseqNum(&seq), -1);
    EXPECT_EQ(seq, 77);
    U32 present = 5;
    // The return type is unsigned, so the failure -1 arrives as 4294967295 and a test for a
    // negative status would miss it.
    EXPECT_EQ(adapter->getPeerIsPresent(&present), static_cast<U32>(-1));
    EXPECT_EQ(present, 5u);
    // No yes/no question answers yes for want of an answer.
    EXPECT_FALSE(adapter->isVolatileKeySupported());
    U8 prState = 9;
    EXPECT_EQ(adapter->getPrState(&prState), -1);
    EXPECT_EQ(prState, 9);
    // The delay is the return value itself, with no status beside it, so 0 for no answer looks the
    // same as a delay of 0.
    EXPECT_EQ(adapter->getPrExecDelay(), 0u);
}

TEST(AdapterData, InterfaceListsEveryOperationInSlotOrder) {
    // Each macro turns an entry of the .def file into its name as a string. All four must be
    // defined before the include, or an entry of the undefined kind would not compile as a string.
    const std::vector<std::string> names = {
#define ADAPTER_OP(R, name, params, args) #name,
#define ADAPTER_OP_DEFAULT(R, name, params, args, fallback) #name,
#define ADAPTER_DATA_OP(R, name, params, args) #name,
#define ADAPTER_DATA_OP_DEFAULT(R, name, params, args, fallback) #name,
#include "libmods/RaidLib/RaidElem/AdapterOps.def"
#undef ADAPTER_OP
#undef ADAPTER_OP_DEFAULT
#undef ADAPTER_DATA_OP
#undef ADAPTER_DATA_OP_DEFAULT
    };
    // An ASSERT, so that a short list ends the test before names[12] and names[84] are indexed.
    // Adding or removing an operation changes this count, and one placed before a checked index
    // also shifts that name.
    ASSERT_EQ(names.size(), 591u);
    EXPECT_EQ(names.front(), "getseqNum");
    EXPECT_EQ(names[12], "beginCtlrPropUpdate");
    EXPECT_EQ(names[84], "getOem");
    EXPECT_EQ(names.back(), "endScheduleUpdate");
    // Names that appear twice each take a slot of their own, so a name alone does not identify a
    // slot.
    EXPECT_EQ(std::count(names.begin(), names.end(), "setBootVd"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "setPersonality"), 2);
}
