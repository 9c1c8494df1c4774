// The stand-in judged as the adapter driver and firmware: each test plays
// the library's part through the platform seam, in a session and folder of
// its own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "libmods/DataPro/KxMpiPages.h"
#include "platform/hvk/HvkPlatform.h"
#include "sim/hvk/HvkSimTest.h"

namespace hvksimtest {

using Json = nlohmann::json;

inline std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/hvk/" + name;
}

// The library's side of the channel: its signature and callback table.
struct Library {
    std::vector<hvk::HvkMgmtCallbackInfo> table;
    hvk::HvkMgmtSignature signature{};

    static void onNewEvents(uint64_t, uint64_t, void*) {}

    // The HBA library's table (family 0xFC) or the integrated-RAID one (0xFA).
    explicit Library(bool ir = false, uint32_t pciConfigSize = 280) {
        struct Entry {
            uint64_t id;
            std::vector<uint32_t> sizes;
        };
        std::vector<Entry> entries = {{16, {92}},  {17, {pciConfigSize}}, {18, {56}}, {19, {32}},
                                      {20, {28}},  {21, {40012}},         {22, {12}}, {23, {24}},
                                      {27, {96}},  {26, {32}}};
        if (!ir) {
            for (uint64_t id : {28, 30, 31, 32, 33, 34, 35})
                entries.push_back({id, {16, 8}});
        }
        for (const Entry& e : entries) {
            hvk::HvkMgmtCallbackInfo info{};
            info.location = hvk::HVK_CALLBACK_IN_DRIVER;
            info.isDriverCallback = 1;
            info.numParams = static_cast<uint8_t>(e.sizes.size());
            for (size_t i = 0; i < e.sizes.size(); ++i)
                info.paramSizes[i] = e.sizes[i], info.paramTypes[i] = i ? 1 : 2;
            info.callbackId = e.id;
            table.push_back(info);
        }
        hvk::HvkMgmtCallbackInfo lib{};
        lib.location = hvk::HVK_CALLBACK_IN_LIBRARY;
        lib.function = reinterpret_cast<uint64_t>(&onNewEvents);
        lib.paramTypes[0] = 2;
        lib.callbackId = 24;
        table.push_back(lib);
        signature.numCallbacks = static_cast<uint32_t>(table.size());
        signature.callbacks = reinterpret_cast<uint64_t>(table.data());
        family = ir ? 0xFA000000u : 0xFC000000u;
    }

    uint32_t family = 0xFC000000u;

    // Names the minor in the signature as the library does.
    hvk::HvkMgmtSignature& forMinor(int minor) {
        signature.version = family | (static_cast<uint32_t>(minor) & 0xFF) << 16;
        hvk::hvk_NameFormat(&signature.name, "%s%d", "msgptIoctlInterface", minor);
        hvk::hvk_NameInitialize(&signature.vendor, "ZUQ");
        return signature;
    }

    // Opens and begins the channel of a minor; 0 when it could not.
    hvk::HvkMgmtHandle open(int minor) {
        hvk::HvkMgmtHandle h = 0;
        if (hvk::hvk_MgmtUserInit(&forMinor(minor), 0, &h) != 0)
            return 0;
        if (hvk::hvk_MgmtUserBegin(h) != 0)
            return 0;
        return h;
    }
};

// One MPI request on the native channel (callback 27) with its buffers.
struct Mpi {
    std::vector<uint8_t> message;
    std::vector<uint8_t> reply = std::vector<uint8_t>(256, 0);
    std::vector<uint8_t> dataIn;
    std::vector<uint8_t> dataOut;
    std::vector<uint8_t> sense;
    int rc = 0;
    int err = 0;

    uint16_t iocStatus() const {
        uint16_t v;
        std::memcpy(&v, reply.data() + KX_MPI2_REPLY_IOCSTATUS_OFFSET, 2);
        return v & KX_MPI2_IOCSTATUS_MASK;
    }
    uint32_t logInfo() const {
        uint32_t v;
        std::memcpy(&v, reply.data() + KX_MPI2_REPLY_IOCLOGINFO_OFFSET, 4);
        return v;
    }

    void send(hvk::HvkMgmtHandle h) {
        // The caller's sentinel: a reply that still holds it was never written.
        reply[14] = 0xFF, reply[15] = 0x7F;
        KX_DRV_NATIVE_MPI_CMD cmd{};
        cmd.timeout = 180;
        cmd.replyAddress = reinterpret_cast<uint64_t>(reply.data());
        cmd.replySize = reply.size();
        cmd.dataReadAddress = dataIn.empty() ? 0 : reinterpret_cast<uint64_t>(dataIn.data());
        cmd.dataReadSize = dataIn.size();
        cmd.dataWriteAddress = dataOut.empty() ? 0 : reinterpret_cast<uint64_t>(dataOut.data());
        cmd.dataWriteSize = dataOut.size();
        cmd.senseAddress = sense.empty() ? 0 : reinterpret_cast<uint64_t>(sense.data());
        cmd.senseSize = sense.size();
        cmd.dataSgeOffset = message.size() / 4;
        cmd.messageAddress = reinterpret_cast<uint64_t>(message.data());
        errno = 0;
        rc = hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 27, 1, &cmd, nullptr);
        err = rc ? errno : 0;
    }
};

// A CONFIG request for a page (type 15 with `extType` for an extended one).
inline Mpi config(uint8_t action, uint8_t type, uint8_t number, uint8_t extType = 0,
                  uint32_t address = 0, size_t dataIn = 0) {
    Mpi m;
    m.message.assign(28, 0);
    m.message[0] = action;
    m.message[3] = KX_MPI2_FUNCTION_CONFIG;
    m.message[6] = extType;
    m.message[22] = number;
    m.message[23] = type;
    std::memcpy(m.message.data() + 24, &address, 4);
    m.dataIn.assign(dataIn, 0);
    return m;
}

// A RAID ACTION request (integrated-RAID firmware) with its data out.
inline Mpi raidAction(uint8_t action, uint16_t volume, uint8_t disk, uint32_t word,
                      std::vector<uint8_t> dataOut = {}) {
    Mpi m;
    m.message.assign(20, 0);
    m.message[0] = action;
    m.message[3] = 0x15;
    std::memcpy(m.message.data() + 4, &volume, 2);
    m.message[6] = disk;
    std::memcpy(m.message.data() + 16, &word, 4);
    m.dataOut = std::move(dataOut);
    return m;
}

// A SCSI IO request as the library builds it: a read of `dataIn` bytes to
// LUN `lun` of the device, with a 256-byte sense buffer.
inline Mpi scsiRead(uint16_t handle, const std::vector<uint8_t>& cdb, uint32_t dataIn,
                    uint8_t lun = 0) {
    Mpi m;
    m.message.assign(96, 0);
    std::memcpy(m.message.data(), &handle, 2);
    m.message[3] = KX_MPI2_FUNCTION_SCSI_IO_REQUEST;
    std::memcpy(m.message.data() + 28, &dataIn, 4);
    m.message[36] = static_cast<uint8_t>(cdb.size());
    m.message[53] = lun;
    m.message[63] = 0x02;  // Control: read
    std::memcpy(m.message.data() + 64, cdb.data(), cdb.size());
    m.dataIn.assign(dataIn, 0);
    m.sense.assign(256, 0);
    return m;
}

// Reads a page whole (header, then the read with the length it gave).
inline Mpi readPage(hvk::HvkMgmtHandle h, uint8_t action, uint8_t type, uint8_t number,
                    uint8_t extType = 0, uint32_t address = 0) {
    Mpi head = config(0, type, number, extType, address);
    head.send(h);
    if (head.rc != 0 || head.iocStatus() != 0)
        return head;
    const bool ext = (type & 0x0F) == 0x0F;
    uint16_t extLen = 0;
    std::memcpy(&extLen, head.reply.data() + 4, 2);
    const size_t bytes = 4u * (ext ? extLen : head.reply[21]);
    Mpi read = config(action, type, number, extType, address, bytes);
    read.message[21] = head.reply[21];
    std::memcpy(read.message.data() + 4, &extLen, 2);
    read.send(h);
    return read;
}

inline std::vector<Json> transcriptLines(size_t from = 0) {
    std::vector<Json> out;
    for (const std::string& t : hvksim::transcript(from))
        out.push_back(Json::parse(t));
    return out;
}

// The lines of one kind.
inline std::vector<Json> linesOf(const std::string& kind, size_t from = 0) {
    std::vector<Json> out;
    for (Json& l : transcriptLines(from)) {
        if (l.value("kind", "") == kind)
            out.push_back(std::move(l));
    }
    return out;
}

// A folder of the test's own, and a fresh session in it.
class SimTest : public ::testing::Test {
  protected:
    void start(const std::string& scenario) {
        hvksim::endSession();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = hvksim::freshFolder("hvksim", std::string(info->test_suite_name()) + "-" + info->name());
        hvksim::startSession(dir_, scenario);
    }
    void TearDown() override {
        hvksim::endSession();
        if (!dir_.empty() && !HasFailure())
            std::filesystem::remove_all(dir_);
    }
    Json stateFile() const {
        std::ifstream in(dir_ + "/hvk-state.json");
        return Json::parse(in);
    }
    std::string dir_;
};

// A session of the default host with the IT adapter's channel open.
class DefaultHostTest : public SimTest {
  protected:
    void SetUp() override {
        start(fixture("default-host.json"));
        h_ = lib_.open(0);
        ASSERT_NE(h_, 0u);
    }
    Library lib_;
    hvk::HvkMgmtHandle h_ = 0;
};

// A session of a scenario with the integrated-RAID adapter's channel
// (minor 1) open.
class IrAdapterTest : public SimTest {
  protected:
    void open(const std::string& scenario) {
        start(scenario);
        h_ = lib_.open(1);
        ASSERT_NE(h_, 0u);
    }
    Mpi send(Mpi m) {
        m.send(h_);
        return m;
    }
    Library lib_{true};
    hvk::HvkMgmtHandle h_ = 0;
};

// Fields of answers: little-endian (MPI), big-endian (SCSI) and text.
inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return le16(b, at) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}
inline uint64_t le64(const std::vector<uint8_t>& b, size_t at) {
    return le32(b, at) | static_cast<uint64_t>(le32(b, at + 4)) << 32;
}
inline uint64_t be(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | b[at + i];
    return v;
}
inline std::string str(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return std::string(b.begin() + at, b.begin() + at + n);
}

// A page of the host as hex, header included (the stand-in writes it).
inline std::string zeros(size_t n) {
    return std::string(2 * n, '0');
}

}  // namespace hvksimtest
