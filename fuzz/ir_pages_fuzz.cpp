// The integrated-RAID library's RAID page walks over a hostile adapter: IOC
// page 6, the RAID configuration pages, the volume pages and the physical
// disk pages come from the input, with headers, lengths and counts that
// claim anything and statuses that fail any read; the rest of the adapter
// is the stand-in's integrated-RAID adapter. The controller record, the
// volume and hot-spare membership questions, the rebuild question and the
// extended-image lookup run over them, and the logical-drive commands that
// only read. No read may leave a page, and every walk ends.
//
// Input: records of one tag byte, a 16-bit little-endian length and that
// many bytes. Tags 0-5 are pages (0 IOC page 6, 1 RAID configuration page 0,
// 2 volume page 0, 3 volume page 1, 4 physical disk page 0, 5 physical disk
// page 1); the n-th request for a kind gets its (n mod count)-th record, so
// that get-next walks meet different, repeated or endless pages. A record's
// first byte odd makes that answer the status of its second byte instead.
// Tag 6 is a firmware image for the extended-image lookup, tag 7 a PCI
// configuration space.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrLogicalDrive.h"
#include "irlib/src/IrRaidPages.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "sim/hvk/HvkSimTest.h"

// The driver call of the platform seam, hvk::hvk_MgmtUserCallbackInvokeInt,
// by its linker name (see the target's link options).
extern "C" int __real__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(uint64_t handle, uint64_t cookie,
                                                                       uint64_t callbackId, uint32_t count,
                                                                       void* param1, void* param2);

namespace {

constexpr U32 kCtrl = 0x04000000u;
constexpr int kKinds = 6;

struct Input {
    std::vector<std::vector<uint8_t>> pages[kKinds];
    size_t asked[kKinds] = {};
    std::vector<uint8_t> image, config;
};

Input* gInput = nullptr;  // null: every request goes to the stand-in

Input parse(const uint8_t* data, size_t size) {
    Input in;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t tag = data[at];
        size_t length = data[at + 1] | size_t(data[at + 2]) << 8;
        at += 3;
        length = std::min(length, size - at);
        std::vector<uint8_t> body(data + at, data + at + length);
        at += length;
        if (tag < kKinds)
            in.pages[tag].push_back(std::move(body));
        else if (tag == 6)
            in.image = std::move(body);
        else if (tag == 7)
            in.config = std::move(body);
    }
    return in;
}

int kindOf(uint8_t type, uint8_t number, uint8_t extType) {
    if (type == KX_MPI2_CONFIG_PAGETYPE_IOC && number == 6)
        return 0;
    if (type == KX_MPI2_CONFIG_PAGETYPE_EXTENDED && extType == 0x16 && number == 0)
        return 1;
    if (type == 0x08 && number <= 1)
        return 2 + number;
    if (type == 0x0A && number <= 1)
        return 4 + number;
    return -1;
}

template <typename T>
void put(uint8_t* b, T v) {
    std::memcpy(b, &v, sizeof v);
}

bool servePage(void* param1) {
    KX_DRV_NATIVE_MPI_CMD cmd;
    std::memcpy(&cmd, param1, sizeof cmd);
    const auto* m = reinterpret_cast<const uint8_t*>(cmd.messageAddress);
    auto* reply = reinterpret_cast<uint8_t*>(cmd.replyAddress);
    const size_t messageSize = static_cast<size_t>(std::min<U64>(cmd.dataSgeOffset, 256) * 4);
    if (m == nullptr || reply == nullptr || messageSize < 28 || m[3] != KX_MPI2_FUNCTION_CONFIG)
        return false;
    const uint8_t type = m[23] & 0x0F, number = m[22], extType = m[6];
    const int kind = kindOf(type, number, type == KX_MPI2_CONFIG_PAGETYPE_EXTENDED ? extType : 0);
    if (kind < 0 || gInput->pages[kind].empty())
        return false;
    const std::vector<uint8_t>& pick = gInput->pages[kind][gInput->asked[kind]++ % gInput->pages[kind].size()];
    const size_t replySize = static_cast<size_t>(cmd.replySize);
    std::memset(reply, 0, replySize);
    uint8_t r[24] = {};
    r[0] = m[0];
    r[2] = 6;
    r[3] = KX_MPI2_FUNCTION_CONFIG;
    r[6] = m[6];
    std::memcpy(r + 20, m + 20, 4);
    if (!pick.empty() && (pick[0] & 1)) {
        put<uint16_t>(r + 14, pick.size() > 1 ? pick[1] : 0x22);
    } else {
        // The page as given, its length fields the input's own.
        std::vector<uint8_t> p = pick;
        p.resize(std::max<size_t>(p.size(), 8), 0);
        std::memcpy(r + 20, p.data(), 4);
        r[22] = number;
        r[23] = static_cast<uint8_t>((p[3] & 0xF0) | type);
        if (type == KX_MPI2_CONFIG_PAGETYPE_EXTENDED) {
            std::memcpy(r + 4, p.data() + 4, 2);
            r[6] = extType;
        }
        auto* in = reinterpret_cast<uint8_t*>(cmd.dataReadAddress);
        const size_t room = in != nullptr ? static_cast<size_t>(cmd.dataReadSize) : 0;
        if (m[0] != 0 && room != 0)
            std::memcpy(in, p.data(), std::min(room, p.size()));
    }
    std::memcpy(reply, r, std::min(replySize, sizeof r));
    return true;
}

bool started() {
    static bool done = [] {
        const std::string dir = hvksim::freshFolder("irpagesfuzz", "run");
        hvksim::startSession(dir, std::string(FIXTURE_DIR) + "/ir-adapter.json");
        QJ_CTRL_LIST_T list{};
        QJ_LIB_CMD_PARAM_T p{};
        p.cmdType = QJ_SYSTEM_CMD_TYPE;
        p.cmd = QJ_INIT_LIB;
        p.pData = &list;
        p.dataSize = sizeof list;
        return qjir::ProcessLibCommandIR3(&p) == 0 && list.count >= 1;
    }();
    return done;
}

}  // namespace

extern "C" int __wrap__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(uint64_t handle, uint64_t cookie,
                                                                       uint64_t callbackId, uint32_t count,
                                                                       void* param1, void* param2) {
    if (gInput != nullptr && callbackId == KX_DRV_CB_MPI_COMMAND && count == 1 && param1 != nullptr &&
        servePage(param1))
        return 0;
    return __real__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(handle, cookie, callbackId, count, param1,
                                                                   param2);
}

namespace {

// The logical-drive commands that only read, over the same pages: counts
// stay within their records.
void readLogicalDrives() {
    std::vector<uint8_t> buffer(16384);
    auto run = [&](U8 type, U8 cmd, U8 target, U32 size) {
        std::fill(buffer.begin(), buffer.end(), 0);
        QJ_LIB_CMD_PARAM_T p{};
        p.cmdType = type;
        p.cmd = cmd;
        p.ctrlId = kCtrl;
        p.ldRef.targetId = target;
        p.pData = buffer.data();
        p.dataSize = size;
        qjir::ProcessLibCommandIR3(&p);
        U32 count = 0;
        std::memcpy(&count, buffer.data(), sizeof count);
        return count;
    };
    if (run(QJ_CTRL_CMD_TYPE, QJ_GET_LD_LIST, 0, 4104) > 256 ||
        run(QJ_CTRL_CMD_TYPE, QJ_GET_ALL_LDS_ALLOWED_OPERATION, 0, 2052) > 256)
        __builtin_trap();
    for (U8 target : {U8(0), U8(1)}) {
        run(QJ_LD_CMD_TYPE, QJ_GET_LD_INFO, target, 384);
        run(QJ_LD_CMD_TYPE, QJ_GET_LD_PROPERTIES, target, 32);
        run(QJ_LD_CMD_TYPE, QJ_GET_LD_PROGRESS, target, 36);
        run(QJ_LD_CMD_TYPE, QJ_GET_RECONSTRUCTION_INFO, target, 136);
        if (run(QJ_LD_CMD_TYPE, QJ_GET_PD_IN_LD, target, 516) > 256)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started())
        std::abort();
    Input in = parse(data, size);
    gInput = &in;
    KX_CTRL_INFO info;
    qjir::GetCtrlInfoFunc(kCtrl, &info);
    for (U16 target : {U16(0x000A), U16(0x000C), U16(0x000D)}) {
        qjir::QJ_PD_VOLUME_INFO_T volume;
        qjir::GetPDVolumeInfo(kCtrl, target, &volume);
        if (volume.membership > 2)
            __builtin_trap();
        U8 out = 0;
        qjir::IsPdHSPByTargetId(kCtrl, target, &out);
    }
    U8 active = 0;
    qjir::IsLdRebuildActive(kCtrl, 0, &active);
    qjir::GetCtrlPredictFailCount(kCtrl);
    readLogicalDrives();
    U8* page = nullptr;
    qjir::GetRaidConfigPage(kCtrl, 0xFF, &page);
    std::free(page);
    if (!in.image.empty()) {
        const U8* found = nullptr;
        U32 foundSize = 0;
        for (U8 type : {U8(3), U8(7)})
            if (qjir::GetFirmwareExtendedImage(kCtrl, in.image.data(), U32(in.image.size()), &found, &foundSize,
                                               type) == 0 &&
                (found < in.image.data() || found + foundSize > in.image.data() + in.image.size()))
                __builtin_trap();
    }
    if (in.config.size() >= 256)
        qjir::PciBusTypeOfConfigSpace(in.config.data());
    gInput = nullptr;
    return 0;
}
