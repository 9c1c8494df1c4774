// The stand-in firmware's FW DOWNLOAD as a driver channel sends it, request
// by request: chunks must follow each other inside the image the first one
// named, the last flagged, or the download breaks off and nothing is kept;
// the scenario's busy and power-on-reset choices; an image taken is kept in
// the state folder and read back by the next session.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/KxMpiFwDownload.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

struct Answer {
    U16 status = 0xFFFF;
    U32 logInfo = 0;
};

class FwDownloadSim : public SimTest {
protected:
    void begin(const Json& images = Json::object()) {
        Json a = itAdapter(0);
        a["images"] = images;
        start(host(Json::array({a})));
        ASSERT_EQ(channel().discover(), 0u);
        ASSERT_EQ(channel().count(), 1u);
    }

    Answer send(U8 type, U32 total, U32 offset, const std::vector<U8>& bytes, bool last) {
        std::vector<U8> message(KX_MPI2_FW_DOWNLOAD_REQUEST_SIZE, 0), reply(KX_MPI2_FW_DOWNLOAD_REPLY_SIZE, 0);
        KX_MPI2_FW_DOWNLOAD_REQUEST m{};
        m.ImageType = type;
        m.Function = KX_MPI2_FUNCTION_FW_DOWNLOAD;
        m.MsgFlags = last ? KX_MPI2_FW_DOWNLOAD_MSGFLGS_LAST_SEGMENT : 0;
        m.TotalImageSize = total;
        m.ImageOffset = offset;
        m.ImageSize = U32(bytes.size());
        std::memcpy(message.data(), &m, sizeof m);
        std::vector<U8> data = bytes;
        qjcore::QJ_MPI_IOCTL_T mpi;
        mpi.ctrlId = 0x05000000;
        mpi.pMessageFrame = message.data();
        mpi.messageFrameSize = U32(message.size());
        mpi.pReplyFrame = reply.data();
        mpi.replyFrameSize = U32(reply.size());
        mpi.pDataWrite = data.empty() ? nullptr : data.data();
        mpi.dataWriteSize = U32(data.size());
        Answer a;
        if (qjcore::SendMpiIoctlChecked(channel().ch, &mpi) != 0)
            return a;
        a.status = qjcore::QJReplyIocStatus(reply.data()) & 0x7FFF;
        a.logInfo = qjcore::QJReplyLogInfo(reply.data());
        return a;
    }

    // The boot-ROM region as the firmware reads it back.
    std::vector<U8> bootRegion() {
        std::vector<U8> message(48, 0), reply(24, 0);
        message[0] = 2;
        message[3] = KX_MPI2_FUNCTION_FW_UPLOAD;
        qjcore::QJ_MPI_IOCTL_T mpi;
        mpi.ctrlId = 0x05000000;
        mpi.pMessageFrame = message.data();
        mpi.messageFrameSize = 48;
        mpi.pReplyFrame = reply.data();
        mpi.replyFrameSize = 24;
        if (qjcore::SendMpiIoctlChecked(channel().ch, &mpi) != 0)
            return {};
        U32 size = 0;
        std::memcpy(&size, &reply[20], 4);
        std::vector<U8> region(size);
        std::memcpy(&message[28], &size, 4);
        mpi.pDataRead = region.data();
        mpi.dataReadSize = size;
        if (size == 0 || qjcore::SendMpiIoctlChecked(channel().ch, &mpi) != 0)
            return {};
        return region;
    }
};

std::vector<U8> bytes(size_t n, U8 seed) {
    std::vector<U8> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = U8(seed + i);
    return b;
}

// Each sequence of chunks (type 2, a 300-byte image) and what the last one
// of them is answered; none of them keeps anything.
TEST_F(FwDownloadSim, ChunksOutOfLineBreakTheDownloadOff) {
    begin({{"bootRom", {{"bios", "09.47.01.00"}}}});
    const std::vector<U8> before = bootRegion();
    ASSERT_FALSE(before.empty());
    struct Chunk {
        U8 type;
        U32 total, offset, size;
        bool last;
    };
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
    } cases[] = {
        {"a gap", {{2, 300, 0, 100, false}, {2, 300, 200, 100, true}}},
        {"a chunk again", {{2, 300, 0, 100, false}, {2, 300, 0, 100, false}, {2, 300, 50, 100, false}}},
        {"last before the end", {{2, 300, 0, 100, true}}},
        {"the end not flagged", {{2, 300, 0, 300, false}}},
        {"past the total", {{2, 300, 0, 200, false}, {2, 300, 200, 200, true}}},
        {"another total", {{2, 300, 0, 100, false}, {2, 400, 100, 300, true}}},
        {"another type", {{2, 300, 0, 100, false}, {0x15, 300, 100, 200, true}}},
        {"no download under way", {{2, 300, 100, 200, true}}},
        {"an image type not served", {{3, 300, 0, 300, true}}},
        {"an empty chunk", {{2, 300, 0, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a;
        for (const Chunk& k : c.chunks)
            a = send(k.type, k.total, k.offset, bytes(k.size, U8(k.offset)), k.last);
        EXPECT_EQ(a.status, 0x0007);
        EXPECT_EQ(bootRegion(), before) << "the old image stays";
    }
    // After a break a download from offset 0 goes through whole.
    EXPECT_EQ(send(2, 300, 0, bytes(100, 0), false).status, 0);
    EXPECT_EQ(send(2, 300, 100, bytes(200, 100), true).status, 0);
    EXPECT_EQ(bootRegion(), bytes(300, 0));
}

TEST_F(FwDownloadSim, BusyChoice) {
    begin({{"download", {{"busy", true}}}});
    EXPECT_EQ(send(2, 10, 0, bytes(10, 1), true).status, 0x0002);
}

TEST_F(FwDownloadSim, PowerOnResetChoiceAndHash) {
    begin({{"download", {{"powerOnReset", true}}}});
    // A firmware image that carries its word sum (an older image's rule).
    std::vector<U8> fw(64, 0);
    const U32 signature = 0x5AEAA500;
    std::memcpy(&fw[4], &signature, 4);
    U32 sum = 0;
    for (size_t i = 0; i + 4 < fw.size(); i += 4) {
        U32 w;
        std::memcpy(&w, &fw[i], 4);
        sum += w;
    }
    const U32 balance = 0 - sum;
    std::memcpy(&fw[60], &balance, 4);
    const Answer a = send(1, 64, 0, fw, true);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.logInfo, KX_MPI2_FW_DOWNLOAD_LOGINFO_POWER_ON_RESET);
    // The same image without its integrity is refused as a bad hash.
    fw[8] ^= 1;
    const Answer bad = send(1, 64, 0, fw, true);
    EXPECT_EQ(bad.status, 0x0007);
    EXPECT_EQ(bad.logInfo, KX_MPI2_FW_DOWNLOAD_LOGINFO_HASH_MISMATCH);
}

// The image lives in the state folder: the next session (the tool's next
// run) reads it back, and the state names it, not its bytes.
TEST_F(FwDownloadSim, ImageTakenOutlivesTheSession) {
    begin();
    const std::vector<U8> image = bytes(20000, 7);
    EXPECT_EQ(send(2, 20000, 0, std::vector<U8>(image.begin(), image.begin() + 16384), false).status, 0);
    EXPECT_EQ(send(2, 20000, 16384, std::vector<U8>(image.begin() + 16384, image.end()), true).status, 0);
    const Json state = Json::parse(hvksim::state());
    const Json& kept = state["adapters"][0]["images"]["bootRom"];
    ASSERT_TRUE(kept.contains("rawFile"));
    EXPECT_FALSE(kept.contains("raw"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + kept["rawFile"].get<std::string>()));
    channel_.reset();
    hvksim::endSession();
    ASSERT_EQ(channel().discover(), 0u);
    EXPECT_EQ(bootRegion(), image);
}

}  // namespace
