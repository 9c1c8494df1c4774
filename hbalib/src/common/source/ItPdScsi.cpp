// What the drive records ask a drive or the adapter about one device:
// READ CAPACITY, the LUN list, the media type and link rate the drive
// reports, the sense decode of an unsupported command, and the expander and
// PCIe device pages.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetBigEndian;
using qjcore::GetField;
using qjcore::PutField;

namespace {

// Passed to every command that goes through dataIn, so REPORT LUNS runs under the same limit as
// the two READ CAPACITY forms.
constexpr U16 kReadCapacityTimeout = 180;
// Room for the 8-byte list header and one entry. The first answer is asked for its list length
// only; the entries themselves come from the second command.
constexpr U32 kReportLunsFirst = 16;
// REPORT LUNS has an 8-byte header and 8-byte entries, so this one constant serves both as the
// entry size and as the offset of entry 0.
constexpr U32 kLunEntry = 8;

// One data-in command to the selected drive: 0 with the answer in `out`
// (as many bytes as arrived, at most `transfer`), or the pass-through's
// status.
U32 dataIn(const DEVICE_SELECTION* sel, const U8* cdb, U8 cdbLength, U32 transfer,
           std::vector<U8>* out, const char* fn) {
    // The callers reuse one vector for several commands. Filling it with zeroes first keeps bytes
    // of an earlier answer from showing through a short one.
    out->assign(transfer, 0);
    U32 arrived = 0;
    const U32 rval = FireScsiDataIn(sel, cdb, cdbLength, transfer, kReadCapacityTimeout, out->data(), transfer,
                                    nullptr, fn, &arrived);
    // After this the vector's size is the number of bytes that can be believed: what arrived on
    // success, nothing on failure. Callers must test the size before they read a field.
    out->resize(rval == 0 ? arrived : 0);
    return rval;
}

}  // namespace

bool isInvalidCommand(const U8* sense) {
    U8 key = 0, asc = 0, ascq = 0;
    // A failed decode is logged and nothing more; the comparison below still runs. As the three
    // values start at 0, such sense answers true only because the decoder itself stores the
    // substitute 0x05/0x20/0x00 that the message names.
    if (!DecodeScsiSense(sense, &key, &asc, &ascq))
        DebugLog(2,
                 "%s: Sense data does not have valid response format, SenseData[0]:x%x set to "
                 "0x05/0x20/0x00",
                 __func__, sense[0]);
    return key == 0x05 && asc == 0x20 && ascq == 0x00;
}

// Apart from the IR library's: READ CAPACITY(16) first, for the block count, length and exponent.
U32 FireReadCapacity(const DEVICE_SELECTION* sel, U64* blocks, U16* blockLength, U8* lbpbe) {
    const char* fn = "FireReadCapacity";
    DebugLog(1, "%s : Entry : targetId:0x%x, lun=0x%x", fn, sel->targetId, sel->physDiskNumOrLun);
    *blocks = 0;
    *blockLength = 0;
    *lbpbe = 0;
    // One buffer serves both commands. The three results were set to 0 above, so a return that
    // finds no capacity leaves zeroes and not the caller's old values.
    std::vector<U8> a;
    // Operation 0x9E with service action 0x10. Bytes 10 to 13 are the big-endian allocation
    // length, here 32, which must agree with the transfer length given to dataIn.
    const U8 rc16[16] = {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0};
    U32 rval = dataIn(sel, rc16, sizeof rc16, 32, &a, "FireReadCapacity16");
    // Byte 13 is the last one read, so 14 bytes are enough even though 32 were asked. The low
    // nibble there is an exponent: 3 means 2^3 = 8 logical blocks in a physical one, as with
    // 512-byte blocks on 4096-byte sectors.
    if (rval == 0 && a.size() >= 14) {
        const U64 last = GetBigEndian<U64>(a.data());
        DebugLog(2, "%s: lbaHigh = 0x%x, lbaLow = 0x%x", fn, U32(last >> 32), U32(last));
        // The answer is the address of the last block: the count is one more.
        *blocks = last + 1;
        *blockLength = U16(GetBigEndian<U32>(a.data(), 8));
        *lbpbe = a[13] & 0x0F;
        return 0;
    }
    // A short answer is turned into an error status so that it takes the same way as a refused
    // command: on to READ CAPACITY(10).
    if (rval == 0)
        rval = QJ_STATUS_INVALID_DATA_SIZE;  // an answer too short to hold the capacity
    DebugLog(8, "%s: ReadCap16 failed retVal 0x%x, Try ReadCap10", fn, rval);
    const U8 rc10[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rval = dataIn(sel, rc10, sizeof rc10, 8, &a, "FireReadCapacity10");
    if (rval == 0 && a.size() < 8)
        rval = QJ_STATUS_INVALID_DATA_SIZE;
    // Only the status of the second command reaches the caller; that of READ CAPACITY(16) is just
    // in the log.
    if (rval != 0) {
        DebugLog(8, "%s failed!! retVal 0x%X", fn, rval);
        return rval;
    }
    // The 32-bit address is held in 64 bits, so adding one cannot wrap. A last address of
    // 0x0FFFFFFF gives 0x10000000 blocks.
    const U64 last = GetBigEndian<U32>(a.data());
    if (last == 0xFFFFFFFFu) {
        // Too large for READ CAPACITY(10), and READ CAPACITY(16) failed.
        DebugLog(2, "%s: size was all F's but ReadCap16 failed", fn);
        // Success with a block count and block length of 0. A caller must take 0 blocks as "size
        // not known" before it divides by or multiplies with either value.
        return 0;
    }
    *blocks = last + 1;
    *blockLength = U16(GetBigEndian<U32>(a.data(), 4));
    // The 8-byte answer has no physical block exponent, so lbpbe stays 0 on this path: one logical
    // block per physical block as far as the caller can tell.
    return 0;
}

// Asks twice: a 16-byte request learns the list length, a second one sized from it fetches the
// entries. `luns` must have room for QJ_MAX_LUNS bytes, and `count` is other than 0 only when the
// second answer gave entries.
U32 GetLunInfo(U32 ctrlId, U16 targetId, U32* count, U8* luns) {
    const char* fn = "GetLunInfo";
    *count = 0;
    QJ_IT_PD_INFO_T entry{};
    // The cache supplies the device handle that the selection needs beside the target id, so a
    // drive must be cached before its LUNs can be asked.
    if (!GetPdInfoByTargetId(ctrlId, targetId, &entry))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, targetId, entry.devHandle);
    // The allocation length goes big-endian into bytes 6 to 9 of the command and is also the
    // transfer length, so the two cannot differ.
    auto reportLuns = [&](U32 length, std::vector<U8>* out) {
        const U8 cdb[12] = {
            0xA0,       0, 0, 0, 0, 0, U8(length >> 24), U8(length >> 16), U8(length >> 8),
            U8(length), 0, 0};
        return dataIn(&sel, cdb, sizeof cdb, length, out, fn);
    };
    // The LUN LIST LENGTH, as entries this request can hold: never more
    // than were returned, nor than the record keeps.
    auto entries = [](const std::vector<U8>& a) {
        const U64 listed = a.size() >= 4 ? GetBigEndian<U32>(a.data()) / kLunEntry : 0;
        // The size test keeps the unsigned subtraction from wrapping on an answer no longer than
        // the header. Division drops a partial entry: 31 bytes give (31 - 8) / 8 = 2 entries.
        const U64 held = a.size() > kLunEntry ? (a.size() - kLunEntry) / kLunEntry : 0;
        return U32(std::min<U64>({listed, held, QJ_MAX_LUNS}));
    };
    std::vector<U8> a;
    DebugLog(8, "%s: datasize initially is 0x%x\n", fn, kReportLunsFirst);
    U32 rval = reportLuns(kReportLunsFirst, &a);
    if (rval == 0) {
        const U64 listLength = a.size() >= 4 ? GetBigEndian<U32>(a.data()) : 0;
        DebugLog(8, "%s: lunListLength is 0x%x\n", fn, U32(listLength));
        // The list length does not count the header. A length of 24 gives 3 entries and a second
        // request of 8 * 3 + 8 = 32 bytes; the limit of 32 LUNs caps that request at 264 bytes.
        const U32 wanted = U32(std::min<U64>(listLength / kLunEntry, QJ_MAX_LUNS));
        // An empty list, or a first answer too short to hold its length, ends here with status 0
        // and a count of 0.
        if (wanted != 0) {
            const U32 length = kLunEntry * wanted + kLunEntry;
            rval = reportLuns(length, &a);
            DebugLog(8, "%s: datasize later is 0x%x, length is 0x%x\n", fn, length, U32(a.size()));
            if (rval == 0) {
                // The second answer is measured afresh, since it may be shorter than the first one
                // promised. If 3 entries were wanted and 24 bytes arrived, only 2 are copied.
                const U32 n = std::min(entries(a), wanted);
                // Byte 1 of an entry holds the LUN number in the simple addressing form: bytes 9,
                // 17, 25 and so on of the answer.
                for (U32 i = 0; i < n; ++i)
                    luns[i] = a[kLunEntry + kLunEntry * i + 1];
                *count = n;
            }
        }
    }
    DebugLog(1, "%s: Exit retVal= 0x%x", fn, rval);
    return rval;
}

// Apart from the IR library's: page 0xB1 asked at once, 0xFF when the drive does not say.
U32 GetPDMediaType(U32 ctrlId, U16 targetId, U16 devHandle, U8* mediaType) {
    const DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, targetId, devHandle);
    U8 page[64] = {};
    // VPD page 0xB1 is Block Device Characteristics; the rotation rate is the big-endian number in
    // its bytes 4 and 5.
    const U32 rval = FireSCSIInquiry(&sel, sizeof page, page, 0xB1);
    if (rval != 0) {
        *mediaType = 0xFF;
        // Two kinds of failure part here. An answer that did not come back whole is passed up as
        // an error, while any other failure counts as a drive that does not say, with status 0 and
        // 0xFF as the type.
        return qjcore::QJAnswerNotWhole(rval) ? rval : 0;
    }
    // MEDIUM ROTATION RATE 1: a non-rotating medium.
    *mediaType = GetBigEndian<U16>(page, 4) == 1 ? 1 : 0;
    return 0;
}

namespace {
// SAS codes 0x8 to 0xC become 1 to 5, so 0xA (6 Gb/s) gives 3 and 0xB (12 Gb/s) gives 4. Codes
// below 0x8 are not speeds and give 0.
U8 sasRate(U8 code) {
    return code >= 0x8 && code <= 0xC ? U8(code - 7) : 0;
}
}  // namespace

// The code is not masked here. A byte that carries something in its high nibble, such as 0xBB,
// gives 0, so callers must pass the low nibble alone.
U8 SasLinkRateCode(U8 rate) {
    return sasRate(rate);
}

U8 GetDeviceSpeed(const DEVICE_SELECTION* sel, const KX_PD_INFO* info, U32* lost) {
    const char* fn = "GetDeviceSpeed";
    constexpr U32 kLength = 512;
    U8 page[kLength] = {};
    const U8 intf = U8(info->state.intf);
    // The interface value goes into the request and also decides below how the buffer is read;
    // both uses must see the same value. A failure does not return: an untouched buffer of zeroes
    // leads to speed 0 on either path.
    const U32 rval = FireSCSIModesense(sel, kLength, page, intf);
    if (rval != 0)
        DebugLog(2, "%s: FireSCSIModesense failed!! deviceId %d, rval 0x%x", fn, info->ref.deviceId,
                 rval);
    if (lost != nullptr)
        *lost = qjcore::QJAnswerNotWhole(rval) ? rval : 0;
    U8 speed = 0;
    if (intf == 2) {
        // Phy descriptors of 48 bytes from byte 12; the hardware maximum
        // link rate in the low nibble of byte 33.
        const U8* d0 = page + 12;
        // The descriptors start at bytes 12 and 60 of the buffer, so the rates lie at bytes 45 and
        // 93 and the SAS addresses at bytes 20 and 68.
        const U8* d1 = page + 12 + 48;
        // With both paths in use the slower port sets the speed: 0xB and 0xA give 0xA, which
        // becomes 3. With one path, the port whose SAS address equals the path's is taken, and no
        // match leaves 0.
        if (info->pathInfo.count == 2 && info->pathInfo.sasAddr[0] != 0 &&
            info->pathInfo.sasAddr[1] != 0) {
            speed = std::min(U8(d0[33] & 0x0F), U8(d1[33] & 0x0F));
            DebugLog(2, "%s: Device is connected in multipath, devSpeed = 0x%x", fn, speed);
        } else {
            if (GetBigEndian<U64>(d0, 8) == info->pathInfo.sasAddr[0])
                speed = d0[33] & 0x0F;
            else if (GetBigEndian<U64>(d1, 8) == info->pathInfo.sasAddr[0])
                speed = d1[33] & 0x0F;
            DebugLog(2, "%s: GetDeviceSpeed : Device is connected in singlepath, devSpeed = 0x%x",
                     fn, speed);
        }
        return sasRate(speed);
    }
    // The ATA Information page: IDENTIFY DEVICE word 76 (SATA capabilities)
    // at byte 212.
    speed = page[212];
    DebugLog(2, "%s: GetDeviceSpeed : devSpeed = 0x%x", fn, speed);
    // Each bit is a supported SATA generation and the highest one decides: 14 is 2 + 4 + 8 and
    // gives 3. Whole values are matched, so a combination not listed, such as 10, is unknown.
    switch (speed) {
        case 2:
            return 1;
        case 4:
        case 6:
            return 2;
        case 8:
        case 12:
        case 14:
            return 3;
        case 16:
        case 24:
        case 28:
        case 30:
            return 4;
        default:
            DebugLog(2, "%s: Device Speed is unknown", fn);
            return 0;
    }
}

namespace {
// Reads one extended configuration page at its current values. The error format must take a
// string, the address and the status in that order; with a null format a failure goes unlogged
// here and the caller sees only the status.
U32 readDevicePage(const DEVICE_SELECTION* sel, U8 ext, U8 number, U32 address, U32 length,
                   U8** page, const char* errFormat) {
    U32 rval =
        qjcore::QJReadPage(ItChannel(), sel->ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, number, ext,
                           address, length, KX_MPI2_CONFIG_ACTION_READ_CURRENT, page, nullptr);
    if (rval != 0 && errFormat != nullptr)
        DebugLog(8, errFormat, "GetSASExpanderPage", address, rval);
    return rval;
}
// Form 0 sends the bare handle, which asks for the page after it. Any other form adds the caller's
// base: handle 0x0009 with base 0x20000000 gives 0x20000009.
U32 formAddress(const DEVICE_SELECTION* sel, U32 handleForm) {
    return sel->pageForm == 0 ? sel->devHandle : handleForm + sel->devHandle;
}
}  // namespace

namespace {
// Makes the argument match %llx on platforms where a 64-bit integer is an unsigned long.
unsigned long long wide(U64 v) {
    return static_cast<unsigned long long>(v);
}
}  // namespace

U32 GetSASExpanderPage0(const DEVICE_SELECTION* sel, U8** page) {
    using P = MPI2_CONFIG_PAGE_EXPANDER_0;
    const U32 rval = readDevicePage(
        sel, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER, 0, formAddress(sel, 0x20000000), sizeof(P),
        page, "%s: Error getting SAS Expander Page 0 for Page Address 0x%x   rval 0x%x");
    if (rval == 0 && *page != nullptr)
        DebugLog(2, "%s: DevHandle 0x%x SASAddress 0x%llx NumPhys %u EnclosureHandle 0x%x",
                 __func__, GetField<U16>(*page, offsetof(P, DevHandle)),
                 wide(GetField<U64>(*page, offsetof(P, SASAddress))), (*page)[offsetof(P, NumPhys)],
                 GetField<U16>(*page, offsetof(P, EnclosureHandle)));
    return rval;
}

U32 GetSASExpanderPage1(const DEVICE_SELECTION* sel, U8** page) {
    using P = MPI2_CONFIG_PAGE_EXPANDER_1;
    // Here the form also picks the phy, so formAddress cannot be used. Form 2 puts the phy above
    // the 16-bit handle: phy 5 of handle 0x000A gives 0x1005000A. Form 1 is the same with phy 0,
    // and other forms send the bare handle.
    U32 address = sel->devHandle;
    if (sel->pageForm == 1)
        address = 0x10000000 + sel->devHandle;
    else if (sel->pageForm == 2)
        address = 0x10000000 + U32(sel->phyNum) * 0x10000 + sel->devHandle;
    const U32 rval =
        readDevicePage(sel, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER, 1, address, sizeof(P), page,
                       "%s: Error getting SAS Expander Page 1 for Page Address 0x%x rval 0x%x");
    if (rval == 0 && *page != nullptr)
        DebugLog(2, "%s: Phy %u AttachedDevHandle 0x%x NegotiatedLinkRate 0x%x", __func__,
                 (*page)[offsetof(P, Phy)], GetField<U16>(*page, offsetof(P, AttachedDevHandle)),
                 (*page)[offsetof(P, NegotiatedLinkRate)]);
    return rval;
}

namespace {
// A device page by its handle (get-next for page form 0): its fields are
// logged only once the page has been read.
template <typename Log>
U32 readByHandle(const DEVICE_SELECTION* sel, U8 ext, U8 number, U32 length, U8** page, Log log) {
    // The null format keeps a failed read quiet here, so the status returned is the only sign of
    // it.
    const U32 rval = readDevicePage(sel, ext, number, formAddress(sel, 0x20000000), length, page, nullptr);
    if (rval == 0 && *page != nullptr)
        log(*page);
    return rval;
}
}  // namespace

U32 GetPCIEDevicePage0(const DEVICE_SELECTION* sel, U8** page) {
    using P = MPI26_CONFIG_PAGE_PCIEDEV_0;
    // Taken outside the lambda, because __func__ inside one names the lambda's own call operator
    // and not this function. The two getters below do the same.
    const char* fn = __func__;
    return readByHandle(sel, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_DEVICE, 0, sizeof(P), page, [fn](const U8* p) {
        DebugLog(2,
                 "%s: DevHandle 0x%x Slot 0x%x EnclosureHandle 0x%x WWID 0x%llx DeviceInfo 0x%x "
                 "AccessStatus 0x%x",
                 fn, GetField<U16>(p, offsetof(P, DevHandle)), GetField<U16>(p, offsetof(P, Slot)),
                 GetField<U16>(p, offsetof(P, EnclosureHandle)), wide(GetField<U64>(p, offsetof(P, WWID))),
                 GetField<U32>(p, offsetof(P, DeviceInfo)), p[offsetof(P, AccessStatus)]);
    });
}

U32 GetPCIEDevicePage2(const DEVICE_SELECTION* sel, U8** page) {
    using P = MPI26_CONFIG_PAGE_PCIEDEV_2;
    const char* fn = __func__;
    return readByHandle(sel, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_DEVICE, 2, sizeof(P), page, [fn](const U8* p) {
        DebugLog(2, "%s: VendorID 0x%x DeviceID 0x%x SubsystemVendorID 0x%x SubsystemID 0x%x RevisionID 0x%x", fn,
                 GetField<U16>(p, offsetof(P, VendorID)), GetField<U16>(p, offsetof(P, DeviceID)),
                 GetField<U16>(p, offsetof(P, SubsystemVendorID)), GetField<U16>(p, offsetof(P, SubsystemID)),
                 p[offsetof(P, RevisionID)]);
    });
}

U32 GetSASDevicePage0(const DEVICE_SELECTION* sel, U8** page) {
    using P = MPI2_CONFIG_PAGE_SAS_DEV_0;
    const char* fn = __func__;
    return readByHandle(sel, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0, sizeof(P), page, [fn](const U8* p) {
        DebugLog(2,
                 "%s: DevHandle 0x%x Slot 0x%x EnclosureHandle 0x%x SASAddress 0x%llx DeviceInfo 0x%x "
                 "AccessStatus 0x%x ParentDevHandle 0x%x PhyNum 0x%x",
                 fn, GetField<U16>(p, offsetof(P, DevHandle)), GetField<U16>(p, offsetof(P, Slot)),
                 GetField<U16>(p, offsetof(P, EnclosureHandle)), wide(GetField<U64>(p, offsetof(P, SASAddress))),
                 GetField<U32>(p, offsetof(P, DeviceInfo)), p[offsetof(P, AccessStatus)],
                 GetField<U16>(p, offsetof(P, ParentDevHandle)), p[offsetof(P, PhyNum)]);
    });
}

U32 GetSASEnclosurePage0(const DEVICE_SELECTION* sel, U8** page) {
    using P = MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0;
    // Enclosure pages use the base 0x10000000 for the handle form, not the 0x20000000 of device
    // pages. That is why this getter does not go through readByHandle and logs its own failure.
    const U32 address = formAddress(sel, 0x10000000);
    const U32 rval = readDevicePage(sel, KX_MPI2_CONFIG_EXTPAGETYPE_ENCLOSURE, 0, address,
                                    sizeof(P), page, nullptr);
    if (rval != 0)
        DebugLog(8, "%s: Error getting SAS Enclosure Page 0 for Page Address 0x%x   rval 0x%x",
                 __func__, address, rval);
    else if (*page != nullptr)
        DebugLog(2,
                 "%s: EnclosureHandle 0x%x Flags 0x%x EnclosureLogicalID 0x%llx SEPDevHandle 0x%x",
                 __func__, GetField<U16>(*page, offsetof(P, EnclosureHandle)),
                 GetField<U16>(*page, offsetof(P, Flags)),
                 wide(GetField<U64>(*page, offsetof(P, EnclosureLogicalID))),
                 GetField<U16>(*page, offsetof(P, SEPDevHandle)));
    return rval;
}

}  // namespace qjit
