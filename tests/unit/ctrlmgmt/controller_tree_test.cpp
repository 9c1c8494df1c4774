// The controller class tree, its type lists and ids, the factory and the
// detect-method lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "libmods/CtrlMgmt/Cddp/CddpData.h"
#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"
#include "libmods/CtrlMgmt/ControllerFactory.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/CtrlMgmt/Ctrl/ZuqCtrl/ZuqSasHwrController.h"
#include "libmods/CtrlMgmt/ExpLd.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DataProvider.h"
#include "libmods/DataPro/DpParams.h"

namespace {

// Controllers are released through deleteSelf, not a plain delete. unique_ptr does not call its
// deleter on null, so there is no check here.
struct ControllerDeleter {
    void operator()(Controller* c) const { c->deleteSelf(); }
};
typedef std::unique_ptr<Controller, ControllerDeleter> ControllerPtr;

std::vector<U16> typesOf(const ControllerTypeList& list) {
    std::vector<U16> types;
    for (U16 i = 0; i < list.getCount(); ++i)
        types.push_back(list.getControllerType(i));
    return types;
}

// Lets a test write a type list inline, as in makeList({4, 11}). The capacity of 32 is far above
// what the tests pass, so no type is dropped on the way in.
struct makeList : ControllerTypeList {
    makeList(std::initializer_list<U16> types) : ControllerTypeList(32) {
        for (U16 t : types)
            add(t);
    }
};

}  // namespace

TEST(ControllerTree, TypeListsRecordConstructionOrder) {
    // The controller hands back the very id pointer it was given, so the id has to outlive it.
    // Declared first, it is destroyed last.
    QjCtrlId raidId(0, ControllerId::DISPLAY_ID_NONE);
    ControllerPtr raid(ZuqSasHwrController::create(&raidId));
    // The order is compared, not just the contents: a controller's own type comes last, after the
    // more general levels. The IT controller below shares only 0 and 1 with this list.
    EXPECT_EQ(typesOf(raid->getControllerTypeList()), (std::vector<U16>{0, 1, 4, 2, 5, 10, 11, 7}));

    QjItCtrlId itId(0, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, ControllerId::DISPLAY_ID_NONE);
    ControllerPtr it(QjItController::create(&itId));
    EXPECT_EQ(typesOf(it->getControllerTypeList()), (std::vector<U16>{0, 1, 15}));
}

TEST(ControllerTree, ConcreteClassesAnswerTheirIdentity) {
    QjCtrlId raidId(3, ControllerId::DISPLAY_ID_NONE);
    QjItCtrlId itId(1, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, ControllerId::DISPLAY_ID_NONE);
    ControllerPtr raid(ZuqSasHwrController::create(&raidId));
    ControllerPtr it(QjItController::create(&itId));

    struct Case {
        Controller* controller;
        ControllerId* id;
        U16 type;
        const char* text;
    } cases[] = {
        {raid.get(), &raidId, 7, "ZUQ Sas Controller"},
        {it.get(), &itId, 15, "CorbeLix IT Controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.controller->getControllerType(), c.type);
        EXPECT_EQ(c.controller->toString(), c.text);
        EXPECT_EQ(c.controller->getOemName(), "ZUQ");
        EXPECT_EQ(c.controller->getStartDisplayId(), 0);
        // Compares addresses: the controller refers to the caller's id and not to a copy.
        EXPECT_EQ(c.controller->getControllerId(), c.id);
    }
    EXPECT_EQ(Controller::getdisplayIdOffset(), 0);
    // The texts are built once for the process.
    EXPECT_EQ(&raid->toString(), &raid->toString());
}

TEST(ControllerTree, BestMatchTakesTheLatestSharedType) {
    QjCtrlId raidId(0, ControllerId::DISPLAY_ID_NONE);
    ControllerPtr raid(ZuqSasHwrController::create(&raidId));
    auto* zuq = dynamic_cast<ZuqSasHwrController*>(raid.get());
    ASSERT_NE(zuq, nullptr);

    // Both 4 and 11 are in this controller's list 0, 1, 4, 2, 5, 10, 11, 7, and 11 stands later,
    // so it wins. When nothing is shared, as with 15 and 3 or an empty list, the answer is 255.
    EXPECT_EQ(zuq->getBestMatchControllerType(makeList({4, 11})), 11);
    EXPECT_EQ(zuq->getBestMatchControllerType(makeList({0})), 0);
    EXPECT_EQ(zuq->getBestMatchControllerType(makeList({15, 3})), 255);
    EXPECT_EQ(zuq->getBestMatchControllerType(makeList({})), 255);

    QjItCtrlId itId(0, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, ControllerId::DISPLAY_ID_NONE);
    ControllerPtr it(QjItController::create(&itId));
    auto* qjIt = dynamic_cast<QjItController*>(it.get());
    ASSERT_NE(qjIt, nullptr);
    // Unlike the RAID class, this one answers 0 and not 255 when no type is shared.
    EXPECT_EQ(qjIt->getBestMatchControllerType(makeList({4, 11})), 0);
    EXPECT_EQ(qjIt->getBestMatchControllerType(makeList({})), 0);
}

TEST(ControllerTypeList, IgnoresAddsBeyondCapacityAndAnswersNoTypeOutOfRange) {
    ControllerTypeList list(2);
    list.add(7);
    list.add(11);
    // The list holds two types, so this third add changes neither the count nor the entries.
    list.add(15);
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getControllerType(1), 11);
    EXPECT_EQ(list.getControllerType(2), 255);
    // The range is checked against the count, not the capacity: there is room for four types here,
    // but none has been added.
    EXPECT_EQ(ControllerTypeList(4).getControllerType(0), 255);
}

TEST(ControllerId, FreshIdsAreUnnumbered) {
    QjCtrlId raid(2, ControllerId::DISPLAY_ID_NONE);
    EXPECT_EQ(raid.getDisplayId(), 255);
    EXPECT_EQ(raid.getControllerType(), 0);
    EXPECT_EQ(raid.getCtrlId(), 2u);

    // Library indexes keep their full width (the IT and IR libraries put their
    // type in the top byte).
    QjItCtrlId it(0x10000102, 0x1234, 0x1f, 7, 0xabcd, 0x8135, 255);
    it.setControllerType(ControllerId::LIB_KIND_IT);
    it.setDisplayId(3);
    // The values use the high digits of their fields, so a narrower member would show: cut to 16
    // bits, this index would come back as 0x0102.
    EXPECT_EQ(it.getCtrlId(), 0x10000102u);
    EXPECT_EQ(it.getBus(), 0x1234u);
    EXPECT_EQ(it.getDev(), 0x1f);
    EXPECT_EQ(it.getFunc(), 7);
    EXPECT_EQ(it.getDomain(), 0xabcd);
    EXPECT_EQ(it.getAdapterStatus(), 0x8135u);
    EXPECT_EQ(it.getControllerType(), 15);
    EXPECT_EQ(it.getDisplayId(), 3);
}

namespace {

// Stays -1 until recordingCreate runs, then holds the library index of the id it was given.
int createdFor = -1;

// Returns null just as an empty slot does, so the tests tell the two apart by createdFor. The cast
// relies on the tests passing a QjCtrlId.
Controller* recordingCreate(ControllerId* id) {
    createdFor = static_cast<int>(static_cast<QjCtrlId*>(id)->getCtrlId());
    return nullptr;
}

}  // namespace

TEST(ControllerFactory, EmptyAndOutOfRangeSlotsCreateNothing) {
    ControllerFactory* factory = ControllerFactory::getInstance();
    QjCtrlId id(9, ControllerId::DISPLAY_ID_NONE);
    // Slot 3 is within range but has no creator, while 32 and 0xFFFF lie beyond the slots; all of
    // them give null.
    EXPECT_EQ(factory->create(3, &id), nullptr);
    EXPECT_EQ(factory->create(32, &id), nullptr);
    EXPECT_EQ(factory->create(0xFFFF, &id), nullptr);

    // Registering out of range is ignored rather than written past the slots.
    factory->registerCreateMethod(40, makeFunctor((ControllerCreateMethod*)0, &recordingCreate));
    EXPECT_EQ(factory->create(40, &id), nullptr);
    // The null result above would look the same if the creator had run, so this is what shows that
    // it was never called.
    EXPECT_EQ(createdFor, -1);

    factory->registerCreateMethod(30, makeFunctor((ControllerCreateMethod*)0, &recordingCreate));
    EXPECT_EQ(factory->create(30, &id), nullptr);
    // The creator in slot 30 did run, with the id whose library index is 9.
    EXPECT_EQ(createdFor, 9);
}

namespace {

unsigned short answerNone(CddpData*) {
    return 255;
}
unsigned short answerSeven(CddpData*) {
    return 7;
}
unsigned short answerNine(CddpData*) {
    return 9;
}
// Depends on the device, so one list can give different answers for two devices.
unsigned short answerByDevice(CddpData* data) {
    return data->getDeviceId() == 0x5B ? 42 : 255;
}

// The null pointer only tells makeFunctor which functor type to build; there is no object behind
// it.
ControllerDetectMethod method(unsigned short (*f)(CddpData*)) {
    return makeFunctor((ControllerDetectMethod*)0, f);
}

}  // namespace

TEST(ControllerDetectMethodList, FirstAnswerOtherThanNoTypeWins) {
    CddpData data(0x5B, 0x1, 0x1000, 0x2);
    ControllerDetectMethodList list;
    // An empty list gives the same 255 as a list whose methods all decline.
    EXPECT_EQ(list.detect(&data), 255);

    list.add(method(&answerNone));
    EXPECT_EQ(list.detect(&data), 255);
    list.add(method(&answerByDevice));
    list.add(method(&answerSeven));
    // For device 0x5B the first method declines with 255, the second answers 42, and the 7 behind
    // it is not taken.
    EXPECT_EQ(list.detect(&data), 42);

    CddpData other(0x10, 0x1, 0x1000, 0x2);
    // Device 0x10 makes the second method decline too, so the third one decides.
    EXPECT_EQ(list.detect(&other), 7);
}

TEST(ControllerDetectMethodList, AThirtyThirdMethodIsIgnored) {
    CddpData data(0, 0, 0, 0);
    ControllerDetectMethodList list;
    for (int i = 0; i < 32; ++i)
        list.add(method(&answerNone));
    // The only method here that would answer something other than 255, so the 255 below shows that
    // it was dropped and not just left uncounted.
    list.add(method(&answerNine));
    EXPECT_EQ(list.getCount(), 32);
    EXPECT_EQ(list.detect(&data), 255);
}

TEST(ControllerDetectMethodList, ALevelWithoutMethodsAnswersItsOwnType) {
    CddpData data(0, 0, 0, 0);
    // A missing list and an empty one both fall back to the type passed in, 7 and 15 here; once a
    // method answers, its 9 replaces that type.
    EXPECT_EQ(ControllerDetectMethodList::detectOrOwnType(nullptr, &data, 7), 7);
    ControllerDetectMethodList empty;
    EXPECT_EQ(ControllerDetectMethodList::detectOrOwnType(&empty, &data, 15), 15);
    ControllerDetectMethodList one;
    one.add(method(&answerNine));
    EXPECT_EQ(ControllerDetectMethodList::detectOrOwnType(&one, &data, 15), 9);
}

TEST(ExpLd, ReportsNoOperatingSystemNames) {
    ExpLd* expLd = ExpLd::GetInstance(0);
    ASSERT_NE(expLd, nullptr);
    // The argument does not select an instance: 0 and 7 give the same object.
    EXPECT_EQ(expLd, ExpLd::GetInstance(7));
    char name[16];
    // Filled with a known character so that any write shows. The calls have to return 0 and leave
    // the buffer as it was, without even a terminating zero.
    std::memset(name, 'x', sizeof(name));
    EXPECT_EQ(expLd->ExposeLdsToOs(nullptr, 0, 1), 0);
    EXPECT_EQ(expLd->GetOSDriveName(0, name, nullptr), 0);
    EXPECT_EQ(expLd->GetOSPDDriveName(0, name, nullptr), 0);
    EXPECT_EQ(expLd->GetOSDriveNameForView(0, name, nullptr), 0);
    for (char c : name)
        EXPECT_EQ(c, 'x');
}

namespace {

// Carries no payload, just the type by which a controller picks a provider.
class FakeParams : public DpParams {
  public:
    explicit FakeParams(enumPrmType type) : DpParams(nullptr, 0), type_(type) {}
    enumPrmType getPrmType() override { return type_; }

  private:
    enumPrmType type_;
};

// Serves a single parameter type with a fixed answer. It notes the id found in the parameters at
// the moment of the call, which shows that the controller had set it before passing them on.
class FakeProvider : public DataProvider {
  public:
    FakeProvider(int type, int answer) : type_(type), answer_(answer) {}
    int execute(DpParams* params) override {
        ++calls;
        seenId = params->getControllerId();
        return answer_;
    }
    bool isSupported(int prmType) override { return prmType == type_; }

    int calls = 0;
    ControllerId* seenId = nullptr;

  private:
    int type_;
    int answer_;
};

}  // namespace

TEST(ControllerExecute, TheFirstProviderServingTheTypeAnswers) {
    QjCtrlId id(1, ControllerId::DISPLAY_ID_NONE);
    ControllerPtr ctrl(ZuqSasHwrController::create(&id));
    // dcmdA and dcmdB serve the same type with different answers, so the result tells which one
    // ran. scsi is added first but serves another type and has to be passed over.
    FakeProvider scsi(DCDBPRMTYPE, 11), dcmdA(DCMDPRMTYPE, 0x8046), dcmdB(DCMDPRMTYPE, 5);
    ctrl->addDataProvider(&scsi);
    ctrl->addDataProvider(&dcmdA);
    ctrl->addDataProvider(&dcmdB);

    FakeParams dcmd(DCMDPRMTYPE);
    // The non-zero answer comes back unchanged and does not send the command on to dcmdB.
    EXPECT_EQ(ctrl->execute(&dcmd), 0x8046);
    EXPECT_EQ(dcmd.getControllerId(), &id);
    EXPECT_EQ(dcmdA.seenId, &id);
    EXPECT_EQ(scsi.calls + dcmdB.calls, 0);

    // No provider for the type: nothing is sent.
    FakeParams nvme(NVMEPRMTYPE);
    EXPECT_EQ(ctrl->execute(&nvme), -1);
    // The one call counted is the earlier dcmd to dcmdA.
    EXPECT_EQ(scsi.calls + dcmdA.calls + dcmdB.calls, 1);

    QjCtrlId bareId(2, ControllerId::DISPLAY_ID_NONE);
    ControllerPtr bare(ZuqSasHwrController::create(&bareId));
    // With no providers attached the answer is -1 again, and null parameters give the same instead
    // of being dereferenced.
    EXPECT_EQ(bare->execute(&dcmd), -1);
    EXPECT_EQ(bare->execute(nullptr), -1);
}
