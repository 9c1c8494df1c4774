// The stand-in driver's diagnostic buffers and trigger lists, played from
// the library's side of callbacks 28 and 30-35: what it answers, what it
// refuses (changing nothing), what it keeps between sessions, and the
// triggers that release a buffer when an event, a reply status or a sense
// matches.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/KxDrvDiag.h"
#include "sim/hvk/HvkDiag.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

using namespace hvksimtest;

namespace {

// The two ids differ in their last digit alone, and an id belongs to one buffer type at a time:
// the idOfAnotherTypesBuffer case registers kTraceId as a snapshot and expects EINVAL.
constexpr uint32_t kTraceId = 0xABCDEF00, kSnapshotId = 0xABCDEF01;
// Four reads of 65536 bytes cover this size exactly, so offset 196608 is where the last full piece
// starts.
constexpr uint32_t kTraceSize = 262144;

// One diagnostic request as the library lays it out: the 12-byte head
// (length at byte 8), the payload, and the driver's status word.
struct Request {
    std::vector<uint8_t> buf;
    // Starts equal to buf.size(), but is kept apart so that a test can make the descriptor
    // disagree with the buffer it points to.
    uint64_t size = 0;  // the descriptor's
    // Preset to 1 so that a word the driver never wrote can be told from 0, which means success.
    uint64_t status = 1;
    int rc = 0, err = 0;

    // For an ordinary request the head is added in front, so a 16-byte payload gives a 28-byte
    // buffer with 28 stored at byte 8. With trigger set, the size passed is already that of the
    // whole record, head included, so nothing is added and the length field stays zero.
    explicit Request(size_t payload, bool trigger = false)
        : buf(trigger ? payload : payload + KX_DRV_DIAG_HEAD, 0) {
        size = buf.size();
        if (!trigger) {
            const uint32_t total = static_cast<uint32_t>(buf.size());
            std::memcpy(buf.data() + 8, &total, 4);
        }
    }
    uint8_t* payload() { return buf.data() + KX_DRV_DIAG_HEAD; }
    // Views the payload in place, both to fill the request and to read the answer, since the
    // driver replies in the same buffer. The reference is good only as long as this Request lives
    // and buf is not resized.
    template <typename T>
    T& as() {
        return *reinterpret_cast<T*>(payload());
    }
    // Status and errno are reset first, so one Request can be sent again without showing an
    // earlier result. The two kinds of failure stay apart: rc and err tell that the platform call
    // failed, while status is the driver's own verdict on a call that went through.
    void send(hvk::HvkMgmtHandle h, uint64_t callback) {
        KX_DRV_DIAG_DESCRIPTOR d{size, reinterpret_cast<uint64_t>(buf.data())};
        status = 1;
        errno = 0;
        rc = hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, callback, 2, &d, &status);
        // Errno is copied at once, before another library call can change it, and is left out when
        // the call succeeded because its value then means nothing.
        err = rc ? errno : 0;
    }
};

struct QueryAnswer {
    uint64_t status = 1;
    uint16_t appFlags = 0;
    uint32_t size = 0, uniqueId = 0;
};

// With uniqueId 0 the question is about whatever buffer the type has. A non-zero id must match
// that buffer, or the status is ENOENT, as the queryOtherId case shows.
QueryAnswer query(hvk::HvkMgmtHandle h, uint8_t type, uint32_t uniqueId = 0) {
    Request r(sizeof(KX_DRV_DIAG_QUERY));
    r.as<KX_DRV_DIAG_QUERY>().bufferType = type;
    r.as<KX_DRV_DIAG_QUERY>().uniqueId = uniqueId;
    r.send(h, KX_DRV_CB_DIAG_QUERY);
    EXPECT_EQ(r.rc, 0);
    const auto& q = r.as<KX_DRV_DIAG_QUERY>();
    return {r.status, q.appFlags, q.totalBufferSize, q.uniqueId};
}

// Expects the platform call to succeed and returns just the driver's status. A request that may
// fail at the platform level has to go through sendRegister instead, or the check on rc would fail
// the test.
uint64_t registerBuffer(hvk::HvkMgmtHandle h, uint8_t type, uint32_t size, uint32_t uniqueId) {
    Request r(sizeof(KX_DRV_DIAG_REGISTER));
    auto& reg = r.as<KX_DRV_DIAG_REGISTER>();
    reg.bufferType = type;
    reg.bufferSize = size;
    reg.uniqueId = uniqueId;
    reg.productSpecific[0] = 0x1F;
    r.send(h, KX_DRV_CB_DIAG_REGISTER);
    EXPECT_EQ(r.rc, 0);
    return r.status;
}

// Release and unregister both carry nothing but an id, so one helper serves both and the callback
// number picks the action.
uint64_t byId(hvk::HvkMgmtHandle h, uint64_t callback, uint32_t uniqueId) {
    Request r(sizeof(KX_DRV_DIAG_BUFFER_ID));
    r.as<KX_DRV_DIAG_BUFFER_ID>().uniqueId = uniqueId;
    r.send(h, callback);
    EXPECT_EQ(r.rc, 0);
    return r.status;
}

// The bytes don't come back in the request: the driver writes them to the address of staging,
// which must hold at least length bytes and stay in place during the call.
uint64_t readPiece(hvk::HvkMgmtHandle h, uint32_t uniqueId, uint32_t offset, uint32_t length,
                   std::vector<uint8_t>& staging) {
    Request r(sizeof(KX_DRV_DIAG_READ));
    auto& rd = r.as<KX_DRV_DIAG_READ>();
    rd.startingOffset = offset;
    rd.length = length;
    rd.uniqueId = uniqueId;
    rd.stagingAddress = reinterpret_cast<uint64_t>(staging.data());
    r.send(h, KX_DRV_CB_DIAG_READ);
    EXPECT_EQ(r.rc, 0);
    return r.status;
}

// Carries rc and err besides the status, because a driver lacking this query fails the platform
// call itself with EOPNOTSUPP. For the same reason extQuery places no expectation on rc.
struct ExtAnswer {
    uint64_t status = 1;
    int rc = 0, err = 0;
    uint16_t condition = 0;
    uint32_t triggerType = 0, info0 = 0, info1 = 0;
};

ExtAnswer extQuery(hvk::HvkMgmtHandle h, uint32_t uniqueId) {
    Request r(sizeof(KX_DRV_DIAG_EXT_QUERY));
    r.as<KX_DRV_DIAG_EXT_QUERY>().uniqueId = uniqueId;
    r.send(h, KX_DRV_CB_DIAG_EXT_QUERY);
    const auto& e = r.as<KX_DRV_DIAG_EXT_QUERY>();
    return {r.status, r.rc, r.err, e.bufferReleasedCondition, e.triggerType, e.triggerInfo[0], e.triggerInfo[1]};
}

// A trigger request: the record's data (at byte 20) as given, back as the
// driver left it.
struct Trigger {
    Request r{sizeof(KX_DRV_DIAG_TRIGGER), true};
    uint8_t* data() { return r.buf.data() + offsetof(KX_DRV_DIAG_TRIGGER, data); }
    // In these tests action 0 sets, 1 gets and 2 clears; type 1 is the master trigger, 2 events, 3
    // senses and 4 reply statuses. After a get, the answer is read from data(), so the Trigger
    // must outlive the call.
    uint64_t send(hvk::HvkMgmtHandle h, uint32_t type, uint32_t action) {
        std::memcpy(r.buf.data() + 12, &action, 4);
        std::memcpy(r.buf.data() + 16, &type, 4);
        r.send(h, KX_DRV_CB_DIAG_TRIGGER);
        EXPECT_EQ(r.rc, 0);
        return r.status;
    }
};

// Sets a list of entries of one kind, each given as its record bytes.
uint64_t setList(hvk::HvkMgmtHandle h, uint32_t type, const std::vector<std::vector<uint8_t>>& entries,
                 uint32_t count = UINT32_MAX) {
    Trigger t;
    // UINT32_MAX means the true number of entries. Another count lets a test claim more than it
    // supplies, as with 0xFFFF for a single entry.
    const uint32_t n = count == UINT32_MAX ? static_cast<uint32_t>(entries.size()) : count;
    std::memcpy(t.data(), &n, 4);
    // Entries are packed directly behind the 4-byte count and must fit the record's data. The
    // largest list sent here, 21 event entries of 4 bytes, takes 4 + 84 = 88 bytes.
    size_t at = 4;
    for (const auto& e : entries) {
        std::memcpy(t.data() + at, e.data(), e.size());
        at += e.size();
    }
    return t.send(h, type, 0);
}

// Both fields are 16 bits, low byte first: value 0x21 with qualifier 0x8005 becomes 21 00 05 80.
std::vector<uint8_t> eventEntry(uint16_t value, uint16_t qualifier) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(qualifier), uint8_t(qualifier >> 8)};
}
// Two zero bytes follow the 16-bit status so that the log info starts at byte 4. Status 4 with
// 0x31120000 becomes 04 00 00 00 00 00 12 31, eight bytes against four for an event or sense
// entry.
std::vector<uint8_t> mpiEntry(uint16_t status, uint32_t logInfo) {
    return {uint8_t(status), uint8_t(status >> 8), 0, 0, uint8_t(logInfo), uint8_t(logInfo >> 8),
            uint8_t(logInfo >> 16), uint8_t(logInfo >> 24)};
}
// The order is the reverse of the arguments. 02/04/01 is stored as 01 04 02 00, which read as a
// little-endian word is 0x020401, the value a sense trigger later reports.
std::vector<uint8_t> senseEntry(uint8_t key, uint8_t asc, uint8_t ascq) { return {ascq, asc, key, 0}; }

// Contents depend on id, generation and offset, so a piece from the wrong place or from an earlier
// registration can be told apart. The generation is 1 after the first registration and 2 once a
// released buffer has been registered again.
std::vector<uint8_t> expectedBytes(uint32_t uniqueId, uint32_t generation, uint32_t offset, size_t n) {
    std::vector<uint8_t> out(n);
    hvksim::diagBufferBytes(uniqueId, generation, offset, out.data(), n);
    return out;
}

// The default host with its first adapter changed by `change`.
std::string defaultHostWith(const std::function<void(Json& adapter, Json& hvk)>& change) {
    // The fixture is an array whose first element holds the host under "value". The references
    // point into that document, so whatever the callback changes ends up in the dumped text.
    std::ifstream in(fixture("default-host.json"));
    Json patch = Json::parse(in);
    Json& hvk = patch[0]["value"];
    change(hvk["adapters"][0], hvk);
    return patch.dump();
}

// The timeline's event, as H1's timeline hands it to the trigger lists.
void timelineEvent(uint16_t value, uint16_t qualifier) {
    // This enters the simulator directly and not through a library call, so it takes the session
    // lock itself and holds it over both the adapter lookup and the event. It needs a running
    // session with an adapter at index 0.
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    hvksim::Session& s = hvksim::session();
    hvksim::diagOnEvent(s, *hvksim::adapterAt(s, 0), value, qualifier);
}

class Diag : public DefaultHostTest {};

TEST_F(Diag, BufferLifeFromRegisterToUnregister) {
    // Asking about a type with no buffer is not an error: the status is 0 and the zero id tells
    // that nothing is there.
    QueryAnswer never = query(h_, 0);
    EXPECT_EQ(never.status, 0u);
    EXPECT_EQ(never.uniqueId, 0u) << "never registered: id 0";
    EXPECT_EQ(never.size, 0u);
    EXPECT_EQ(never.appFlags, KX_DRV_DIAG_APP_DYNAMIC) << "the driver allocates at run time";

    ASSERT_EQ(registerBuffer(h_, 0, kTraceSize, kTraceId), 0u);
    QueryAnswer active = query(h_, 0);
    EXPECT_EQ(active.uniqueId, kTraceId);
    EXPECT_EQ(active.size, kTraceSize);
    // Bit 0x04 is the firmware's access, which goes on release and leaves 0x0B. Bit 0x08 is
    // dynamic allocation, missing from the 0x07 that an active buffer shows on a host without it.
    EXPECT_EQ(active.appFlags, 0x0F) << "owned, valid data, firmware writing, dynamic";
    EXPECT_EQ(query(h_, 1).uniqueId, 0u) << "the snapshot buffer is another";

    // The whole buffer in pieces, each what the firmware wrote there.
    std::vector<uint8_t> staging(KX_DRV_DIAG_READ_PIECE, 0xEE);
    for (uint32_t offset : {0u, 65536u, 196608u}) {
        ASSERT_EQ(readPiece(h_, kTraceId, offset, 65536, staging), 0u);
        EXPECT_EQ(staging, expectedBytes(kTraceId, 1, offset, 65536)) << offset;
    }
    // Refilled so that a byte left over from the previous full piece can't pass for one written by
    // the short read.
    std::fill(staging.begin(), staging.end(), 0xEE);
    // Offset 262044 plus 100 ends exactly at 262144, so this read is still in range. The
    // readPastTheEnd case ends 8 bytes further and is refused.
    ASSERT_EQ(readPiece(h_, kTraceId, kTraceSize - 100, 100, staging), 0u);
    EXPECT_EQ(std::vector<uint8_t>(staging.begin(), staging.begin() + 100),
              expectedBytes(kTraceId, 1, kTraceSize - 100, 100));
    EXPECT_EQ(staging[100], 0xEE) << "nothing past the piece asked for";

    EXPECT_EQ(extQuery(h_, kTraceId).condition, 0) << "not released yet";
    ASSERT_EQ(byId(h_, KX_DRV_CB_DIAG_RELEASE, kTraceId), 0u);
    EXPECT_EQ(query(h_, 0).appFlags, 0x0B) << "the firmware no longer writes it";
    ExtAnswer released = extQuery(h_, kTraceId);
    // The condition also records who released the buffer. A release by request leaves the trigger
    // type at 0, which is how it differs from a trigger's.
    EXPECT_EQ(released.condition, KX_DRV_DIAG_RELEASED | KX_DRV_DIAG_RELEASED_BY_USER);
    EXPECT_EQ(released.triggerType, 0u);
    EXPECT_EQ(byId(h_, KX_DRV_CB_DIAG_RELEASE, kTraceId), 0u) << "a second release changes nothing";
    EXPECT_EQ(readPiece(h_, kTraceId, 0, 4096, staging), 0u) << "a released buffer is read";

    // Kept by the driver between runs.
    hvksim::endSession();
    // The handle belonged to the ended session, so a new one is opened before anything else is
    // asked.
    h_ = lib_.open(0);
    ASSERT_NE(h_, 0u);
    EXPECT_EQ(query(h_, 0).appFlags, 0x0B);
    // A released buffer can be unregistered directly, and this time its id and contents go, where
    // a release keeps both.
    ASSERT_EQ(byId(h_, KX_DRV_CB_DIAG_UNREGISTER, kTraceId), 0u);
    EXPECT_EQ(query(h_, 0).uniqueId, 0u);
    EXPECT_EQ(readPiece(h_, kTraceId, 0, 16, staging), uint64_t(ENOENT)) << "gone";
}

TEST_F(Diag, RequestLinesCarryNoBufferBytes) {
    // Remembers where the transcript stands, so that linesOf counts just the two requests made
    // below and not those of the fixture's setup.
    const size_t from = hvksim::transcript().size();
    ASSERT_EQ(registerBuffer(h_, 1, 2097152, kSnapshotId), 0u);
    std::vector<uint8_t> staging(KX_DRV_DIAG_READ_PIECE);
    ASSERT_EQ(readPiece(h_, kSnapshotId, 4096, 32768, staging), 0u);
    std::vector<Json> lines = linesOf("invoke", from);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["callback"], 30);
    EXPECT_EQ(lines[0]["diagRequest"], "register");
    EXPECT_EQ(lines[0]["bufferType"], 1);
    EXPECT_EQ(lines[0]["uniqueId"], "0xABCDEF01");
    EXPECT_EQ(lines[0]["bufferSize"], 2097152);
    EXPECT_EQ(lines[1]["diagRequest"], "read");
    EXPECT_EQ(lines[1]["offset"], 4096);
    EXPECT_EQ(lines[1]["length"], 32768);
    EXPECT_EQ(lines[1]["driverStatus"], 0);
    for (const Json& l : lines) {
        // The read moves 32768 bytes, so a line that carried them in any form would be far over
        // 400 characters. This catches contents under a key name that the list below doesn't have.
        EXPECT_LT(l.dump().size(), 400u) << l.dump();
        for (const char* k : {"data", "bytes", "contents"})
            EXPECT_FALSE(l.contains(k)) << l.dump();
    }
}

// Requests the driver refuses; each leaves the state as it was.
struct Refusal {
    // Becomes the test's name through the generator at the end of the suite, so it must be unique
    // there and hold only letters, digits and underscores.
    const char* name;
    std::function<int(hvk::HvkMgmtHandle h, uint64_t* status)> send;  // the platform's errno
    int err;  // 0: refused in the status word
    // Compared only when err is 0; otherwise the test expects the word to be still 1.
    uint64_t status;
};

// Unlike registerBuffer, this reports a platform failure to the caller instead of failing the test
// on it.
int sendRegister(hvk::HvkMgmtHandle h, uint64_t* status, uint8_t type, uint32_t size, uint32_t id) {
    Request r(sizeof(KX_DRV_DIAG_REGISTER));
    r.as<KX_DRV_DIAG_REGISTER>().bufferType = type;
    r.as<KX_DRV_DIAG_REGISTER>().bufferSize = size;
    r.as<KX_DRV_DIAG_REGISTER>().uniqueId = id;
    r.send(h, KX_DRV_CB_DIAG_REGISTER);
    *status = r.status;
    return r.err;
}

int sendRead(hvk::HvkMgmtHandle h, uint64_t* status, uint32_t id, uint32_t offset, uint32_t length) {
    // Sixteen bytes larger than one piece, so that even the 65537-byte request would stay inside
    // it if the driver were to take it.
    static std::vector<uint8_t> staging(KX_DRV_DIAG_READ_PIECE + 16);
    Request r(sizeof(KX_DRV_DIAG_READ));
    r.as<KX_DRV_DIAG_READ>().uniqueId = id;
    r.as<KX_DRV_DIAG_READ>().startingOffset = offset;
    r.as<KX_DRV_DIAG_READ>().length = length;
    r.as<KX_DRV_DIAG_READ>().stagingAddress = reinterpret_cast<uint64_t>(staging.data());
    r.send(h, KX_DRV_CB_DIAG_READ);
    *status = r.status;
    return r.err;
}

class DiagRefusal : public Diag, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DiagRefusal, ChangesNothing) {
    // A registered trace buffer and an event trigger list to keep.
    ASSERT_EQ(registerBuffer(h_, 0, kTraceSize, kTraceId), 0u);
    ASSERT_EQ(setList(h_, 2, {eventEntry(0x16, 1)}), 0u);
    // Taken after the setup, so the comparison at the end covers the registered buffer as well as
    // the trigger list. A refusal that first changed something and then returned an error would
    // show up here.
    const std::string before = hvksim::state();
    uint64_t status = 0;
    const int err = GetParam().send(h_, &status);
    EXPECT_EQ(err, GetParam().err);
    if (GetParam().err == 0) {
        EXPECT_EQ(status, GetParam().status);
    } else {
        EXPECT_EQ(status, 1u) << "the platform call failed: the word is as the caller set it";
    }
    EXPECT_EQ(hvksim::state(), before);
}

// The bad sizes are tried on the snapshot type because the trace buffer is active, and a changed
// registration of it is answered with EBUSY. Each size breaks one rule: 2097154 is not a multiple
// of 4, while 16777220 is one but lies 4 bytes above the 16 MiB limit. Twenty-one trigger entries
// are one more than a list holds.
INSTANTIATE_TEST_SUITE_P(
    Requests, DiagRefusal,
    ::testing::Values(
        Refusal{"extendedTypeNotInCapabilities",
                [](auto h, auto* s) { return sendRegister(h, s, 2, kTraceSize, 0xABCDEF02); }, 0, EINVAL},
        Refusal{"unknownType", [](auto h, auto* s) { return sendRegister(h, s, 3, kTraceSize, 7); }, 0, EINVAL},
        Refusal{"sizeZero", [](auto h, auto* s) { return sendRegister(h, s, 1, 0, kSnapshotId); }, 0, EINVAL},
        Refusal{"sizeNotWords", [](auto h, auto* s) { return sendRegister(h, s, 1, 2097154, kSnapshotId); }, 0,
                EINVAL},
        Refusal{"sizeAboveDriverMost",
                [](auto h, auto* s) { return sendRegister(h, s, 1, (16u << 20) + 4, kSnapshotId); }, 0, EINVAL},
        Refusal{"uniqueIdZero", [](auto h, auto* s) { return sendRegister(h, s, 1, 2097152, 0); }, 0, EINVAL},
        Refusal{"idOfAnotherTypesBuffer", [](auto h, auto* s) { return sendRegister(h, s, 1, 2097152, kTraceId); },
                0, EINVAL},
        Refusal{"activeBufferOtherSize",
                [](auto h, auto* s) { return sendRegister(h, s, 0, kTraceSize * 2, kTraceId); }, 0, EBUSY},
        Refusal{"activeBufferOtherId", [](auto h, auto* s) { return sendRegister(h, s, 0, kTraceSize, 0x1234); },
                0, EBUSY},
        Refusal{"readUnknownId", [](auto h, auto* s) { return sendRead(h, s, 0x1234, 0, 16); }, 0, ENOENT},
        Refusal{"readPieceAbove64K", [](auto h, auto* s) { return sendRead(h, s, kTraceId, 0, 65537); }, 0,
                EINVAL},
        Refusal{"readPastTheEnd", [](auto h, auto* s) { return sendRead(h, s, kTraceId, kTraceSize - 8, 16); }, 0,
                EINVAL},
        Refusal{"readNothing", [](auto h, auto* s) { return sendRead(h, s, kTraceId, 0, 0); }, 0, EINVAL},
        Refusal{"releaseUnknownId",
                [](auto h, auto* s) {
                    *s = byId(h, KX_DRV_CB_DIAG_RELEASE, 0x1234);
                    // byId has already checked that the platform call went through, so 0 is
                    // reported and the case rests on the status word.
                    return 0;
                },
                0, ENOENT},
        Refusal{"unregisterUnknownId",
                [](auto h, auto* s) {
                    *s = byId(h, KX_DRV_CB_DIAG_UNREGISTER, kSnapshotId);
                    return 0;
                },
                0, ENOENT},
        Refusal{"queryOtherId",
                [](auto h, auto* s) {
                    *s = query(h, 0, 0x1234).status;
                    return 0;
                },
                0, ENOENT},
        Refusal{"descriptorOfAnotherSize",
                [](auto h, auto* s) {
                    // The fields are the ones a successful snapshot registration uses, so the
                    // descriptor being 4 bytes short is the one thing left to refuse.
                    Request r(sizeof(KX_DRV_DIAG_REGISTER));
                    r.as<KX_DRV_DIAG_REGISTER>().bufferType = 1;
                    r.as<KX_DRV_DIAG_REGISTER>().bufferSize = 2097152;
                    r.as<KX_DRV_DIAG_REGISTER>().uniqueId = kSnapshotId;
                    r.size -= 4;
                    r.send(h, KX_DRV_CB_DIAG_REGISTER);
                    *s = r.status;
                    return r.err;
                },
                EINVAL, 0},
        Refusal{"headLengthWrong",
                [](auto h, auto* s) {
                    Request r(sizeof(KX_DRV_DIAG_BUFFER_ID));
                    r.as<KX_DRV_DIAG_BUFFER_ID>().uniqueId = kTraceId;
                    // Spoils the low byte of the head's length while the descriptor stays right.
                    // The id is that of the registered buffer, so a request taken by mistake would
                    // unregister it and change the state.
                    r.buf[8] = 99;
                    r.send(h, KX_DRV_CB_DIAG_UNREGISTER);
                    *s = r.status;
                    return r.err;
                },
                EINVAL, 0},
        Refusal{"nullBuffer",
                [](auto h, auto* s) {
                    // Built by hand because a Request has a buffer of its own to point to. The
                    // word is set to 1 here for the check that follows a failed platform call.
                    KX_DRV_DIAG_DESCRIPTOR d{16, 0};
                    *s = 1;
                    errno = 0;
                    return hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, KX_DRV_CB_DIAG_RELEASE, 2, &d, s) ? errno : 0;
                },
                EFAULT, 0},
        Refusal{"triggerTypeNone",
                [](auto h, auto* s) {
                    // Type 5 is one above the last kind of trigger, 4.
                    Trigger t;
                    *s = t.send(h, 5, 0);
                    return 0;
                },
                0, EINVAL},
        Refusal{"triggerQueryParameters",
                [](auto h, auto* s) {
                    // The type is valid here; action 3 follows set, get and clear and is what gets
                    // refused.
                    Trigger t;
                    *s = t.send(h, 2, 3);
                    return 0;
                },
                0, EINVAL},
        Refusal{"twentyOneEntries",
                [](auto h, auto* s) {
                    *s = setList(h, 2, std::vector<std::vector<uint8_t>>(21, eventEntry(0x1C, 0)));
                    return 0;
                },
                0, EINVAL},
        Refusal{"countAboveTheEntriesGiven",
                [](auto h, auto* s) {
                    *s = setList(h, 4, {mpiEntry(4, 0x31120000)}, 0xFFFF);
                    return 0;
                },
                0, EINVAL}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(Diag, LookupsAndRefusalsAddNothingToAFreshAdapter) {
    // The adapter has no diagnostic state yet. Reading, refusing, clearing an empty list or
    // passing an event that nothing waits for must not create an empty record as a side effect, or
    // the state text would change.
    const std::string before = hvksim::state();
    uint64_t status = 0;
    EXPECT_EQ(sendRegister(h_, &status, 0, 0, kTraceId), 0);
    EXPECT_EQ(status, uint64_t(EINVAL));
    EXPECT_EQ(sendRead(h_, &status, kTraceId, 0, 16), 0);
    EXPECT_EQ(status, uint64_t(ENOENT));
    EXPECT_EQ(query(h_, 0).status, 0u);
    EXPECT_EQ(extQuery(h_, kTraceId).status, uint64_t(ENOENT));
    Trigger get, clear;
    EXPECT_EQ(get.send(h_, 1, 1), 0u);
    EXPECT_EQ(clear.send(h_, 2, 2), 0u);
    timelineEvent(0x1C, 0);
    EXPECT_EQ(hvksim::state(), before);
}

TEST_F(Diag, TriggerListsSetGetAndClear) {
    ASSERT_EQ(setList(h_, 2, {eventEntry(0x16, 1), eventEntry(0x21, 0x8000)}), 0u);
    ASSERT_EQ(setList(h_, 3, {senseEntry(0x02, 0x04, 0x01)}), 0u);
    ASSERT_EQ(setList(h_, 4, {mpiEntry(0x0004, 0x31120000)}), 0u);
    Trigger master;
    // The master trigger is one 32-bit mask, without a count or entries, so setList can't build
    // it.
    const uint32_t word = 0xF;
    std::memcpy(master.data(), &word, 4);
    ASSERT_EQ(master.send(h_, 1, 0), 0u);

    hvksim::endSession();  // kept between runs
    h_ = lib_.open(0);
    ASSERT_NE(h_, 0u);

    Trigger events;
    // Marks the area that the largest list can fill, 4 + 20 * 8 = 164 bytes. An event list takes 4
    // + 20 * 4 = 84, so the mark must survive from byte 84 on, while the unused entries before it
    // must be zeroed.
    std::memset(events.data(), 0xAA, 164);
    ASSERT_EQ(events.send(h_, 2, 1), 0u);
    std::vector<uint8_t> got(events.data(), events.data() + 84);
    std::vector<uint8_t> want(84, 0);
    want[0] = 2;
    auto e0 = eventEntry(0x16, 1), e1 = eventEntry(0x21, 0x8000);
    std::copy(e0.begin(), e0.end(), want.begin() + 4);
    std::copy(e1.begin(), e1.end(), want.begin() + 8);
    EXPECT_EQ(got, want) << "count, the entries in order, zeros after them";
    EXPECT_EQ(events.data()[84], 0xAA) << "an event list is 84 bytes";

    Trigger mpi;
    ASSERT_EQ(mpi.send(h_, 4, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(mpi.data() + 4, mpi.data() + 12), mpiEntry(0x0004, 0x31120000));
    Trigger sense;
    ASSERT_EQ(sense.send(h_, 3, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(sense.data() + 4, sense.data() + 8), senseEntry(0x02, 0x04, 0x01));
    Trigger m;
    ASSERT_EQ(m.send(h_, 1, 1), 0u);
    EXPECT_EQ(le32(m.r.buf, 20), 0xFu);

    // A set replaces the kind's list; a clear empties one kind only.
    ASSERT_EQ(setList(h_, 2, {eventEntry(0x1D, 0)}), 0u);
    // The clear names the reply status list, so the event list set just before and the sense list
    // from the start must both survive it.
    Trigger clear;
    ASSERT_EQ(clear.send(h_, 4, 2), 0u);
    Trigger again;
    ASSERT_EQ(again.send(h_, 2, 1), 0u);
    EXPECT_EQ(le32(again.r.buf, 20), 1u);
    // Byte 20 of the record is the count, so the first entry begins at byte 24.
    EXPECT_EQ(le16(again.r.buf, 24), 0x1D);
    Trigger cleared;
    ASSERT_EQ(cleared.send(h_, 4, 1), 0u);
    EXPECT_EQ(le32(cleared.r.buf, 20), 0u);
    Trigger senseKept;
    ASSERT_EQ(senseKept.send(h_, 3, 1), 0u);
    EXPECT_EQ(le32(senseKept.r.buf, 20), 1u);
}

// What makes a trigger fire, and what it leaves in the additional query.
struct Firing {
    const char* name;
    std::vector<uint8_t> entry;  // empty: the master trigger
    uint32_t type;
    std::function<void(hvk::HvkMgmtHandle h)> cause;
    bool fires;
    // Looked at only when the trigger fires; the other cases leave them 0.
    uint32_t info0, info1;
};

void mpiFault(hvk::HvkMgmtHandle h, const char* iocStatus, const char* logInfo) {
    // The fault is limited to one message of function 0x03, and the request sent below is the one
    // that uses it up. Nothing is left over for the queries that follow.
    hvksim::injectFault(std::string(R"({"kind":"mpi","function":"0x03","times":1,"iocStatus":")") + iocStatus +
                        R"(","logInfo":")" + logInfo + R"("})");
    Mpi facts;
    facts.message.assign(12, 0);
    // Byte 3 of the message holds the function code, which is what the fault is matched against.
    facts.message[3] = KX_MPI2_FUNCTION_IOC_FACTS;
    facts.send(h);
}

void senseFault(hvk::HvkMgmtHandle h, const char* sense) {
    hvksim::injectFault(std::string(R"({"kind":"mpi","opcode":"0x00","times":1,"sense":")") + sense + R"("})");
    // An all-zero command is TEST UNIT READY. It moves no data, so the injected sense is all that
    // the reply brings, and opcode 0x00 is what the fault waits for.
    Mpi tur = scsiRead(0x0013, {0x00, 0, 0, 0, 0, 0}, 0);
    tur.send(h);
}

class DiagFiring : public Diag, public ::testing::WithParamInterface<Firing> {};

TEST_P(DiagFiring, ReleasesTheActiveBuffers) {
    const Firing& f = GetParam();
    ASSERT_EQ(registerBuffer(h_, 0, kTraceSize, kTraceId), 0u);
    ASSERT_EQ(registerBuffer(h_, 1, 2097152, kSnapshotId), 0u);
    if (f.entry.empty()) {
        Trigger master;
        // All four master bits are on, so a master case that doesn't fire shows that the event has
        // no bit, not that its bit was off.
        const uint32_t bits = 0xF;
        std::memcpy(master.data(), &bits, 4);
        ASSERT_EQ(master.send(h_, 1, 0), 0u);
    } else {
        ASSERT_EQ(setList(h_, f.type, {f.entry}), 0u);
    }
    f.cause(h_);
    // One match releases every active buffer, not just one type, so both ids are asked.
    for (uint32_t id : {kTraceId, kSnapshotId}) {
        ExtAnswer e = extQuery(h_, id);
        ASSERT_EQ(e.status, 0u);
        if (!f.fires) {
            EXPECT_EQ(e.condition, 0) << "still active";
            continue;
        }
        EXPECT_EQ(e.condition, KX_DRV_DIAG_RELEASED | KX_DRV_DIAG_RELEASED_BY_TRIGGER);
        EXPECT_EQ(e.triggerType, f.type);
        EXPECT_EQ(e.info0, f.info0);
        EXPECT_EQ(e.info1, f.info1);
    }
    if (f.fires) {
        EXPECT_EQ(query(h_, 0).appFlags & KX_DRV_DIAG_APP_FW_ACCESS, 0);
    }
}

// An event reports its value in the low half and its qualifier in the high half: 0x8005 and 0x21
// give 0x80050021. The qualifier counts for log entries (0x21), while the discovery entry with
// qualifier 1 fires on an event with 0. The master trigger reports its bit first and, for an
// event, the value second: 0x8 and 0x1C. A sense is packed as key, code and qualifier, 0x020401.
INSTANTIATE_TEST_SUITE_P(
    Causes, DiagFiring,
    ::testing::Values(
        Firing{"discoveryEvent", eventEntry(0x16, 1), 2, [](auto) { timelineEvent(0x16, 0); }, true, 0x16, 0},
        Firing{"otherEvent", eventEntry(0x16, 1), 2, [](auto) { timelineEvent(0x1C, 0); }, false, 0, 0},
        Firing{"logEntryOfTheQualifier", eventEntry(0x21, 0x8005), 2, [](auto) { timelineEvent(0x21, 0x8005); },
               true, 0x80050021, 0},
        Firing{"logEntryOfAnotherQualifier", eventEntry(0x21, 0x8005), 2,
               [](auto) { timelineEvent(0x21, 0x8006); }, false, 0, 0},
        Firing{"masterOnDeviceRemoval", {}, 1, [](auto) { timelineEvent(0x1C, 0); }, true, 0x8, 0x1C},
        Firing{"masterNotOnDiscovery", {}, 1, [](auto) { timelineEvent(0x16, 0); }, false, 0, 0},
        Firing{"masterOnHardReset", {}, 1,
               [](auto h) {
                   // Callback 22 with a zeroed record brings about the hard reset. The assertion
                   // inside the lambda ends just the lambda, so after a failure here the test
                   // still goes on to its own checks.
                   std::vector<uint8_t> rec(12, 0);
                   ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 22, 1, rec.data(), nullptr), 0);
               },
               true, 0x2, 0},
        Firing{"replyStatusAndLogInfo", mpiEntry(0x0004, 0x31120000), 4,
               [](auto h) { mpiFault(h, "0x0004", "0x31120000"); }, true, 0x0004, 0x31120000},
        Firing{"replyOtherLogInfo", mpiEntry(0x0004, 0x31120000), 4,
               [](auto h) { mpiFault(h, "0x0004", "0x31120001"); }, false, 0, 0},
        Firing{"senseOfTheEntry", senseEntry(0x02, 0x04, 0x01), 3, [](auto h) { senseFault(h, "02/04/01"); }, true,
               0x020401, 0},
        Firing{"senseOfAnotherQualifier", senseEntry(0x02, 0x04, 0x01), 3,
               [](auto h) { senseFault(h, "02/04/02"); }, false, 0, 0}),
    [](const ::testing::TestParamInfo<Firing>& i) { return std::string(i.param.name); });

TEST_F(Diag, ATriggerLeavesReleasedBuffersAsTheyWere) {
    ASSERT_EQ(registerBuffer(h_, 0, kTraceSize, kTraceId), 0u);
    ASSERT_EQ(byId(h_, KX_DRV_CB_DIAG_RELEASE, kTraceId), 0u);
    // The list has to be set after the release and before the state is taken, so that the event
    // below does match and the buffer's released state is the sole reason nothing changes.
    ASSERT_EQ(setList(h_, 2, {eventEntry(0x16, 0)}), 0u);
    const std::string before = hvksim::state();
    timelineEvent(0x16, 0);
    EXPECT_EQ(hvksim::state(), before);
    EXPECT_EQ(extQuery(h_, kTraceId).condition, KX_DRV_DIAG_RELEASED | KX_DRV_DIAG_RELEASED_BY_USER);
}

TEST_F(Diag, ReRegisteringAReleasedBufferPostsItAgain) {
    ASSERT_EQ(registerBuffer(h_, 0, kTraceSize, kTraceId), 0u);
    EXPECT_EQ(registerBuffer(h_, 0, kTraceSize, kTraceId), 0u) << "the same registration again";
    ASSERT_EQ(byId(h_, KX_DRV_CB_DIAG_RELEASE, kTraceId), 0u);
    // Possible only because the buffer was released; the same change on an active one is refused
    // with EBUSY.
    ASSERT_EQ(registerBuffer(h_, 0, kTraceSize * 2, kTraceId), 0u) << "a new size at run time";
    QueryAnswer q = query(h_, 0);
    EXPECT_EQ(q.size, kTraceSize * 2);
    EXPECT_EQ(q.appFlags, 0x0F);
    EXPECT_EQ(extQuery(h_, kTraceId).condition, 0);
    std::vector<uint8_t> staging(KX_DRV_DIAG_READ_PIECE);
    ASSERT_EQ(readPiece(h_, kTraceId, 0, 64, staging), 0u);
    // Generation 2, not 3: repeating the identical registration while the buffer was active
    // succeeded without starting a new one.
    EXPECT_EQ(std::vector<uint8_t>(staging.begin(), staging.begin() + 64), expectedBytes(kTraceId, 2, 0, 64))
        << "the firmware wrote it afresh";
}

TEST(DiagHost, WithoutDynamicAllocationASizeIsKept) {
    hvksim::endSession();
    const std::string dir = hvksim::freshFolder("hvksim", "DiagHost-static");
    hvksim::startSession(dir, defaultHostWith([](Json& a, Json&) {
                             // The buffer comes from the scenario, owned by the driver and already
                             // released, so the test needs no registration to begin with.
                             a["diag"] = {{"dynamicAllocation", false},
                                          {"buffers",
                                           {{"trace",
                                             {{"uniqueId", "0xABCDEF00"},
                                              {"size", kTraceSize},
                                              {"owner", "driver"},
                                              {"state", "released"}}}}}};
                         }));
    Library lib;
    hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(query(h, 0).appFlags, KX_DRV_DIAG_APP_VALID_DATA) << "the driver's own, released";
    EXPECT_EQ(query(h, 1).appFlags, 0) << "no dynamic allocation";
    // The buffer is released, so the refusal is about the size, EINVAL. On an active one the same
    // request gives EBUSY, as the static trace fixture shows.
    EXPECT_EQ(registerBuffer(h, 0, kTraceSize * 2, kTraceId), uint64_t(EINVAL));
    EXPECT_EQ(registerBuffer(h, 0, kTraceSize, kTraceId), 0u);
    EXPECT_EQ(query(h, 0).appFlags, 0x07);
    hvksim::endSession();
    std::filesystem::remove_all(dir);
}

TEST(DiagHost, DriverWithoutTheAdditionalQuery) {
    hvksim::endSession();
    const std::string dir = hvksim::freshFolder("hvksim", "DiagHost-noext");
    // The flags belong to the driver and not to an adapter, hence the callback's second argument.
    // Registering still works; just the additional query is gone.
    hvksim::startSession(dir, defaultHostWith([](Json&, Json& hvk) { hvk["driver"]["diagFlags"] = 0; }));
    Library lib;
    hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(registerBuffer(h, 0, kTraceSize, kTraceId), 0u);
    ExtAnswer e = extQuery(h, kTraceId);
    // The lack is reported as a failure of the platform call, so a caller that looks at the status
    // word alone would miss it.
    EXPECT_EQ(e.rc, -1);
    EXPECT_EQ(e.err, EOPNOTSUPP);
    hvksim::endSession();
    std::filesystem::remove_all(dir);
}

TEST(DiagHost, ScenarioMistakesAreNamed) {
    struct Case {
        Json diag;
        // Text that the error message must contain, so that a scenario refused for some other
        // reason doesn't pass.
        const char* names;
    };
    Json twentyOne = Json::array();
    for (int i = 0; i < 21; ++i)
        twentyOne.push_back(Json::object({{"iocStatus", 4}}));
    // In order: a size that is not a multiple of 4, a buffer name that doesn't exist, one id for
    // two buffers, an event value one above 16 bits, 21 entries where 20 fit, and a state placed
    // directly under diag.
    const Case cases[] = {
        {{{"buffers", {{"trace", {{"uniqueId", 1}, {"size", 6}}}}}}, "buffers.trace"},
        {{{"buffers", {{"debug", {{"uniqueId", 1}, {"size", 8}}}}}}, "buffers"},
        {{{"buffers", {{"trace", {{"uniqueId", 1}, {"size", 8}}}, {"snapshot", {{"uniqueId", 1}, {"size", 8}}}}}},
         "uniqueId"},
        {{{"triggers", {{"event", Json::array({{{"eventValue", 0x10000}}})}}}}, "event[0]"},
        {{{"triggers", {{"mpi", twentyOne}}}}, "triggers"},
        {{{"state", "frozen"}}, "diag"},
    };
    for (const Case& c : cases) {
        hvksim::endSession();
        const std::string dir = hvksim::freshFolder("hvksim", "DiagHost-mistakes");
        try {
            // The start itself must throw. If it doesn't, the failure is noted and the loop goes
            // on, so one accepted mistake doesn't hide the others.
            hvksim::startSession(dir, defaultHostWith([&](Json& a, Json&) { a["diag"] = c.diag; }));
            ADD_FAILURE() << "taken: " << c.diag.dump();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
        }
        std::filesystem::remove_all(dir);
    }
    hvksim::endSession();
}

// The diagnostic fixtures show what their names say.
struct FixtureCase {
    const char* file;
    std::function<void(hvk::HvkMgmtHandle h)> check;
};

// Built on SimTest and not on the default host, because each case starts its session from its own
// file.
class DiagFixture : public SimTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(DiagFixture, ShowsWhatItSays) {
    start(fixture(GetParam().file));
    Library lib;
    hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    GetParam().check(h);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DiagFixture,
    ::testing::Values(
        FixtureCase{"diag-static-trace.json",
                    [](auto h) {
                        QueryAnswer q = query(h, 0);
                        EXPECT_EQ(q.appFlags, 0x07) << "active, without dynamic allocation";
                        EXPECT_EQ(q.size, kTraceSize);
                        EXPECT_EQ(registerBuffer(h, 0, kTraceSize * 2, kTraceId), uint64_t(EBUSY));
                    }},
        FixtureCase{"diag-no-snapshot.json",
                    [](auto h) {
                        // An unsupported type is refused even for a query, unlike a supported type
                        // without a buffer, which answers with status 0 and id 0.
                        EXPECT_EQ(query(h, 1).status, uint64_t(EINVAL));
                        EXPECT_EQ(registerBuffer(h, 1, 2097152, kSnapshotId), uint64_t(EINVAL));
                        EXPECT_EQ(query(h, 0).status, 0u);
                    }},
        FixtureCase{"diag-triggered.json",
                    [](auto h) {
                        ExtAnswer e = extQuery(h, kTraceId);
                        EXPECT_EQ(e.condition, 0x5);
                        EXPECT_EQ(e.triggerType, 2u);
                        // Event 0x16 in the low half and qualifier 1 in the high half, the same
                        // packing as for a trigger fired live.
                        EXPECT_EQ(e.info0, 0x00010016u);
                        Trigger t;
                        ASSERT_EQ(t.send(h, 2, 1), 0u);
                        EXPECT_EQ(le32(t.r.buf, 20), 20u) << "a full list";
                    }},
        FixtureCase{"diag-no-additional-query.json",
                    [](auto h) {
                        // The buffer is released, yet with the additional query unavailable the
                        // missing 0x04 bit is what tells so.
                        EXPECT_EQ(query(h, 0).appFlags, 0x0B);
                        EXPECT_EQ(extQuery(h, kTraceId).err, EOPNOTSUPP);
                    }}),
    [](const ::testing::TestParamInfo<FixtureCase>& i) {
        // Test names may not contain dashes or dots, so the extension is cut off and the dashes
        // replaced: diag-static-trace.json becomes diag_static_trace.
        std::string n = i.param.file;
        n = n.substr(0, n.find('.'));
        for (char& c : n)
            if (c == '-')
                c = '_';
        return n;
    });

TEST_F(Diag, FaultsOfTheDriverCallbacks) {
    ASSERT_EQ(registerBuffer(h_, 0, kTraceSize, kTraceId), 0u);
    std::vector<uint8_t> staging(KX_DRV_DIAG_READ_PIECE, 0xEE);
    // Callback 34 is the read. The fault cuts the data to 10 of the 64 bytes while the status
    // still says success, so the status alone doesn't tell that the piece is complete.
    hvksim::injectFault(R"({"kind":"invoke","callback":34,"times":1,"shortData":10})");
    ASSERT_EQ(readPiece(h_, kTraceId, 0, 64, staging), 0u);
    EXPECT_EQ(std::vector<uint8_t>(staging.begin(), staging.begin() + 10), expectedBytes(kTraceId, 1, 0, 10));
    EXPECT_EQ(staging[10], 0xEE) << "a short answer";

    // The three faults below all hit the release, callback 32, and each fails in another way: no
    // answer, an error in the status word, and a failed platform call. None of them may release
    // the buffer.
    const std::string before = hvksim::state();
    hvksim::injectFault(R"({"kind":"invoke","callback":32,"times":1,"noReply":true})");
    EXPECT_EQ(byId(h_, KX_DRV_CB_DIAG_RELEASE, kTraceId), 1u) << "the word as the caller set it";
    hvksim::injectFault(R"({"kind":"invoke","callback":32,"times":1,"iocStatus":"0x0005"})");
    EXPECT_EQ(byId(h_, KX_DRV_CB_DIAG_RELEASE, kTraceId), 5u);
    hvksim::injectFault(R"({"kind":"invoke","callback":32,"times":1,"errno":"EIO"})");
    // Sent by hand because byId expects the platform call to succeed, and here it must fail.
    Request r(sizeof(KX_DRV_DIAG_BUFFER_ID));
    r.as<KX_DRV_DIAG_BUFFER_ID>().uniqueId = kTraceId;
    r.send(h_, KX_DRV_CB_DIAG_RELEASE);
    EXPECT_EQ(r.err, EIO);
    EXPECT_EQ(hvksim::state(), before) << "still active";
}

}  // namespace
