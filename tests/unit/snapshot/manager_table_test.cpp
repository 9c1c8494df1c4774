// The manager table and the factories behind it, over controllers that no
// access library knows: nothing here sends a request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

namespace {

// A bare Controller for the table tests. It fills in the pure parts with fixed answers, so two
// objects differ only by the index in their id and by their address, and the address is what the
// tests below compare.
class LooseController : public Controller {
  public:
    // The id is allocated in the base initializer, and id_ then keeps a second pointer to it from
    // controllerIdPtr_. The base is built before the members, so controllerIdPtr_ is already set
    // when id_ reads it.
    explicit LooseController(U32 index)
        : Controller(new QjCtrlId(index, 255)), id_(controllerIdPtr_) {}
    ~LooseController() override { delete id_; }
    const std::string& toString() override { return name_; }
    U8 getStartDisplayId() override { return 0; }
    std::string getOemName() override { return std::string(); }

  private:
    // Owned by this class: the destructor deletes it, so nothing may use the controller's id after
    // the object is gone.
    ControllerId* id_;
    std::string name_ = "loose";
};

// Runs the body on a host with an empty scenario. The body has to put all its findings into one
// string, because that is what comes back for the test to compare.
std::string inChild(const std::function<std::string()>& body) {
    SimHost host(Json::object());
    return host.run(body);
}

}  // namespace

TEST(ManagerTable, OneManagerPerControllerObjectAndAThirtyThirdIsRefused) {
    const std::string out = inChild([] {
        std::vector<std::unique_ptr<LooseController>> ctrls;
        // Indices 0 to 31 fill the table, 32 is the one too many, and 33 stays unasked until the
        // table has been emptied.
        for (U32 i = 0; i < 34; ++i)
            ctrls.push_back(std::make_unique<LooseController>(i));
        std::string text;
        RaidManager* first = RaidManager::getInstance(ctrls[0].get());
        // The conditional covers the whole && expression, so a null first manager reads "differ "
        // as well.
        text += first && RaidManager::getInstance(ctrls[0].get()) == first ? "same " : "differ ";
        int made = first ? 1 : 0;
        for (U32 i = 1; i < 32; ++i) {
            RaidManager* rm = RaidManager::getInstance(ctrls[i].get());
            // Matching getController() rules out sharing: one manager reports one controller, so
            // it could not pass for two different indices. With index 0 counted beforehand, 31
            // passes bring made to 32.
            if (rm && rm != first && rm->getController() == ctrls[i].get())
                ++made;
        }
        text += std::to_string(made) + " ";
        // The table is full: the next controller gets no manager, the known
        // ones still find theirs.
        text += RaidManager::getInstance(ctrls[32].get()) ? "33rd-made " : "33rd-refused ";
        text += RaidManager::getInstance(ctrls[31].get()) ? "31-found " : "31-lost ";
        RaidManager::freeRmList();
        text +=
            RaidManager::getInstance(ctrls[33].get()) ? "after-free-made" : "after-free-refused";
        // Managers are freed while ctrls still exists, since each one holds a pointer to its
        // controller.
        RaidManager::freeRmList();
        return text;
    });
    EXPECT_EQ(out, "same 32 33rd-refused 31-found after-free-made");
}

// A controller whose report is done gives its manager back: the others keep
// theirs, its place is free for another, and asking again makes a new one.
TEST(ManagerTable, ReleasingOneControllerKeepsTheOthersAndFreesItsPlace) {
    const std::string out = inChild([] {
        std::vector<std::unique_ptr<LooseController>> ctrls;
        // One controller more than the table has places: 0 to 31 get managers and 32 waits for a
        // place to come free.
        for (U32 i = 0; i < 33; ++i)
            ctrls.push_back(std::make_unique<LooseController>(i));
        std::vector<RaidManager*> made;
        for (U32 i = 0; i < 32; ++i)
            made.push_back(RaidManager::getInstance(ctrls[i].get()));
        std::string text = RaidManager::getInstance(ctrls[32].get()) ? "full-made " : "full-refused ";
        RaidManager::release(ctrls[5].get());
        RaidManager::release(ctrls[5].get());  // a second time finds nothing
        // This controller was not given a manager, so releasing it must leave the 31 remaining
        // entries alone.
        LooseController unknown(40);
        RaidManager::release(&unknown);
        bool othersKept = true;
        for (U32 i = 0; i < 32; ++i) {
            // Index 5 is skipped because asking for it would make a new manager in the free place,
            // and controller 32 needs that place below. The others must return the very pointers
            // noted in made.
            if (i != 5 && RaidManager::getInstance(ctrls[i].get()) != made[i])
                othersKept = false;
        }
        text += othersKept ? "others-kept " : "others-lost ";
        RaidManager* next = RaidManager::getInstance(ctrls[32].get());
        text += next && next->getController() == ctrls[32].get() ? "place-taken " : "place-lost ";
        // Controller 32 has taken the only free place, which makes 32 entries again, so controller
        // 5 is refused until 32 is released.
        text += RaidManager::getInstance(ctrls[5].get()) ? "again-made" : "again-refused";
        RaidManager::release(ctrls[32].get());
        text += RaidManager::getInstance(ctrls[5].get()) ? " after-release-made" : " after-release-refused";
        RaidManager::freeRmList();
        return text;
    });
    EXPECT_EQ(out, "full-refused others-kept place-taken again-refused after-release-made");
}

TEST(ManagerTable, SecondObjectOfTheSameControllerGetsAManagerOfItsOwn) {
    const std::string out = inChild([] {
        // Both objects carry index 7. The table must tell them apart by object and not by the id
        // they hold.
        LooseController a(7), b(7);
        RaidManager* ra = RaidManager::getInstance(&a);
        RaidManager* rb = RaidManager::getInstance(&b);
        // A null result from either call also ends up as "shared", so "own" stands for two
        // managers that exist and differ.
        const std::string text = ra && rb && ra != rb ? "own" : "shared";
        RaidManager::freeRmList();
        return text;
    });
    EXPECT_EQ(out, "own");
}

// The elements and data objects reach their controller's manager only through
// the lookup; asking first from below makes the manager as getInstance would.
TEST(ManagerTable, TheLookupFromBelowIsTheControllersManager) {
    const std::string out = inChild([] {
        LooseController a(3), b(4);
        // The lookup is asked before getInstance, so it has to make the manager itself. The
        // getInstance call in the next statement must then find that one and not add a second.
        CfgLookup* la = CfgLookup::of(&a);
        std::string text = la && la == RaidManager::getInstance(&a) ? "a-made " : "a-other ";
        text += CfgLookup::of(&a) == la ? "a-kept " : "a-lost ";
        CfgLookup* lb = CfgLookup::of(&b);
        text += lb && lb != la && lb == RaidManager::getInstance(&b) ? "b-own" : "b-shared";
        RaidManager::freeRmList();
        return text;
    });
    EXPECT_EQ(out, "a-made a-kept b-own");
}

namespace {

// Collects one word for each call of the refusing creator, so the expected text shows how often it
// was asked as well as that it was.
std::string gTrace;

// Returning null means "not mine", and the factory goes on to another creator.
RmData* refusing(Controller*) {
    gTrace += "refusing ";
    return nullptr;
}

}  // namespace

// Creators are asked in turn; the configuration data is made for any
// controller, an HBA among them (its compare commands take a manager and
// send nothing through it).
TEST(ManagerTable, CreatorsAreAskedInTurnAndAnHbaGetsAManager) {
    const std::string out = inChild([] {
        LooseController hba(1);
        // The type is set before getInstance, so the controller is already an HBA when the
        // creators are asked.
        hba.getControllerId()->setControllerType(ControllerId::LIB_KIND_IT);
        // Registration has to come before getInstance, which is when the creators are asked. The
        // typed null pointer only tells makeFunctor which functor type to build.
        RmDataFactory::getInstance()->registerCreateMethod(
            makeFunctor(static_cast<RmDataCreateMethod*>(nullptr), &refusing));
        RaidManager* rm = RaidManager::getInstance(&hba);
        // Read after getInstance, when the trace is complete. "made" next to a single "refusing "
        // shows that one refusal does not end the search.
        const std::string text = std::string(rm ? "made " : "none ") + gTrace;
        RaidManager::freeRmList();
        return text;
    });
    EXPECT_EQ(out, "made refusing ");
}

TEST(ManagerTable, SnapshotListsOfANewManagerNeedASnapshot) {
    const std::string out = inChild([] {
        LooseController c(0);
        RaidManager* rm = RaidManager::getInstance(&c);
        VdList* vds = nullptr;
        ReArrayList* arrays = nullptr;
        SpareList* ghs = nullptr;
        // No initialize() has run, so there is nothing to list. The three calls must report -1,
        // not success with an empty list.
        const std::string text = std::to_string(rm->getVdList(&vds)) + " " +
                                 std::to_string(rm->getArrayList(&arrays)) + " " +
                                 std::to_string(rm->getGhsList(&ghs));
        RaidManager::freeRmList();
        return text;
    });
    EXPECT_EQ(out, "-1 -1 -1");
}
