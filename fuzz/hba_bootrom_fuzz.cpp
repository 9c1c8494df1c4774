// The HBA library's boot-ROM walks on arbitrary bytes: a new boot image (the
// ROM checks, its split by kind, the fix-up of each part, the version
// texts) and an adapter's boot-ROM region (the copies of each kind read from
// flash, the versions the controller information reports, and the region
// rebuilt around the new image). Whatever the bytes claim, no read or write
// goes past a buffer, every walk ends, and a rebuilt region holds no more
// than the two inputs and one blank ROM.
//
// The input: byte 0 the flash type (low two bits: x86, FCode, EFI, x86),
// bytes 1-2 the new image's length n, then n bytes of new image, then the
// adapter's boot-ROM region. The library initialises once, on the
// stand-in's default host; FW UPLOAD and FW DOWNLOAD of the boot ROM are
// answered by this program in front of the stand-in (the driver call is
// wrapped at link time).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hbalib/src/common/source/ItBootRom.h"
#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "sim/hvk/HvkSimTest.h"

// The driver call of the platform seam, hvk::hvk_MgmtUserCallbackInvokeInt,
// by its linker name (see the target's link options).
extern "C" int __real__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(uint64_t handle, uint64_t cookie,
                                                                       uint64_t callbackId, uint32_t count,
                                                                       void* param1, void* param2);

namespace {

constexpr U32 kCtrlId = 0x05000000;
constexpr U8 kBootRom = 2;

// The region the adapter answers, and what it was sent; null: every request
// goes to the stand-in.
std::vector<uint8_t>* gRegion = nullptr;
std::vector<uint8_t> gSent;

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// FW UPLOAD and FW DOWNLOAD of the boot ROM, as the firmware answers them.
bool serve(void* param1) {
    if (gRegion == nullptr || param1 == nullptr)
        return false;
    KX_DRV_NATIVE_MPI_CMD cmd;
    std::memcpy(&cmd, param1, sizeof cmd);
    const auto* m = reinterpret_cast<const uint8_t*>(cmd.messageAddress);
    auto* reply = reinterpret_cast<uint8_t*>(cmd.replyAddress);
    const uint64_t messageSize = std::min<uint64_t>(cmd.dataSgeOffset, 64) * 4;
    if (m == nullptr || reply == nullptr || messageSize < 32 || cmd.replySize < 20 || m[0] != kBootRom ||
        (m[3] != KX_MPI2_FUNCTION_FW_UPLOAD && m[3] != KX_MPI2_FUNCTION_FW_DOWNLOAD))
        return false;
    uint8_t r[24] = {};
    r[0] = m[0];
    r[3] = m[3];
    uint16_t status = 0;
    const uint64_t offset = get32(m + 24), size = get32(m + 28);
    if (m[3] == KX_MPI2_FUNCTION_FW_UPLOAD) {
        put32(r + 20, uint32_t(gRegion->size()));
        auto* in = reinterpret_cast<uint8_t*>(cmd.dataReadAddress);
        if (offset + size > gRegion->size()) {
            status = 0x0007;
        } else if (size != 0 && in != nullptr) {
            std::memcpy(in, gRegion->data() + offset, std::min<uint64_t>(size, cmd.dataReadSize));
        }
    } else {
        const auto* out = reinterpret_cast<const uint8_t*>(cmd.dataWriteAddress);
        const uint64_t n = std::min<uint64_t>(size, out ? cmd.dataWriteSize : 0);
        if (offset != gSent.size() || offset + n > get32(m + 12))
            status = 0x0007;
        else
            gSent.insert(gSent.end(), out, out + n);
    }
    put16(r + 14, status);
    std::memcpy(reply, r, std::min<uint64_t>(cmd.replySize, sizeof r));
    return true;
}

}  // namespace

extern "C" int __wrap__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(uint64_t handle, uint64_t cookie,
                                                                       uint64_t callbackId, uint32_t count,
                                                                       void* param1, void* param2) {
    if (callbackId == KX_DRV_CB_MPI_COMMAND && count == 1 && serve(param1))
        return 0;
    return __real__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(handle, cookie, callbackId, count, param1,
                                                                   param2);
}

namespace {

bool initialised() {
    static const bool ok = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("hba-bootrom-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "corbelixconfit.ini") << "DISABLELOG=1\nDEBUGDIR=" << dir.string() << "\n";
        std::filesystem::current_path(dir);
        try {
            hvksim::startSession(dir.string(), FIXTURE_DIR "/default-host.json");
        } catch (const std::exception&) {
            return false;
        }
        QJ_CTRL_LIST_T list{};
        QJ_LIB_CMD_PARAM_T p{};
        p.cmdType = QJ_SYSTEM_CMD_TYPE;
        p.cmd = QJ_INIT_LIB;
        p.pData = &list;
        p.dataSize = sizeof list;
        return ProcessLibCommandIT(&p) == 0 && qjit::GetCtrl(kCtrlId) != nullptr;
    }();
    return ok;
}

// The new image alone: nothing read past it, every part a whole ROM.
void newImage(const std::vector<uint8_t>& image) {
    for (U8 type : {0, 1, 3, 6})
        for (bool component : {false, true})
            qjit::verifyBiosFcodeImage(0x00E6, image.data(), U32(image.size()), type, component);
    qjcore::QJBootParts parts;
    qjcore::QJGetCoreImage(qjit::DebugLog, image.data(), U32(image.size()), &parts);
    for (std::vector<U8>* part : {&parts.x86, &parts.efi, &parts.fcode}) {
        if (part->size() % 512 != 0)
            abort();
        if (!part->empty()) {
            qjcore::QJPrintWhatString(qjit::DebugLog, "part", part->data(), U32(part->size()));
            if (qjcore::QJFixupBiosFcodeImage(qjit::DebugLog, 0x00E6, part->data(), U32(part->size()), true) != 0)
                abort();
        }
    }
    std::vector<U8> first, tail;
    qjcore::QJSplitBiosImage(image, &first, &tail);
    if (first.size() + tail.size() != image.size())
        abort();
    qjcore::QJPrintWhatString(qjit::DebugLog, "image", image.data(), U32(image.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 20) || !initialised())
        return 0;
    static const U8 kFlashTypes[] = {QJ_FLASH_TYPE_BIOS, QJ_FLASH_TYPE_FCODE, QJ_FLASH_TYPE_EFI_BIOS,
                                     QJ_FLASH_TYPE_BIOS};
    const U8 flashType = kFlashTypes[data[0] & 3];
    const size_t n = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    // Copies of exactly the input's parts, so that a read past one is caught.
    const std::vector<uint8_t> image(data + 3, data + 3 + n);
    std::vector<uint8_t> region(data + 3 + n, data + size);
    newImage(image);

    gRegion = &region;
    gSent.clear();
    QJ_LIB_CMD_PARAM_T d{};
    d.ctrlId = kCtrlId;
    d.cmdParam_1b[0] = flashType;
    for (U8 type : {0, 1, 3}) {
        std::vector<U8> copy;
        qjcore::QJDoBiosFcodeUpload(qjit::bootRomHooks(), d.ctrlId, &copy, type);
        if (copy.size() > region.size())
            abort();
    }
    qjit::QJ_BIOS_VERSION_T versions{};
    qjit::GetAllBiosVersions(kCtrlId, &versions);
    d.pData = const_cast<uint8_t*>(image.data());
    d.dataSize = U32(image.size());
    const U32 rc = qjit::doBiosFcodeDownload(&d, nullptr, (data[0] & 4) != 0);
    if (rc == 0 && gSent.size() > image.size() + region.size() + 512)
        abort();
    if (rc != 0 && rc != 1 && !gSent.empty() && gSent.size() != image.size())
        abort();  // a refusal sends nothing (an image sent as it stands is sent whole)
    gRegion = nullptr;
    return 0;
}
