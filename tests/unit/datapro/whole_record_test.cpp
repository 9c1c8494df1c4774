// The provider's one reader of library records: a record is used only when it
// came back whole, judged by its own size or by the size its header declares;
// an answer cut short is asked once more and, cut again, fails with nothing of
// it left in the caller's area. A whole record whose last byte happens to be
// the first pattern costs one more request and is no failure.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfigSpan.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPower.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxDiag.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxNvmeInitError.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPcieLinkConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxTtyLog.h"
#include "tests/unit/datapro/EntryDouble.h"

namespace {

using entrydouble::calls;
using entrydouble::respond;

// The record the firmware holds, and how many of its bytes each answer
// delivers (the last number repeats).
struct Firmware {
    std::vector<U8> record;
    std::vector<size_t> delivered;
    U32 status = 0;
};

Firmware firmware;
// The leading bytes of the data area each request carried to the library.
std::vector<std::vector<U8>> headsSeen;

U32 answerFromFirmware(QJ_LIB_CMD_PARAM_T* p) {
    const size_t call = calls().size() - 1;
    const size_t n = firmware.delivered.empty()
                         ? firmware.record.size()
                         : firmware.delivered[std::min(call, firmware.delivered.size() - 1)];
    U8* area = nullptr;
    size_t room = 0;
    if (p->cmdType == QJ_PASSTHRU_CMD_TYPE) {
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, p->pData, sizeof(in));
        area = static_cast<U8*>(in.pData);
        room = in.dataTransferLength;
        headsSeen.emplace_back(area, area + std::min<size_t>(room, 64));
    } else {
        area = static_cast<U8*>(p->pData);
        room = p->dataSize;
    }
    std::memcpy(area, firmware.record.data(), std::min({n, room, firmware.record.size()}));
    return firmware.status;
}

std::vector<U8> bytesOf(size_t n, U8 first, U8 last) {
    std::vector<U8> r(n, 0);
    r.front() = first;
    r.back() = last;
    return r;
}

// A list of `count` drives whose header says its size.
std::vector<U8> pdList(U32 count) {
    const U32 size = static_cast<U32>(kxPdListSize(count));
    std::vector<U8> r(size, 0x11);
    std::memcpy(r.data(), &size, 4);
    std::memcpy(r.data() + 4, &count, 4);
    return r;
}

// A record of `size` bytes whose header words are set at their offsets.
std::vector<U8> headed(size_t size, std::initializer_list<std::pair<size_t, U32>> words,
                       size_t wordBytes = 4) {
    std::vector<U8> r(size, 0x33);
    for (const auto& w : words)
        std::memcpy(r.data() + w.first, &w.second, wordBytes);
    return r;
}

class WholeRecord : public entrydouble::ProviderTest {
  protected:
    void SetUp() override {
        ProviderTest::SetUp();
        respond() = answerFromFirmware;
        entrydouble::answersWhole() = false;
    }

    // A DCMD read of `opcode` into `room` bytes that the caller zeroed.
    int read(U32 opcode, U32 room, std::vector<U8>* out, U8 mbox0 = 0) {
        out->assign(room, 0);
        DcmdOxuDpParams record(opcode, mbox0, 0, 0, out->data(), room, 0, 0, room);
        return send(record);
    }
};

TEST_F(WholeRecord, EachRecordIsJudgedByItsOwnSizeOrWhatItsHeaderDeclares) {
    struct Case {
        const char* name;
        U32 opcode;
        U32 room;
        std::vector<U8> record;
        std::vector<size_t> delivered;
        int status;
        size_t requests;
    };
    const U32 cut = wholerecord::kIncompleteRecord;
    const std::vector<U8> props = bytesOf(sizeof(KX_LD_PROPERTIES), 'D', 0);
    // Energy pack modes: a count of 8-byte entries after a 4-byte head.
    const std::vector<U8> modes = headed(4 + 3 * sizeof(KX_BBU_MODE), {{0, 3}});
    // Link configuration: its size in the head's first word.
    const U32 linkSize = kxPcieLinkConfigSize(2);
    const std::vector<U8> link = headed(linkSize, {{0, linkSize}});
    // Profile list: entry size and count as 16-bit words, the first entry's offset a byte.
    const U32 profileHead = offsetof(KX_CTRL_PROFILE_LIST, profileList);
    std::vector<U8> profiles = headed(profileHead + 2 * 40, {{4, 40}, {6, 2}}, 2);
    profiles[8] = static_cast<U8>(profileHead);
    // NVMe initialization errors: the whole list's bytes as a 16-bit word.
    const std::vector<U8> nvme = headed(16 + 2 * 16, {{0, 48}}, 2);
    const Case cases[] = {
        {"fixed, whole", KX_DCMD_LD_GET_PROPERTIES, 32, props, {}, 0, 1},
        {"fixed, empty", KX_DCMD_LD_GET_PROPERTIES, 32, props, {0}, static_cast<int>(cut), 2},
        {"fixed, cut at 8", KX_DCMD_LD_GET_PROPERTIES, 32, props, {8}, static_cast<int>(cut), 2},
        {"fixed, cut once", KX_DCMD_LD_GET_PROPERTIES, 32, props, {8, 32}, 0, 2},
        {"fixed, its last byte is the pattern", KX_DCMD_LD_GET_INFO, 384,
         bytesOf(384, 1, 0xA5), {}, 0, 2},
        {"fixed, its last byte is the second pattern", KX_DCMD_LD_GET_INFO, 384,
         bytesOf(384, 1, 0x5A), {}, 0, 1},
        // A list in a larger area: whole at the end its header gives.
        {"declared, whole", KX_DCMD_PD_GET_LIST, 4096, pdList(3), {}, 0, 1},
        {"declared, cut in the header", KX_DCMD_PD_GET_LIST, 4096, pdList(3), {6},
         static_cast<int>(cut), 2},
        {"declared, cut in the entries", KX_DCMD_PD_GET_LIST, 4096, pdList(3),
         {kxPdListSize(3) - 1}, static_cast<int>(cut), 2},
        {"declared, none", KX_DCMD_PD_GET_LIST, 4096, pdList(0), {}, 0, 1},
        {"declared beyond the area: judged to the area's end", KX_DCMD_PD_GET_LIST, 64,
         pdList(3), {}, 0, 1},
        {"fixed by its record, not by the table's default", KX_DCMD_CTRL_HOST_INFO_GET, 64,
         bytesOf(64, 7, 0), {0}, static_cast<int>(cut), 2},
        {"counted entries, whole in a larger area", KX_DCMD_BBU_MODES_GET, 64, modes, {}, 0, 1},
        {"counted entries, the default room holds one", KX_DCMD_BBU_MODES_GET, 12, modes, {}, 0,
         1},
        {"counted entries, cut in the last", KX_DCMD_BBU_MODES_GET, 64, modes, {modes.size() - 2},
         static_cast<int>(cut), 2},
        {"sized head, whole", KX_DCMD_PCIE_LINK_CONFIG_GET, 256, link, {}, 0, 1},
        {"sized head, empty", KX_DCMD_PCIE_LINK_CONFIG_GET, 256, link, {0},
         static_cast<int>(cut), 2},
        {"sized head, cut in the entries", KX_DCMD_PCIE_LINK_CONFIG_GET, 256, link,
         {linkSize - 1}, static_cast<int>(cut), 2},
        {"entries of a declared size, whole", KX_DCMD_CTRL_PROFILE_LIST_GET, 512, profiles, {},
         0, 1},
        {"entries of a declared size, cut in the head", KX_DCMD_CTRL_PROFILE_LIST_GET, 512,
         profiles, {8}, static_cast<int>(cut), 2},
        {"entries of a declared size, cut in the last", KX_DCMD_CTRL_PROFILE_LIST_GET, 512,
         profiles, {profiles.size() - 1}, static_cast<int>(cut), 2},
        {"16-bit size, whole", KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, 256, nvme, {}, 0, 1},
        {"16-bit size, cut", KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, 256, nvme, {20},
         static_cast<int>(cut), 2},
    };
    // A refused read is not asked again and leaves what the library wrote,
    // with nothing of the pattern.
    {
        TearDown();
        SetUp();
        firmware.record = props;
        firmware.delivered = {8};
        firmware.status = 3;
        std::vector<U8> area;
        EXPECT_EQ(read(KX_DCMD_LD_GET_PROPERTIES, 32, &area), 3);
        EXPECT_EQ(calls().size(), 1u);
        std::vector<U8> expected(32, 0);
        expected[0] = 'D';
        EXPECT_EQ(area, expected);
        firmware.status = 0;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A provider of its own: the run's cache keeps a whole answer.
        TearDown();
        SetUp();
        firmware.record = c.record;
        firmware.delivered = c.delivered;
        std::vector<U8> area;
        EXPECT_EQ(read(c.opcode, c.room, &area), c.status);
        EXPECT_EQ(calls().size(), c.requests);
        if (c.status != 0) {
            // Nothing of a cut answer is left to read.
            EXPECT_EQ(area, std::vector<U8>(c.room, 0));
            continue;
        }
        // The record as the firmware holds it, zeros past it as the caller gave.
        const size_t n = std::min<size_t>(c.record.size(), c.room);
        EXPECT_TRUE(std::equal(c.record.begin(), c.record.begin() + n, area.begin()));
        EXPECT_EQ(std::count(area.begin() + n, area.end(), 0), static_cast<long>(c.room - n));
    }
}

// Every read whose record tells its end by the mailbox, by the request or by a
// count in its head: whole it is used as the firmware wrote it at no extra
// request; empty, cut at 8 bytes or at half it fails naming the record, with
// nothing of it left. The room the caller writes for the firmware to read is
// sent as the caller wrote it.
TEST_F(WholeRecord, EveryReadOfARecordThatTellsItsEnd) {
    struct Case {
        const char* name;  // what the failure names
        U32 opcode;
        DCMD_MBOX mbox;
        U32 room;
        std::vector<U8> record;  // the whole answer
        std::vector<U8> given;   // what the caller writes first
        bool privateTable = false;
    };
    auto mbox = [](U8 b0, U32 w1 = 0) {
        DCMD_MBOX m;
        std::memset(&m, 0, sizeof(m));
        m.w[0] = b0;
        m.w[1] = w1;
        return m;
    };
    auto fixed = [](size_t n) { return bytesOf(n, 0x42, 0x17); };
    // A terminal log chunk of 40 bytes of text.
    const std::vector<U8> chunk = headed(8 + 40, {{0, 0}, {4, 40}});
    // Two stored snapdumps.
    std::vector<U8> dumps = headed(8 + 2 * sizeof(KX_SNAPDUMP_HDR), {{0, 0}, {4, 0}});
    dumps[0] = 2;
    // A snapdump chunk: the caller gives room for 100 bytes, 60 follow.
    const std::vector<U8> dumpGiven = headed(KX_SNAPDUMP_DATA_HEAD, {{0, 0}, {4, 0}, {8, 100}});
    const std::vector<U8> dumpData = headed(KX_SNAPDUMP_DATA_HEAD + 60, {{0, 2}, {4, 0}, {8, 60}});
    // Five self-check results in room for eight.
    const U32 diagRoom = static_cast<U32>(kxDiagInfoSize(8));
    const std::vector<U8> diagGiven = headed(4, {{0, diagRoom}});
    std::vector<U8> diag = headed(kxDiagInfoSize(5), {{0, diagRoom}, {4, 0}});
    diag[4] = 5;
    // Three PHYs' loopback results in a buffer with room for four.
    const U32 loopRoom = static_cast<U32>(kxDiagPhyLoopbackSize(4));
    const std::vector<U8> loopGiven = headed(4, {{0, loopRoom}});
    std::vector<U8> loop = headed(kxDiagPhyLoopbackSize(3), {{0, loopRoom}});
    loop[offsetof(KX_DIAG_PHY_LOOPBACK, phyCount)] = 3;
    // The SBR: a 7-byte head and the 20 bytes its size gives.
    std::vector<U8> sbr = headed(7 + 20, {{0, 20}});
    sbr[4] = sbr[5] = sbr[6] = 0;
    // Configuration pages: the request's head as the caller writes it, the
    // answer's head with the lengths, then the page with its own header.
    auto pageHead = [](U8 action, U8 type, U16 extWords) {
        std::vector<U8> h(KX_SAS_CONFIG_PAGE_HEAD, 0);
        h[offsetof(KX_SAS_CONFIG_PAGE, action)] = action;
        h[offsetof(KX_SAS_CONFIG_PAGE, pageType)] = type;
        std::memcpy(h.data() + offsetof(KX_SAS_CONFIG_PAGE, extPageLength), &extWords, 2);
        return h;
    };
    auto page = [](std::vector<U8> head, std::vector<U8> body) {
        head.insert(head.end(), body.begin(), body.end());
        return head;
    };
    // Extended manufacturing page 50: 176 bytes, 44 words in its extended header.
    std::vector<U8> ext50(176, 0x21);
    ext50[3] = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    ext50[4] = 44;
    ext50[5] = 0;
    const std::vector<U8> extAsked = pageHead(KX_MPI2_CONFIG_ACTION_READ_CURRENT, 15, 44);
    // A page of 12 bytes (3 words) read into room for 40.
    std::vector<U8> small(12, 0x21);
    small[1] = 3;
    small[3] = 9;
    const std::vector<U8> smallAsked = pageHead(KX_MPI2_CONFIG_ACTION_READ_NVRAM, 9, 0);
    const std::vector<U8> headerAsked = pageHead(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, 9, 0);
    const Case cases[] = {
        {"configuration page", KX_DCMD_CTRL_CONFIG_PAGE_GET, mbox(0),
         KX_SAS_CONFIG_PAGE_HEAD + 176, page(extAsked, ext50), extAsked},
        {"configuration page", KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, mbox(0),
         KX_SAS_CONFIG_PAGE_HEAD + 40, page(smallAsked, small), smallAsked},
        {"configuration page", KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, mbox(0),
         KX_SAS_CONFIG_PAGE_HEAD + 4, page(headerAsked, {0x01, 0x03, 0x00, 0x09}), headerAsked},
        {"terminal log", KX_DCMD_CTRL_TTY_READ, mbox(0), KX_TTY_CHUNK_SIZE, chunk, {}},
        {"debug queue header", KX_DCMD_CTRL_TTY_READ, mbox(0, KX_DEBUG_QUEUE_READ_HEADER),
         sizeof(KX_DEBUG_QUEUE_CONFIG), fixed(sizeof(KX_DEBUG_QUEUE_CONFIG)), {}},
        {"debug queue log", KX_DCMD_CTRL_TTY_READ, mbox(0, KX_DEBUG_QUEUE_READ_LOG), 4608,
         fixed(4608), {}},
        {"snapdump list", KX_DCMD_CTRL_SNAPDUMP_GET, mbox(KX_SNAPDUMP_GET_HEADER), 200, dumps, {}},
        {"snapdump data", KX_DCMD_CTRL_SNAPDUMP_GET, mbox(KX_SNAPDUMP_GET_DATA),
         KX_SNAPDUMP_DATA_HEAD + 100, dumpData, dumpGiven},
        {"event collection log segment", KX_DCMD_CTRL_AEC_GET, mbox(0), 32768, fixed(32768), {}},
        {"drive performance statistics", KX_DCMD_DPM_GET_DATA, mbox(8, 3), 800, fixed(800), {}},
        {"self-check results", KX_DCMD_CTRL_DIAG_SELF_CHECK, mbox(2, KX_DIAG_SELF_CHECK_RESULTS),
         diagRoom, diag, diagGiven},
        {"PHY loopback results", KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, mbox(1), loopRoom, loop,
         loopGiven, true},
        {"bad-block log list", KX_LD_BBM_LOG_LIST_GET, mbox(1), 1024, fixed(1024), {}},
        // Records of their own size in a room that may be larger.
        {"drive error statistics", KX_DCMD_PD_ERROR_STATS, mbox(0), 600, fixed(516), {}},
        {"drive performance statistics", KX_DCMD_DPM_GET_DATA, mbox(8, 4), 256, fixed(256), {}},
        {"drive performance statistics", KX_DCMD_DPM_GET_DATA, mbox(8, 2), 3 * 80, fixed(240), {}},
        {"manufacturing VPD", KX_DCMD_CTRL_MFC_MFG_VPD_GET, mbox(0), 256, fixed(256), {}},
        {"SBR record", KX_DCMD_CTRL_RAW_DATA_GET, mbox(4), 263, sbr, {}, true},
        {"snapshot view information", KX_DCMD_LD_SNAPSHOT_VIEW_GET_INFO, mbox(3), 144, fixed(144),
         {}},
    };
    for (const Case& c : cases) {
        for (const size_t delivered : {c.record.size(), size_t{0}, size_t{8}, c.record.size() / 2}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(delivered) + " bytes");
            TearDown();
            SetUp();
            headsSeen.clear();
            firmware.record = c.record;
            firmware.delivered = {delivered};
            std::vector<U8> area(c.room, 0);
            std::copy(c.given.begin(), c.given.end(), area.begin());
            const std::vector<U8> given = area;
            int status = 0;
            if (c.privateTable) {
                DcmdOxuDpPrvParams record(c.opcode, c.mbox, area.data(), c.room, 0, 0, c.room);
                status = send(record);
            } else {
                DcmdOxuDpParams record(c.opcode, c.mbox, area.data(), c.room, 0, 0, c.room);
                status = send(record);
            }
            // The caller's room reaches the firmware as the caller wrote it.
            for (const std::vector<U8>& head : headsSeen) {
                EXPECT_TRUE(std::equal(c.given.begin(), c.given.end(), head.begin()));
            }
            if (delivered == c.record.size()) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(calls().size(), 1u);
                EXPECT_TRUE(std::equal(c.record.begin(), c.record.end(), area.begin()));
                EXPECT_TRUE(std::equal(area.begin() + c.record.size(), area.end(),
                                       given.begin() + c.record.size()));
                continue;
            }
            EXPECT_EQ(status, static_cast<int>(wholerecord::kIncompleteRecord));
            EXPECT_EQ(calls().size(), 2u);
            EXPECT_EQ(area, given);
            EXPECT_NE(wholerecord::incompleteRecordText().find(std::string("Incomplete ") + c.name +
                                                                " received"),
                      std::string::npos)
                << wholerecord::incompleteRecordText();
        }
    }
}

// A self-check that only runs the tests answers no data, and a page written
// carries its page in: nothing to judge, sent as the caller gave it.
TEST_F(WholeRecord, RequestsThatAnswerNoRecordGoAsTheyAre) {
    EXPECT_EQ(wholerecord::dcmdShape(KX_DCMD_CTRL_DIAG_SELF_CHECK, 0, KX_DIAG_SELF_CHECK_RUN).kind,
              wholerecord::Kind::Unjudged);
    firmware.record.clear();
    firmware.delivered = {0};
    std::vector<U8> area(kxDiagInfoSize(8), 0);
    DcmdOxuDpParams record(KX_DCMD_CTRL_DIAG_SELF_CHECK, 5, KX_DIAG_SELF_CHECK_RUN, 0,
                           area.data(), static_cast<U32>(area.size()), 0, 0,
                           static_cast<U32>(area.size()));
    EXPECT_EQ(send(record), 0);
    EXPECT_EQ(calls().size(), 1u);

    headsSeen.clear();
    std::vector<U8> write(KX_SAS_CONFIG_PAGE_HEAD + 16, 0x3C);
    write[offsetof(KX_SAS_CONFIG_PAGE, action)] = KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    const std::vector<U8> written = write;
    DcmdOxuDpParams pageWrite(KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, 0, 0, 0, write.data(),
                              static_cast<U32>(write.size()), 0, 0,
                              static_cast<U32>(write.size()));
    EXPECT_EQ(send(pageWrite), 0);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(write, written);
    ASSERT_EQ(headsSeen.size(), 1u);
    EXPECT_TRUE(std::equal(headsSeen[0].begin(), headsSeen[0].end(), written.begin()));
}

// The configuration record declares its size by counts and sizes of its
// sections; the enclosure list's extended forms by their entries' total.
TEST_F(WholeRecord, HeadersThatCountTheirEntries) {
    EXPECT_EQ(wholerecord::dcmdShape(KX_DCMD_CFG_READ, 0).kind, wholerecord::Kind::Config);
    EXPECT_EQ(wholerecord::dcmdShape(KX_DCMD_ENCL_GET_LIST, 0).kind, wholerecord::Kind::Fixed);
    EXPECT_EQ(wholerecord::dcmdShape(KX_DCMD_ENCL_GET_LIST, 1).kind, wholerecord::Kind::TotalAt0);
    EXPECT_EQ(wholerecord::dcmdShape(KX_DCMD_ENCL_GET_LIST, 2).kind,
              wholerecord::Kind::Total16At0);
    // Writes are not judged.
    EXPECT_EQ(wholerecord::dcmdShape(KX_DCMD_LD_SET_PROPERTIES, 0).kind,
              wholerecord::Kind::Unjudged);

    std::vector<U8> cfg(KX_CONFIG_HEADER_SIZE + 2 * 64, 0x22);
    const U32 size = static_cast<U32>(cfg.size());
    std::memcpy(cfg.data(), &size, 4);
    const U16 head[] = {2, 64, 0, 0, 0, 0};
    std::memcpy(cfg.data() + 4, head, sizeof(head));
    std::memset(cfg.data() + 16, 0, 16);
    const wholerecord::Shape shape = wholerecord::dcmdShape(KX_DCMD_CFG_READ, 0);
    std::vector<U8> area(1024, 0xA5);
    std::memcpy(area.data(), cfg.data(), cfg.size());
    EXPECT_EQ(wholerecord::wholeEnd(shape, area.data(), 1024, 0xA5), cfg.size());
    area[cfg.size() - 1] = 0xA5;
    EXPECT_EQ(wholerecord::wholeEnd(shape, area.data(), 1024, 0xA5), 0u);
    area[KX_CONFIG_HEADER_SIZE - 1] = 0xA5;
    EXPECT_EQ(wholerecord::wholeEnd(shape, area.data(), 1024, 0xA5), 0u);
}

// The library's own controller records are judged by their size as well.
TEST_F(WholeRecord, TheLibrarysControllerRecords) {
    KX_CTRL_INFO info;
    std::memset(&info, 0x33, sizeof(info));
    firmware.record.assign(reinterpret_cast<U8*>(&info), reinterpret_cast<U8*>(&info) + sizeof(info));
    // Cut first: a whole answer would be kept for the next read.
    for (const size_t delivered : {size_t{8}, sizeof(info)}) {
        SCOPED_TRACE(delivered);
        calls().clear();
        firmware.delivered = {delivered};
        KX_CTRL_INFO out;
        std::memset(&out, 0, sizeof(out));
        QJ_LIB_CMD_PARAM_T param;
        std::memset(&param, 0, sizeof(param));
        param.cmdType = QJ_CTRL_CMD_TYPE;
        param.cmd = QJ_GET_CTRL_INFO;
        param.pData = &out;
        param.dataSize = sizeof(out);
        const U32 status = dp_->processLibCommand(&param);
        if (delivered == sizeof(info)) {
            EXPECT_EQ(status, 0u);
            EXPECT_EQ(std::memcmp(&out, &info, sizeof(out)), 0);
        } else {
            EXPECT_EQ(status, wholerecord::kIncompleteRecord);
            EXPECT_EQ(calls().size(), 2u);
            EXPECT_EQ(wholerecord::incompleteRecordText(),
                      "Incomplete controller information received from the controller");
        }
    }
}

}  // namespace

// Reads sent both ways: the automatic-configuration parameters (word 0 of 0
// or 3) and the NV cache's block counts (byte 0 of 1) have no input of the
// caller's in their area, the span list its record's size ahead of the
// answer and the drive list after it. Their answers are judged like any
// read; the input goes out as the caller wrote it on every asking. The same
// opcodes that write (the parameters set, the cache erased) go once, as
// they are.
TEST_F(WholeRecord, ReadsThatGoBothWaysAreJudgedAroundTheCallersInput) {
    const U32 cut = wholerecord::kIncompleteRecord;
    struct Case {
        const char* name;
        U32 opcode;
        U32 mbox0;
        U32 room;
        std::vector<size_t> delivered;
        int status;
        size_t requests;
    };
    const Case cases[] = {
        {"parameters read, whole", KX_DCMD_CFG_AUTOCFG, 0, 16, {}, 0, 1},
        {"parameters read, cut at 8", KX_DCMD_CFG_AUTOCFG, 0, 16, {8}, static_cast<int>(cut), 2},
        {"supported parameters, empty", KX_DCMD_CFG_AUTOCFG, 3, 16, {0}, static_cast<int>(cut), 2},
        {"parameters read, cut once", KX_DCMD_CFG_AUTOCFG, 0, 16, {8, 16}, 0, 2},
        {"parameters written", KX_DCMD_CFG_AUTOCFG, 1, 16, {0}, 0, 1},
        {"block counts, whole", KX_DCMD_CTRL_NVCACHE_ERASE, 1, 24, {}, 0, 1},
        {"block counts, cut at 16", KX_DCMD_CTRL_NVCACHE_ERASE, 1, 24, {16}, static_cast<int>(cut), 2},
        {"cache erased", KX_DCMD_CTRL_NVCACHE_ERASE, 0, 24, {0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A provider of its own: the run's cache keeps a whole answer.
        TearDown();
        SetUp();
        firmware.record = bytesOf(c.room, 0x21, 0x07);
        firmware.delivered = c.delivered;
        std::vector<U8> area(c.room, 0x3C);
        const std::vector<U8> given = area;
        DcmdOxuDpParams record(c.opcode, c.mbox0, 0, 0, area.data(), c.room, 0, 0, c.room);
        EXPECT_EQ(send(record), c.status);
        EXPECT_EQ(calls().size(), c.requests);
        if (c.status != 0) {
            EXPECT_EQ(area, given);
        }
    }

    // The span list of four drives: the firmware answers the spans and the
    // drives of each and hands the drive list back.
    constexpr U32 kDrives = 4;
    const U32 size = static_cast<U32>(kxConfigSpanSize(kDrives));
    std::vector<U8> request(size, 0);
    KX_CONFIG_SPAN head{};
    head.size = size;
    head.pdDeviceList.size = static_cast<U32>(kxConfigSpanListSize(kDrives));
    head.pdDeviceList.count = kDrives;
    std::memcpy(request.data(), &head, sizeof(head));
    const U16 ids[kDrives] = {7, 8, 9, 10};
    const size_t idsAt = offsetof(KX_CONFIG_SPAN, pdDeviceList) + offsetof(KX_PD_DEVICEID_LIST, deviceId);
    std::memcpy(request.data() + idsAt, ids, sizeof(ids));
    std::vector<U8> answer = request;
    KX_CONFIG_SPAN spans = head;
    spans.spanCount = 2;
    spans.pdPerSpan[0] = 2;
    spans.pdPerSpan[1] = 2;
    std::memcpy(answer.data(), &spans, offsetof(KX_CONFIG_SPAN, pdDeviceList));
    firmware.record = answer;
    for (const size_t delivered : {size_t{8}, size_t{size}}) {
        SCOPED_TRACE(delivered);
        TearDown();
        SetUp();
        headsSeen.clear();
        firmware.delivered = {delivered};
        std::vector<U8> area = request;
        DcmdOxuDpParams record(KX_DCMD_LD_GET_SPAN_LIST, 0, 0, 0, area.data(), size, 0, 0, size);
        const int status = send(record);
        // Every asking carried the record's size and the drive list as given.
        for (const std::vector<U8>& seen : headsSeen) {
            EXPECT_EQ(std::memcmp(seen.data(), request.data(), 4), 0);
            EXPECT_EQ(std::memcmp(seen.data() + offsetof(KX_CONFIG_SPAN, pdDeviceList),
                                  request.data() + offsetof(KX_CONFIG_SPAN, pdDeviceList),
                                  std::min<size_t>(seen.size(), size) - offsetof(KX_CONFIG_SPAN, pdDeviceList)),
                      0);
        }
        if (delivered == size) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(calls().size(), 1u);
            EXPECT_EQ(area, answer);
        } else {
            EXPECT_EQ(status, static_cast<int>(cut));
            EXPECT_EQ(calls().size(), 2u);
            EXPECT_EQ(area, request);
            EXPECT_EQ(wholerecord::incompleteRecordText(),
                      "Incomplete span list received from the controller (0x03020200)");
        }
    }
}
