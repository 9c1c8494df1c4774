// Online capacity expansion. Growth comes only from free space on a drive's
// own array and from members larger than the array uses; no drive is added.
// Every drive is judged before the first grows; a refusal that what was read
// foretells refuses the command, and one drive the firmware refuses never
// stops the others. Every refusal is a detailed-status row of its drive.
#include "cli/CpMgmt/CmdPro/vd/ExpandVdCp.h"

#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/ArraySpaceInfo.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxuReportText.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr int kDriveTooSmall = 13;  // OXU_STAT_DRIVE_TOO_SMALL: no free segment
// What one reconstruction record names, and the spans a drive group has.
constexpr U16 kReconDrives = 32;
constexpr U16 kMaxSpans = 8;
constexpr U16 kSmallestBlock = 512;

const char* const kNoOce = "Online Capacity Expansion without adding drives is not supported";
const char* const kShowLegend =
    "OCE - Online Capacity Expansion | WithArrExp - With Array Expansion \n VD=Virtual Drive | "
    "NoArrExp - Without Array Expansion\n";
const char* const kShowLegendOem =
    "OCE - Online Capacity Expansion | WithArrExp - With Array Expansion \n VD=Virtual "
    "Drive/Logical Drive | NoArrExp - Without Array Expansion\n";
const char* const kExpandLegend =
    "VD=Virtual Drive/Logical Drive | Size - Current VD size | FreSpc - Freespace available "
    "before expansion\nReqSize - Requested Size | %FreSpc - Requested expansion size in % of "
    "available free space\nAbsUsrSz - User size rounded to nearest % | NoArrExp - Without Array "
    "Expansion\n";

using SpaceList = ArrayList<ArraySpaceInfo*>;

// Frees a free-space list however the walk leaves its span.
struct SpaceListOwner {
    SpaceList* list = nullptr;
    ~SpaceListOwner() { ExpandVdCp::deleteArrSpInfoList(list); }
    void reset() {
        ExpandVdCp::deleteArrSpInfoList(list);
        list = nullptr;
    }
    U16 count() const { return list ? list->getCount() : 0; }
};

U16 blockSizeOf(VirtualDisk* vd) {
    U16 size = 0;
    if (vd->getBlockSizeOfVd(&size) != 0)
        size = 0;
    return size;
}

// A size cell: blocks of the drive's block size as text, "-" for 0 where the
// cell says so.
std::string sizeCell(U64 blocks, U16 blockSize, bool dashForZero) {
    const U64 kib = pdreport::blocksToKib(blocks, blockSize);
    if (dashForZero && kib == 0)
        return "-";
    std::string text;
    vdreport::sizeText(kib, &text);
    return text;
}

std::string kibCell(U64 kib) {
    std::string text;
    vdreport::sizeText(kib, &text);
    return text;
}

// Blocks per drive into capacity at the level; false for a level the
// expansion does not know.
bool dataCapacity(U8 prl, U64 drives, U64 perDrive, U64* capacity) {
    switch (prl) {
        case 0:
            *capacity = perDrive * drives;
            return true;
        case 1:
            *capacity = (perDrive * drives) / 2;
            return true;
        case 5:
            *capacity = drives >= 1 ? perDrive * (drives - 1) : 0;
            return true;
        case 6:
            *capacity = drives >= 2 ? perDrive * (drives - 2) : 0;
            return true;
        default:
            return false;
    }
}

// The capacity at the drive's level of its array grown to the smallest
// member; *grows is false when the array already uses that member whole.
// False for a level the expansion does not know.
bool grownCapacity(VirtualDisk* vd, Array* array, bool* grows, U64* capacity) {
    U64 used = 0, smallest = 0;
    array->getSize(&used);
    if (array->getMinPdSzInArr(&smallest) != 0)
        smallest = 0;
    *grows = used < smallest;
    if (!*grows)
        return true;
    U8 prl = 0, perSpan = 0;
    vd->getPrl(&prl);
    vd->getNumDrivesPerSpan(&perSpan);
    if (dataCapacity(prl, perSpan, smallest, capacity))
        return true;
    DEBUG_LOG(4, "ExpandVdCp unknown level %d", prl);
    return false;
}

// a - b - c, never below 0.
U64 remainder(U64 a, U64 b, U64 c) {
    return a > b + c ? a - b - c : 0;
}

std::string summarySize(VirtualDisk* vd) {
    json::Object summary;
    vd->getVdInfo(summary);
    json::Object::const_iterator it = summary.Find("Size");
    if (it == summary.End())
        return "-";
    try {
        const json::String& text = (*it).element;
        return text.Value();
    } catch (...) {
        return "-";
    }
}

U8 targetIdOf(VirtualDisk* vd) {
    return vdnumbers::displayNumberOf(vd);
}

void resetShowRow(json::Object& row) {
    row.Clear();
    row["VD"] = json::Number(0L);
    row["Size"] = json::String("-");
    row["OCE"] = json::String("-");
    row["NoArrExp"] = json::String("-");
    row["WithArrExp"] = json::String("-");
    row["Status"] = json::String("-");
}

void resetExpandRow(json::Object& row) {
    row.Clear();
    row["VD"] = json::Number(0L);
    for (const char* key : {"Size", "FreSpc", "ReqSize", "AbsUsrSz", "%FreSpc", "NewSize",
                            "Status", "NoArrExp"})
        row[key] = json::String("-");
}

}  // namespace

ExpandVdCp* ExpandVdCp::create(U16 ctlType) {
    return createForRaidController<ExpandVdCp>(ctlType);
}

ArrayList<unsigned short>* ExpandVdCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_VD_EXPANSION);
    return ids;
}

int ExpandVdCp::deleteArrSpInfoList(ArrayList<ArraySpaceInfo*>* list) {
    if (!list)
        return 0;
    for (U16 i = 0; i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
    return 0;
}

int ExpandVdCp::returnStatus(int retCode, std::string opStat) {
    DEBUG_LOG(3, "Entering ExpandVdCp::returnStatus");
    const std::string text = settledDescription(retCode, opStat, "expansion operation succeeded",
                                                "expansion operation failed");
    setError(retCode, text);
    DEBUG_LOG(3, "Exiting ExpandVdCp::returnStatus retCode=%d", retCode);
    return retCode;
}

void ExpandVdCp::failRow(const std::string& status) {
    dtlRow_["Status"] = json::String(status);
    arrStat.Insert(dtlRow_);
    partialErr_ = true;
}

int ExpandVdCp::process(CpController* /*cpControllerPtr*/, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ExpandVdCp::process");
    allVds_ = partialErr_ = false;
    vdCount_ = 0;
    table_ = json::Array();
    dtlRow_.Clear();
    dtlRow_["VD"] = json::Number(0L);
    dtlRow_["Status"] = json::String("-");
    adapter_ = nullptr;

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const int status = attrs.count(TOKEN_SHOW) ? process_show(attrs) : process_expand(attrs);
    DEBUG_LOG(3, "Exiting ExpandVdCp::process retCode=%d", status);
    return status;
}

bool ExpandVdCp::startChecks(int* result) {
    if (!rmPtr_) {
        *result = returnStatus(-1, "");
        return false;
    }
    if (rmPtr_->getAdapter(&adapter_) != 0)
        adapter_ = nullptr;
    bool supported = false;
    if (!adapter_ || adapter_->isOCEwithNoDriveAdditionSupported(&supported) != 0)
        supported = false;
    DEBUG_LOG(4, "ExpandVdCp OCE without drive addition supported=%d", supported ? 1 : 0);
    if (!supported) {
        *result = returnStatus(-1, kNoOce);
        return false;
    }
    const int status = rmPtr_->getVdCount(&vdCount_);
    DEBUG_LOG(4, "ExpandVdCp getVdCount status=%d count=%d", status, vdCount_);
    if (status != 0) {
        const std::string text = getfwerrordescription(status);
        handleOuput(-1, text.empty() ? "Get VD Count Failed" : text);
        *result = -1;
        return false;
    }
    return true;
}

bool ExpandVdCp::namesAll(KeyValueAdapter& attrs) {
    KeyValue* first = attrs.get(TOKEN_OBJ_VD, 0);
    return first && first->getIntValue() == static_cast<int>(vdnumbers::kAll);
}

VdList* ExpandVdCp::sortedVds() {
    VdList* vds = nullptr;
    if (rmPtr_->getVdList(&vds) != 0)
        vds = nullptr;
    if (vds)
        rmPtr_->sortVdList(vds);
    return vds;
}

void ExpandVdCp::reportMissing(KeyValueAdapter& attrs) {
    if (allVds_)
        return;
    for (int i = 0; i < attrs.count(TOKEN_OBJ_VD); ++i) {
        U8 number = 0;
        const bool found = vdnumbers::namesConfiguredDrive(attrs, TOKEN_OBJ_VD, i, rmPtr_, &number);
        dtlRow_["VD"] = json::Number(static_cast<long>(number));
        if (!found)
            failRow("Not Found");
    }
}

int ExpandVdCp::process_show(KeyValueAdapter& attrs) {
    DEBUG_LOG(3, "Entering ExpandVdCp::process_show");
    SplFlag = true;
    int result = 0;
    if (!startChecks(&result))
        return result;
    allVds_ = namesAll(attrs);
    if (vdCount_ == 0 && allVds_)
        return returnStatus(0, "No VDs have been configured");

    VdList* vds = sortedVds();
    json::Object row;
    for (U16 v = 0; vds && v < vds->getCount(); ++v) {
        VirtualDisk* vd = vds->get(v);
        if (!vd)
            continue;
        resetShowRow(row);
        const U8 tid = targetIdOf(vd);
        row["VD"] = json::Number(static_cast<long>(tid));
        dtlRow_["VD"] = json::Number(static_cast<long>(tid));
        const bool listed = isVdInUsrList(vd, attrs) != 0;
        if (vd->isVolumeEPD()) {
            if (!allVds_ && listed)
                failRow("Invalid VD number");
            continue;
        }
        row["Size"] = json::String(summarySize(vd));
        if (!allVds_ && !listed)
            continue;
        bool valid = false;
        if (vd->isVdValidToStartRecon(&valid) != 0)
            valid = false;
        if (!valid) {
            row["OCE"] = json::String("N");
            table_.Insert(row);
            continue;
        }
        const U16 blockSize = blockSizeOf(vd);
        U64 vdSize = 0;
        if (vd->getSize(&vdSize) != 0)
            vdSize = 0;
        ArrayList<Span*>* spans = nullptr;
        if (vd->getSpanList(&spans) != 0)
            spans = nullptr;
        for (U16 s = 0; spans && s < spans->getCount(); ++s) {
            Span* span = spans->get(s);
            Array* array = nullptr;
            if (!span || span->getArray(&array) != 0 || !array)
                continue;
            auto* hmg = dynamic_cast<ArrayHmg*>(array);
            U64 start = 0, length = 0;
            span->getStartBlock(&start);
            span->getNumberOfBlocks(&length);
            SpaceListOwner free;
            if (array->getFreeSpaceInfo(&free.list) != 0)
                free.reset();
            bool inPlace = false;
            for (U16 i = 0; i < free.count(); ++i)
                inPlace = inPlace || free.list->get(i)->getStartBlock() >= start + length;
            inPlace = free.list && (start == 0 || inPlace);
            if (!inPlace)
                row["OCE"] = json::String("N");
            bool missing = true;
            if (array->isArrMissing(&missing) != 0 || missing)
                continue;
            const U16 segments = free.count();
            U64 before = 0, capacity = 0;
            bool computed = true;
            if (segments == 1) {
                computed = hmg && hmg->getFullSpaceInElement(free.list->get(0), &capacity) == 0;
                if (computed && inPlace) {
                    row["OCE"] = json::String("Y");
                    row["NoArrExp"] = json::String(sizeCell(capacity, blockSize, true));
                } else {
                    before = capacity;
                }
            } else if (segments >= 2) {
                computed = hmg && hmg->getFullSpaceInElement(free.list->get(0), &before) == 0 &&
                           hmg->getFullSpaceInElement(free.list->get(segments - 1), &capacity) == 0;
                if (computed) {
                    row["OCE"] = json::String("Y");
                    row["NoArrExp"] = json::String(sizeCell(capacity, blockSize, true));
                }
            }
            if (!computed)
                continue;
            bool grows = false;
            U64 grown = 0;
            if (!grownCapacity(vd, array, &grows, &grown)) {
                setError(-1, "");
                return -1;
            }
            if (grows) {
                row["WithArrExp"] =
                    json::String(sizeCell(remainder(grown, vdSize, before), blockSize, true));
                row["OCE"] = json::String("Y");
            }
            table_.Insert(row);
        }
    }
    reportMissing(attrs);
    if (!table_.Empty()) {
        objObj["EXPANSION INFORMATION"] = table_;
        objObj["Legacy Message"] = json::String(isOEMzr ? kShowLegendOem : kShowLegend);
    }
    const std::string description =
        vdCount_ != 0 && table_.Empty() ? "No VDs have been configured" : "None";
    DEBUG_LOG(3, "Exiting ExpandVdCp::process_show partialErr=%d", partialErr_ ? 1 : 0);
    return partialErr_ ? returnStatus(-1, "None") : returnStatus(0, description);
}

int ExpandVdCp::process_expand(KeyValueAdapter& attrs) {
    DEBUG_LOG(3, "Entering ExpandVdCp::process_expand");
    int result = 0;
    if (!startChecks(&result))
        return result;
    if (vdCount_ == 0)
        return returnStatus(-1, "Controller has no VD");
    KeyValue* sizeKv = attrs.get(TOKEN_SIZE, 0);
    const U64 size = sizeKv ? static_cast<unsigned long long>(*sizeKv) : 0;
    if (size == 0)
        return returnStatus(-1, "Online Capacity Expansion with size zero is not needed");
    const bool expandArray = attrs.count(TOKEN_EXPANDARRAY) != 0;
    allVds_ = namesAll(attrs);
    DEBUG_LOG(4, "ExpandVdCp::process_expand size=%llu expandarray=%d all=%d",
              static_cast<unsigned long long>(size), expandArray ? 1 : 0, allVds_ ? 1 : 0);

    VdList* vds = sortedVds();
    std::vector<Expansion> items;
    bool changing = false;
    changeplan::Plan plan("virtual drive", [&](const std::string& name,
                                               const std::string& message, int status) {
        const Expansion& it = items.at(std::stoul(name));
        if (it.none)
            return;
        dtlRow_["VD"] = json::Number(static_cast<long>(it.tid));
        if (status != 0)
            failRow(message);
        else if (changing)
            table_.Insert(it.row);
    });
    // Every drive is judged, with the reads that takes, before the first
    // grows: a read that fails, or a refusal that what was read foretells,
    // ends the command with none changed.
    for (U16 v = 0; vds && v < vds->getCount(); ++v) {
        VirtualDisk* vd = vds->get(v);
        if (!vd)
            continue;
        Expansion it;
        std::string refusal;
        if (!judgeOne(vd, attrs, size, expandArray, &it, &refusal, &result))
            return result;
        if (it.none && refusal.empty() && it.unreadStatus == 0)
            continue;
        // A drive refused or unread has its row, though it grows nothing.
        it.none = false;
        items.push_back(it);
        const size_t item = plan.add(std::to_string(items.size() - 1));
        if (it.unreadStatus != 0)
            plan.read(item, it.unreadStatus, it.unread);
        else if (!refusal.empty())
            plan.refuse(item, refusal);
    }
    reportMissing(attrs);
    if (partialErr_)
        plan.refusedOutside(-1);
    if (plan.endUnjudged()) {
        DEBUG_LOG(3, "Exiting ExpandVdCp::process_expand not every drive was judged: %d",
                  plan.overall());
        return returnStatus(plan.overall(), "");
    }
    changing = true;
    // Each drive grows on its own: one the firmware refuses never stops the
    // others.
    plan.change([&](size_t i) { return growOne(items[i], expandArray); },
                changeplan::AfterRefusal::GoOn);
    if (!table_.Empty()) {
        objObj["EXPANSION RESULT"] = table_;
        objObj["Legacy Message"] = json::String(kExpandLegend);
    } else if (isOEMzr) {
        objObj["Legacy Message"] = json::String("DG=Array|VD=Logical Drive|Size=Current LD size");
    }
    DEBUG_LOG(3, "Exiting ExpandVdCp::process_expand partialErr=%d", partialErr_ ? 1 : 0);
    return returnStatus(partialErr_ ? -1 : 0, "");
}

bool ExpandVdCp::judgeOne(VirtualDisk* vd, KeyValueAdapter& attrs, U64 size, bool expandArray,
                          Expansion* it, std::string* refusal, int* result) {
    json::Object& row = it->row;
    resetExpandRow(row);
    const U8 tid = targetIdOf(vd);
    it->tid = tid;
    it->vd = vd;
    dtlRow_["VD"] = json::Number(static_cast<long>(tid));
    const bool listed = isVdInUsrList(vd, attrs) != 0;
    if (vd->isVolumeEPD()) {
        if (!allVds_ && listed)
            *refusal = "Invalid VD number";
        return true;
    }
    row["VD"] = json::Number(static_cast<long>(tid));
    row["Size"] = json::String(summarySize(vd));
    row["ReqSize"] = json::String(kibCell(size / 2));
    if (!allVds_ && !listed)
        return true;
    bool valid = false;
    const int allowed = vd->isVdValidToStartRecon(&valid);
    if (allowed != 0) {
        it->unreadStatus = allowed;
        it->unread = "the virtual drive's allowed operations";
        return true;
    }
    if (!valid) {
        *refusal = "Expansion not possible";
        return true;
    }
    const U16 blockSize = blockSizeOf(vd);
    ArrayList<Span*>* spans = nullptr;
    if (vd->getSpanList(&spans) != 0)
        spans = nullptr;
    // A block size below 512 bytes makes no whole number of typed blocks,
    // and a layout the reconstruction record cannot carry is refused before
    // any request (an array resize included) is sent.
    if ((blockSize != 0 && blockSize < kSmallestBlock) ||
        (spans && spans->getCount() > kMaxSpans)) {
        DEBUG_LOG(4, "ExpandVdCp VD %d refused: block size %d, %d spans", tid, blockSize,
                  spans ? spans->getCount() : 0);
        *refusal = "Expansion not possible";
        return true;
    }
    U64 vdSize = 0;
    if (vd->getSize(&vdSize) != 0)
        vdSize = 0;
    for (U16 s = 0; spans && s < spans->getCount(); ++s) {
        Span* span = spans->get(s);
        Array* array = nullptr;
        if (!span || span->getArray(&array) != 0 || !array)
            continue;
        auto* hmg = dynamic_cast<ArrayHmg*>(array);
        bool missing = true;
        int status = array->isArrMissing(&missing);
        if (status != 0) {
            *result = returnStatus(status, "");
            return false;
        }
        if (missing)
            continue;
        PdList* members = nullptr;
        if (array->getPdList(&members) != 0)
            members = nullptr;
        if (members && members->getCount() > kReconDrives) {
            DEBUG_LOG(4, "ExpandVdCp VD %d refused: %d drives", tid, members->getCount());
            *refusal = "Expansion not possible";
            return true;
        }
        SpaceListOwner free;
        status = array->getFreeSpaceInfo(&free.list);
        if (status != 0) {
            free.reset();
            // No free segment is an answer; any other failure is a read
            // that could not be made.
            if (status != kDriveTooSmall) {
                it->unreadStatus = status;
                it->unread = "the array's free space";
                return true;
            }
            if (!expandArray) {
                *refusal = "OCE Not possible";
                return true;
            }
        }
        const U16 segments = free.count();
        U64 before = 0, after = 0;
        if (segments >= 2 && (!hmg || hmg->getFullSpaceInElement(free.list->get(0), &before) != 0))
            continue;
        if (segments >= 1) {
            if (!hmg || hmg->getFullSpaceInElement(free.list->get(segments - 1), &after) != 0)
                continue;
            row["NoArrExp"] = json::String(sizeCell(after, blockSize, true));
        }
        bool grows = false;
        U64 grown = 0;
        if (!grownCapacity(vd, array, &grows, &grown)) {
            setError(-1, "");
            *result = -1;
            return false;
        }
        const U64 growth = grows ? remainder(grown, vdSize + before, after) : 0;
        const U64 requested = blockSize == 0 ? size : size / (blockSize / kSmallestBlock);
        if (after < requested) {
            if (!expandArray && after + growth >= requested) {
                *refusal = "Insufficient Space, expand array to get the additional space";
                return true;
            }
            if (after + growth < requested) {
                *refusal = "Insufficient Space";
                return true;
            }
        }
        const U64 available = expandArray ? after + growth : after;
        // Nothing free and nothing asked leaves no share to work out.
        if (available == 0) {
            DEBUG_LOG(4, "ExpandVdCp VD %d share 0: nothing available", tid);
            *refusal = "Insufficient Space";
            return true;
        }
        if (!members)
            return true;
        vd->getPrl(&it->prl);
        const U64 scaled = requested * 100;
        U8 share = static_cast<U8>(scaled / available);
        if (share <= 99 && scaled % available != 0)
            ++share;
        const U64 grownBy = (share * available) / 100;
        row["FreSpc"] = json::String(sizeCell(available, blockSize, false));
        row["%FreSpc"] = json::Number(static_cast<long>(share));
        row["AbsUsrSz"] = json::String(sizeCell(grownBy, blockSize, false));
        row["NewSize"] = json::String(sizeCell(vdSize + grownBy, blockSize, false));
        it->array = array;
        it->members = members;
        it->share = share;
        it->none = false;
        // One reconstruction covers the whole drive; a second span would ask
        // the firmware for another on top of it.
        return true;
    }
    return true;
}

changeplan::Outcome ExpandVdCp::growOne(const Expansion& it, bool expandArray) {
    if (expandArray) {
        const int status = it.array->reSizeArray();
        if (status != 0) {
            DEBUG_LOG(4, "ExpandVdCp VD %d array expansion status %d", it.tid, status);
            return changeplan::Outcome::failed(status, "Array Expansion Failed");
        }
    }
    const int status = it.vd->startRecons(it.prl, 0, it.members, it.share);
    DEBUG_LOG(4, "ExpandVdCp VD %d startRecons share=%d status=%d", it.tid, it.share, status);
    if (status == 0)
        return changeplan::Outcome::done();
    const std::string text = getfwerrordescription(status);
    // The array's growth cannot be taken back: the row says it was made.
    if (expandArray)
        return changeplan::Outcome::failed(status, "Array expanded; " + text);
    return changeplan::Outcome::failed(status, text);
}
