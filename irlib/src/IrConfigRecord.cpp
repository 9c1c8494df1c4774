// The integrated-RAID library's judgement of a configuration record the tool
// hands to QJ_ADD_CONFIG: it must hold what its header counts before any
// record behind the header is read, and shapes no volume can take are
// refused before anything goes to the adapter.
#include <cstring>

#include "irlib/src/IrConfig.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjir {

namespace {

constexpr U8 kPrlRaid0 = 0x00;
constexpr U8 kPrlRaid1 = 0x01;
constexpr U8 kPrlRaid1E = 0x11;
constexpr U8 kMaxArrayDrives = 32;
// Stripe code n stands for 1024 << (n - 1) bytes; no adapter stripes wider
// than code 32.
constexpr U8 kMaxStripeCode = 32;

}  // namespace

U32 CheckAddConfigRecord(const void* data, U32 dataSize) {
    if (data == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (dataSize < KX_CONFIG_HEADER_SIZE) {
        DebugLog("AddConfig: configuration record of %u bytes holds no header\n", dataSize);
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    KX_CONFIG_DATA head;
    std::memset(&head, 0, sizeof head);
    std::memcpy(&head, data, KX_CONFIG_HEADER_SIZE);
    if ((head.arrayCount != 0 && head.arraySize != sizeof(KX_ARRAY)) ||
        (head.logDrvCount != 0 && head.logDrvSize != sizeof(KX_LD_CONFIG)) ||
        (head.sparesCount != 0 && head.sparesSize != sizeof(KX_SPARE))) {
        DebugLog("AddConfig: record sizes %u/%u/%u are not 288/256/40\n", unsigned(head.arraySize),
                 unsigned(head.logDrvSize), unsigned(head.sparesSize));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const U64 needed = KX_CONFIG_HEADER_SIZE + U64(head.arrayCount) * sizeof(KX_ARRAY) +
                       U64(head.logDrvCount) * sizeof(KX_LD_CONFIG) + U64(head.sparesCount) * sizeof(KX_SPARE);
    if (needed > dataSize) {
        DebugLog("AddConfig: record of %u bytes, its header counts %llu\n", dataSize,
                 static_cast<unsigned long long>(needed));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    const auto* cfg = static_cast<const KX_CONFIG_DATA*>(data);
    for (U32 i = 0; i < head.arrayCount; ++i) {
        const U8 drives = kxConfigArray(cfg, i)->numDrives;
        if (drives > kMaxArrayDrives) {
            DebugLog("AddConfig: array %u names %u drives\n", i, unsigned(drives));
            return QJ_STATUS_INVALID_DATA_SIZE;
        }
        if (drives == 0) {
            DebugLog("AddConfig: array %u has no drives\n", i);
            return QJ_STATUS_INVALID_PARAMETER;
        }
    }
    for (U32 i = 0; i < head.logDrvCount; ++i) {
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
        const U8 prl = ld->params.PRL;
        if (prl == kPrlRaid0 || prl == kPrlRaid1E) {
            const U8 code = ld->params.stripeSize;
            if (code == 0 || code > kMaxStripeCode) {
                DebugLog("AddConfig: ld %u stripe code %u\n", i, unsigned(code));
                return QJ_STATUS_INVALID_PARAMETER;
            }
        }
        const int a = kxConfigFindArray(cfg, ld->span[0].arrayRef, false);
        if (prl == kPrlRaid1 && a >= 0 && kxConfigArray(cfg, U32(a))->numDrives < 2) {
            DebugLog("AddConfig: ld %u is RAID 1 on fewer than 2 drives\n", i);
            return QJ_STATUS_INVALID_PARAMETER;
        }
    }
    return 0;
}

}  // namespace qjir
