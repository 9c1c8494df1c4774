// The NVMe admin commands a simulated NVMe drive answers, with the bytes a
// real NVMe drive returns: Identify of the controller and of its namespace,
// and the SMART / health information log page.
#include <algorithm>
#include <cstring>

#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "sim/corbelix/SimDrive.h"

namespace corbelixsim {

namespace {

constexpr U8 kGetLogPage = 0x02;
constexpr U8 kIdentify = 0x06;
constexpr U8 kHealthLog = 0x02;
constexpr U16 kKelvin = 273;

// Stores the value least significant byte first, as NVMe lays out its integers. The widths of 16
// used by the health log exceed a U64, so bytes from the eighth on are zero; shifting by 64 or
// more would be undefined. The caller must have sized the buffer, as nothing is checked here.
void putLe(Bytes& out, size_t at, size_t width, U64 value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<U8>(i < 8 ? value >> (8 * i) : 0);
}

// Fills a fixed-width field with no terminating null: longer text is cut, shorter text is padded
// with blanks.
void putBlanked(char* field, size_t width, const std::string& value) {
    for (size_t i = 0; i < width; ++i)
        field[i] = i < value.size() ? value[i] : ' ';
}

Bytes identifyController(const DriveContext& d) {
    nvme_identify_ctrl id;
    std::memset(&id, 0, sizeof(id));
    id.vid = static_cast<U16>(num(d.doc, "pciVendorId", 0x144D));
    id.ssvid = id.vid;
    putBlanked(id.sn, sizeof(id.sn), text(d.doc, "serial"));
    putBlanked(id.mn, sizeof(id.mn), text(d.doc, "product"));
    putBlanked(id.fr, sizeof(id.fr), text(d.doc, "revision"));
    id.rab = 2;
    // IEEE OUI of the NAA identifier the controller reports for the drive.
    id.ieee[0] = static_cast<U8>(d.info.vpdPage83[10] << 4 | d.info.vpdPage83[11] >> 4);
    // The OUI straddles nibbles because the NAA digit fills the top half of byte 8, and the field
    // is stored lowest byte first. Bytes 8 to 11 of 5A BC DE F0 give EF, CD, AB, that is OUI
    // ABCDEF.
    id.ieee[1] = static_cast<U8>(d.info.vpdPage83[9] << 4 | d.info.vpdPage83[10] >> 4);
    id.ieee[2] = static_cast<U8>(d.info.vpdPage83[8] << 4 | d.info.vpdPage83[9] >> 4);
    id.mdts = 9;
    id.cntlid = 0x0041;
    id.ver = 0x00010400;  // 1.4
    id.oacs = 0x005F;
    id.acl = 7;
    id.aerl = 3;
    id.frmw = 0x17;
    id.lpa = 0x0E;
    id.elpe = 63;
    // Thresholds are in kelvins, so 70 degrees Celsius is stored as 343.
    id.wctemp = kKelvin + 70;
    id.cctemp = kKelvin + 80;
    // rawSize counts blocks, not bytes; a block size of zero is taken as 512. The copy below fills
    // the low 8 bytes of the capacity field, and the memset has already cleared the rest.
    const U64 bytes = d.info.rawSize * (d.info.userDataBlockSize ? d.info.userDataBlockSize : 512);
    std::memcpy(id.tnvmcap, &bytes, sizeof(bytes));
    id.sqes = 0x66;
    id.cqes = 0x44;
    id.nn = 1;
    id.oncs = 0x005F;
    id.vwc = 0x06;
    const std::string nqn = "nqn.2014.08.org.nvmexpress:" + text(d.doc, "serial");
    std::snprintf(id.subnqn, sizeof(id.subnqn), "%s", nqn.c_str());
    const U8* raw = reinterpret_cast<const U8*>(&id);
    return Bytes(raw, raw + sizeof(id));
}

Bytes identifyNamespace(const DriveContext& d) {
    Bytes out(4096, 0);
    const U64 blocks = d.info.rawSize;
    U64 blockSize = d.info.userDataBlockSize ? d.info.userDataBlockSize : 512;
    U8 shift = 0;
    // Takes the base-2 logarithm, since the format descriptor holds an exponent: 512 gives 9 and
    // 4096 gives 12.
    while (blockSize > 1) {
        blockSize >>= 1;
        ++shift;
    }
    putLe(out, 0, 8, blocks);
    putLe(out, 8, 8, blocks);
    putLe(out, 16, 8, blocks);
    out[130] = shift;  // LBA format 0
    return out;
}

Bytes healthLog(DriveContext& d) {
    Bytes out(512, 0);
    const bool predicted = d.info.predFailCount != 0;
    out[0] = predicted ? 0x04 : 0x00;  // critical warning: reliability degraded
    putLe(out, 1, 2, kKelvin + driveTemperature(d));
    out[3] = static_cast<U8>(predicted ? 8 : 100);  // available spare
    out[4] = 10;                                    // its threshold
    out[5] = static_cast<U8>(num(d.doc, "percentUsed", 2));
    const U64 hours = drivePowerOnHours(d);
    // The usage counters are derived from the power-on hours, so they grow together: 10 hours give
    // 510000 units read.
    putLe(out, 32, 16, hours * 51000);      // data units read (1000 blocks)
    putLe(out, 48, 16, hours * 38000);      // data units written
    putLe(out, 112, 16, 40 + hours / 700);  // power cycles
    putLe(out, 128, 16, hours);
    putLe(out, 144, 16, 12);                    // unsafe shutdowns
    putLe(out, 160, 16, d.info.mediaErrCount);  // media and data integrity errors
    putLe(out, 176, 16, d.info.otherErrCount);  // error log entries
    return out;
}

}  // namespace

// Expects the raw submission entry, where byte 40 is the low byte of command dword 10: the
// structure selector for Identify, the page identifier for Get Log Page. On false, data is left
// untouched and handleNvme reports the command as failed.
bool nvmeDriveAnswer(DriveContext& d, const U8* entry, Bytes& data) {
    const U8 opcode = entry[0];
    if (opcode == kIdentify) {
        const U8 cns = entry[40];
        if (cns == 0x01) {
            data = identifyController(d);
            return true;
        }
        if (cns == 0x00) {
            data = identifyNamespace(d);
            return true;
        }
        return false;
    }
    if (opcode == kGetLogPage && entry[40] == kHealthLog) {
        // The upper half of command dword 10 holds the dword count less one: 127 asks for all 512
        // bytes, 0 for 4. Larger requests still get 512.
        const U32 numdl = static_cast<U32>(entry[42] | entry[43] << 8);
        data = healthLog(d);
        data.resize(std::min<size_t>(data.size(), (size_t(numdl) + 1) * 4));
        return true;
    }
    return false;
}

}  // namespace corbelixsim
