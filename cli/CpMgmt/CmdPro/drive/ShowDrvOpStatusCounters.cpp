// The counter and health forms of the drive operation status processor: the
// controller's drive and slot error counters (also of empty slots), the PHY
// error counters a SAS or SATA drive keeps in its own log, and the drive's
// SMART data as a hex dump.
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/drive/ShowDrvOpStatus.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"

namespace {

constexpr U8 kIntfSas = 2;
constexpr U8 kIntfSata = 3;
// The size both log walks take the drive's buffer to have, so a shorter buffer must not be passed
// to them. SMART data is requested and dumped at this size too.
constexpr size_t kLogBytes = 512;
constexpr U8 kProtocolSpecificPage = 0x18;
// The last counter read starts at offset 44 of the descriptor and takes 4 bytes, hence 48.
constexpr size_t kPhyDescriptorMin = 48;  // through the PHY reset problem count
constexpr U8 kSlotCounters = 2;

struct PhyEvent {
    int id;
    const char* text;
};

// Ids are the low 12 bits of a counter's identifier. The entry with the null text must stay last,
// as it is the end mark find_phy_desc stops at.
const PhyEvent phy_event_arr[] = {
    {0x002, "Response for data FIS"},
    {0x003, "Response for device-to-host data FIS"},
    {0x004, "Response for host-to-device data FIS"},
    {0x005, "Response for non-data FIS"},
    {0x006, "Response for device-to-host non-data FIS"},
    {0x007, "Response for host-to-device non-data FIS"},
    {0x008, "Device-to-host non-data FIS retries"},
    {0x009, "Transition from drive PHYRDY to drive PHYRDYn"},
    {0x00A, "Signature device-to-host register FISes due to COMRESET"},
    {0x00B, "CRC errors within host-to-device FIS"},
    {0x00D, "Non CRC errors within host-to-device FIS"},
    {0x00F, "Response for host-to-device data FIS, CRC"},
    {0x010, "Response for host-to-device data FIS, non-CRC"},
    {0x012, "Response for host-to-device non-data FIS, CRC"},
    {0x013, "Response for host-to-device non-data FIS, non-CRC"},
    {0xC00, "PM: host-to-device non-data FIS, R_ERR(p) due to collision"},
    {0xC01, "PM: signature register - device-to-host FISes"},
    {0xC02, "PM: corrupts CRC propagation of device-to-host FISes"},
    {0, nullptr},
};

// SCSI log pages store numbers high byte first, so the SAS walk reads them through be16 and be32,
// whatever the host's byte order.
U32 be16(const U8* p) {
    return static_cast<U32>(p[0]) << 8 | p[1];
}

U32 be32(const U8* p) {
    return static_cast<U32>(p[0]) << 24 | static_cast<U32>(p[1]) << 16 |
           static_cast<U32>(p[2]) << 8 | p[3];
}

std::string hexText(const U8* bytes, size_t n) {
    std::string text;
    // Two hex digits, a space and the terminating null fill these four bytes exactly. An input of
    // 512 bytes gives 1536 characters, the last one a space.
    char piece[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(piece, sizeof(piece), "%02x ", bytes[i]);
        text += piece;
    }
    return text;
}

}  // namespace

const char* ShowDrvOpStatus::find_phy_desc(U16 id) {
    for (const PhyEvent* e = phy_event_arr; e->text; ++e) {
        // The mask drops the length and vendor bits, so 0x200A finds entry 0x00A. A vendor counter
        // with the same low bits matches as well, which is why sataPhyEvents checks the vendor bit
        // itself.
        if (e->id == (id & 0x0FFF))
            return e->text;
    }
    return nullptr;
}

std::string ShowDrvOpStatus::getLegends() {
    // The four counter abbreviations repeat, letter for letter, the column keys that
    // sasPhyCounters writes; change them together.
    return "PhyNO-Phy Number |InvalDwdCnt-Invalid Dword count\nRungDispartyErrCnt-Running "
           "Disparity error count \nLosOfDwrdSynCnt-Loss of Dword synchronization count | "
           "PhyResetPrbCnt-Phy reset problem count\n";
}

// Asks the controller for the counters, since an empty slot has no PhysicalDevice to query. It
// runs before the drive walk, so these rows come first in errorCounters_.
void ShowDrvOpStatus::emptySlotPass(CpController* cpControllerPtr, ArrayList<EnclSlotId*>& slots) {
    OprStr = "Show Drive/Cable Error Counters";
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    for (U16 i = 0; i < slots.getCount(); ++i) {
        // Takes over the entry, so it is freed after its turn whether the request works or not.
        // The list's pointers dangle afterwards and must not be used.
        std::unique_ptr<EnclSlotId> slot(slots.get(i));
        const U16 encl = slot->getEnclId();
        const U8 number = slot->getSlotNumber();
        const std::string name = drivepaths::pathOf(getctrlId(), encl, number);
        DEBUG_LOG(3, "ShowDrvOpStatus::process processing for drive=%s", name.c_str());
        KX_PD_ERROR_STATS stats;
        std::memset(&stats, 0, sizeof(stats));
        DCMD_MBOX mbox;
        std::memset(&mbox, 0, sizeof(mbox));
        mbox.b[0] = 0;
        mbox.b[1] = kSlotCounters;
        mbox.b[2] = number;
        // The enclosure id is split low byte first: 0x0104 goes out as 0x04 in b[4] and 0x01 in
        // b[5].
        mbox.b[4] = static_cast<U8>(encl);
        mbox.b[5] = static_cast<U8>(encl >> 8);
        DcmdOxuDpParams request(KX_DCMD_PD_ERROR_STATS, mbox, reinterpret_cast<U8*>(&stats),
                                sizeof(stats), 0, 0, sizeof(stats));
        // Without a controller each slot fails with -1, and the loop still runs to its end and
        // frees the entries.
        const int status = controller ? controller->execute(&request) : -1;
        DEBUG_LOG(3, "ShowDrvOpStatus::process get DCMD_PD_ERROR_STATS=%d", status);
        std::string message = "-";
        if (status != 0) {
            message = fwText(status);
            fail(status);
        } else {
            json::Object row;
            row["Drive"] = json::String(name);
            row["Error counter for Drive"] = json::String("-");
            // The reply is indexed by slot number, so the slot's own entry is picked.
            row["Error counter for Slot"] =
                json::Number(static_cast<long>(stats.errorCounter[number]));
            errorCounters_.Insert(row);
        }
        statusRow(name, message, status);
    }
}

void ShowDrvOpStatus::errorCountersStep(PhysicalDevice* pd, const std::string& name) {
    int drive = 0, slot = 0;
    const int status = pd->getCableDrvErrCounters(&drive, &slot);
    // A failed read adds no counter row, so the zeros set above are not shown as real counts; the
    // drive then appears with its status alone.
    if (status == 0) {
        json::Object row;
        row["Drive"] = json::String(name);
        row["Error counter for Drive"] = json::Number(static_cast<long>(drive));
        row["Error counter for Slot"] = json::Number(static_cast<long>(slot));
        errorCounters_.Insert(row);
    }
    statusRow(name, "-", status);
    fail(status);
}

void ShowDrvOpStatus::sataPhyEvents(const U8* log, json::Object& drive) {
    json::Array details;
    // Counters start after a 4-byte header. The condition guarantees that both identifier bytes
    // lie inside the log, and an identifier of 0 ends the list early.
    for (size_t pos = 4; pos + 2 <= kLogBytes;) {
        const U16 identifier = static_cast<U16>(log[pos] | log[pos + 1] << 8);
        if (identifier == 0)
            break;
        // Bits 12 to 14 hold the value's length in 2-byte words, bit 15 marks a vendor counter and
        // the low 12 bits are the id. The bytes 0A 20 05 00 00 00 read as identifier 0x200A: id
        // 0x00A, 4 value bytes, value 5, and the next counter 6 bytes on.
        const size_t length = ((identifier >> 12) & 7) * 2;
        const int vendor = identifier >> 15;
        const U16 id = identifier & 0x0FFF;
        // A counter whose value runs past the log ends the walk.
        if (pos + 2 + length > kLogBytes)
            break;
        unsigned long long value = 0;
        // The value is stored low byte first. The length can reach 14, so bytes past the eighth
        // are left out, which also keeps the shift below 64.
        for (size_t b = 0; b < length && b < sizeof(value); ++b)
            value |= static_cast<unsigned long long>(log[pos + 2 + b]) << (8 * b);
        const char* text = find_phy_desc(id);
        char number[32];
        // A vendor counter goes to the details even if its id is in the table, because the table's
        // texts describe the standard counters. Id 1 has no text and is dropped altogether.
        if (vendor == 0 && text) {
            std::snprintf(number, sizeof(number), "%ld", static_cast<long>(value));
            drive[text] = json::String(number);
        } else if (id != 1) {
            json::Object row;
            char hex[16];
            std::snprintf(hex, sizeof(hex), "0x%x", id);
            std::snprintf(number, sizeof(number), "%4ld", static_cast<long>(value));
            row["ID"] = json::String(hex);
            row["Vendor"] = json::Number(static_cast<long>(vendor));
            row["Data Length"] = json::Number(static_cast<long>(length));
            row["Value"] = json::String(number);
            details.Insert(row);
        }
        // Steps over the full length, including bytes not taken into the value. The step is at
        // least 2, so the walk ends.
        pos += length + 2;
    }
    if (!details.Empty())
        drive["Details"] = details;
}

// Walks the page on two levels: one parameter per port, and inside it one descriptor per PHY. An
// example: one port with two 48-byte descriptors has a page length of 104, so end is 108; the
// descriptors start at 12 and 60, and the second ends exactly at 108.
bool ShowDrvOpStatus::sasPhyCounters(const U8* log, json::Object& row, json::Array& phys) {
    const U8 pageCode = log[0];
    const U8 subPage = log[1];
    size_t remaining = be16(log + 2);
    DEBUG_LOG(4, "ShowDriveOpStatus::process - PageLength:%d PageCode:0x%x SubPageCode:%d",
              static_cast<int>(remaining), pageCode, subPage);
    if (pageCode != kProtocolSpecificPage)
        return false;
    // The page ends where its length says, or with the buffer.
    const size_t end = remaining + 4 < kLogBytes ? remaining + 4 : kLogBytes;
    size_t pos = 4;
    // The 8 bytes required here cover the port's fixed part, so the length at pos + 3 and the PHY
    // count at pos + 7 can be read.
    while (remaining != 0 && pos + 8 <= end) {
        const size_t paramSize = static_cast<size_t>(log[pos + 3]) + 4;
        // This test also keeps the subtraction from remaining below from wrapping around.
        if (paramSize > remaining || pos + paramSize > end)
            break;
        const U8 numPhys = log[pos + 7];
        row["PortNum"] = json::Number(static_cast<long>(be16(log + pos)));
        DEBUG_LOG(4, "ShowDriveOpStatus::process - Numphys:%d PortIdentifier:%d paramLength:%d",
                  numPhys, static_cast<int>(be16(log + pos)), log[pos + 3]);
        const size_t paramEnd = pos + paramSize;
        size_t d = pos + 8;
        // The PHY count comes from the drive, so the parameter's end limits the loop too; a
        // parameter too short for a descriptor header yields no PHYs.
        for (U8 n = 0; n < numPhys && d + 4 <= paramEnd; ++n) {
            const size_t descSize = static_cast<size_t>(log[d + 3]) + 4;
            DEBUG_LOG(4, "ShowDriveOpStatus::process - phyDescriptorLen:%d", log[d + 3]);
            // A descriptor must reach through its last counter and stay inside its parameter.
            // Failing that, the rest of this port is skipped and the walk goes on with the next
            // one.
            if (descSize < kPhyDescriptorMin || d + descSize > paramEnd)
                break;
            const U32 invalid = be32(log + d + 32), disparity = be32(log + d + 36);
            const U32 sync = be32(log + d + 40), reset = be32(log + d + 44);
            row["PhyNo"] = json::Number(static_cast<long>(log[d + 1]));
            row["InvalDwdCnt"] = json::Number(static_cast<long>(invalid));
            row["RungDispartyErrCnt"] = json::Number(static_cast<long>(disparity));
            row["LosOfDwrdSynCnt"] = json::Number(static_cast<long>(sync));
            row["PhyResetPrbCnt"] = json::Number(static_cast<long>(reset));
            DEBUG_LOG(4,
                      "ShowDriveOpStatus::process - PhyNo:%d InvalDwdCnt:%u "
                      "RungDispartyErrCnt:%u LosOfDwrdSynCnt:%u PhyResetPrbCnt:%u",
                      log[d + 1], invalid, disparity, sync, reset);
            // The same row object is reused, so the drive id and port number set earlier are
            // repeated for each PHY while the counters are overwritten.
            phys.Insert(row);
            d += descSize;
        }
        remaining -= paramSize;
        pos += paramSize;
        DEBUG_LOG(4, "ShowDriveOpStatus::process - Remaining PageLength:%d",
                  static_cast<int>(remaining));
    }
    // True means the page was recognised, not that PHYs were found; phyStep checks the array for
    // that.
    return true;
}

void ShowDrvOpStatus::phyStep(PhysicalDevice* pd, const std::string& name, json::Object& row) {
    U8 intf = 0;
    const int read = pd->getDeviceInterface(&intf);
    if (read != 0 || (intf != kIntfSas && intf != kIntfSata)) {
        statusRow(name, "phy error counters is not supported for the device", -1);
        overall_.fail(-1);
        return;
    }
    U8* raw = nullptr;
    const int status = pd->getDrvErrCounters(&raw);
    // Takes ownership before the status is looked at, so a buffer handed over by a failed call is
    // released as well.
    std::unique_ptr<U8[]> log(raw);
    if (status != 0) {
        statusRow(name, "failed reading drive phy error counters", status);
        overall_.fail(-1);
        return;
    }
    // Success without a buffer is a failure of its own, as both walks below read the log without a
    // null check.
    if (!log) {
        statusRow(name, "ResRepPhy is NULL", -1);
        overall_.fail(-1);
        return;
    }
    if (intf == kIntfSata) {
        json::Object drive;
        sataPhyEvents(log.get(), drive);
        objObj[name] = drive;
        return;
    }
    json::Array phys;
    if (!sasPhyCounters(log.get(), row, phys)) {
        // One drive's unreadable log is that drive's failure; the drives
        // after it are still reported.
        statusRow(name, "Could not find Protocol Specific Code", -1);
        overall_.fail(-1);
        return;
    }
    if (!phys.Empty()) {
        objObj[name] = phys;
        // Set for SAS drives only, because the legend explains columns that the SATA report does
        // not have.
        legend_ = true;
    }
}

void ShowDrvOpStatus::smartStep(PhysicalDevice* pd, const std::string& name) {
    U8 intf = 0;
    // The result is not checked; intf goes to PdSmartInfo as 0 if it was not filled in.
    pd->getDeviceInterface(&intf);
    const std::string key = "Smart Data Info " + name;
    // Zeroed, so bytes that a successful read leaves untouched show as 00 in the dump.
    U8 buffer[520] = {};
    const int status = pd->PdSmartInfo(buffer, kLogBytes, intf);
    std::string message;
    if (status == 0)
        objObj[key] = json::String(hexText(buffer, kLogBytes), json::String::HexDump);
    // Replaces the description process took from kForms, also when the read failed.
    OprStr = "Show Drive Smart Info";
    if (status != 0) {
        message = fwText(status);
        fail(status);
    }
    statusRow(name, message, status);
}
