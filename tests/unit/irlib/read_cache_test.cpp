// The run's reads of both access libraries, kept by their shared transport,
// judged by what the stand-in firmware was sent: a read is sent once until a
// change, a pause of its own library, an event or a failure says it must be
// asked again, and an answer that is not whole is never kept. Every case
// runs for the HBA library (its IT adapter at minor 0) and the IR library
// (minor 1).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjThread.h"
#include "sim/hvk/HvkSim.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrFlash.h"
#include "irlib/src/QjIrLib.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

using irtest::Json;

U32 irEntry(QJ_LIB_CMD_PARAM_T* p) { return qjir::ProcessLibCommandIR3(p); }

struct Library {
    const char* name;
    U32 (*entry)(QJ_LIB_CMD_PARAM_T*);
    qjcore::QJDriverChannel& (*channel)();
    int minor;
    U16 drive;  // a SCSI target of the adapter outside any volume
    // What the driver's news calls (its callback, or the control node's
    // poll): run here on the test's thread, so that it is done on return.
    void (*newEvents)();
    U32 (*upload)(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize);
    U32 (*download)(U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset);
    U32 (*rebuild)(U32 ctrlId);  // the device list built again
};
const Library kLibraries[] = {
    {"HBA", ProcessLibCommandIT, qjit::ItChannel, 0, 0x0013, qjit::NotifyNewEvents, qjit::UploadImage,
     qjit::doFwDownload, [](U32 ctrlId) { return qjit::UpdateCtrlCache(qjit::GetCtrl(ctrlId)); }},
    {"IR", irEntry, qjir::IrChannel, 1, 0x000D, qjir::RetrieveNewAens, qjir::UploadImage, qjir::doFwDownload,
     qjir::UpdateCtrlCache},
};

U32 systemCmd(const Library& l, U8 cmd, void* data = nullptr, U32 size = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = cmd;
    p.pData = data;
    p.dataSize = size;
    return l.entry(&p);
}

// Both libraries started on ir-adapter.json: each one's controller id.
std::vector<U32> startBoth() {
    hvksim::startSession(irtest::runFolder(), TOVRANE_FIXTURES "/hvk/ir-adapter.json");
    std::vector<U32> ids;
    for (const Library& l : kLibraries) {
        QJ_CTRL_LIST_T list{};
        EXPECT_EQ(0u, systemCmd(l, QJ_INIT_LIB, &list, sizeof list)) << l.name;
        EXPECT_EQ(1, list.count) << l.name;
        ids.push_back(list.ctrlId[0]);
    }
    return ids;
}

void exitBoth() {
    for (const Library& l : kLibraries)
        EXPECT_EQ(0u, systemCmd(l, QJ_EXIT_LIB)) << l.name;
}

// Lines from `from` on with the members of `want`; a page type is matched
// by its low nibble (a request may carry the page's attribute above it).
size_t sentFrom(size_t from, const Json& want) {
    size_t n = 0;
    const std::vector<std::string> t = hvksim::transcript(from);
    for (const std::string& text : t) {
        Json line = Json::parse(text, nullptr, false);
        bool match = line.is_object();
        if (match && line.contains("pageType"))
            line["pageType"] = line["pageType"].get<int>() & 0x0F;
        for (auto it = want.begin(); match && it != want.end(); ++it)
            match = line.contains(it.key()) && line[it.key()] == it.value();
        n += match;
    }
    return n;
}

// IO unit page 1: a page both adapters keep and take writes of (neither
// has page 9).
U32 readPage(const Library& l, U32 ctrl, std::vector<U8>* out, U8 number = 1) {
    U8* page = nullptr;
    U32 length = 0;
    const U32 rc = qjcore::QJReadPage(l.channel(), ctrl, KX_MPI2_CONFIG_PAGETYPE_IO_UNIT, number, 0, 0, 0,
                                      KX_MPI2_CONFIG_ACTION_READ_CURRENT, &page, &length);
    out->assign(page, page + (rc == 0 ? length : 0));
    std::free(page);
    return rc;
}

U32 writePage(const Library& l, U32 ctrl, std::vector<U8> page) {
    qjcore::QJ_IR_CMD_PARAM_T rec{};
    rec.ctrlId = ctrl;
    rec.request.config.Header.PageType = KX_MPI2_CONFIG_PAGETYPE_IO_UNIT;
    rec.request.config.Header.PageNumber = 1;
    rec.request.config.Header.PageLength = static_cast<U8>(page.size() / 4);
    rec.pData = page.data();
    rec.dataLen = static_cast<U32>(page.size());
    return qjcore::WriteConfigPage(l.channel(), &rec, KX_MPI2_CONFIG_ACTION_WRITE_CURRENT);
}

Json pageReads(const Library& l) {
    return {{"kind", "mpi"}, {"minor", l.minor}, {"function", "0x04"}, {"pageType", 0}, {"pageNumber", 1},
            {"action", 1}};
}

enum class Between { Nothing, Write, Wait, Event, Failure };

struct Case {
    const char* name;
    Between between;
    size_t sent;  // reads of the page the firmware saw, of three
};

const Case kCases[] = {
    {"a read repeated with nothing between is sent once", Between::Nothing, 1},
    {"a write between sends the read after it", Between::Write, 2},
    {"a wait between sends the read after it", Between::Wait, 2},
    {"an event between sends the read after it", Between::Event, 2},
    {"a failed read is not kept", Between::Failure, 2},
};

void readsBetween() {
    const std::vector<U32> ids = startBoth();
    // A virtual clock jumps to the deadlines of the libraries' idle threads,
    // whose cycles ask their adapters afresh: the cases count on the real one.
    hvksim::setClock(false, 0);
    for (size_t n = 0; n < ids.size(); ++n) {
        const Library& l = kLibraries[n];
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.name);
            qjcore::QJDropAllReads(l.channel());
            if (c.between == Between::Failure) {
                Json rule = {{"kind", "mpi"}, {"minor", l.minor}, {"function", 4}, {"pageKey", "0/1"},
                             {"action", 1}, {"call", 1}, {"iocStatus", 0x04}};
                hvksim::injectFault(rule.dump());
            }
            const size_t from = hvksim::transcript().size();
            std::vector<U8> first, second, third;
            EXPECT_EQ(c.between == Between::Failure ? 0x4004u : 0u, readPage(l, ids[n], &first));
            switch (c.between) {
                case Between::Write:
                    ASSERT_EQ(0u, writePage(l, ids[n], first));
                    break;
                case Between::Wait:
                    qjcore::Sleep(10);
                    break;
                case Between::Event:
                    l.newEvents();
                    EXPECT_EQ(0u, l.channel().reads.kept(ids[n]));
                    break;
                default:
                    break;
            }
            ASSERT_EQ(0u, readPage(l, ids[n], &second));
            ASSERT_EQ(0u, readPage(l, ids[n], &third));
            EXPECT_EQ(c.sent, sentFrom(from, pageReads(l)));
            EXPECT_EQ(second, third) << "the kept answer is the adapter's";
            EXPECT_FALSE(second.empty());
            hvksim::clearFaults();
        }
    }
    exitBoth();
}
TEST(ReadCache, ReadsAreSentAgainOnlyAfterAChangeAWaitAnEventOrAFailure) { IR_ISOLATED(readsBetween); }

// The adapter's word that no page is at an address (what ends a walk, which
// the next flow walks again) is its whole answer: kept like a page, until a
// change.
void absentPageKept() {
    hvksim::holdClock(true);
    const std::vector<U32> ids = startBoth();
    for (size_t n = 0; n < ids.size(); ++n) {
        const Library& l = kLibraries[n];
        SCOPED_TRACE(l.name);
        qjcore::QJDropAllReads(l.channel());
        const Json asked = {{"kind", "mpi"}, {"minor", l.minor}, {"function", "0x04"}, {"pageType", 0},
                            {"pageNumber", 9}};
        size_t from = hvksim::transcript().size();
        std::vector<U8> page;
        EXPECT_EQ(0x4022u, readPage(l, ids[n], &page, 9));
        EXPECT_EQ(0x4022u, readPage(l, ids[n], &page, 9));
        EXPECT_EQ(1u, sentFrom(from, asked));
        std::vector<U8> one;
        ASSERT_EQ(0u, readPage(l, ids[n], &one));
        ASSERT_EQ(0u, writePage(l, ids[n], one));
        from = hvksim::transcript().size();
        EXPECT_EQ(0x4022u, readPage(l, ids[n], &page, 9));
        EXPECT_EQ(1u, sentFrom(from, asked)) << "asked again after a change";
    }
    exitBoth();
    hvksim::holdClock(false);
}
TEST(ReadCache, APageThatIsNotThereIsAskedOnceUntilAChange) { IR_ISOLATED(absentPageKept); }

// Where a wait runs decides whose answers it drops: a library's command or
// a thread it started waits for its own adapters only.
enum class Waiter { Command, Thread, Nobody };

struct WaitCase {
    const char* name;
    size_t library;  // of kLibraries; the waiter when it is a library's
    Waiter waiter;
    size_t sent[2];  // reads of the page each library's adapter saw, of two
};

const WaitCase kWaits[] = {
    {"a wait in the HBA library's command drops its answers only", 0, Waiter::Command, {2, 1}},
    {"a wait in the IR library's command drops its answers only", 1, Waiter::Command, {1, 2}},
    {"a wait in a thread the HBA library started drops its answers only", 0, Waiter::Thread, {2, 1}},
    {"a wait in a thread the IR library started drops its answers only", 1, Waiter::Thread, {1, 2}},
    {"a wait of no known library drops everyone's", 0, Waiter::Nobody, {2, 2}},
};

void waitsOfOneLibrary() {
    const std::vector<U32> ids = startBoth();
    hvksim::setClock(false, 0);
    for (const WaitCase& c : kWaits) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> from;
        for (size_t n = 0; n < ids.size(); ++n) {
            qjcore::QJDropAllReads(kLibraries[n].channel());
            from.push_back(hvksim::transcript().size());
            std::vector<U8> page;
            ASSERT_EQ(0u, readPage(kLibraries[n], ids[n], &page));
        }
        qjcore::QJDriverChannel* waiter = &kLibraries[c.library].channel();
        switch (c.waiter) {
            case Waiter::Command: {
                qjcore::QJChannelScope command(waiter);
                qjcore::Sleep(10);
                break;
            }
            case Waiter::Thread: {
                qjcore::QJThread thread;
                {
                    qjcore::QJChannelScope command(waiter);
                    ASSERT_EQ(0u, thread.start([](qjcore::QJStopToken& token) { token.pauseFor(10); }));
                }
                // The thread is the library's for as long as it runs, not
                // only while the command that started it does.
                EXPECT_EQ(nullptr, qjcore::QJCurrentChannel());
                thread.stopAndJoin();
                break;
            }
            case Waiter::Nobody:
                qjcore::Sleep(10);
                break;
        }
        for (size_t n = 0; n < ids.size(); ++n) {
            const Library& l = kLibraries[n];
            std::vector<U8> page;
            ASSERT_EQ(0u, readPage(l, ids[n], &page)) << l.name;
            EXPECT_EQ(c.sent[n], sentFrom(from[n], pageReads(l))) << l.name;
        }
    }
    exitBoth();
}
TEST(ReadCache, AWaitDropsTheAnswersOfTheLibraryThatWaits) { IR_ISOLATED(waitsOfOneLibrary); }

// The tool starts the IR library first: the HBA library's start-up, which
// waits for its adapter's PSoC, leaves what the IR adapter answered.
std::atomic<int> gSleeps{0};
void noteSleep(uint32_t) { ++gSleeps; }

void startUpWaitOfTheOther() {
    hvksim::startSession(irtest::runFolder(), TOVRANE_FIXTURES "/hvk/ir-adapter.json");
    // Only a wait may drop the answers here: the held virtual clock moves
    // with the sleeps alone.
    hvksim::holdClock(true);
    const Library& ir = kLibraries[1];
    QJ_CTRL_LIST_T irList{};
    ASSERT_EQ(0u, systemCmd(ir, QJ_INIT_LIB, &irList, sizeof irList));
    std::vector<U8> before, after;
    ASSERT_EQ(0u, readPage(ir, irList.ctrlId[0], &before));
    gSleeps = 0;
    hvksim::observeSleeps(noteSleep);
    QJ_CTRL_LIST_T itList{};
    EXPECT_EQ(0u, systemCmd(kLibraries[0], QJ_INIT_LIB, &itList, sizeof itList));
    hvksim::observeSleeps(nullptr);
    EXPECT_GT(gSleeps.load(), 0) << "the HBA library's start-up waits";
    const size_t from = hvksim::transcript().size();
    ASSERT_EQ(0u, readPage(ir, irList.ctrlId[0], &after));
    EXPECT_EQ(0u, sentFrom(from, pageReads(ir)));
    EXPECT_EQ(before, after);
    exitBoth();
    hvksim::holdClock(false);
}
TEST(ReadCache, OneLibrarysStartUpWaitLeavesTheOthersAnswers) { IR_ISOLATED(startUpWaitOfTheOther); }

// Time alone changes nothing: an answer kept long ago is still the
// adapter's while no change, pause or event came between.
void timePassing() {
    const std::vector<U32> ids = startBoth();
    hvksim::holdClock(true);
    for (size_t n = 0; n < ids.size(); ++n) {
        const Library& l = kLibraries[n];
        SCOPED_TRACE(l.name);
        qjcore::QJDropAllReads(l.channel());
        const size_t from = hvksim::transcript().size();
        std::vector<U8> first, later;
        ASSERT_EQ(0u, readPage(l, ids[n], &first));
        hvksim::advanceMs(10 * 1000);  // short of any library thread's cycle
        ASSERT_EQ(0u, readPage(l, ids[n], &later));
        EXPECT_EQ(1u, sentFrom(from, pageReads(l)));
        EXPECT_EQ(first, later);
    }
    exitBoth();
    hvksim::holdClock(false);
}
TEST(ReadCache, AnAnswerKeptLongAgoStillStands) { IR_ISOLATED(timePassing); }

// A library's start-up, up to its first request that may change the
// adapter, sends no read twice: its first device-list build takes what the
// discovery just read. A later build asks the adapter again.
bool mayChange(const Json& line) {
    if (line.value("dataOut", 0) != 0)
        return true;
    const std::string fn = line.value("function", "");
    if (fn == "0x03" || fn == "0x05" || fn == "0x12")
        return false;
    if (fn == "0x04")
        return line.value("action", -1) != 0 && line.value("action", -1) != 1;
    if (fn == "0x00" || fn == "0x16")
        return line.value("dataIn", 0) == 0;
    if (fn == "0x15")
        return line.value("raidAction", "") != "0x01";
    if (fn == "0x1A")
        return std::stoul(line.value("smpFunction", "0x00"), nullptr, 16) >= 0x80;
    return true;
}

// The reads of `minor` from line `from` on that were sent again before its
// first change, one per line.
std::string readsSentTwice(size_t from, int minor) {
    std::set<std::string> seen;
    std::string twice;
    for (const std::string& text : hvksim::transcript(from)) {
        Json line = Json::parse(text, nullptr, false);
        if (!line.is_object() || line.value("kind", "") != "mpi" || line.value("minor", -1) != minor)
            continue;
        if (mayChange(line))
            break;
        // The event log reports moving state: it is asked every time.
        if (line.value("extPageType", 0) == KX_MPI2_CONFIG_EXTPAGETYPE_LOG)
            continue;
        const std::string status = line.value("iocStatus", "");
        if (line.value("status", -1) != 0 || (status != "0x0000" && status != "0x0045"))
            continue;  // a refused read is asked again by rule
        for (const char* answer : {"iocStatus", "logInfo", "transferCount", "status", "pid", "thread"})
            line.erase(answer);
        if (!seen.insert(line.dump()).second)
            twice += line.dump() + "\n";
    }
    return twice;
}

void startUpReadsOnce() {
    hvksim::startSession(irtest::runFolder(), TOVRANE_FIXTURES "/hvk/ir-adapter.json");
    hvksim::holdClock(true);
    for (const Library& l : kLibraries) {
        SCOPED_TRACE(l.name);
        const size_t from = hvksim::transcript().size();
        QJ_CTRL_LIST_T list{};
        ASSERT_EQ(0u, systemCmd(l, QJ_INIT_LIB, &list, sizeof list));
        EXPECT_EQ("", readsSentTwice(from, l.minor));
        std::vector<U8> page;
        ASSERT_EQ(0u, readPage(l, list.ctrlId[0], &page));
        const size_t rebuilt = hvksim::transcript().size();
        EXPECT_EQ(0u, l.rebuild(list.ctrlId[0]));
        ASSERT_EQ(0u, readPage(l, list.ctrlId[0], &page));
        EXPECT_EQ(1u, sentFrom(rebuilt, pageReads(l))) << "a later build asks again";
    }
    exitBoth();
    hvksim::holdClock(false);
}
TEST(ReadCache, AStartUpSendsNoReadTwice) { IR_ISOLATED(startUpReadsOnce); }

// Flash regions read back: the images change only when the host flashes,
// which drops the controller's answers; what the firmware writes by itself
// is read every time.
struct UploadCase {
    const char* name;
    U8 imageType;
    U32 offset, size;
    bool flashBetween;  // a boot-ROM download between the two uploads
    U32 status;         // of each upload
    size_t sent;        // of two
};

constexpr U8 kFirmware = 0x01, kBootRom = 0x02, kWholeFlash = 0x0A, kDump = 0x17;
const UploadCase kUploads[] = {
    {"a firmware upload repeated is sent once", kFirmware, 0, 256, false, 0, 1},
    // The second image ends in 0xA5, the first mark an upload's data is
    // judged by: its whole answer is asked once more under the second.
    {"a flash between two uploads sends both", kBootRom, 0, 256, true, 0, 3},
    {"the whole flash's size is asked once", kWholeFlash, 0, 0, false, 0, 1},
    {"the whole flash's bytes are asked every time", kWholeFlash, 0, 256, false, 0, 2},
    {"a dump is asked every time", kDump, 0, 0, false, 0, 2},
    {"a refused upload is not kept", kFirmware, 0xFFFFFF00u, 256, false, QJ_STATUS_INVALID_DATA_SIZE, 2},
};

// A boot-ROM image of 512 bytes, each byte `fill`.
U32 flashBootRom(const Library& l, U32 ctrl, U8 fill) {
    const std::vector<U8> image(512, fill);
    return l.download(ctrl, kBootRom, image.data(), static_cast<U32>(image.size()), 0);
}

void uploadsKept() {
    const std::vector<U32> ids = startBoth();
    hvksim::setClock(false, 0);
    for (size_t n = 0; n < ids.size(); ++n) {
        const Library& l = kLibraries[n];
        for (const UploadCase& c : kUploads) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.name);
            if (c.flashBetween) {
                ASSERT_EQ(0u, flashBootRom(l, ids[n], 0x5A));
            }
            qjcore::QJDropAllReads(l.channel());
            const size_t from = hvksim::transcript().size();
            std::vector<U8> first(c.size), second(c.size);
            U32 actual = 0;
            EXPECT_EQ(c.status, l.upload(ids[n], c.imageType, first.data(), c.size, c.offset, &actual));
            if (c.flashBetween) {
                ASSERT_EQ(0u, flashBootRom(l, ids[n], 0xA5));
            }
            EXPECT_EQ(c.status, l.upload(ids[n], c.imageType, second.data(), c.size, c.offset, &actual));
            const Json uploads = {{"kind", "mpi"}, {"minor", l.minor}, {"function", "0x12"}};
            EXPECT_EQ(c.sent, sentFrom(from, uploads));
            if (c.flashBetween) {
                EXPECT_EQ(std::vector<U8>(c.size, 0x5A), first);
                EXPECT_EQ(std::vector<U8>(c.size, 0xA5), second) << "the new image is read back";
            } else if (c.status == 0) {
                EXPECT_EQ(first, second);
            }
        }
    }
    exitBoth();
}
TEST(ReadCache, FlashImagesAreReadOnceUntilAFlash) { IR_ISOLATED(uploadsKept); }

// More than the cache keeps: the HBA adapter's 2 MiB firmware read in 64 KiB
// pieces. Every piece read again is the adapter's; the newest are answered
// from what was kept, the oldest asked again.
void pastTheBudget() {
    hvksim::holdClock(true);
    const std::vector<U32> ids = startBoth();
    const Library& l = kLibraries[0];
    constexpr U32 kPiece = 65536, kPieces = 32;
    qjcore::QJDropAllReads(l.channel());
    std::vector<std::vector<U8>> pieces(kPieces, std::vector<U8>(kPiece));
    U32 actual = 0;
    for (U32 i = 0; i < kPieces; ++i)
        ASSERT_EQ(0u, l.upload(ids[0], kFirmware, pieces[i].data(), kPiece, i * kPiece, &actual)) << i;
    const size_t kept = l.channel().reads.kept(ids[0]);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, kPieces) << "the pieces and their keys are more than the budget";
    const Json uploads = {{"kind", "mpi"}, {"minor", l.minor}, {"function", "0x12"}};
    struct Again {
        U32 piece;
        size_t sent;
    };
    const Again again[] = {{kPieces - 1, 0}, {kPieces - 2, 0}, {0, 1}};
    for (const Again& a : again) {
        SCOPED_TRACE(a.piece);
        const size_t from = hvksim::transcript().size();
        std::vector<U8> back(kPiece);
        ASSERT_EQ(0u, l.upload(ids[0], kFirmware, back.data(), kPiece, a.piece * kPiece, &actual));
        EXPECT_EQ(a.sent, sentFrom(from, uploads));
        EXPECT_EQ(pieces[a.piece], back);
    }
    EXPECT_NE(pieces[0], pieces[1]) << "the pieces are told apart";
    exitBoth();
    hvksim::holdClock(false);
}
TEST(ReadCache, PastTheBudgetTheNewestAnswersAreKept) { IR_ISOLATED(pastTheBudget); }

// Reads of a target that stand until its device changes, each with what
// tells its answer is the device's own.
struct ScsiRead {
    const char* opcode;  // as the transcript names it
    std::vector<U8> cdb;
    U32 length;  // of data in, as the command allocates
    bool (*isTheDevices)(const std::vector<U8>& data);
};
const ScsiRead kInquiry = {"0x12", {0x12, 0, 0, 0, 96, 0}, 96, [](const std::vector<U8>& d) {
                               return (d[0] & 0x1F) == 0;  // a disk
                           }};
// The list's head and its first entry, as the library first asks it.
const ScsiRead kReportLuns = {"0xA0", {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, 16, [](const std::vector<U8>& d) {
                                  const U32 listed = U32(d[0]) << 24 | U32(d[1]) << 16 | U32(d[2]) << 8 | d[3];
                                  return listed != 0 && listed % 8 == 0;  // whole LUN entries
                              }};

// `read` to the library's drive: the IOCStatus.
U32 sendScsi(const Library& l, U32 ctrl, const ScsiRead& read, std::vector<U8>* data) {
    std::vector<U8> message(96, 0), reply(256, 0), sense(256, 0);
    data->assign(read.length, 0);
    auto put = [&](size_t at, U32 v, size_t n) { std::memcpy(message.data() + at, &v, n); };
    put(0x00, l.drive, 2);
    message[0x03] = KX_MPI2_FUNCTION_SCSI_IO_REQUEST;
    message[0x14] = 0x18;
    put(0x1C, read.length, 4);
    put(0x24, static_cast<U32>(read.cdb.size()), 2);
    put(0x3C, 0x02000000, 4);
    std::memcpy(message.data() + 0x40, read.cdb.data(), read.cdb.size());
    qjcore::QJ_MPI_IOCTL_T mpi;
    mpi.ctrlId = ctrl;
    mpi.pMessageFrame = message.data();
    mpi.messageFrameSize = static_cast<U32>(message.size());
    mpi.pReplyFrame = reply.data();
    mpi.replyFrameSize = static_cast<U32>(reply.size());
    mpi.pDataRead = data->data();
    mpi.dataReadSize = read.length;
    mpi.pSenseData = sense.data();
    mpi.senseDataSize = static_cast<U32>(sense.size());
    const U32 rc = qjcore::SendMpiIoctlChecked(l.channel(), &mpi);
    return rc != 0 ? rc : qjcore::QJReplyIocStatus(reply.data());
}

struct AnswerCase {
    const char* name;
    const ScsiRead& read;
    const char* fault;  // on the first sending of the read, or none
    size_t sent;        // of two
    bool dropsTheRest;  // what was kept before it is asked again
};

const AnswerCase kAnswers[] = {
    {"a whole answer is kept", kInquiry, nullptr, 1, false},
    {"an answer cut short is not", kInquiry, R"({"shortData":20})", 2, false},
    {"a CHECK CONDITION is not", kInquiry, R"({"sense":"02/04/01"})", 2, false},
    {"a UNIT ATTENTION drops what was kept", kInquiry, R"({"sense":"06/29/00"})", 2, true},
    {"a LUN list is kept", kReportLuns, nullptr, 1, false},
    {"a changed LUN list is asked again", kReportLuns, R"({"sense":"06/3F/0E"})", 2, true},
};

void answersKept() {
    hvksim::holdClock(true);
    const std::vector<U32> ids = startBoth();
    for (size_t n = 0; n < ids.size(); ++n) {
        const Library& l = kLibraries[n];
        for (const AnswerCase& c : kAnswers) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.name);
            qjcore::QJDropAllReads(l.channel());
            std::vector<U8> page;
            ASSERT_EQ(0u, readPage(l, ids[n], &page));
            if (c.fault) {
                Json rule = Json::parse(c.fault);
                rule.update({{"kind", "mpi"}, {"minor", l.minor}, {"opcode", c.read.opcode}, {"call", 1}});
                hvksim::injectFault(rule.dump());
            }
            const size_t from = hvksim::transcript().size();
            std::vector<U8> first, second;
            sendScsi(l, ids[n], c.read, &first);
            EXPECT_EQ(0u, sendScsi(l, ids[n], c.read, &second));
            EXPECT_EQ(c.sent, sentFrom(from, {{"kind", "mpi"}, {"minor", l.minor}, {"opcode", c.read.opcode}}));
            EXPECT_TRUE(c.read.isTheDevices(second));
            const size_t pages = hvksim::transcript().size();
            ASSERT_EQ(0u, readPage(l, ids[n], &page));
            EXPECT_EQ(c.dropsTheRest ? 1u : 0u, sentFrom(pages, pageReads(l)));

            hvksim::clearFaults();
        }
    }
    exitBoth();
    hvksim::holdClock(false);
}
TEST(ReadCache, OnlyWholeAnswersAreKept) { IR_ISOLATED(answersKept); }

// Readers on two threads while a third writes the page and reads it back:
// no read after a write returned may be answered from before it.
void readsBesideWrites() {
    const std::vector<U32> ids = startBoth();
    for (size_t n = 0; n < ids.size(); ++n) {
        const Library& l = kLibraries[n];
        SCOPED_TRACE(l.name);
        std::vector<U8> page;
        ASSERT_EQ(0u, readPage(l, ids[n], &page));
        ASSERT_GT(page.size(), 4u);
        std::atomic<bool> done{false};
        std::atomic<int> failures{0};
        auto reader = [&] {
            std::vector<U8> seen;
            while (!done.load())
                failures += readPage(l, ids[n], &seen) != 0;
        };
        std::thread a(reader), b(reader);
        int stale = 0;
        for (int round = 0; round < 50; ++round) {
            page[4] = static_cast<U8>(round);
            failures += writePage(l, ids[n], page) != 0;
            std::vector<U8> back;
            failures += readPage(l, ids[n], &back) != 0;
            stale += back.size() <= 4 || back[4] != static_cast<U8>(round);
        }
        done = true;
        a.join();
        b.join();
        EXPECT_EQ(0, failures.load());
        EXPECT_EQ(0, stale);
    }
    exitBoth();
}
TEST(ReadCache, ARoundOfReadersNeverHidesAWrite) { IR_ISOLATED(readsBesideWrites); }

}  // namespace
