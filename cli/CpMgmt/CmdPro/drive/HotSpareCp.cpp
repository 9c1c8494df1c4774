/*
 * Makes the selected drives hot spares or takes that role back, with one status row per drive.
 * Both process methods keep the same order: clear the overall status, fetch the command, take the
 * RaidManager, select the drives, judge them, then act. Judging fills one Verdict per drive, at
 * the same index as in the drive list, and endIfUnjudged stands between that pass and the first
 * makeSpare or removeSpare. The add side first turns the named disk groups into one list of
 * arrays, which every drive of the command then shares.
 */
#include "cli/CpMgmt/CmdPro/drive/HotSpareCp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/dg/DgNumbers.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr int kDeviceStateInvalid = 10;
// This text and the next serve as snprintf formats that are given the group number, so a changed
// wording must keep exactly one integer conversion.
constexpr int kDgNotFound = 14;
constexpr int kDgArraysNotFound = 15;
// The spare record names at most this many arrays.
constexpr U16 kMaxSpareArrays = 16;

Resource* words() {
    // The constructors come through here too, by way of spareOperation, so the text must be
    // reachable even while gResStr is still null.
    return gResStr ? gResStr : Resource::getInstance();
}

std::string spareOperation(const char* verb) {
    return std::string(verb) + words()->STR_OBJ_SPARE;
}

ArrayList<unsigned short>* idList(unsigned short id) {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(id);
    return ids;
}

}  // namespace

AddHSPCp::AddHSPCp() {
    std::snprintf(msgStr, sizeof(msgStr), "%s", spareOperation("Add ").c_str());
    OprStr = msgStr;
}

AddHSPCp* AddHSPCp::create(U16 ctlType) {
    return drivepaths::createForRaid<AddHSPCp>(ctlType);
}

ArrayList<unsigned short>* AddHSPCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_ADD_HSP_DRIVE);
}

int AddHSPCp::getDedicatedArrayList(CmdObject* cmd, ArrayList<Array*>** arrays) {
    DEBUG_LOG(3, "Entering AddHSPCp::getDedicatedArrayList");
    *arrays = nullptr;
    DgList* groups = nullptr;
    // A failed read, a null list and an empty list all end with the same message. The list serves
    // only this test; the numbering comes from numberedGroupList below.
    if (rmPtr_->getDgList(&groups) != 0 || !groups || groups->getCount() == 0) {
        std::snprintf(msgStr, sizeof(msgStr), "No %s found.", words()->STR_DG_OBJ);
        return handleOuput(-1, msgStr);
    }
    // A number in the command is an index into this vector: with three groups, 0 to 2 are accepted
    // and 3 gets the kDgNotFound text.
    const std::vector<DiskGroup*> numbered = dgnumbers::numberedGroupList(rmPtr_);
    // Owns the list until release() at the end, so each early return below frees it and leaves
    // *arrays null.
    std::unique_ptr<ArrayList<Array*>> list(new ArrayList<Array*>(4));
    KeyValueAdapter attrs(*cmd->getAttributeList());
    for (int i = 0; i < attrs.count(TOKEN_ARRAYS); ++i) {
        const U16 number = static_cast<unsigned short>(*attrs.get(TOKEN_ARRAYS, i));
        ReArrayList* groupArrays = nullptr;
        // The range test has to stay first: the || keeps numbered[number] from being evaluated for
        // a number past the end. A group in range whose arrays come back null gets the other text.
        if (number >= numbered.size() || !(groupArrays = dgnumbers::arraysOf(numbered[number]))) {
            const int text = number >= numbered.size() ? kDgNotFound : kDgArraysNotFound;
            std::snprintf(msgStr, sizeof(msgStr), words()->getCliMessage(text), number);
            DEBUG_LOG(4, "AddHSPCp::getDedicatedArrayList %s", msgStr);
            return handleOuput(-1, msgStr);
        }
        for (U16 a = 0; a < groupArrays->getCount(); ++a)
            list->add(groupArrays->get(a));
    }
    // More arrays than the spare record holds would dedicate the spare to
    // fewer arrays than were named: refused before any drive changes.
    if (list->getCount() > kMaxSpareArrays) {
        // Sixteen arrays still pass. Groups of 10 and 7 arrays make 17 and end the command here,
        // before the drives are even selected.
        std::snprintf(msgStr, sizeof(msgStr), "A %s can serve at most %u arrays.",
                      words()->STR_OBJ_SPARE, static_cast<unsigned>(kMaxSpareArrays));
        return handleOuput(-1, msgStr);
    }
    DEBUG_LOG(4, "AddHSPCp::getDedicatedArrayList %u arrays", list->getCount());
    *arrays = list.release();
    return 0;
}

int AddHSPCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering AddHSPCp::process");
    overall_.reset();
    CmdObject* cmd = commandOf(parsedObjectPtr);
    if (!cmd)
        return handleOuput(-1, "");
    if (!takeManager(cpControllerPtr))
        return handleOuput(-1, "Memory allocation failed");
    std::memset(msgStr, 0, sizeof(msgStr));

    KeyValueAdapter attrs(*cmd->getAttributeList());
    std::unique_ptr<ArrayList<Array*>> arrays;
    // Without either token the pointer stays null, and that null is what makeSpare receives for a
    // global spare.
    if (attrs.count(TOKEN_DG) > 0 || attrs.count(TOKEN_ARRAYS) > 0) {
        ArrayList<Array*>* made = nullptr;
        const int status = getDedicatedArrayList(cmd, &made);
        // The missing list, not the status value, tells that the command has ended and its block
        // is printed.
        if (!made)
            return status;
        arrays.reset(made);
    }

    ArrayList<PhysicalDevice*> drives(8);
    int result = 0;
    if (!selectDrives(cpControllerPtr, cmd, drives, false, &result))
        return result;

    // The two options work in opposite directions: a spare is revertible unless the token is
    // given, while enclosure affinity is off unless asked for.
    const bool revertible = attrs.count(TOKEN_NONREVERTIBLE) == 0;
    const bool enclAffinity = attrs.count(TOKEN_ENCL_AFFINITY) > 0;
    // Every drive is judged before the first becomes a spare.
    std::vector<Verdict> verdicts(drives.getCount());
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        Verdict& v = verdicts[i];
        // Both flags start false, so a read that fails cannot pass for permission. The second read
        // is made only when the first succeeded and said yes; otherwise configurable stays false
        // and the drive is not acted on.
        bool valid = false;
        bool configurable = false;
        if (readOk(pd->isPdValidToMakeSpare(&valid), kDriveAllowedOps, &v) && valid)
            readOk(pd->isConfigurable(&configurable), kDriveRecord, &v);
        DEBUG_LOG(4, "AddHSPCp::process %s valid=%d configurable=%d", nameOf(pd).c_str(),
                  valid ? 1 : 0, configurable ? 1 : 0);
        if (!valid || !configurable)
            v.refusal = words()->getCliMessage(kDeviceStateInvalid);
    }
    if (endIfUnjudged(drives, verdicts, &result))
        return result;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        if (!verdicts[i].go()) {
            refuse(name, verdicts[i].refusal);
            continue;
        }
        // Each drive gets the same array list, still owned by the smart pointer above, so that
        // pointer must outlive this loop. A failing status goes into the drive's row and the loop
        // moves on.
        const int status = pd->makeSpare(arrays.get(), revertible, enclAffinity);
        DEBUG_LOG(4, "AddHSPCp::process makeSpare on %s: status %d", name.c_str(), status);
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting AddHSPCp::process overall status %d", overall_.value());
    return handleOuput(overall_.value(), "");
}

DeleteHSPCp::DeleteHSPCp() {
    std::snprintf(msgStr, sizeof(msgStr), "%s", spareOperation("Delete ").c_str());
    OprStr = msgStr;
}

DeleteHSPCp* DeleteHSPCp::create(U16 ctlType) {
    return drivepaths::createForRaid<DeleteHSPCp>(ctlType);
}

ArrayList<unsigned short>* DeleteHSPCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_DELETE_HSP_DRIVE);
}

int DeleteHSPCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering DeleteHSPCp::process");
    overall_.reset();
    CmdObject* cmd = commandOf(parsedObjectPtr);
    if (!cmd)
        return handleOuput(-1, "");
    if (!takeManager(cpControllerPtr))
        return handleOuput(-1, "Memory allocation failed");

    ArrayList<PhysicalDevice*> drives(8);
    int result = 0;
    if (!selectDrives(cpControllerPtr, cmd, drives, false, &result))
        return result;

    // Every drive is judged before the first gives up its spare.
    std::vector<Verdict> verdicts(drives.getCount());
    for (U16 i = 0; i < drives.getCount(); ++i) {
        bool valid = false;
        // A refusal is noted only when the read succeeded and said no. A failed read stays in the
        // verdict as its status, so the row can name what was not read.
        if (readOk(drives.get(i)->isPdValidToRemoveSpare(&valid), kDriveAllowedOps, &verdicts[i]) &&
            !valid)
            verdicts[i].refusal = "Device state invalid";
    }
    if (endIfUnjudged(drives, verdicts, &result))
        return result;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        if (!verdicts[i].go()) {
            DEBUG_LOG(4, "DeleteHSPCp::process %s may not give up a spare", name.c_str());
            refuse(name, verdicts[i].refusal);
            continue;
        }
        // The status is only reported: drives that already gave up their spare are not made spares
        // again when a later one fails.
        const int status = pd->removeSpare();
        DEBUG_LOG(4, "DeleteHSPCp::process removeSpare on %s: status %d", name.c_str(), status);
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting DeleteHSPCp::process overall status %d", overall_.value());
    return handleOuput(overall_.value(), "");
}
