// The firmware ids and the element creators: what each id carries and how the
// factory turns data objects into facades.
#include <gtest/gtest.h>

#include <memory>

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ArrayDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpanDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpareDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"

namespace {

// Checks that ids return the numbers they were built from, that the factory wraps a data object in
// the facade its type code names, and that data objects answer from an attached record. The id
// tests use plain stack objects, while the factory test calls initRaidLib before it fetches the
// factory instance. The record tests share one pattern: ask without a record, attach one through
// its setter, then ask again. A second VdId subclass serves only as the foreign operand of the
// equality test.
class OtherVdId : public VdId {
  public:
    // The base receives only the low byte, so 0x0105 reaches VdId as 5, while targetId_ keeps all
    // 16 bits.
    explicit OtherVdId(U16 targetId) : VdId(static_cast<U8>(targetId)), targetId_(targetId) {}
    U16 getTargetId() const override { return targetId_; }
    // Accepts every id, so the false expected from a == other has to come from VdIdOxu's own
    // comparison.
    bool operator==(const VdId&) const override { return true; }

  private:
    U16 targetId_;
};

TEST(VdIdOxu, DisplayIdIsTheLowByteOfTheTargetId) {
    // 260 is 0x0104 and shows as 4, while 255 is the largest target id that shows unchanged.
    struct Case {
        U16 targetId;
        U8 displayId;
    } cases[] = {{0x0105, 5}, {260, 4}, {0, 0}, {255, 255}};
    for (const Case& c : cases) {
        VdIdOxu id(99, c.targetId, 1);
        EXPECT_EQ(id.getDisplayId(), c.displayId) << c.targetId;
        EXPECT_EQ(id.getTargetId(), c.targetId);
    }
    // Starts at display id 5, so a display id that did not follow setTargetId would still read 5.
    VdIdOxu id(0, 0x0105, 1);
    id.setTargetId(7);
    EXPECT_EQ(id.getTargetId(), 7);
    EXPECT_EQ(id.getDisplayId(), 7);
}

TEST(VdIdOxu, EqualByTargetIdAloneAndOnlyToItsOwnKind) {
    // a and b differ in the last argument alone (1 and 9), which equality must ignore.
    VdIdOxu a(0, 3, 1);
    VdIdOxu b(0, 3, 9);
    VdIdOxu c(0, 4, 1);
    OtherVdId other(3);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == other);
}

TEST(FirmwareIds, CarryTheirNumbers) {
    // 0x0123 does not fit in a byte; a device id narrowed to 8 bits would read 0x23 here.
    PdIdOxu pd(2, 7, 0x0123, 252);
    EXPECT_EQ(pd.getEnclIndex(), 2);
    EXPECT_EQ(pd.getSlotNumber(), 7);
    EXPECT_EQ(pd.getDeviceId(), 0x0123);
    EXPECT_EQ(pd.getEnclDeviceId(), 252);
    EXPECT_EQ(ArrayIdOxu(17).getArrayRef(), 17);
    EnclSlotId key(252, 7);
    EXPECT_EQ(key.getEnclId(), 252);
    EXPECT_EQ(key.getSlotNumber(), 7);
}

TEST(ElementFactory, MakesEachFacadeFromItsDataObject) {
    initRaidLib();
    RaidElementFactory* factory = RaidElementFactory::getInstance();

    std::unique_ptr<RaidElement> pd(
        factory->create(RE_TYPE_PD, new PdDataOxu(nullptr, new PdIdOxu(0, 1, 2, 3)), nullptr));
    EXPECT_NE(dynamic_cast<PhysicalDevice*>(pd.get()), nullptr);
    std::unique_ptr<RaidElement> vd(
        factory->create(RE_TYPE_VD, new VdDataOxu(nullptr, new VdIdOxu(0, 1, 1)), nullptr));
    EXPECT_NE(dynamic_cast<VirtualDisk*>(vd.get()), nullptr);
    std::unique_ptr<RaidElement> array(
        factory->create(RE_TYPE_ARRAY, new ArrayDataOxu(nullptr, new ArrayIdOxu(0)), nullptr));
    // The cast is tested first, so ishomogeneous is not called through a null pointer when the
    // factory returns another type.
    EXPECT_TRUE(dynamic_cast<ArrayHmg*>(array.get()) &&
                dynamic_cast<ArrayHmg*>(array.get())->ishomogeneous());
    std::unique_ptr<RaidElement> spare(
        factory->create(RE_TYPE_SPARE, new SpareDataOxu(nullptr, nullptr), nullptr));
    // ASSERT ends the test here on a null facade, because the next line dereferences it. A data
    // object built without an id must give a null id through the facade.
    ASSERT_NE(dynamic_cast<Spare*>(spare.get()), nullptr);
    EXPECT_EQ(spare->getId(), nullptr);
    std::unique_ptr<RaidElement> span(
        factory->create(RE_TYPE_SPAN, new SpanDataOxu(nullptr, nullptr), nullptr));
    ASSERT_NE(dynamic_cast<Span*>(span.get()), nullptr);
    EXPECT_EQ(span->getId(), nullptr);

    for (U8 type : {RE_TYPE_PD, RE_TYPE_VD, RE_TYPE_ARRAY, RE_TYPE_SPARE, RE_TYPE_SPAN})
        EXPECT_EQ(factory->create(type, nullptr, nullptr), nullptr) << int(type);
    // The data object can live on the stack only because an unknown type code must be refused
    // without taking ownership of it.
    SpanDataOxu unclaimed(nullptr, nullptr);
    EXPECT_EQ(factory->create(7, &unclaimed, nullptr), nullptr);
}

TEST(FirmwareRecordData, AnswerFromTheirRecordOrRefuse) {
    KX_SPAN spanRecord = {};
    spanRecord.startBlock = 2048;
    spanRecord.numBlocks = 4096;
    SpanDataOxu span(nullptr, nullptr);
    // 77 is a marker: a refused call must return -1 and leave the output as it was.
    U64 value = 77;
    EXPECT_EQ(span.getStartBlock(&value), -1);
    EXPECT_EQ(value, 77u);
    span.setKxSpan(&spanRecord);
    EXPECT_EQ(span.getStartBlock(&value), 0);
    EXPECT_EQ(value, 2048u);
    EXPECT_EQ(span.getNumberOfBlocks(&value), 0);
    EXPECT_EQ(value, 4096u);

    KX_SPARE spareRecord = {};
    spareRecord.type = 0x06;  // revertible, enclosure affinity
    SpareDataOxu spare(nullptr, nullptr);
    bool flag = false;
    EXPECT_EQ(spare.isRevertible(&flag), -1);
    spare.setKxSpare(&spareRecord);
    EXPECT_EQ(spare.isRevertible(&flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(spare.isEnclAffinity(&flag), 0);
    EXPECT_TRUE(flag);
    // The data object reads through the pointer it was given, so this change shows without a
    // second setKxSpare. The flag is still true from the call before, so false must really be
    // written.
    spareRecord.type = 0x01;  // dedicated only
    spare.isEnclAffinity(&flag);
    EXPECT_FALSE(flag);

    KX_ARRAY_EXT arrayRecord = {};
    arrayRecord.size = 123456;
    arrayRecord.arrayRef = 9;
    ArrayDataOxu array(nullptr, new ArrayIdOxu(9));
    bool missing = false;
    U16 ref = 0;
    // Having no record is an answer here, not a refusal: the call returns 0 and reports the array
    // as missing, while getSize and getArrRef return -1.
    EXPECT_EQ(array.isArrMissing(&missing), 0);
    EXPECT_TRUE(missing);
    EXPECT_EQ(array.getSize(&value), -1);
    EXPECT_EQ(array.getArrRef(&ref), -1);
    array.setKxArrayExt(&arrayRecord);
    EXPECT_EQ(array.isArrMissing(&missing), 0);
    EXPECT_FALSE(missing);
    EXPECT_EQ(array.getSize(&value), 0);
    EXPECT_EQ(value, 123456u);
    EXPECT_EQ(array.getArrRef(&ref), 0);
    EXPECT_EQ(ref, 9);
    // The resize request carries the standard record only.
    U64 size = 100;
    // The attached record is the extended one, so the request is refused and its size must stay
    // 123456.
    EXPECT_EQ(array.reSizeArray(&size), -1);
    EXPECT_EQ(arrayRecord.size, 123456u);
}

}  // namespace
