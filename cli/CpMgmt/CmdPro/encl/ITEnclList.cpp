// The enclosure list of an HBA: the library's fixed or extended list turned
// into CLI_ENCL_INFO entries, dual-path partners folded on request.
#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr U32 kFixedListBytes = 4616;
constexpr U32 kExtProbeBytes = 40;
constexpr size_t kExtHeadBytes = 8;
// Marks two things: a partner id of this value means there is no partner, and foldPartners writes
// it over the device id of a half it has absorbed, so that the final copy drops that entry.
constexpr U16 kNoDevice = 0xFFFF;
constexpr int kOwnRefusal = -1;

// These tie the constants to the library's records: 8 header bytes plus 32 records of 144 make
// 4616, and the 40-byte probe is the header plus one extended record's fixed 32 bytes.
static_assert(sizeof(KX_ENCL_LIST) == kFixedListBytes);
static_assert(sizeof(KX_ENCL_INFO) == 144);
static_assert(offsetof(KX_ENCL_LIST, encl) == 8);
static_assert(sizeof(KX_ENCL_LIST_EXT) == kExtProbeBytes);
static_assert(sizeof(KX_ENCL_INFO_EXT) == kExtEnclRecordFixedBytes);
static_assert(sizeof(CLI_ENCL_INFO) == 532);

// Copies instead of casting, because a record may start at any byte offset of a block. The caller
// must already know that four bytes are there.
U32 u32At(const U8* p) {
    U32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Blocks come from calloc, and GetEnclListExtFunc hands one to a caller who releases it with
// free(), so the deleter has to be free() as well.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<U8, FreeBlock>;

// Both list forms share one opcode; the first parameter byte alone selects extended (1) or fixed
// (0), so it must agree with the record layout expected in `data`.
int sendEnclListRequest(int ctrlType, U32 ctrlId, void* data, U32 dataSize, bool extended) {
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, ctrlId, data, dataSize);
    param.cmdParam_1b[0] = extended ? 1 : 0;
    return sendItLibCommand(ctrlType, param);
}

// The bytes of a block that belong to the list: the header's size, never
// more than was received.
size_t listBytes(const U8* block, size_t blockBytes) {
    if (blockBytes < kExtHeadBytes)
        return blockBytes;
    return std::min<size_t>(blockBytes, u32At(block));
}

// The extended list and the count of bytes that hold it (the probe's 40
// when one enclosure or none is listed).
int readExtendedList(int ctrlType, U32 ctrlId, Block& out, size_t& outBytes) {
    Block probe(static_cast<U8*>(std::calloc(kExtProbeBytes, 1)));
    if (!probe)
        return kOwnRefusal;
    int status = sendEnclListRequest(ctrlType, ctrlId, probe.get(), kExtProbeBytes, true);
    if (status != 0)
        return status;
    const U32 count = u32At(probe.get() + 4);
    Block block;
    size_t blockBytes = 0;
    // The probe already holds the header and one record's fixed part, which is as much as the
    // entry readers use, so no second request is made.
    if (count <= 1) {
        block = std::move(probe);
        blockBytes = kExtProbeBytes;
    } else {
        // Taken before the probe is released; this one value then serves as allocation size,
        // request length and the limit the second reply is checked against.
        const U32 totalSize = u32At(probe.get());
        probe.reset();
        // Less than every record's fixed part cannot be a list of `count`.
        if (static_cast<U64>(totalSize) < kExtHeadBytes + U64(count) * kExtEnclRecordFixedBytes) {
            DEBUG_LOG(1, "GetEnclListExtFunc: %u enclosures cannot fit in %u bytes", count,
                      totalSize);
            return kOwnRefusal;
        }
        block.reset(static_cast<U8*>(std::calloc(totalSize, 1)));
        if (!block) {
            DEBUG_LOG(1, "GetEnclListExtFunc: no memory for %u bytes", totalSize);
            return kOwnRefusal;
        }
        std::memcpy(block.get(), &totalSize, sizeof(totalSize));
        status = sendEnclListRequest(ctrlType, ctrlId, block.get(), totalSize, true);
        if (status != 0)
            return status;
        // The list grew between the two reads: what was received is cut.
        if (u32At(block.get()) > totalSize) {
            DEBUG_LOG(1, "GetEnclListExtFunc: list of %u bytes read into %u",
                      u32At(block.get()), totalSize);
            return kOwnRefusal;
        }
        blockBytes = totalSize;
    }
    std::vector<size_t> offsets;
    // Walked before it is handed out, so a caller receives only a block whose records' fixed parts
    // lie inside it. The count used is the one in the final block, which after a second read may
    // differ from the probe's.
    if (!walkEnclListExt(block.get(), blockBytes, offsets)) {
        DEBUG_LOG(1, "GetEnclListExtFunc: records run past the %zu bytes received", blockBytes);
        return kOwnRefusal;
    }
    out = std::move(block);
    outBytes = blockBytes;
    return 0;
}

// The members both list records carry; the extended one adds its subtype.
template <class Entry>
void copyRecord(CLI_ENCL_INFO& to, const Entry& from) {
    to.deviceId = from.deviceId;
    to.slotCount = from.slotCount;
    to.psCount = from.psCount;
    to.fanCount = from.fanCount;
    to.tempSensorCount = from.tempSensorCount;
    to.alarmCount = from.alarmCount;
    to.SIMCount = from.SIMCount;
    to.isFault = from.isFault;
    to.type = from.type;
    to.pdCountSpinup60 = from.pdCountSpinup60;
    to.enclPosition = from.enclPosition;
    to.enclConnectorIndex = from.enclConnectorIndex;
    to.pdCount = from.pdCount;
}

void copyRecord(CLI_ENCL_INFO& to, const KX_ENCL_INFO_EXT& from) {
    // The explicit template argument is needed: a plain copyRecord(to, from) would prefer this
    // non-template overload again and recurse without end.
    copyRecord<KX_ENCL_INFO_EXT>(to, from);
    to.subtype = from.subtype;
}

// The two halves of a dual-path enclosure become one entry: the one on the
// lower connector (then the lower device id) keeps both drive counts, summed
// in the list's own width.
int foldPartners(int ctrlType, U32 ctrlId, bool multipath, bool eightBitCounts,
                 std::vector<CLI_ENCL_INFO>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deviceId == kNoDevice)
            continue;
        KX_PD_INFO pd;
        std::memset(&pd, 0, sizeof(pd));
        // The read comes before the multipath test, so a failed read ends the whole listing even
        // on an adapter without multipath support.
        const int status = getPdInfo(ctrlType, ctrlId, entries[i].deviceId, &pd, true);
        if (status != 0)
            return status;
        const U16 partner = pd.enclPartnerDeviceId;
        if (partner == kNoDevice || !multipath)
            continue;
        // Searching forward is enough when two halves name each other, since the earlier one finds
        // the later. If the later half is the one kept, its own turn finds no match: the absorbed
        // half lies behind it and no longer carries its id.
        size_t k = i + 1;
        while (k < entries.size() && entries[k].deviceId != partner)
            ++k;
        if (k == entries.size())
            continue;
        CLI_ENCL_INFO& a = entries[i];
        CLI_ENCL_INFO& b = entries[k];
        const bool keepA = a.enclConnectorIndex != b.enclConnectorIndex
                               ? a.enclConnectorIndex < b.enclConnectorIndex
                               : a.deviceId < b.deviceId;
        CLI_ENCL_INFO& kept = keepA ? a : b;
        CLI_ENCL_INFO& gone = keepA ? b : a;
        // With counts of 200 and 100 the extended list keeps 300, while the fixed list's eight
        // bits keep 300 - 256 = 44.
        const unsigned sum = unsigned(kept.pdCount) + gone.pdCount;
        kept.pdCount = eightBitCounts ? static_cast<U8>(sum) : static_cast<U16>(sum);
        gone.deviceId = kNoDevice;
    }
    return 0;
}

}  // namespace

bool walkEnclListExt(const void* block, size_t blockBytes, std::vector<size_t>& offsets) {
    offsets.clear();
    const U8* bytes = static_cast<const U8*>(block);
    if (!bytes || blockBytes < kExtHeadBytes)
        return false;
    const size_t limit = listBytes(bytes, blockBytes);
    const U32 count = u32At(bytes + 4);
    size_t at = kExtHeadBytes;
    for (U32 i = 0; i < count; ++i) {
        // The first test guards the unsigned subtraction, which would wrap once a record's size
        // has carried `at` past the limit. With a limit of 80 and a first record of 40 bytes, the
        // second starts at 48 and just fits, as 80 - 48 is 32.
        if (at > limit || limit - at < kExtEnclRecordFixedBytes) {
            offsets.clear();
            return false;
        }
        const U32 size = u32At(bytes + at);
        // Without this, a size of 0 would leave `at` in place and list the same record again for
        // every remaining count.
        if (size < kExtEnclRecordFixedBytes) {
            offsets.clear();
            return false;
        }
        offsets.push_back(at);
        // A record's variable tail is not checked: the last one may claim more than the block
        // holds, so users of the offsets may rely on the 32 fixed bytes only.
        at += size;
    }
    return true;
}

int enclEntriesFromExt(const void* block, size_t blockBytes, std::vector<CLI_ENCL_INFO>& entries) {
    entries.clear();
    std::vector<size_t> offsets;
    if (!walkEnclListExt(block, blockBytes, offsets))
        return kOwnRefusal;
    const U8* bytes = static_cast<const U8*>(block);
    entries.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        std::memset(&entries[i], 0, sizeof(CLI_ENCL_INFO));
        KX_ENCL_INFO_EXT record;
        std::memcpy(&record, bytes + offsets[i], kExtEnclRecordFixedBytes);
        copyRecord(entries[i], record);
    }
    return 0;
}

int enclEntriesFromFixed(const KX_ENCL_LIST& list, std::vector<CLI_ENCL_INFO>& entries) {
    entries.clear();
    if (list.count > kMaxFixedEnclosures)
        return kOwnRefusal;
    entries.resize(list.count);
    for (U32 i = 0; i < list.count; ++i) {
        // Zeroing also settles `subtype`, which the fixed record does not supply: it stays 0.
        std::memset(&entries[i], 0, sizeof(CLI_ENCL_INFO));
        copyRecord(entries[i], list.encl[i]);
    }
    return 0;
}

int GetEnclListExtFunc(int ctrlType, KX_ENCL_LIST_EXT** pEnclExtList, U32 CtrlID) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetEnclListExtFunc");
    if (!pEnclExtList)
        return kOwnRefusal;
    Block block;
    size_t bytes = 0;
    const int status = readExtendedList(ctrlType, CtrlID, block, bytes);
    // release() passes ownership to the caller; on a failure the Block frees the memory itself.
    // The byte count is not passed on: with a count of 0 or 1 the block is 40 bytes, whatever its
    // size field says.
    if (status == 0)
        *pEnclExtList = reinterpret_cast<KX_ENCL_LIST_EXT*>(block.release());
    DEBUG_LOG(INFO, "Exiting ITUtils::GetEnclListExtFunc retCode=%d", status);
    return status;
}

int GetEnclListFunc(int ctrlType, KX_ENCL_LIST* pEnclList, U32 CtrlID) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetEnclListFunc");
    if (!pEnclList)
        return kOwnRefusal;
    std::memset(pEnclList, 0, sizeof(*pEnclList));
    int status = sendEnclListRequest(ctrlType, CtrlID, pEnclList, kFixedListBytes, false);
    if (status == static_cast<int>(QJ_STATUS_INVALID_CTRL))
        PRINT_MESSAGE(1, "Invalid controller ID\n");
    if (status == 0 && pEnclList->count > kMaxFixedEnclosures) {
        DEBUG_LOG(1, "GetEnclListFunc: %u enclosures counted in a list of %u", pEnclList->count,
                  kMaxFixedEnclosures);
        status = kOwnRefusal;
    }
    DEBUG_LOG(INFO, "Exiting ITUtils::GetEnclListFunc retCode=%d", status);
    return status;
}

int GetCLIEnclListFunc(int ctrlType, U32 CtrlID, CLI_ENCL_INFO** cliEnclList, int& enclCount,
                       bool removePartner) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetCLIEnclListFunc");
    enclCount = 0;
    if (!cliEnclList)
        return kOwnRefusal;
    // The adapter's capabilities come first because they decide which list form is requested and
    // whether partners may be folded.
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    int status = getQjCtrlInfo(ctrlType, CtrlID, &info, false);
    if (status != 0)
        return status;
    const bool multipath = info.adapterOperations.supportMultipath != 0;
    const bool extended = info.adapterOperations2.supportExtEnclDrvCount != 0;

    std::vector<CLI_ENCL_INFO> entries;
    if (extended) {
        Block block;
        size_t bytes = 0;
        status = readExtendedList(ctrlType, CtrlID, block, bytes);
        if (status == 0)
            status = enclEntriesFromExt(block.get(), bytes, entries);
    } else {
        auto list = std::make_unique<KX_ENCL_LIST>();
        status = GetEnclListFunc(ctrlType, list.get(), CtrlID);
        if (status == 0)
            status = enclEntriesFromFixed(*list, entries);
    }
    if (status == 0 && removePartner)
        status = foldPartners(ctrlType, CtrlID, multipath, !extended, entries);
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting ITUtils::GetCLIEnclListFunc retCode=%d", status);
        return status;
    }

    // This filter runs with or without `removePartner`, so an entry the library itself listed as
    // 0xFFFF is dropped too, and the returned count can be lower than the list's own.
    const auto kept = std::count_if(entries.begin(), entries.end(), [](const CLI_ENCL_INFO& e) {
        return e.deviceId != kNoDevice;
    });
    // The parentheses zero the array, which gives the extra last entry its zeros; thanks to the +
    // 1, an empty list still yields an array of one entry.
    auto* result = new CLI_ENCL_INFO[kept + 1]();
    size_t next = 0;
    for (const CLI_ENCL_INFO& e : entries)
        if (e.deviceId != kNoDevice)
            result[next++] = e;
    *cliEnclList = result;
    enclCount = static_cast<int>(kept);
    DEBUG_LOG(INFO, "Exiting ITUtils::GetCLIEnclListFunc enclCount=%d", enclCount);
    return 0;
}
