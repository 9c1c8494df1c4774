/*
 * Lets a case in a child process find the host's controllers, take a manager's snapshot and choose
 * the capability answers that snapshot sees. useCaps stores the answers in gCaps and registers
 * capCreator, so a manager made afterwards gets a CapRmData, which hands out Adapters built on
 * CapAdapterData. Those Adapters read gCaps at the moment they are asked, and capData gives back
 * the last CapRmData. The order is therefore useCaps, then snapshot, then capData.
 */
#include "tests/unit/snapshot/SnapshotHarness.h"

#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace snaptest {

namespace {

Caps gCaps;
// Borrowed, not owned; it stays null until a manager is made after useCaps, and each further
// CapRmData replaces it.
RmDataOxu* gCapData = nullptr;

class CapAdapterData : public AdapterDataOxu {
  public:
    explicit CapAdapterData(Controller* controller) : AdapterDataOxu(controller, nullptr) {}

    bool isSupportKxArrayExt() override { return gCaps.extendedArrays; }
    int isEnhancedRaid1Esupported(bool* value) override {
        *value = gCaps.enhancedRaid1E;
        return 0;
    }
    bool isSupportEnclExt() override { return gCaps.extendedEnclList; }
    int isEnclPartnerDevIdSupported(bool* value) override {
        // A failing answer leaves *value as the caller set it.
        if (gCaps.partnerIdsStatus != 0)
            return gCaps.partnerIdsStatus;
        *value = gCaps.partnerIds;
        return 0;
    }
    int isNewFrnCfgAPISupported(bool* value) override {
        *value = gCaps.newForeignApi;
        return 0;
    }
};

class CapRmData : public RmDataOxu {
  public:
    explicit CapRmData(Controller* controller) : RmDataOxu(controller) { gCapData = this; }

    int createAdapter(Adapter** adpPtrP) override {
        *adpPtrP = makeCapAdapter(controllerPtr_);
        return 0;
    }
};

RmData* capCreator(Controller* controller) {
    return controller ? new CapRmData(controller) : nullptr;
}

}  // namespace

std::vector<Controller*> allControllers() {
    // The HBA libraries have no place in these cases.
    isKXOnly = true;
    ControllerMgmt* mgmt = ControllerMgmt::getInstance(255);
    initCtrlMgmt();
    std::vector<Controller*> out;
    ArrayList<ControllerId*>* ids = mgmt->explore();
    // ids may be null, which gives an empty result, and a controller that cannot be detected is
    // left out of it.
    for (U16 i = 0; ids && i < ids->getCount(); ++i) {
        if (Controller* ctrl = mgmt->detect(ids->get(i)))
            out.push_back(ctrl);
    }
    return out;
}

Controller* firstController() {
    const std::vector<Controller*> ctrls = allControllers();
    return ctrls.empty() ? nullptr : ctrls.front();
}

Adapter* makeCapAdapter(Controller* controller) {
    return static_cast<Adapter*>(Adapter::create(new CapAdapterData(controller), controller));
}

RmDataOxu* capData() {
    return gCapData;
}

void setCaps(const Caps& caps) {
    gCaps = caps;
}

void useCaps(const Caps& caps) {
    gCaps = caps;
    // Registered before the first manager, so it is asked before the creator
    // the object model registers then.
    RmDataFactory::getInstance()->registerCreateMethod(
        makeFunctor(static_cast<RmDataCreateMethod*>(nullptr), &capCreator));
}

RaidManager* snapshot(int* status) {
    Controller* ctrl = firstController();
    // Without a controller or manager *status is not written, so the caller's starting value
    // remains.
    RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
    if (rm)
        *status = rm->initialize();
    return rm;
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string text;
    // The separator goes in once text holds something, so {"", "a"} gives "a" with no leading
    // separator.
    for (const std::string& p : parts)
        text += (text.empty() ? "" : sep) + p;
    return text;
}

}  // namespace snaptest
