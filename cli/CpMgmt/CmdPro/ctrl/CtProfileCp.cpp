// The profile processor. The list comes in two reads: the 80-byte head tells
// how many entries follow and how long each is, the second read takes the
// whole list. The counts are the controller's word; every entry visited lies
// inside the bytes the second read had room for.
#include "cli/CpMgmt/CmdPro/ctrl/CtProfileCp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The first read asks for exactly one list struct, so its bytes can be copied over
// KX_CTRL_PROFILE_LIST without a length check.
constexpr U16 kHeadRead = sizeof(KX_CTRL_PROFILE_LIST);
// Entries start at this offset within the head struct itself, so the length of a list is counted
// from here and not from kHeadRead.
constexpr size_t kListOffset = offsetof(KX_CTRL_PROFILE_LIST, profileList);
// Value of requestedProfileId when no change waits for a restart. It lies above kMaxProfileId, so
// no id that set accepts can equal it.
constexpr U16 kNothingPending = 0xFFFF;
constexpr U16 kMaxProfileId = 255;
constexpr int kOemCode2 = 2;
// What profiles can do on this controller (supportProfileChange).
constexpr U8 kProfilesSelectable = 1;

// Walks from processor to controller to RaidManager to adapter and gives null as soon as one step
// fails. The adapter pointer can be null even when getAdapter reports 0, so callers test the
// result. They use it without deleting it.
Adapter* adapterOf(CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adp = nullptr;
    if (!rm || rm->getAdapter(&adp) != 0)
        return nullptr;
    return adp;
}

// Only the JBOD personality depends on the maker's code: with code 2 it reads eHBA, with another
// code JBOD. A personality outside the four cases gives Undefined, so a row is still shown for it.
const char* modeText(U8 personality, int oem) {
    switch (personality) {
        case KX_CTRL_PERSONALITY_RAID:
            return "RAID";
        case KX_CTRL_PERSONALITY_HBA:
            return "HBA";
        case KX_CTRL_PERSONALITY_SDS:
            return "SDS";
        case KX_CTRL_PERSONALITY_JBOD:
            return oem == kOemCode2 ? "eHBA" : "JBOD";
        default:
            return "Undefined";
    }
}

const char* yesNo(bool value) {
    return value ? "Yes" : "No";
}

}  // namespace

CtProfileCp* CtProfileCp::create(U16 ctlType) {
    return createForRaidController<CtProfileCp>(ctlType);
}

ArrayList<unsigned short>* CtProfileCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_PRFL_INFO);
    return ids;
}

// The short names here must match the keys formOpPrflStat writes, so a renamed column has to
// change in both places. Mode is the one key without a legend entry.
std::string CtProfileCp::getProfileLegends() {
    return "ProfID=Profile ID|MaxPhyDrv=Maximum Physical Drives|MaxLD=Maximum Logical Drives\n"
           "MaxPCIeDev=Maximum PCIe Devices|MaxAHCIDev=Maximum AHCI Devices\n"
           "Dflt=Default Profile|WBSup=Write Back Support|Curr=Current Profile\n"
           "Optm=Optimal Profile|Pend=Pending Profile|Cmp=Compatible Profile";
}

// Fills one table row. The caller passes the same row object for each profile, so the row is
// cleared before the new values go in. A null profileIdText gives an empty ProfID, and compatible
// counts as Yes for any value but 0. The status argument is not used.
void CtProfileCp::formOpPrflStat(int /*status*/, std::string mode, char* profileIdText, int maxPd,
                                 int maxLd, int maxNVMe, int maxAHCI, bool optimized,
                                 int compatible, bool isDefault, bool isCurrent, bool isPending,
                                 bool isWBSupported, json::Object& row) {
    row.Clear();
    row["Mode"] = json::String(mode);
    row["ProfID"] = json::String(profileIdText ? profileIdText : "");
    row["MaxPhyDrv"] = json::Number(static_cast<long>(maxPd));
    row["MaxLD"] = json::Number(static_cast<long>(maxLd));
    row["MaxPCIeDev"] = json::Number(static_cast<long>(maxNVMe));
    row["MaxAHCIDev"] = json::Number(static_cast<long>(maxAHCI));
    row["Dflt"] = json::String(yesNo(isDefault));
    row["Curr"] = json::String(yesNo(isCurrent));
    row["Optm"] = json::String(yesNo(optimized));
    row["Pend"] = json::String(yesNo(isPending));
    row["WBSup"] = json::String(yesNo(isWBSupported));
    row["Cmp"] = json::String(yesNo(compatible != 0));
}

// Reads the list in two steps and adds the rows to arrSuccess without clearing it, which process
// does beforehand. The row argument is working space and ends up holding the last profile. Every
// failing return comes before the first Insert, so -1 never leaves part of a list behind.
int CtProfileCp::getCtrlProfileInfo(CpController* cpControllerPtr, json::Object& row) {
    DEBUG_LOG(3, "Entering CtProfileCp::getCtrlProfileInfo");
    Adapter* adp = adapterOf(cpControllerPtr);
    if (!adp)
        return -1;
    // The maker's code names the modes; a report without it fails as an
    // unread profile list does.
    int oem = 0;
    if (adp->getOem(&oem) != 0)
        return -1;

    std::vector<U8> head(kHeadRead, 0);
    if (adp->getProfileData(head.data(), kHeadRead) != 0)
        return -1;
    KX_CTRL_PROFILE_LIST list;
    std::memcpy(&list, head.data(), sizeof(list));
    // The current and pending ids come from this first read and are compared with each entry
    // below. The second read supplies only the entry bytes.
    const U16 curProfileId = list.curProfileId;
    const U16 requestedProfileId = list.requestedProfileId;
    const U32 entrySize = list.profileEntrySize;
    const U32 entryCount = list.profileEntryCount;

    // Room for 64 bytes per entry after the head. A list too long for one
    // request cannot be read whole, so it is refused rather than read cut.
    const U32 wanted = static_cast<U32>(kListOffset + static_cast<size_t>(entryCount) *
                                                          sizeof(KX_CTRL_PROFILE_ENTRY));
    DEBUG_LOG(4, "CtProfileCp::getCtrlProfileInfo count=%u entrySize=%u length=%u", entryCount,
              entrySize, wanted);
    // getProfileData gets its length as a U16, so 65535 is the longest request. Without this test
    // the cast below would shorten it: 65600 would become 64.
    if (wanted > 0xFFFF) {
        DEBUG_LOG(4, "CtProfileCp::getCtrlProfileInfo list of %u entries does not fit a read",
                  entryCount);
        return -1;
    }
    std::vector<U8> bytes(wanted, 0);
    if (adp->getProfileData(bytes.data(), static_cast<U16>(wanted)) != 0)
        return -1;

    // Entries are stepped by the controller's entry size; only those that
    // lie whole inside the buffer are visited.
    U32 visit = 0;
    // An entry size of 0 leaves visit at 0, which avoids the division and yields no rows. With 10
    // entries the list has 640 bytes: at 64 bytes each all 10 are visited, at 128 only 640 / 128 =
    // 5, and at 48 the quotient 13 is held to the count of 10.
    if (entrySize > 0)
        visit = std::min<U32>(entryCount, static_cast<U32>((wanted - kListOffset) / entrySize));
    if (visit < entryCount)
        DEBUG_LOG(4, "CtProfileCp::getCtrlProfileInfo %u of %u entries fit the list read", visit,
                  entryCount);
    for (U32 i = 0; i < visit; ++i) {
        KX_CTRL_PROFILE_ENTRY e;
        // Entries may be shorter or longer than the struct. Fields beyond a short entry stay 0
        // through this memset, and the tail of a long one is skipped because the copy stops at
        // sizeof(e) while the step stays entrySize.
        std::memset(&e, 0, sizeof(e));
        std::memcpy(&e, bytes.data() + kListOffset + static_cast<size_t>(i) * entrySize,
                    std::min<size_t>(entrySize, sizeof(e)));
        char idText[8];
        std::snprintf(idText, sizeof(idText), "%u", static_cast<unsigned>(e.profileId));
        formOpPrflStat(0, modeText(e.personalityMode, oem), idText, e.maxPdCount, e.maxLdCount,
                       e.maxNVMeCount, e.maxAHCICount, e.flags.isOptimizedProfile != 0,
                       e.flags.isCompatibleWithCurTopology, e.flags.isDefaultProfile != 0,
                       e.profileId == curProfileId, e.profileId == requestedProfileId,
                       e.flags.isWBSupported != 0, row);
        arrSuccess.Insert(row);
    }
    DEBUG_LOG(3, "Exiting CtProfileCp::getCtrlProfileInfo");
    return 0;
}

// Serves both show and set. Controller support is asked for first, so an unsupported controller
// gives the same answer to either command. A null adapter, an object that is not a CmdObject or
// another token returns -1 with no message from here.
int CtProfileCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CtProfileCp::process");
    // The rows live in a member, so without this a second run of the same processor would repeat
    // those of the first.
    arrSuccess.Clear();
    Adapter* adp = adapterOf(cpControllerPtr);
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!adp || !cmd)
        return -1;

    U8 support = 0;
    // A failed query counts as no support and ends in the message below.
    if (adp->getProfileMgmtSupport(&support) != 0)
        support = 0;
    DEBUG_LOG(4, "CtProfileCp::process supportProfileChange=%d", support);
    if (support == 0)
        return handleOuput(-1, "Profile management operations are not supported");

    if (parsedObjectPtr->getTokenId() == TOKEN_SHOW) {
        objResp.Clear();
        if (getCtrlProfileInfo(cpControllerPtr, objResp) != 0) {
            // The failure's status is the low byte of -1; it has no text.
            const int status = -1 & 0xFF;
            return handleOuput(status, getfwerrordescription(status));
        }
        // A controller that reports no profiles adds neither table nor legend, and the command
        // still returns 0.
        if (!arrSuccess.Empty()) {
            objObj["Controller Properties"] = arrSuccess;
            objObj["Legacy Message"] = json::String(getProfileLegends());
        }
        DEBUG_LOG(3, "Exiting CtProfileCp::process");
        return 0;
    }

    if (parsedObjectPtr->getTokenId() != TOKEN_SET)
        return -1;
    // Show needs only a support value other than 0, while set needs exactly 1. With a value of 2
    // the list is printed but a change is refused here.
    if (support != kProfilesSelectable)
        return handleOuput(-1, "Set profile not supported");
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    KeyValue* idAttr = attrs.get(TOKEN_PROFILE_ID, 0);
    // The whole number is judged: 65536 is not profile 0.
    const U32 typedId = idAttr ? idAttr->getIntValue() : 0;
    adp = adapterOf(cpControllerPtr);
    if (!adp)
        return -1;
    // This test has to precede the cast to U16, which would drop the upper bits of a larger
    // number.
    if (typedId > kMaxProfileId)
        return handleOuput(-1, "Invalid profile id");
    const U16 profileId = static_cast<U16>(typedId);

    KX_CTRL_PROFILE_LIST head;
    // The read status is not tested before the ids are compared. If a failed read leaves the head
    // untouched, the requested id is 0 and not 0xFFFF, so the shortcut below is not taken and the
    // request goes on.
    std::memset(&head, 0, sizeof(head));
    const int listStatus = adp->getProfileData(reinterpret_cast<U8*>(&head), kHeadRead);
    DEBUG_LOG(4, "CtProfileCp::process profile list status=%d current=%d requested=%d", listStatus,
              head.curProfileId, head.requestedProfileId);
    // Both conditions matter. With profile 3 current and nothing pending, asking for 3 stops here.
    // With 3 current and 5 pending, asking for 3 is still sent to the controller.
    if (head.curProfileId == profileId && head.requestedProfileId == kNothingPending)
        return handleOuput(listStatus, "No change in profile settings");

    KX_CTRL_PERSONALITY_INFO personality;
    std::memset(&personality, 0, sizeof(personality));
    int status = adp->getPersonality(&personality);
    if (status != 0)
        return handleOuput(status, "Failed to get personality settings");

    // The personality bitmap just read is handed back unchanged, so the profile id is the only new
    // value in the request. That is why a failed getPersonality ends the command before this call.
    status = adp->setPersonality(personality.personalityBitmap, profileId);
    DEBUG_LOG(4, "CtProfileCp::process setPersonality(%d, %d) status=%d",
              personality.personalityBitmap, profileId, status);
    char text[120];
    if (status == 0) {
        std::snprintf(text, sizeof(text), "ProfileID %d %s", profileId, "has been set");
        return handleOuput(0, text);
    }
    // This status is not 0 but still means the profile was accepted, so it is reported as success
    // with a hint to reboot. It must be tested before the general failure return below.
    if (status == OXU_STAT_OK_REBOOT_REQUIRED) {
        std::snprintf(text, sizeof(text), "ProfileID %d %s", profileId,
                      "has been set. Please reboot the system for the changes to take effect");
        return handleOuput(0, text);
    }
    DEBUG_LOG(3, "Exiting CtProfileCp::process status=%d", status);
    return handleOuput(status, getfwerrordescription(status));
}
