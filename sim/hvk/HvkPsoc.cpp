// The PSoC on the adapter's ISTWI bus and the bootloader it runs. The
// bootloader's state (entered or not, the bytes of a packet not yet whole,
// the answer not yet read, the rows written) is adapter state kept between
// runs, as a device keeps it between two commands of a host. A bus
// reservation a run takes is the run's: the driver lets go of it when the
// process that took it ends, so one run that fails to release cannot lock
// every later run out of the bus. (A scenario's `reserved` is a holder
// outside the tool's runs, kept until a release.) The bootloader speaks the
// published PSoC bootloader protocol with the choices sim/README.md gives
// for its gaps; a key it asks for is kept only as a digest.
#include "sim/hvk/HvkPsoc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiToolboxIstwi.h"

namespace hvksim {

namespace {

// Simulates the board's PSoC by editing its JSON in place: answerIstwi judges one bus request and,
// for the bootloader channel, wraps the adapter's `psoc` object in a short-lived PsocBootloader.
// Written bytes gather in `inbox` until write() can cut a whole frame, packet() carries out its
// command, and answer() leaves the framed reply in `outbox` for read() to drain. A host therefore
// reserves the bus, writes, reads and releases. The object holds nothing but its reference, so a
// packet may be split over several requests. checkPsoc sets the ranges that the narrowing casts
// here count on.
constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint16_t kStatusInvalidState = 0x0008;

// Packet data may hold either value: write() finds a frame's end by its length field and does not
// search for the end byte.
constexpr uint8_t kStart = 0x01, kEnd = 0x17;
// Start, command or status, two length bytes, two checksum bytes and end. A packet with 6 data
// bytes is thus 13 bytes long.
constexpr size_t kOverhead = 7;
// The longest packet data the bootloader takes.
constexpr size_t kMaxPacketData = 1024;

// Second byte of an answer frame. A value other than kOk also makes answer() drop the row data
// gathered so far.
enum : uint8_t {
    kOk = 0x00,
    kBadLength = 0x03,
    kBadData = 0x04,
    kBadCommand = 0x05,
    kBadChecksum = 0x08,
    kBadArray = 0x09,
    kBadRow = 0x0A,
    kProtected = 0x0B,
    kBadApp = 0x0C,
    kAppActive = 0x0D,
    kUnknownError = 0x0F,
};

// `digits` is a minimum width with leading zeros, so hexText(1, 2) gives "0x01". The buffer holds
// the prefix and the eight digits of a 32-bit value.
std::string hexText(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// A missing member and one that is not a string both read as no bytes, which pairs with keepBytes
// erasing a member that would be empty.
std::vector<uint8_t> bytesOf(const Json& obj, const char* key) {
    std::vector<uint8_t> out;
    if (obj.contains(key) && obj[key].is_string())
        simcommon::unhex(obj[key].get<std::string>(), out);
    return out;
}

// An empty buffer is stored as no member at all, so a state whose packets are all dealt with looks
// like one that never had any.
void keepBytes(Json& obj, const char* key, const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        obj.erase(key);
    else
        obj[key] = simcommon::hex(bytes.data(), bytes.size());
}

// FNV-1a over the key's bytes: what the bootloader keeps of its key.
std::string keyDigest(const uint8_t* key, size_t n) {
    // The digest is printed as 16 lower-case hex digits. Stored digests are compared as text, so a
    // change of case or width here would make existing ones stop matching; checkPsoc limits
    // `keyDigest` to the same 16 characters.
    uint64_t h = 0xCBF29CE484222325ULL;
    for (size_t i = 0; i < n; ++i) {
        h ^= key[i];
        h *= 0x100000001B3ULL;
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Both ends are inclusive, so a range with equal ends holds one row, and the number of rows is
// last - first + 1.
struct RowRange {
    uint64_t first = 0, last = 0;
    bool holds(uint64_t row) const { return row >= first && row <= last; }
};

RowRange rangeOf(const Json& obj) {
    return {num(obj, "firstRow"), num(obj, "lastRow")};
}

// Ranges are inclusive pairs: [4, 7] protects rows 4, 5, 6 and 7. An entry of another shape is
// passed over here, as checkPsoc is where such an entry is refused.
bool isProtected(const Json& bl, uint64_t row) {
    const Json& ranges = member(bl, "protectedRows");
    if (!ranges.is_array())
        return false;
    for (const Json& r : ranges)
        if (r.is_array() && r.size() == 2 && r[0].is_number_unsigned() &&
            r[1].is_number_unsigned() && row >= r[0].get<uint64_t>() && row <= r[1].get<uint64_t>())
            return true;
    return false;
}

// The application whose rows hold `row`, or -1.
int applicationOf(const Json& bl, uint64_t row) {
    // The first match wins if ranges overlap. A result of -1 is not an error for the callers: a
    // row may lie in the flash and belong to no application, and then nothing is recorded about
    // it.
    const Json& apps = member(bl, "applications");
    if (!apps.is_array())
        return -1;
    for (size_t i = 0; i < apps.size(); ++i)
        if (rangeOf(apps[i]).holds(row))
            return static_cast<int>(i);
    return -1;
}

size_t applicationCount(const Json& bl) {
    const Json& apps = member(bl, "applications");
    return apps.is_array() ? apps.size() : 0;
}

// The application that runs: the one marked active (the first of a
// single-application part).
size_t activeApplication(const Json& bl) {
    // With none marked the result is 0, even for an empty list, so a caller that indexes with it
    // must first check that there is an application.
    const Json& apps = member(bl, "applications");
    for (size_t i = 0; apps.is_array() && i < apps.size(); ++i)
        if (flag(apps[i], "active"))
            return i;
    return 0;
}

// An application's checksum holds when every one of its rows was written
// and the bytes of all of them sum to 0 (modulo 256).
bool applicationValid(Json& app) {
    // A result that held once is kept in `valid`, which is why the argument is not const. Erasing
    // or programming a row sets `valid` to false, and that forces the sum to be worked out again
    // from the rows.
    if (flag(app, "valid"))
        return true;
    const RowRange r = rangeOf(app);
    const Json& rows = member(app, "rows");
    // The count is compared before the walk, so a partly written application fails at once.
    // Testing last < first earlier in the condition keeps the unsigned subtraction from wrapping.
    if (!rows.is_object() || r.last < r.first || rows.size() != r.last - r.first + 1)
        return false;
    unsigned sum = 0;
    for (uint64_t row = r.first; row <= r.last; ++row) {
        const Json* c = simcommon::findMember(rows, std::to_string(row));
        if (!c || !c->is_number_unsigned())
            return false;
        sum += c->get<unsigned>();  // each the row's checksum: minus its bytes' sum
    }
    // Two rows with checksums 0xD0 and 0x30 sum to 0x100, whose low byte is 0, so the application
    // holds. With 0xD0 and 0x31 the low byte is 1 and it does not.
    if ((sum & 0xFF) != 0)
        return false;
    app["valid"] = true;
    return true;
}

// Low byte first, the byte order of the packets' other fields. Bits above 16 are dropped;
// checkPsoc keeps row numbers within 0xFFFF.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The eight identity bytes: `identity` when given, else the digits of the
// part number (5) and of the firmware (3).
void identity(const Json& psoc, uint8_t out[8]) {
    // Zeroed first, so a short `identity` array or short digit texts leave the remaining bytes 0.
    std::memset(out, 0, 8);
    const Json& given = member(psoc, "identity");
    if (given.is_array()) {
        for (size_t i = 0; i < 8 && i < given.size(); ++i)
            out[i] =
                given[i].is_number_unsigned() ? static_cast<uint8_t>(given[i].get<unsigned>()) : 0;
        return;
    }
    // Digits are sent as numbers, not as characters: part number "12345" with firmware "678" gives
    // the bytes 1 2 3 4 5 6 7 8.
    const std::string digits =
        text(psoc, "partNumber").substr(0, 5) + text(psoc, "firmware").substr(0, 3);
    for (size_t i = 0; i < 8 && i < digits.size(); ++i)
        out[i] = digits[i] >= '0' && digits[i] <= '9' ? static_cast<uint8_t>(digits[i] - '0') : 0;
}

}  // namespace

// Type 1 is a 16-bit CRC, any other type a 16-bit sum. The same function checks arriving packets
// and signs the answers, so both directions change together with `checksumType`.
uint16_t psocPacketChecksum(const uint8_t* bytes, size_t n, unsigned type) {
    if (type == 1) {
        // Polynomial 0x1021, high bit first, starting from 0xFFFF and with no final inversion, the
        // variant known as CRC-16/CCITT-FALSE. The cast after each shift drops the bit that leaves
        // the 16-bit register.
        uint16_t crc = 0xFFFF;
        for (size_t i = 0; i < n; ++i) {
            crc ^= static_cast<uint16_t>(bytes[i] << 8);
            for (int b = 0; b < 8; ++b)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        return crc;
    }
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i];
    // Two's complement of the sum. The bytes 01 38 00 00 add up to 0x39, so the checksum is
    // 0xFFC7. A sum whose low 16 bits are 0 gives 0x10000, which the cast turns into 0.
    return static_cast<uint16_t>(0x10000 - (sum & 0xFFFF));
}

// Frames the reply and stores it as the whole `outbox`: bytes of an earlier answer not yet read
// are replaced, not followed. When one write carries two packets that are both answered, the host
// can read the second answer alone.
void PsocBootloader::answer(uint8_t status, const std::vector<uint8_t>& data) {
    Json& bl = psoc_["bootloader"];
    std::vector<uint8_t> f = {kStart, status, static_cast<uint8_t>(data.size()),
                              static_cast<uint8_t>(data.size() >> 8)};
    f.insert(f.end(), data.begin(), data.end());
    // Must be taken before the checksum and end byte are appended, as it covers the start byte to
    // the last data byte. With the sum kind, an empty kOk answer is 01 00 00 00 FF FF 17.
    const uint16_t sum =
        psocPacketChecksum(f.data(), f.size(), static_cast<unsigned>(num(bl, "checksumType")));
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(kEnd);
    keepBytes(bl, "outbox", f);
    // A failed command ends the row transfer in progress. The host has to send the row's data
    // again from its first byte, so stale bytes cannot end up in front of a later row.
    if (status != kOk)
        bl.erase("pending");
}

// Carries out one packet whose framing and checksum write() has already checked; `d` is the data
// alone. Commands that finish without a call to answer() leave the host to read idle bytes.
void PsocBootloader::packet(uint8_t command, const std::vector<uint8_t>& d) {
    Json& bl = psoc_["bootloader"];
    const size_t n = d.size();
    const bool entered = flag(bl, "entered");
    // Outside the bootloader the application runs and speaks no packets.
    if (!entered && command != 0x38)
        return;
    const RowRange flash = rangeOf(bl);
    // More than one application turns on the status and set-active commands and also the refusal
    // to write over the active application.
    const bool dual = applicationCount(bl) > 1;
    // Array id and row of the row commands, judged as the flash is laid out.
    auto rowCheck = [&](bool writing, uint64_t* row) -> uint8_t {
        // The first failing test decides the status: length, array, flash range, protection,
        // active application. `*row` is set once the first two pass. With `writing` false the last
        // two are skipped, so protected and running rows can still be verified.
        if (n < 3)
            return kBadLength;
        if (d[0] != 0)
            return kBadArray;
        *row = static_cast<uint64_t>(d[1] | d[2] << 8);
        if (!flash.holds(*row))
            return kBadRow;
        if (writing && isProtected(bl, *row))
            return kProtected;
        // applicationOf gives -1 for a row in no application, which equals no index, so such a row
        // is not refused here.
        if (writing && dual && applicationOf(bl, *row) == static_cast<int>(activeApplication(bl)))
            return kAppActive;
        return kOk;
    };
    switch (command) {
        case 0x38: {  // enter bootloader
            // The key is six bytes or absent. Which of the two is acceptable depends on whether
            // the device keeps a digest.
            if (n != 0 && n != 6)
                return answer(kBadLength);
            const std::string digest = text(bl, "keyDigest");
            // The length is tested before the digest is taken, because keyDigest reads six bytes
            // and `d` may be empty. With no digest kept, a key that is sent is not looked at. A
            // refusal leaves `entered` as it was.
            if (!digest.empty() && (n != 6 || keyDigest(d.data(), 6) != digest))
                return answer(kBadData);
            bl["entered"] = true;
            bl.erase("pending");
            // Silicon id in four bytes, its revision in one, the version in three, low bytes
            // first. Version 0x010203 goes out as 03 02 01; checkPsoc limits it to 24 bits so that
            // nothing is cut off.
            std::vector<uint8_t> a(8);
            const uint32_t id = static_cast<uint32_t>(num(bl, "siliconId"));
            const uint32_t version = static_cast<uint32_t>(num(bl, "version"));
            a[0] = static_cast<uint8_t>(id);
            a[1] = static_cast<uint8_t>(id >> 8);
            a[2] = static_cast<uint8_t>(id >> 16);
            a[3] = static_cast<uint8_t>(id >> 24);
            a[4] = static_cast<uint8_t>(num(bl, "siliconRev"));
            a[5] = static_cast<uint8_t>(version);
            a[6] = static_cast<uint8_t>(version >> 8);
            a[7] = static_cast<uint8_t>(version >> 16);
            return answer(kOk, a);
        }
        case 0x31: {  // verify application checksum
            if (n != 0)
                return answer(kBadLength);
            Json& apps = bl["applications"];
            if (!apps.is_array() || apps.empty())
                return answer(kBadApp);
            // A checksum that does not hold is still a kOk answer, with 0 as its data byte.
            // `failVerify` is tested first, so a forced failure neither computes nor stores
            // `valid`.
            const bool ok =
                !flag(bl, "failVerify") && applicationValid(apps[activeApplication(bl)]);
            return answer(kOk, {static_cast<uint8_t>(ok ? 1 : 0)});
        }
        case 0x32: {  // get flash size
            if (n != 1)
                return answer(kBadLength);
            if (d[0] != 0)
                return answer(kBadArray);
            // First and last row of the flash, 16 bits each: rows 0 to 511 are sent as 00 00 FF
            // 01.
            std::vector<uint8_t> a(4);
            put16(a.data(), static_cast<uint32_t>(flash.first));
            put16(a.data() + 2, static_cast<uint32_t>(flash.last));
            return answer(kOk, a);
        }
        case 0x33:    // get application status
        case 0x36: {  // set active application
            // Both commands make sense with several applications alone; a part with one answers as
            // if it did not know them. Passing this test also means that `applications` is an
            // array, so it can be indexed below.
            if (!dual)
                return answer(kBadCommand);
            if (n != 1)
                return answer(kBadLength);
            Json& apps = bl["applications"];
            if (d[0] >= apps.size())
                return answer(kBadApp);
            if (command == 0x33) {
                if (flag(bl, "failStatusRead"))
                    return answer(kUnknownError);
                // Two data bytes: whether the application's checksum holds, then whether it is the
                // active one.
                return answer(kOk, {static_cast<uint8_t>(applicationValid(apps[d[0]]) ? 1 : 0),
                                    static_cast<uint8_t>(flag(apps[d[0]], "active") ? 1 : 0)});
            }
            // Every entry is rewritten, so exactly one is active afterwards whatever the state
            // said before. Whether the chosen application is valid is not asked.
            for (size_t i = 0; i < apps.size(); ++i)
                apps[i]["active"] = i == d[0];
            return answer(kOk);
        }
        case 0x34: {  // erase row
            uint64_t row = 0;
            // Tested ahead of rowCheck, which accepts three bytes or more because program row
            // carries data after them.
            if (n != 3)
                return answer(kBadLength);
            const uint8_t s = rowCheck(true, &row);
            if (s != kOk)
                return answer(s);
            const int app = applicationOf(bl, row);
            if (app >= 0) {
                Json& a = bl["applications"][static_cast<size_t>(app)];
                // The row's entry is removed rather than set to 0. applicationValid wants an entry
                // for each row, so the application cannot hold again until the row is programmed.
                a["valid"] = false;
                if (a.contains("rows"))
                    a["rows"].erase(std::to_string(row));
            }
            return answer(kOk);
        }
        // `entered` is left alone, so the host can go on with the next command without entering
        // again.
        case 0x35:  // sync: the packet state starts afresh, nothing answered
            bl.erase("pending");
            bl.erase("outbox");
            return;
        case 0x37: {  // send data
            std::vector<uint8_t> pending = bytesOf(bl, "pending");
            pending.insert(pending.end(), d.begin(), d.end());
            // The gathered bytes may reach the row size but not pass it. Going past it is answered
            // with an error, and answer() then drops what was gathered before as well.
            if (pending.size() > num(bl, "rowSize", 128))
                return answer(kBadLength);
            keepBytes(bl, "pending", pending);
            return answer(kOk);
        }
        case 0x39: {  // program row
            uint64_t row = 0;
            const uint8_t s = rowCheck(true, &row);
            if (s != kOk)
                return answer(s);
            std::vector<uint8_t> data = bytesOf(bl, "pending");
            // rowCheck has made sure of at least three bytes, so the iterator is valid even when
            // the packet brings no data of its own and the whole row came through send data.
            data.insert(data.end(), d.begin() + 3, d.end());
            // The row must be filled exactly. With 128-byte rows, two send-data packets of 50
            // bytes leave 28 for this packet; 27 or 29 are refused and the 100 gathered bytes are
            // lost.
            if (data.size() != num(bl, "rowSize", 128))
                return answer(kBadLength);
            unsigned sum = 0;
            for (uint8_t v : data)
                sum += v;
            const int app = applicationOf(bl, row);
            if (app >= 0) {
                Json& a = bl["applications"][static_cast<size_t>(app)];
                a["valid"] = false;
                // The row's contents are not kept, just the byte that brings their sum to 0 modulo
                // 256. A sum of 0x130 is stored as 0xD0. The outer mask turns 0x100 into 0 when
                // the low byte of the sum is 0.
                a["rows"][std::to_string(row)] = (0x100 - (sum & 0xFF)) & 0xFF;
            }
            bl.erase("pending");
            return answer(kOk);
        }
        case 0x3A: {  // verify row
            uint64_t row = 0;
            if (n != 3)
                return answer(kBadLength);
            // A read-only check: the active application's rows and protected rows may be verified
            // too.
            const uint8_t s = rowCheck(false, &row);
            if (s != kOk)
                return answer(s);
            const int app = applicationOf(bl, row);
            unsigned checksum = 0;  // an erased row holds zeros
            if (app >= 0) {
                const Json* c = simcommon::findMember(
                    member(bl["applications"][static_cast<size_t>(app)], "rows"),
                    std::to_string(row));
                if (c && c->is_number_unsigned())
                    checksum = c->get<unsigned>();
            }
            // A row that was not written, or that belongs to no application, reports 0.
            return answer(kOk, {static_cast<uint8_t>(checksum)});
        }
        // Data with this command is an error and is answered, and the bootloader then stays
        // entered.
        case 0x3B:  // exit bootloader: the application starts, nothing answered
            if (n != 0)
                return answer(kBadLength);
            // A bootloader left is kept as one never entered: the kept state
            // says only what the device is doing now.
            bl.erase("entered");
            bl.erase("pending");
            bl.erase("outbox");
            return;
        default:
            return answer(kBadCommand);
    }
}

// Adds the bytes to those left from earlier writes and handles as many whole packets as there are.
// True means the state may have changed, even if all that happened is that part of a packet was
// stored; answerIstwi uses it to mark the session unsaved.
bool PsocBootloader::write(const uint8_t* data, size_t n) {
    if (!psoc_.contains("bootloader") || !psoc_["bootloader"].is_object() ||
        flag(psoc_["bootloader"], "silent"))
        return false;
    Json& bl = psoc_["bootloader"];
    std::vector<uint8_t> in = bytesOf(bl, "inbox");
    in.insert(in.end(), data, data + n);
    // A pass that does not leave the loop removes a whole frame, so the loop ends once the rest is
    // too short to be one.
    for (;;) {
        // Bytes before a start byte belong to no packet.
        const auto start = std::find(in.begin(), in.end(), kStart);
        in.erase(in.begin(), start);
        // The length field is in bytes 2 and 3, so it cannot be read before four bytes are there.
        if (in.size() < 4)
            break;
        const size_t length = static_cast<size_t>(in[2] | in[3] << 8);
        // Checked before waiting for the rest: a damaged length of up to 65535 would otherwise
        // keep the bootloader collecting bytes without an answer. Where the next packet starts is
        // then unknown, so all buffered bytes go.
        if (length > kMaxPacketData) {
            in.clear();
            answer(kBadLength);
            break;
        }
        if (in.size() < length + kOverhead)
            break;
        std::vector<uint8_t> frame(in.begin(),
                                   in.begin() + static_cast<std::ptrdiff_t>(length + kOverhead));
        // Removed before it is judged, so a frame that fails its checks is dropped whole and the
        // search goes on after it.
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(length + kOverhead));
        // For 6 data bytes the checksum is at offsets 10 and 11 and the end byte at 12.
        const uint16_t sum = static_cast<uint16_t>(frame[length + 4] | frame[length + 5] << 8);
        if (frame[length + 6] != kEnd) {
            answer(kBadData);
        } else if (sum != psocPacketChecksum(frame.data(), length + 4,
                                             static_cast<unsigned>(num(bl, "checksumType")))) {
            answer(kBadChecksum);
        } else {
            packet(frame[1],
                   std::vector<uint8_t>(frame.begin() + 4,
                                        frame.begin() + 4 + static_cast<std::ptrdiff_t>(length)));
        }
    }
    // `in` is the working copy during the loop and packet() does not touch `inbox`, so one store
    // at the end is enough.
    keepBytes(bl, "inbox", in);
    return true;
}

bool PsocBootloader::read(uint8_t* data, size_t n) {
    // Filled before anything else, so the caller has idle bytes in the buffer even when the result
    // is false.
    std::memset(data, 0xFF, n);
    if (!psoc_.contains("bootloader") || !psoc_["bootloader"].is_object())
        return false;
    Json& bl = psoc_["bootloader"];
    std::vector<uint8_t> out = bytesOf(bl, "outbox");
    if (out.empty())
        return false;
    // A short read takes the front of the answer and leaves the rest. Of a 7-byte answer, a read
    // of 4 bytes gets four; the next read of 4 gets the other three and one 0xFF.
    const size_t k = std::min(n, out.size());
    std::memcpy(data, out.data(), k);
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(k));
    keepBytes(bl, "outbox", out);
    return true;
}

// psocReserved holds adapter minor numbers. An adapter or PSoC that can no longer be found is
// skipped, and the set is cleared at the end so that a second call does nothing.
void endPsocReservations(Session& s) {
    for (const uint64_t minor : s.psocReserved) {
        Json* adapter = adapterAt(s, adapterByMinor(s, static_cast<int>(minor)));
        Json* images = adapter ? simcommon::findMember(*adapter, "images") : nullptr;
        Json* psoc = images && images->is_object() ? simcommon::findMember(*images, "psoc") : nullptr;
        if (psoc && psoc->is_object())
            (*psoc)["reserved"] = false;
    }
    s.psocReserved.clear();
}

// An adapter without a PSoC passes. Members are checked from the outside in, since the later tests
// index values whose kind the earlier ones have settled.
void checkPsoc(const Json& adapter, const std::string& at) {
    const Json& images = member(adapter, "images");
    if (!images.is_object() || !images.contains("psoc"))
        return;
    const Json& psoc = images["psoc"];
    const std::string where = at + ".images.psoc";
    if (!psoc.is_object())
        throw ScenarioError(where + ": an object");
    simcommon::checkKnownKeys(psoc, {"identity", "partNumber", "firmware", "reserved", "bootloader"},
                              where);
    simcommon::checkBool(psoc, "reserved", where);
    simcommon::checkArray(psoc, "identity", 8, where);
    if (psoc.contains("identity"))
        for (const Json& b : psoc["identity"])
            if (!b.is_number_unsigned() || b.get<uint64_t>() > 0xFF)
                throw ScenarioError(where + ".identity: at most 8 numbers 0-255");
    const std::pair<const char*, size_t> digitTexts[] = {{"partNumber", 5}, {"firmware", 3}};
    for (const auto& d : digitTexts) {
        simcommon::checkText(psoc, d.first, d.second, where);
        const std::string t = text(psoc, d.first);
        // identity() would turn another character into 0 without a word, so it is refused here,
        // where the member can be named.
        if (t.find_first_not_of("0123456789") != std::string::npos)
            throw ScenarioError(where + "." + d.first + ": decimal digits");
    }
    simcommon::checkObject(psoc, "bootloader", where);
    if (!psoc.contains("bootloader"))
        return;
    const Json& bl = psoc["bootloader"];
    const std::string b = where + ".bootloader";
    simcommon::checkKnownKeys(bl,
                              {"siliconId", "siliconRev", "version", "checksumType", "rowSize",
                               "firstRow", "lastRow", "protectedRows", "applications", "silent",
                               "keyDigest", "failStatusRead", "failVerify", "entered", "inbox",
                               "pending", "outbox"},
                              b);
    simcommon::checkUnsigned(bl, "siliconId", 0xFFFFFFFF, b);
    simcommon::checkUnsigned(bl, "siliconRev", 0xFF, b);
    simcommon::checkUnsigned(bl, "version", 0xFFFFFF, b);
    simcommon::checkUnsigned(bl, "checksumType", 1, b);
    simcommon::checkUnsigned(bl, "rowSize", kMaxPacketData, b);
    // Tested apart from the upper limit because the 128 default applies to a missing member alone.
    // A stored 0 would leave no room for data, and no row could be filled with it.
    if (bl.contains("rowSize") && num(bl, "rowSize") == 0)
        throw ScenarioError(b + ".rowSize: 1 to " + std::to_string(kMaxPacketData));
    // Used for the flash and for each application. An inverted range would hold no row.
    auto checkRows = [](const Json& obj, const std::string& w) {
        simcommon::checkUnsigned(obj, "firstRow", 0xFFFF, w);
        simcommon::checkUnsigned(obj, "lastRow", 0xFFFF, w);
        if (num(obj, "lastRow") < num(obj, "firstRow"))
            throw ScenarioError(w + ".lastRow: not below firstRow");
    };
    checkRows(bl, b);
    simcommon::checkArray(bl, "protectedRows", 64, b);
    // The upper limit needs testing on the second number alone, as the first may not be above it.
    if (bl.contains("protectedRows"))
        for (const Json& r : bl["protectedRows"])
            if (!r.is_array() || r.size() != 2 || !r[0].is_number_unsigned() ||
                !r[1].is_number_unsigned() || r[1].get<uint64_t>() < r[0].get<uint64_t>() ||
                r[1].get<uint64_t>() > 0xFFFF)
                throw ScenarioError(b + ".protectedRows: ranges [first, last] of rows 0-65535");
    simcommon::checkArray(bl, "applications", 2, b);
    if (bl.contains("applications")) {
        for (size_t i = 0; i < bl["applications"].size(); ++i) {
            const Json& app = bl["applications"][i];
            const std::string w = b + ".applications[" + std::to_string(i) + "]";
            if (!app.is_object())
                throw ScenarioError(w + ": an object");
            simcommon::checkKnownKeys(app, {"firstRow", "lastRow", "active", "valid", "rows"}, w);
            checkRows(app, w);
            simcommon::checkBool(app, "active", w);
            simcommon::checkBool(app, "valid", w);
            simcommon::checkObject(app, "rows", w);
            // Values are the checksums program row stores. applicationValid adds them up and
            // verify row sends them as one byte, hence the limit of 255.
            if (app.contains("rows"))
                for (auto row = app["rows"].begin(); row != app["rows"].end(); ++row)
                    if (!row.value().is_number_unsigned() || row.value().get<uint64_t>() > 0xFF)
                        throw ScenarioError(w + ".rows." + row.key() + ": a row checksum 0-255");
        }
    }
    for (const char* k : {"silent", "failStatusRead", "failVerify", "entered"})
        simcommon::checkBool(bl, k, b);
    simcommon::checkText(bl, "keyDigest", 16, b);
    // The packet buffers come back from a saved state as hex text. bytesOf ignores the result of
    // unhex, so malformed text has to be caught here.
    for (const char* k : {"inbox", "pending", "outbox"}) {
        std::vector<uint8_t> bytes;
        if (bl.contains(k) && (!bl[k].is_string() || !simcommon::unhex(bl[k].get<std::string>(), bytes)))
            throw ScenarioError(b + "." + k + ": bytes in hex");
    }
}

void describeIstwi(const MpiExchange& x, TranscriptLine& line, CallKey* key) {
    if (x.messageSize < KX_MPI2_TOOLBOX_ISTWI_DATA_REQUEST_SIZE)
        return;
    KX_MPI2_TOOLBOX_ISTWI_REQUEST r;
    std::memcpy(&r, x.message, sizeof r);
    line["istwiAction"] = hexText(r.Action, 2);
    line["address"] = hexText(r.DeviceAddress, 8);
    line["txLength"] = r.TxDataLength;
    line["rxLength"] = r.RxDataLength;
    // The command is the second byte of a frame, so two bytes must be there. A write that
    // continues an earlier packet normally begins with another byte and gets no `psocCommand`.
    if (r.Action == KX_MPI2_ISTWI_ACTION_WRITE_DATA && x.dataOut && x.dataOutSize >= 2 &&
        x.dataOut[0] == kStart)
        line["psocCommand"] = hexText(x.dataOut[1], 2);
    key->opcode = r.Action;
}

void answerIstwi(Session& s, Json& adapter, const MpiExchange& x,
                 const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyRoom,
                 uint32_t* replyLength, uint32_t* transferred) {
    *transferred = 0;
    KX_MPI2_TOOLBOX_ISTWI_REPLY out = {};
    out.Tool = KX_MPI2_TOOLBOX_ISTWI_TOOL;
    // The MPI header counts in 32-bit words: the 28-byte reply gives 7.
    out.MsgLength = sizeof out / 4;
    out.Function = KX_MPI2_FUNCTION_TOOLBOX;
    // Zeroed so that a request too short to copy is answered with action 0 instead of stray
    // memory.
    KX_MPI2_TOOLBOX_ISTWI_REQUEST r = {};
    if (x.messageSize >= sizeof r)
        std::memcpy(&r, x.message, sizeof r);
    out.Action = r.Action;
    uint16_t status = 0;
    Json* psoc = nullptr;
    if (adapter.contains("images") && adapter["images"].is_object() &&
        adapter["images"].contains("psoc") && adapter["images"]["psoc"].is_object())
        psoc = &adapter["images"]["psoc"];
    const bool reserved = psoc && flag(*psoc, "reserved");
    // The version address can be read without holding the bus. The part number address and the
    // bootloader channel need the reservation.
    const bool needsReservation = r.DeviceAddress != KX_ISTWI_PSOC_VERSION;
    // An injected status comes first and replaces the whole action: no reservation is taken and no
    // byte reaches the bootloader. A fault that has log information but no status lets the request
    // run as usual.
    if (fault && fault->iocStatus) {
        status = *fault->iocStatus;
    } else if (x.messageSize < KX_MPI2_TOOLBOX_ISTWI_DATA_REQUEST_SIZE || !psoc) {
        status = kStatusInvalidField;  // no device answers on this board's bus
    } else if (r.Action == KX_MPI2_ISTWI_ACTION_RESERVE_BUS) {
        // Not kept on its own: the session gives it back as it ends.
        if (reserved) {
            // There is one holder at a time, and a second reserve is refused even if this same
            // session is the holder.
            status = kStatusInvalidState;
        } else {
            (*psoc)["reserved"] = true;
            s.psocReserved.insert(num(adapter, "minor"));
        }
    } else if (r.Action == KX_MPI2_ISTWI_ACTION_RELEASE_BUS) {
        // Releasing a bus nobody holds succeeds and changes nothing.
        if (reserved) {
            (*psoc)["reserved"] = false;
            // Only the release of a holder the state kept changes the state.
            if (s.psocReserved.erase(num(adapter, "minor")) == 0)
                s.unsaved = true;
        }
    } else if (r.Action == KX_MPI2_ISTWI_ACTION_READ_DATA) {
        // The reservation is judged before the lengths, so a read without it gets the state error
        // whatever its buffer is.
        if (needsReservation && !reserved) {
            status = kStatusInvalidState;
        } else if (r.RxDataLength == 0 || r.RxDataLength > x.dataInSize || !x.dataIn) {
            status = kStatusInvalidField;
        } else if (r.DeviceAddress == KX_ISTWI_PSOC_CHANNEL) {
            PsocBootloader bl(*psoc);
            // The transfer counts as complete whether or not an answer was waiting; the host tells
            // an idle bus by the 0xFF bytes. The session is marked unsaved just when bytes left
            // the `outbox`.
            if (bl.read(x.dataIn, r.RxDataLength))
                s.unsaved = true;
            *transferred = r.RxDataLength;
        } else if (r.DeviceAddress == KX_ISTWI_PSOC_PART_NUMBER ||
                   r.DeviceAddress == KX_ISTWI_PSOC_VERSION) {
            uint8_t id[8];
            identity(*psoc, id);
            // The identity has eight bytes. A longer read gets zeros after them, a shorter one the
            // first bytes.
            const uint32_t k = std::min<uint32_t>(r.RxDataLength, sizeof id);
            std::memset(x.dataIn, 0, r.RxDataLength);
            std::memcpy(x.dataIn, id, k);
            *transferred = r.RxDataLength;
        } else {
            status = kStatusInvalidField;
        }
    } else if (r.Action == KX_MPI2_ISTWI_ACTION_WRITE_DATA) {
        // The identity addresses cannot be written, and they are refused as an invalid field
        // before the reservation is looked at.
        if (r.DeviceAddress != KX_ISTWI_PSOC_CHANNEL) {
            status = kStatusInvalidField;
        } else if (!reserved) {
            status = kStatusInvalidState;
        } else if (r.TxDataLength == 0 || r.TxDataLength > x.dataOutSize || !x.dataOut) {
            status = kStatusInvalidField;
        } else {
            PsocBootloader bl(*psoc);
            // A device that takes nothing in, such as a silent one, still gives a good bus status:
            // the host notices by the missing answer.
            if (bl.write(x.dataOut, r.TxDataLength))
                s.unsaved = true;
        }
    } else {
        status = kStatusInvalidField;
    }
    // The flag tells the host that IOCLogInfo means something, so it is set exactly when log
    // information is sent.
    out.IOCStatus = static_cast<uint16_t>(
        status | (fault && fault->logInfo ? KX_MPI2_IOCSTATUS_FLAG_LOG_INFO_AVAILABLE : 0));
    out.IOCLogInfo = fault ? fault->logInfo : 0;
    *replyLength = std::min<uint32_t>(sizeof out, replyRoom);
    // Cut to the caller's room, so a small reply buffer receives the front of the reply.
    std::memcpy(reply, &out, *replyLength);
}

}  // namespace hvksim
