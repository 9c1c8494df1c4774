// The ATA device of a simulated SATA drive (ATA/ACS): IDENTIFY DEVICE, the
// SMART feature set with the SMART command transport (SCT) logs, and the
// SATA PHY event counters log. STP and ATA PASS-THROUGH both end here.
#include <algorithm>
#include <cstring>

#include "sim/corbelix/SimDrive.h"

namespace corbelixsim {

namespace {

// The first four constants are command codes for ataDriveAnswer, the 0xD0 to 0xDA group are SMART
// feature values for smartCommand, and the last three are log addresses taken from the low LBA
// byte.
constexpr U8 kIdentifyDevice = 0xEC;
constexpr U8 kSmart = 0xB0;
constexpr U8 kReadLogExt = 0x2F;
constexpr U8 kDownloadMicrocode = 0x92;
constexpr U8 kSmartReadData = 0xD0;
constexpr U8 kSmartReadThresholds = 0xD1;
constexpr U8 kSmartExecuteOffline = 0xD4;
constexpr U8 kSmartReadLog = 0xD5;
constexpr U8 kSmartWriteLog = 0xD6;
constexpr U8 kSmartReturnStatus = 0xDA;
constexpr U8 kSctCommandLog = 0xE0;
constexpr U8 kSctDataLog = 0xE1;
constexpr U8 kPhyEventLog = 0x11;

// Stores the low `width` bytes of `value`, least significant first, and drops the rest: 120 with
// width 2 becomes 0x78, 0x00. There is no bounds check, so `at + width` must stay within `out`.
void putLe(Bytes& out, size_t at, size_t width, U64 value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<U8>(value >> (8 * i));
}

// Fills a fixed field of `words * 2` bytes, padding a short value with spaces and cutting a long
// one.
void putAtaText(Bytes& id, size_t word, size_t words, const std::string& value) {
    // Two characters per word, the first in the high byte.
    for (size_t i = 0; i < words * 2; ++i) {
        const U8 ch = i < value.size() ? static_cast<U8>(value[i]) : ' ';
        // Words are little-endian here, so `i ^ 1` swaps each pair: for "AB" the A lands in byte 1
        // and the B in byte 0.
        id[word * 2 + (i ^ 1)] = ch;
    }
}

// The last byte makes the 512 bytes sum to zero.
void sealChecksum(Bytes& block) {
    // Must run after the last change to the block, since any later write breaks the sum. A sum of
    // 0 gives 0x100, which the cast turns into 0.
    U8 sum = 0;
    for (size_t i = 0; i < 511; ++i)
        sum = static_cast<U8>(sum + block[i]);
    block[511] = static_cast<U8>(0x100 - sum);
}

// One row of the SMART table: id, flags, value, worst and seven bytes of `raw` make the 12 bytes
// smartData writes. The threshold travels separately, in smartThresholds.
struct Attribute {
    U8 id;
    U16 flags;
    U8 value, worst, threshold;
    U64 raw;  // raw bytes and the vendor byte after them, little-endian
};

// Supplies both SMART pages, so values and thresholds list the same ids in the same order.
std::vector<Attribute> attributes(const DriveContext& d) {
    std::vector<Attribute> list;
    const Json& given = member(d.doc, "smartAttributes");
    // An array in the document replaces the built-in table entirely, even when it is empty. A
    // missing `worst` takes the entry's own `value`.
    if (given.is_array()) {
        for (const Json& a : given)
            list.push_back({static_cast<U8>(num(a, "id")),
                            static_cast<U16>(num(a, "flags", 0x0032)),
                            static_cast<U8>(num(a, "value", 100)),
                            static_cast<U8>(num(a, "worst", num(a, "value", 100))),
                            static_cast<U8>(num(a, "threshold")), num(a, "raw")});
        return list;
    }
    const U32 hours = drivePowerOnHours(d);
    const U8 temp = driveTemperature(d);
    const U64 reallocated = d.info.mediaErrCount;
    // The same crcErrors count that phyEventCounters reports, so erasing phyErrors there also
    // affects attribute 199 here.
    const U64 crc = num(member(d.doc, "phyErrors"), "crcErrors");
    // Power cycles are derived from the hours: 7000 hours give 40 + 10 = 50.
    const U64 cycles = 40 + hours / 700;
    // A predicted failure pushes attribute 5 just under its threshold, 9 against 10 on an SSD and
    // 139 against 140 on a hard disk, so a host comparing the two pages sees it as failed.
    const bool predicted = d.info.predFailCount != 0;
    if (d.info.mediaType == KX_PD_MEDIA_TYPE_SSD) {
        list = {{1, 0x002F, 100, 100, 50, 0},
                {5, 0x0033, static_cast<U8>(predicted ? 9 : 100), 100, 10, reallocated},
                {9, 0x0032, 100, 100, 0, hours},
                {12, 0x0032, 100, 100, 0, cycles},
                {171, 0x0032, 100, 100, 0, 0},
                {172, 0x0032, 100, 100, 0, 0},
                {173, 0x0032, 98, 98, 0, 31},
                {174, 0x0032, 100, 100, 0, cycles / 4},
                {184, 0x0032, 100, 100, 0, 0},
                {187, 0x0032, 100, 100, 0, 0},
                {194, 0x0022, temp, static_cast<U8>(temp + 21), 0, temp},
                {197, 0x0032, 100, 100, 0, 0},
                {198, 0x0030, 100, 100, 0, 0},
                {199, 0x0032, 100, 100, 0, crc},
                {202, 0x0030, 98, 98, 1, 2}};
    } else {
        // Loses one point per 1000 hours and stops at 1: 12500 hours give 88. The cap keeps the
        // subtraction from going below zero.
        const U8 pohValue = static_cast<U8>(100 - std::min<U32>(hours / 1000, 99));
        // Attribute 194 counts down as the drive warms, 35 degrees giving 85, and its cap of 119
        // keeps the value at 1 or more.
        list = {{1, 0x002F, 200, 200, 51, 0},
                {3, 0x0027, 178, 175, 21, 6075},
                {4, 0x0032, 100, 100, 0, cycles},
                {5, 0x0033, static_cast<U8>(predicted ? 139 : 200), 200, 140, reallocated},
                {7, 0x002E, 200, 200, 0, 0},
                {9, 0x0032, pohValue, pohValue, 0, hours},
                {10, 0x0032, 100, 253, 0, 0},
                {12, 0x0032, 100, 100, 0, cycles},
                {194, 0x0022, static_cast<U8>(120 - std::min<U8>(temp, 119)), 100, 0, temp},
                {197, 0x0032, 200, 200, 0, 0},
                {198, 0x0030, 100, 253, 0, 0},
                {199, 0x0032, 200, 200, 0, crc}};
    }
    return list;
}

Bytes smartData(DriveContext& d) {
    Bytes b(512, 0);
    putLe(b, 0, 2, 0x0010);
    const std::vector<Attribute> list = attributes(d);
    // Thirty rows of 12 bytes from offset 2 end at byte 361, right before the status bytes at 362.
    // Further attributes are dropped, and unused rows stay zero.
    for (size_t i = 0; i < list.size() && i < 30; ++i) {
        const size_t at = 2 + 12 * i;
        b[at] = list[i].id;
        putLe(b, at + 1, 2, list[i].flags);
        b[at + 3] = list[i].value;
        b[at + 4] = list[i].worst;
        // Seven bytes fill the row to its end; the top byte of the 64-bit `raw` is not sent.
        putLe(b, at + 5, 7, list[i].raw);
    }
    // `progress` runs over the 16-bit range: 32768 is 5 tenths done, so the status byte becomes
    // 0xF4, with 4 tenths to go. When no test runs, the stored result moves to the high nibble, 7
    // becoming 0x70.
    U16 progress = 0;
    const bool running = selfTestRunning(d, &progress);
    b[362] = 0x82;  // off-line collection completed, automatic collection on
    // Self-test execution status: in progress with the tenths still to go,
    // or the last result.
    b[363] = running ? static_cast<U8>(0xF0 | (9 - std::min(9, progress * 10 / 65536)))
                     : static_cast<U8>(num(d.doc, "selfTestResult", 0) << 4);
    putLe(b, 364, 2, 120);
    b[367] = 0x7B;  // off-line, self-test, conveyance and selective self-test
    putLe(b, 368, 2, 0x0003);
    b[370] = 0x01;  // error logging supported
    b[372] = 2;     // short self-test: minutes
    // 0xFF means the extended test's time does not fit this byte and is to be read from the word
    // at 375.
    b[373] = 0xFF;
    // Whole minutes, rounded down: the default 3600 seconds give 60.
    putLe(b, 375, 2, num(d.doc, "extendedSelfTestSeconds", 3600) / 60);
    sealChecksum(b);
    return b;
}

Bytes smartThresholds(const DriveContext& d) {
    Bytes b(512, 0);
    putLe(b, 0, 2, 0x0010);
    const std::vector<Attribute> list = attributes(d);
    // Uses the same row layout and limit as smartData, so row i describes the same attribute in
    // both pages.
    for (size_t i = 0; i < list.size() && i < 30; ++i) {
        b[2 + 12 * i] = list[i].id;
        b[2 + 12 * i + 1] = list[i].threshold;
    }
    sealChecksum(b);
    return b;
}

// SCT status: the last command's outcome and the drive's temperatures.
Bytes sctStatus(const DriveContext& d) {
    Bytes b(512, 0);
    putLe(b, 0, 2, 3);  // format version
    putLe(b, 2, 2, 1);  // SCT version
    putLe(b, 4, 2, 1);  // SCT level the drive implements
    const Json& sct = member(d.doc, "sct");
    // These three words echo what the last SCT write in smartCommand stored, including a refused
    // one, which is how a host learns why it failed.
    putLe(b, 14, 2, num(sct, "extendedStatus", 0));
    putLe(b, 16, 2, num(sct, "action", 0));
    putLe(b, 18, 2, num(sct, "function", 0));
    const U8 temp = driveTemperature(d);
    b[200] = temp;
    // The test keeps the unsigned byte from wrapping: 38 gives 33, while 3 gives 0.
    b[201] = temp > 5 ? static_cast<U8>(temp - 5) : 0;
    b[202] = static_cast<U8>(temp + 8);
    b[203] = static_cast<U8>(temp + 21);
    return b;
}

Bytes phyEventCounters(const DriveContext& d) {
    Bytes b(512, 0);
    const Json& errs = member(d.doc, "phyErrors");
    struct Counter {
        U16 id;
        U64 value;
    };
    const Counter counters[] = {
        {0x001, num(errs, "crcErrors")},     {0x009, num(errs, "phyResets")},
        {0x00A, num(errs, "phyResets")},     {0x00B, num(errs, "crcErrors")},
        {0x00D, num(errs, "invalidDwords")}, {0x00F, num(errs, "disparityErrors")},
    };
    // The first four bytes stay zero as the header. Six counters of 4 bytes end at byte 28, and
    // the zero identifier after them ends the list.
    size_t at = 4;
    for (const Counter& c : counters) {
        // Bits 12 to 14 of the identifier give the counter's length in 16-bit words, so id 0x00A
        // is sent as 0x100A.
        putLe(b, at, 2, 0x1000 | c.id);  // 16-bit counters
        // Saturates instead of wrapping: 70000 is reported as 65535.
        putLe(b, at + 2, 2, std::min<U64>(c.value, 0xFFFF));
        at += 4;
    }
    sealChecksum(b);
    return b;
}

AtaAnswer smartCommand(DriveContext& d, const AtaCommand& cmd, const U8* dataOut, size_t outLen) {
    AtaAnswer a;
    const U8 feature = static_cast<U8>(cmd.features);
    const U8 lbaLow = static_cast<U8>(cmd.lba);
    // The signature sits in LBA bits 8 to 23 and the low byte selects the test or log: 0xC24F01
    // carries the signature and a low byte of 1.
    if (((cmd.lba >> 8) & 0xFFFF) != 0xC24F) {  // the SMART signature
        a.aborted = true;
        return a;
    }
    switch (feature) {
        case kSmartReadData:
            a.data = smartData(d);
            return a;
        case kSmartReadThresholds:
            a.data = smartThresholds(d);
            return a;
        case kSmartReturnStatus:
            return a;
        case kSmartExecuteOffline:
            if (lbaLow == 1 || lbaLow == 2) {
                // A refusal by startSelfTest reaches the host as an aborted command.
                a.aborted = !startSelfTest(d, lbaLow);
            } else if (lbaLow == 0x7F) {
                abortSelfTest(d);
            } else if (lbaLow == 0x81 || lbaLow == 0x82) {
                a.aborted = selfTestRunning(d);
            } else if (lbaLow != 0) {
                a.aborted = true;
            }
            return a;
        case kSmartReadLog:
            if (lbaLow == kSctCommandLog && cmd.count == 1) {
                a.data = sctStatus(d);
                return a;
            }
            if (lbaLow == kSctDataLog && cmd.count >= 1) {
                Bytes data;
                // The reply was stored as hex text by an earlier SCT write. Reading does not
                // consume it, so a repeated read returns the same table.
                if (!unhex(text(member(d.doc, "sct"), "data"), data) || data.empty()) {
                    a.aborted = true;  // no transfer pending
                    return a;
                }
                // The transfer must match the sector count asked for: with a count of 2, the
                // 512-byte table is followed by 512 zeros.
                data.resize(size_t(cmd.count) * 512, 0);
                a.data = data;
                return a;
            }
            a.aborted = true;
            return a;
        case kSmartWriteLog: {
            // Four bytes cover the action and function words; the table number needs six, so
            // `tableRead` checks the length before it touches bytes 4 and 5.
            if (lbaLow != kSctCommandLog || cmd.count != 1 || outLen < 4) {
                a.aborted = true;
                return a;
            }
            // Little-endian words: the bytes 05 00 01 00 02 00 ask for action 5, function 1, table
            // 2.
            const U16 action = static_cast<U16>(dataOut[0] | dataOut[1] << 8);
            const U16 function = static_cast<U16>(dataOut[2] | dataOut[3] << 8);
            // Built afresh and stored whole, so a refused action also discards the table left by
            // an earlier one.
            Json sct{{"action", action}, {"function", function}};
            // Only the temperature history table (data tables, table 2) is
            // kept; other action codes are refused as unsupported.
            const bool tableRead =
                action == 5 && function == 1 && outLen >= 6 && (dataOut[4] | dataOut[5] << 8) == 2;
            if (tableRead) {
                Bytes table(512, 0);
                putLe(table, 0, 2, 2);
                putLe(table, 2, 2, 1);  // one-minute sampling
                putLe(table, 4, 2, 1);
                table[6] = 60;
                table[7] = 0;
                // The history holds 128 samples from byte 34, all set to the temperature at the
                // time of this command; later reads return that snapshot.
                putLe(table, 30, 2, 128);
                for (size_t i = 0; i < 128; ++i)
                    table[34 + i] = driveTemperature(d);
                sct["extendedStatus"] = 0;
                sct["data"] = hex(table.data(), table.size());
            } else {
                sct["extendedStatus"] = 0x0004;  // invalid action code
                a.aborted = true;
            }
            // Stored for refused actions too, since sctStatus must report the extended status
            // afterwards.
            d.session.host.writable(d.doc)["sct"] = sct;
            d.session.dirty = true;
            return a;
        }
    }
    // Reached only by features without a case, as each case returns by itself.
    a.aborted = true;
    return a;
}

}  // namespace

Bytes ataIdentify(const DriveContext& d) {
    const Json& drive = d.doc;
    // Offsets below are written as word number times 2, to match the standard's word numbering.
    // Words not set stay zero.
    Bytes id(512, 0);
    const U64 blocks = d.info.rawSize;
    const U64 blockSize = d.info.userDataBlockSize ? d.info.userDataBlockSize : 512;
    const bool ssd = d.info.mediaType == KX_PD_MEDIA_TYPE_SSD;
    putLe(id, 0 * 2, 2, 0x0040);
    putAtaText(id, 10, 10, text(drive, "serial"));
    putAtaText(id, 23, 4, text(drive, "revision"));
    putAtaText(id, 27, 20, text(drive, "product"));
    putLe(id, 47 * 2, 2, 0x8010);  // 16 sectors per DRQ block
    putLe(id, 49 * 2, 2, 0x0F00);  // LBA, DMA, IORDY
    putLe(id, 53 * 2, 2, 0x0006);
    putLe(id, 59 * 2, 2, 0x0110);
    // This field holds a 28-bit sector count, so larger drives show 0x0FFFFFFF here and their full
    // count in words 100 to 103.
    putLe(id, 60 * 2, 4, blocks < 0x0FFFFFFF ? blocks : 0x0FFFFFFF);
    putLe(id, 63 * 2, 2, 0x0007);
    putLe(id, 64 * 2, 2, 0x0003);
    putLe(id, 65 * 2, 2, 120);
    putLe(id, 66 * 2, 2, 120);
    putLe(id, 67 * 2, 2, 120);
    putLe(id, 68 * 2, 2, 120);
    putLe(id, 75 * 2, 2, 31);      // queue depth 32
    putLe(id, 76 * 2, 2, 0x010E);  // SATA 1.5, 3 and 6 Gbit/s, NCQ
    putLe(id, 80 * 2, 2, 0x03F0);  // ATA/ATAPI-4 to ACS-2
    putLe(id, 82 * 2, 2, 0x746B);  // SMART, security, write cache, look-ahead
    putLe(id, 83 * 2, 2, 0x7501);  // 48-bit addressing
    putLe(id, 84 * 2, 2, 0x6163);  // SMART error log and self-test, WWN
    putLe(id, 85 * 2, 2, 0x7469);  // SMART enabled
    putLe(id, 86 * 2, 2, 0xB501);
    putLe(id, 87 * 2, 2, 0x6163);
    putLe(id, 88 * 2, 2, 0x207F);
    putLe(id, 100 * 2, 8, blocks);
    if (blockSize > 512) {
        putLe(id, 106 * 2, 2, 0x5000);  // logical sector longer than 256 words
        // The size is counted in 16-bit words: 4096 bytes are stored as 2048.
        putLe(id, 117 * 2, 4, blockSize / 2);
    } else {
        // In 0x6003 the low bits are a power of two: 2^3 = 8 logical sectors of 512 bytes per
        // physical one.
        putLe(id, 106 * 2, 2, ssd ? 0x4000 : 0x6003);  // HDD: 4096-byte physical sectors
    }
    // World wide name: the NAA identifier the controller reports for the drive.
    for (size_t w = 0; w < 4; ++w)
        putLe(id, (108 + w) * 2, 2,
              static_cast<U16>(d.info.vpdPage83[8 + 2 * w] << 8 | d.info.vpdPage83[9 + 2 * w]));
    putLe(id, 168 * 2, 2, ssd ? 0x0003 : 0x0002);  // 2.5 or 3.5 inch
    // A value of 1 means a non-rotating medium; anything else here is the speed in revolutions per
    // minute.
    putLe(id, 217 * 2, 2, ssd ? 1 : num(drive, "rotationRate", 5400));
    putLe(id, 222 * 2, 2, 0x107F);  // SATA transport, revisions to 3.2
    // The signature marks the checksum byte as valid and is itself part of the sum, so it has to
    // be set before sealing.
    id[510] = 0xA5;
    sealChecksum(id);
    return id;
}

// Routes one command by its code; a command succeeds unless `aborted` is set, and `data` holds
// whatever goes back to the host.
AtaAnswer ataDriveAnswer(DriveContext& d, const AtaCommand& cmd, const U8* dataOut, size_t outLen) {
    AtaAnswer a;
    switch (cmd.command) {
        case kIdentifyDevice:
            a.data = ataIdentify(d);
            return a;
        case kSmart:
            return smartCommand(d, cmd, dataOut, outLen);
        case kDownloadMicrocode:
            a.aborted = !ataDownloadMicrocode(d, cmd, dataOut, outLen);
            return a;
        case kReadLogExt: {
            const U8 log = static_cast<U8>(cmd.lba);
            const U16 page = static_cast<U16>(cmd.lba >> 8);
            if (log != kPhyEventLog || page != 0 || cmd.count != 1) {
                a.aborted = true;
                return a;
            }
            // Built before the erase below, so the host receives the counts that it is clearing.
            a.data = phyEventCounters(d);
            // Feature bit 0 asks the drive to clear the counters once read.
            if ((cmd.features & 0x01) != 0 && !member(d.doc, "phyErrors").is_null()) {
                d.session.host.writable(d.doc).erase("phyErrors");
                // Marked only when there was something to erase, so a clearing read of absent
                // counters leaves the session unchanged.
                d.session.dirty = true;
            }
            return a;
        }
    }
    a.aborted = true;
    return a;
}

}  // namespace corbelixsim
