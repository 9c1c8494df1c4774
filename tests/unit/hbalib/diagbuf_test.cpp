// The extended diagnostic-buffer commands (52-58) over the stand-in driver,
// judged by what reaches the driver in the transcript: the type check
// before any request, the register's size rules, reads in 64 KiB pieces,
// default unique ids, the trigger data each type carries, and the driver's
// refusals as the caller sees them.
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItDiagBuffer.h"
#include "libmods/DataPro/QjDiagRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "sim/hvk/HvkDiagContents.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

constexpr U32 kCtrl = 0x05000000;
// Four pieces of 64 KiB, so the 150000-byte read in bufferLife stays inside the buffer.
constexpr U32 kTraceSize = 262144;

// The default host, its IT adapter and driver changed by `change`.
std::string defaultHostWith(const std::function<void(Json& adapter, Json& hvk)>& change) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json");
    Json patch = Json::parse(in);
    // hvk refers into patch, so what `change` edits is what the dump returns. The result is the
    // scenario's text, not a path.
    Json& hvk = patch[0]["value"];
    change(hvk["adapters"][0], hvk);
    return patch.dump();
}

// Takes either a file path, as in the default, or the JSON text from defaultHostWith; both are
// handed on as they are.
void startLibrary(const std::string& scenario = std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json") {
    startLibraryHost("diagbuf", scenario);
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

// Marks a place in the transcript. Taken just before a step, it lets diagLines leave out the
// requests of the steps before it.
size_t mark() { return hvksim::transcript().size(); }

// The diagnostic requests (callbacks 28 and 30-35) from `from` on.
std::vector<Json> diagLines(size_t from) {
    std::vector<Json> out;
    for (const Json& l : lines({{"kind", "invoke"}}, from)) {
        // A line without a callback counts as 0 and is dropped. Callback 26, the request for the
        // driver's parameters, is outside the range too, so additionalQuery looks for it
        // separately.
        const int cb = l.value("callback", 0);
        if (cb == 28 || (cb >= 30 && cb <= 35))
            out.push_back(l);
    }
    return out;
}

template <typename T>
U32 command(U8 cmd, T* rec, U32 size = sizeof(T)) {
    // The size defaults to that of the record's type, so a caller cannot pass a size that belongs
    // to another record.
    return libCmd(QJ_CTRL_CMD_TYPE, cmd, kCtrl, rec, size);
}

QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T query(U8 type, U32* status) {
    QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T q{};
    q.BufferType = type;
    *status = command(QJ_DIAGNOSTIC_BUFFER_QUERY_EXT, &q);
    return q;
}

U32 registerBuffer(U8 type, U32 size) {
    // The unique id stays 0, which leaves the choice to the library: 0xABCDEF00 for trace and
    // 0xABCDEF01 for snapshot.
    QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T r{};
    r.BufferType = type;
    r.BufferSize = size;
    r.ProductSpecific[0] = 0x1F;
    return command(QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT, &r);
}

std::vector<U8> contents(U32 uniqueId, U32 generation, U32 offset, size_t n) {
    std::vector<U8> out(n);
    hvksim::diagBufferBytes(uniqueId, generation, offset, out.data(), n);
    return out;
}

// The steps build on one another: a read needs the registration, the released condition needs the
// release, and the last query must find the state of the first again.
void bufferLife() {
    startLibrary();
    U32 status = 1;
    QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T never = query(QJ_DIAG_BUFFER_TYPE_TRACE, &status);
    ASSERT_EQ(status, 0u);
    EXPECT_EQ(never.UniqueId, 0u);
    EXPECT_EQ(never.TotalBufferSize, 0u);
    EXPECT_EQ(never.AppFlags, 0x8);

    size_t from = mark();
    ASSERT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_TRACE, kTraceSize), 0u);
    std::vector<Json> sent = diagLines(from);
    ASSERT_EQ(sent.size(), 2u) << "the query that finds none, then the registration";
    EXPECT_EQ(sent[0]["diagRequest"], "query");
    EXPECT_EQ(sent[0]["uniqueId"], "0x00000000");
    EXPECT_EQ(sent[1]["diagRequest"], "register");
    EXPECT_EQ(sent[1]["uniqueId"], "0xABCDEF00") << "the library's id for the type";
    EXPECT_EQ(sent[1]["bufferSize"], kTraceSize);
    QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T q = query(QJ_DIAG_BUFFER_TYPE_TRACE, &status);
    EXPECT_EQ(q.UniqueId, 0xABCDEF00u);
    EXPECT_EQ(q.TotalBufferSize, kTraceSize);
    // The flags follow the buffer's life: 0x8 before registration, 0x0F while registered, and 0x0B
    // after the release, which drops 0x4.
    EXPECT_EQ(q.AppFlags, 0x0F);

    // 150000 bytes: pieces of 65536, 65536 and 18928.
    std::vector<U8> data(150000 + 8, 0xCC);
    // The unique id is left at 0 again; the transcript must show the registered id, filled in by
    // the library.
    QJ_DIAGNOSTIC_BUFFER_READ_EXT_T rd{};
    rd.BufferType = QJ_DIAG_BUFFER_TYPE_TRACE;
    rd.BufferSize = 150000;
    rd.PtrDataBuffer = data.data();
    from = mark();
    ASSERT_EQ(command(QJ_DIAGNOSTIC_BUFFER_READ_EXT, &rd), 0u);
    std::vector<Json> reads = diagLines(from);
    ASSERT_EQ(reads.size(), 3u);
    // The offsets are the sums of the lengths before them, and 131072 + 18928 ends exactly at
    // 150000.
    const int offsets[] = {0, 65536, 131072}, lengths[] = {65536, 65536, 18928};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reads[i]["callback"], 34);
        EXPECT_EQ(reads[i]["size"], 16) << "the descriptor";
        EXPECT_EQ(reads[i]["offset"], offsets[i]);
        EXPECT_EQ(reads[i]["length"], lengths[i]);
        EXPECT_EQ(reads[i]["uniqueId"], "0xABCDEF00");
    }
    EXPECT_EQ(std::vector<U8>(data.begin(), data.begin() + 150000), contents(0xABCDEF00, 1, 0, 150000));
    // Eight bytes of 0xCC follow the requested range; the first of them would change if the last
    // piece were copied at the full 65536.
    EXPECT_EQ(data[150000], 0xCC) << "nothing past the caller's size";

    // A record left at zero means the trace buffer with its default id, as the trace query below
    // confirms.
    QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T rel{};
    ASSERT_EQ(command(QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT, &rel), 0u);
    QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T ext{};
    ext.UniqueId = 0xABCDEF00;
    ASSERT_EQ(command(QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT, &ext), 0u);
    EXPECT_EQ(ext.BufferReleasedCondition, 0x3) << "released by the user";
    EXPECT_EQ(query(QJ_DIAG_BUFFER_TYPE_TRACE, &status).AppFlags, 0x0B);
    QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT_T unreg{};
    ASSERT_EQ(command(QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT, &unreg), 0u);
    // An id of 0 is also what the first query gave, so the buffer counts as never registered
    // again.
    EXPECT_EQ(query(QJ_DIAG_BUFFER_TYPE_TRACE, &status).UniqueId, 0u);
}
TEST(DiagBuffer, QueryRegisterReadReleaseUnregister) { QJ_ISOLATED(bufferLife()); }

void registerSizes() {
    startLibrary();
    // Registered already: a size of 0 takes the registered one.
    ASSERT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_SNAPSHOT, 2097152), 0u);
    size_t from = mark();
    EXPECT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_SNAPSHOT, 0), 0u);
    std::vector<Json> sent = diagLines(from);
    // The query supplies the registered size, and the registration then carries 2097152 in place
    // of the caller's 0.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["bufferSize"], 2097152);
    EXPECT_EQ(sent[1]["uniqueId"], "0xABCDEF01");

    // Another size than the registered one, or none for a new buffer.
    from = mark();
    // The query reports 2097152 for the snapshot buffer, which differs from 4194304, and nothing
    // for trace, so a size of 0 cannot be filled in. Both calls stop before a registration is
    // sent.
    EXPECT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_SNAPSHOT, 4194304), QJ_STATUS_INVALID_DIAG_BUFFER_PARAM);
    EXPECT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_TRACE, 0), QJ_STATUS_INVALID_DIAG_BUFFER_PARAM);
    sent = diagLines(from);
    ASSERT_EQ(sent.size(), 2u) << "only the two queries";
    for (const Json& l : sent)
        EXPECT_EQ(l["diagRequest"], "query");

    // The driver refuses the registration: not registered.
    hvksim::injectFault(R"({"kind":"invoke","callback":30,"times":1,"iocStatus":"0x0016"})");
    EXPECT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_TRACE, kTraceSize), QJ_STATUS_DIAG_BUFFER_NOT_REGISTERED);
    hvksim::injectFault(R"({"kind":"invoke","callback":30,"times":1,"errno":"EIO"})");
    EXPECT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_TRACE, kTraceSize), QJ_STATUS_DIAG_BUFFER_NOT_REGISTERED);
    U32 status = 1;
    EXPECT_EQ(query(QJ_DIAG_BUFFER_TYPE_TRACE, &status).UniqueId, 0u);
}
TEST(DiagBuffer, RegisterSizes) { QJ_ISOLATED(registerSizes()); }

void typeNotAnnounced() {
    // With this capability word the adapter still announces trace, but not the snapshot type nor
    // types 2 and 3 used below.
    startLibrary(defaultHostWith([](Json& a, Json&) { a["iocFacts"]["iocCapabilities"] = "0x0000284C"; }));
    const size_t from = mark();
    EXPECT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_SNAPSHOT, 2097152), QJ_STATUS_INVALID_DIAG_BUFFER_TYPE);
    QJ_DIAGNOSTIC_BUFFER_READ_EXT_T rd{};
    std::vector<U8> data(64);
    // Size and memory are valid, so the type is all there is to refuse.
    rd.BufferType = 2;
    rd.BufferSize = 64;
    rd.PtrDataBuffer = data.data();
    EXPECT_EQ(command(QJ_DIAGNOSTIC_BUFFER_READ_EXT, &rd), QJ_STATUS_INVALID_DIAG_BUFFER_TYPE);
    QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T rel{};
    rel.BufferType = 3;
    EXPECT_EQ(command(QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT, &rel), QJ_STATUS_INVALID_DIAG_BUFFER_TYPE);
    EXPECT_TRUE(diagLines(from).empty()) << "nothing reaches the driver";
    // Shows that the refusals above depend on the type and that the controller as a whole still
    // works.
    EXPECT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_TRACE, kTraceSize), 0u) << "trace is announced";
}
TEST(DiagBuffer, ATypeTheAdapterDoesNotAnnounce) { QJ_ISOLATED(typeNotAnnounced()); }

void readEdges() {
    startLibrary();
    ASSERT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_SNAPSHOT, 2097152), 0u);
    std::vector<U8> data(200000, 0xCC);
    QJ_DIAGNOSTIC_BUFFER_READ_EXT_T rd{};
    rd.BufferType = QJ_DIAG_BUFFER_TYPE_SNAPSHOT;
    // Without a fault this would take four pieces: three of 65536 and one of 3392.
    rd.BufferSize = 200000;
    rd.PtrDataBuffer = data.data();
    // The second piece fails: the first stays in the caller's memory.
    hvksim::injectFault(R"({"kind":"invoke","callback":34,"call":2,"times":1,"errno":"EIO"})");
    size_t from = mark();
    EXPECT_EQ(command(QJ_DIAGNOSTIC_BUFFER_READ_EXT, &rd), QJ_STATUS_OS_CMD_FAILED);
    std::vector<Json> reads = diagLines(from);
    ASSERT_EQ(reads.size(), 2u) << "the read ends at the failing piece";
    EXPECT_EQ(reads[0]["uniqueId"], "0xABCDEF01") << "unique id 0 of a snapshot buffer";
    EXPECT_EQ(std::vector<U8>(data.begin(), data.begin() + 65536), contents(0xABCDEF01, 1, 0, 65536));
    // The first byte of the failed piece still has its filler, so nothing of that piece was
    // copied.
    EXPECT_EQ(data[65536], 0xCC);

    // A read the driver refuses (an id it does not know).
    rd.UniqueId = 0x1234;
    EXPECT_EQ(command(QJ_DIAGNOSTIC_BUFFER_READ_EXT, &rd), QJ_STATUS_OS_CMD_FAILED);

    // No memory or no size: refused before any request.
    from = mark();
    // The id goes back to 0, so that the size, and after it the missing memory, is the single
    // thing wrong in each call.
    rd.UniqueId = 0;
    rd.BufferSize = 0;
    EXPECT_EQ(command(QJ_DIAGNOSTIC_BUFFER_READ_EXT, &rd), QJ_STATUS_INVALID_DIAG_BUFFER_PARAM);
    rd.BufferSize = 16;
    rd.PtrDataBuffer = nullptr;
    EXPECT_EQ(command(QJ_DIAGNOSTIC_BUFFER_READ_EXT, &rd), QJ_STATUS_INVALID_DIAG_BUFFER_PARAM);
    EXPECT_TRUE(diagLines(from).empty());
}
TEST(DiagBuffer, ReadsInPiecesAndStopsAtTheFirstFailure) { QJ_ISOLATED(readEdges()); }

// A trigger of `type` and `action` whose record says it holds `bufferSize`
// bytes of `data`.
U32 trigger(U32 type, U32 action, void* data, U32 bufferSize) {
    // The size is passed apart from the data, so a case can claim more or fewer bytes than the
    // data holds.
    QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T t{};
    t.TriggerType = type;
    t.TriggerAction = action;
    t.BufferSize = bufferSize;
    t.PtrBuffer = static_cast<U8*>(data);
    return command(QJ_SEND_TRIGGER_EXT, &t);
}

void triggerBytes() {
    startLibrary();
    QJ_EVENT_TRIGGER_DATA_EXT_T two{};
    two.NumEntries = 2;
    two.EventTriggerEntry[0] = {0x16, 1};
    two.EventTriggerEntry[1] = {0x21, 5};
    struct Case {
        // Claims of 200 and 84 bytes both carry the second entry. 8 bytes hold the count and the
        // first entry only, so the driver then has a count of 2 with a second entry of 0.
        U32 bufferSize;
        U16 secondValue;  // as the driver then holds it
    };
    for (const Case c : {Case{200, 0x21}, Case{84, 0x21}, Case{8, 0}}) {
        ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT, QJ_DIAGNOSTIC_TRIGGER_ACTION_SET, &two,
                          c.bufferSize),
                  0u);
        QJ_EVENT_TRIGGER_DATA_EXT_T got;
        // Filled with 0xAA, so that a second value of 0 must have come from the driver and not
        // from a cleared record.
        std::memset(&got, 0xAA, sizeof got);
        ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, &got,
                          sizeof got),
                  0u);
        EXPECT_EQ(got.NumEntries, 2u) << c.bufferSize;
        EXPECT_EQ(got.EventTriggerEntry[0].EventValue, 0x16) << c.bufferSize;
        EXPECT_EQ(got.EventTriggerEntry[1].EventValue, c.secondValue) << c.bufferSize << " bytes carried";
    }
    // A get of fewer bytes than the list fills no more than them.
    std::vector<U8> small(12, 0xAA);
    ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, small.data(), 8), 0u);
    // The vector has 12 bytes and the get asks for 8, so index 8 is the first that must keep its
    // filler.
    EXPECT_EQ(small[8], 0xAA);

    QJ_MPI_TRIGGER_DATA_EXT_T mpi{};
    mpi.NumEntries = 1;
    mpi.MPITriggerEntry[0].IOCStatus = 0x4;
    mpi.MPITriggerEntry[0].IOCLoginfo = 0x31120000;
    ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO, QJ_DIAGNOSTIC_TRIGGER_ACTION_SET, &mpi, sizeof mpi),
              0u);
    QJ_MPI_TRIGGER_DATA_EXT_T back{};
    ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, &back,
                      sizeof back),
              0u);
    EXPECT_EQ(back.NumEntries, 1u);
    EXPECT_EQ(back.MPITriggerEntry[0].IOCLoginfo, 0x31120000u);
    // A clear carries no data, so a null pointer with size 0 is accepted here.
    ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO, QJ_DIAGNOSTIC_TRIGGER_ACTION_CLEAR, nullptr, 0), 0u);
    // `back` still says 1 entry from the get before, so the 0 expected below shows that the driver
    // answered with an empty list.
    ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, &back,
                      sizeof back),
              0u);
    EXPECT_EQ(back.NumEntries, 0u);

    // A master set with its word, and the driver's refusals.
    U32 master = 0xF;
    ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER, QJ_DIAGNOSTIC_TRIGGER_ACTION_SET, &master, 4), 0u);
    U32 masterBack = 0;
    ASSERT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, &masterBack, 4), 0u);
    EXPECT_EQ(masterBack, 0xFu);
    QJ_EVENT_TRIGGER_DATA_EXT_T tooMany{};
    // One more than the driver takes. The count is passed on unchecked, and its refusal comes back
    // as a failed OS command, as does that of a trigger without a type.
    tooMany.NumEntries = 21;
    EXPECT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT, QJ_DIAGNOSTIC_TRIGGER_ACTION_SET, &tooMany,
                      sizeof tooMany),
              QJ_STATUS_OS_CMD_FAILED);
    EXPECT_EQ(trigger(QJ_DIAGNOSTIC_TRIGGER_TYPE_NONE, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, nullptr, 0),
              QJ_STATUS_OS_CMD_FAILED);
    const size_t from = mark();
    // 20 is the record's full size, as in the rows of requestLimits, so the missing record is the
    // cause of the refusal.
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_SEND_TRIGGER_EXT, kCtrl, nullptr, 20), QJ_STATUS_INVALID_DIAG_BUFFER_PARAM);
    EXPECT_TRUE(diagLines(from).empty());
}
TEST(DiagBuffer, TriggerDataCarriedByType) { QJ_ISOLATED(triggerBytes()); }

void additionalQuery(bool served) {
    // The value 2 has the bit that the library looks for. The other case sets 1 instead of 0, to
    // show that some other flag being set is not enough.
    startLibrary(defaultHostWith([&](Json&, Json& hvk) { hvk["driver"]["diagFlags"] = served ? 2 : 1; }));
    ASSERT_EQ(registerBuffer(QJ_DIAG_BUFFER_TYPE_TRACE, kTraceSize), 0u);
    QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T rel{};
    // Released first, so that a served query has a condition other than 0 to report.
    ASSERT_EQ(command(QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT, &rel), 0u);
    QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T ext{};
    ext.UniqueId = 0xABCDEF00;
    // Taken after the release, so that the counts below cover the additional query alone.
    const size_t from = mark();
    const U32 rc = command(QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT, &ext);
    const std::vector<Json> asked = lines({{"kind", "invoke"}, {"callback", 26}}, from);
    EXPECT_EQ(asked.size(), 1u) << "the driver's parameters first";
    if (served) {
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(diagLines(from).size(), 1u);
        EXPECT_EQ(ext.BufferReleasedCondition, 0x3);
    } else {
        EXPECT_EQ(rc, QJ_STATUS_DIAG_QUERY_UNAVAILABLE);
        EXPECT_TRUE(diagLines(from).empty()) << "no request without the driver's bit";
        EXPECT_EQ(ext.BufferReleasedCondition, 0);
    }
    EXPECT_EQ(ext.UniqueId, 0xABCDEF00u);
}
TEST(DiagBuffer, AdditionalQueryWhereTheDriverServesIt) { QJ_ISOLATED(additionalQuery(true)); }
TEST(DiagBuffer, AdditionalQueryWithoutTheDriversBit) { QJ_ISOLATED(additionalQuery(false)); }

void requestLimits() {
    startLibrary();
    const size_t from = mark();
    // 0x100001 is one byte over 1 MiB, and the memory really is that long, so the size itself is
    // what gets refused.
    std::vector<U8> big(0x100001 + 16, 0);
    EXPECT_EQ(qjit::SendDiagnosticIoctl(kCtrl, qjit::QJ_DIAG_REQ_QUERY, big.data(), 0x100001),
              QJ_STATUS_INVALID_PARAMETER);
    // The start found a single controller, so this id belongs to none; 112 is a valid query size,
    // which leaves the id as the only fault.
    EXPECT_EQ(qjit::SendDiagnosticIoctl(kCtrl + 7, qjit::QJ_DIAG_REQ_QUERY, big.data(), 112),
              QJ_STATUS_INVALID_CTRL);
    EXPECT_EQ(qjit::SendDiagnosticTriggerIoctl(kCtrl + 7, 1, 1, big.data(), 4), QJ_STATUS_INVALID_CTRL);
    // This one answers with a bool, so an unknown controller reads the same as a type that is not
    // supported.
    EXPECT_FALSE(qjit::IsDiagBufferTypeSupported(kCtrl + 7, 0));
    EXPECT_TRUE(diagLines(from).empty());

    // Every command's record: shorter than its size is 0x800C; no record
    // at all is a buffer parameter missing.
    struct Row {
        U8 cmd;
        U32 size;
    };
    // These are the exact record sizes: one byte less must be refused, for example 111 for the
    // query.
    const Row rows[] = {{QJ_DIAGNOSTIC_BUFFER_QUERY_EXT, 112}, {QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT, 24},
                        {QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT, 108}, {QJ_DIAGNOSTIC_BUFFER_READ_EXT, 20},
                        {QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT, 8}, {QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT, 8},
                        {QJ_SEND_TRIGGER_EXT, 20}};
    // Longer than the largest record, 112 bytes, so the short sizes below are wrong only in what
    // the caller claims.
    std::vector<U8> rec(256, 0);
    for (const Row& r : rows) {
        EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, r.cmd, kCtrl, rec.data(), r.size - 1), QJ_STATUS_INVALID_DATA_SIZE)
            << int(r.cmd);
        // The size is right this time, so the status can only be about the missing record.
        EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, r.cmd, kCtrl, nullptr, r.size), QJ_STATUS_INVALID_DIAG_BUFFER_PARAM)
            << int(r.cmd);
    }
    EXPECT_TRUE(diagLines(from).empty());
}
TEST(DiagBuffer, RecordSizesAndRequestLimits) { QJ_ISOLATED(requestLimits()); }

}  // namespace
