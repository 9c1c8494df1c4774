// The free-space report. A disk group's free segments are those of its first
// array: every array of a group is cut the same way, so a segment's usable
// size is what it gives on one array times the number of arrays.
#include "cli/CpMgmt/CmdPro/dg/CpShowFreeSpc.h"

#include <memory>

#include "cli/CpMgmt/CmdPro/dg/DgNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/ArraySpaceInfo.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

using dgnumbers::arraysOf;
using dgnumbers::firstVdOf;
using dgnumbers::forEachNumberedGroup;
using dgnumbers::kAllGroups;

// No length goes to the size converters in getfreespace, so this must cover the longest text they
// write, with its ending zero.
constexpr size_t kSizeText = 32;

U16 targetIdOf(VirtualDisk* vd) {
    // The cast gives null for an id of another kind, so both that and a missing drive read as
    // target 0.
    auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
    return id ? id->getTargetId() : 0;
}

// Usable blocks in KiB. Other block sizes are taken in whole units of 1024
// blocks first, so the text never shows more than is there.
U64 toKiB(U64 blocks, U16 blockSize) {
    // Size 0 means getfreespace could not learn the block size; it is then counted like 512, at
    // two blocks to a KiB, and an odd last block is dropped.
    if (blockSize == 0 || blockSize == 512)
        return blocks / 2;
    // With 4096-byte blocks, 2500 blocks hold 10000 KiB, but 2500 / 1024 gives 2 whole units and
    // so 8192 KiB: the result is rounded down.
    return static_cast<U64>(blockSize) * (blocks / 1024);
}

// Appends the rows of `from` to `to` with "ID" running on from *id.
void appendRenumbered(const json::Array& from, json::Array& to, int* id) {
    for (json::Array::const_iterator it = from.Begin(); it != from.End(); ++it) {
        // The row is copied before its number changes, so `from` keeps its own numbering.
        json::Object row = static_cast<const json::Object&>(*it);
        // With *id at 3, two rows numbered 0 and 1 become 3 and 4 and *id is left at 5, ready for
        // the next group.
        row["ID"] = json::Number(static_cast<long>((*id)++));
        to.Insert(row);
    }
}

}  // namespace

CpShowFreeSpc* CpShowFreeSpc::create(U16 ctlType) {
    return createForRaidController<CpShowFreeSpc>(ctlType);
}

ArrayList<unsigned short>* CpShowFreeSpc::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SHOW_FREESPACE);
    return ids;
}

std::string CpShowFreeSpc::getLegends() {
    if (isOEMzr)
        return "ID=Index|DG=Array |AftrVD=Identify Freespace After LD \n";
    return "ID=Index|DG=Drive Group|AftrVD=Identify Freespace After VD \n";
}

int CpShowFreeSpc::returnStatus(int retCode, std::string opStat) {
    const std::string text =
        settledDescription(retCode, opStat, "Show Freespace Succeeded", "Show Freespace Failed");
    setError(retCode, text);
    return retCode;
}

// Walks the layout of the group's first array in order. A segment with a virtual drive only sets
// what "AftrVD" will say; a free one becomes a row. The segments VD 0, free, free thus give two
// rows, the first with "AftrVD" 0 and the second with "-".
int CpShowFreeSpc::getfreespace(RaidManager* rmPtr, json::Array& freespace, U32 dg,
                                U32 nonEpdDGCntBfr) {
    DEBUG_LOG(3, "Entering CpShowFreeSpc::getfreespace dg=%u", dg);
    DgList* dgList = nullptr;
    // The position is checked against the list as a U32, before the cast to U16 below could cut it
    // to a valid one.
    if (!rmPtr || rmPtr->getDgList(&dgList) != 0 || !dgList || dg >= dgList->getCount())
        return -1;
    ReArrayList* arrays = arraysOf(dgList->get(static_cast<U16>(dg)));
    if (!arrays)
        return -1;

    // One row object serves the whole walk, because "AftrVD" must carry over from a used segment
    // to the free one after it. The other fields are overwritten before each insert.
    json::Object row;
    row["ID"] = json::Number(0L);
    row["DG"] = json::Number(0L);
    row["AftrVD"] = json::String("-");
    row["Size"] = json::String("-");
    int count = 0;

    Array* first = arrays->get(0);
    ArrayList<ArraySpaceInfo*>* layout = nullptr;
    const int status = first ? first->getSpaceUsageInfo(&layout) : -1;
    DEBUG_LOG(4, "CpShowFreeSpc::getfreespace - getSpaceUsageInfo retCode=%d", status);
    if (status != 0 || !layout)
        return -1;
    // The layout and its segments are ours to free, whatever happens below.
    std::unique_ptr<ArrayList<ArraySpaceInfo*>> layoutOwner(layout);

    // Stays 0 when the group has no virtual drive or the read fails; toKiB then counts 512-byte
    // blocks.
    U16 blockSize = 0;
    if (VirtualDisk* vd = firstVdOf(arrays)) {
        if (vd->getBlockSizeOfVd(&blockSize) != 0)
            blockSize = 0;
    }

    auto* homogeneous = dynamic_cast<ArrayHmg*>(first);
    for (U16 i = 0; i < layout->getCount(); ++i) {
        // Each segment gets its own owner here, so the loop has to reach the end even when the
        // array is no ArrayHmg and no row can come of it: an early exit would leak the remaining
        // segments.
        std::unique_ptr<ArraySpaceInfo> segment(layout->get(i));
        U64 usable = 0;
        if (!homogeneous || homogeneous->getFullSpaceInElement(segment.get(), &usable) != 0)
            continue;
        if (VirtualDisk* vd = segment->getVd()) {
            row["AftrVD"] = json::Number(static_cast<long>(targetIdOf(vd)));
            continue;
        }
        // Three arrays with 1000000 usable blocks each make 3000000 blocks, which toKiB turns into
        // 1500000 KiB at 512 bytes a block.
        const U64 total = static_cast<U64>(arrays->getCount()) * usable;
        if (total != 0) {
            char sizeText[kSizeText] = {};
            if (isOEMzr)
                ConvertVdSizetoGiBUnits(toKiB(total, blockSize), sizeText);
            else
                ConvertSizetoUnits(toKiB(total, blockSize), sizeText);
            row["ID"] = json::Number(static_cast<long>(count));
            // The position counts EPD groups too, so those before it are taken off: position 4
            // with one EPD group ahead is shown as group 3.
            row["DG"] = json::Number(static_cast<long>(dg - nonEpdDGCntBfr));
            row["Size"] = json::String(sizeText);
            freespace.Insert(row);
            ++count;
        }
        // Reached for a free segment of size 0 as well, which adds no row but still ends the
        // effect of the preceding virtual drive.
        row["AftrVD"] = json::String("-");
    }
    DEBUG_LOG(3, "Exiting CpShowFreeSpc::getfreespace count=%d", count);
    return count;
}

int CpShowFreeSpc::getallfreespace(RaidManager* rmPtr, json::Array& freespace) {
    DEBUG_LOG(3, "Entering CpShowFreeSpc::getallfreespace");
    DgList* dgList = nullptr;
    // This list serves only the log line; forEachNumberedGroup fetches it again and visits nothing
    // when that fails.
    if (rmPtr && rmPtr->getDgList(&dgList) == 0 && dgList)
        DEBUG_LOG(4, "CpShowFreeSpc::getallfreespace DGList Count=%d", dgList->getCount());
    int id = 1;
    // Each group's rows are gathered apart because getfreespace numbers them from 0. A group that
    // answers -1 or 0 adds nothing, and the walk goes on.
    forEachNumberedGroup(rmPtr, [&](U16 position, U32 epdGroups, U32) {
        json::Array rows;
        if (getfreespace(rmPtr, rows, position, epdGroups) > 0)
            appendRenumbered(rows, freespace, &id);
        return true;
    });
    DEBUG_LOG(4, "CpShowFreeSpc::getallfreespace Freespace count=%d", id - 1);
    return id - 1;
}

int CpShowFreeSpc::getFreeSpaceForDgs(RaidManager* rmPtr, json::Array& freespace,
                                      KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering CpShowFreeSpc::getFreeSpaceForDgs");
    KeyValue* firstValue = KeyValues(TOKEN_OBJ_DG, 0);
    if (!firstValue)
        return 0;
    // Only the first value is compared with kAllGroups.
    if (static_cast<unsigned int>(*firstValue) == kAllGroups)
        return getallfreespace(rmPtr, freespace);

    int id = 1;
    // Rows follow the order in which the numbers were given. A number given twice brings its rows
    // twice under new IDs, and one that matches no group adds nothing.
    for (int k = 0; k < KeyValues(TOKEN_OBJ_DG); ++k) {
        // A negative number names no group; one past the last reaches the end.
        const int wanted = static_cast<int>(*KeyValues(TOKEN_OBJ_DG, k));
        forEachNumberedGroup(rmPtr, [&](U16 position, U32 epdGroups, U32 number) {
            if (wanted < 0 || number != static_cast<U32>(wanted))
                return true;
            json::Array rows;
            if (getfreespace(rmPtr, rows, position, epdGroups) > 0)
                appendRenumbered(rows, freespace, &id);
            // The group was found, so the walk ends here whether or not it had free space.
            return false;
        });
    }
    DEBUG_LOG(3, "Exiting CpShowFreeSpc::getFreeSpaceForDgs count=%d", id - 1);
    return id - 1;
}

int CpShowFreeSpc::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CpShowFreeSpc::process");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm || !parsedObjectPtr)
        return returnStatus(255, "");
    rmPtr_ = rm;
    cpCtrlrPtr_ = cpControllerPtr;

    json::Array rows;
    const int count = getallfreespace(rm, rows);
    DEBUG_LOG(4, "CpShowFreeSpc::process Count=%d", count);
    // Having no free space counts as success: status 0 with a message, and no "Response Data".
    if (count <= 0) {
        handleOuput(0, "No FreeSpace found");
        DEBUG_LOG(3, "Exiting CpShowFreeSpc::process");
        return 0;
    }

    json::Object details;
    details["FREE SPACE DETAILS"] = rows;
    // This is the number of rows, that is of free segments.
    details["Total Slot Count"] = json::Number(static_cast<long>(count));
    details["Legacy Message"] = json::String(getLegends());
    objObj["Response Data"] = details;
    DEBUG_LOG(3, "Exiting CpShowFreeSpc::process");
    return 0;
}
