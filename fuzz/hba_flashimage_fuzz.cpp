// Firmware image files as the HBA library's flash command receives them: the
// input is an image (byte 0 chooses how it is taken: bit 0 the component
// rules, bit 1 a package, bits 2-3 the extended image type looked for) that
// goes through the image checks, the extended-image chain walk, the
// supported-devices match and the package decode on an adapter of the
// platform stand-in. Whatever the image holds, nothing is read outside it
// (it lies in a buffer of exactly its length), every walk ends, an image
// found lies whole inside the file and every package descriptor inside the
// package. Nothing is downloaded: only the checks run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItImages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "sim/hvk/HvkSimTest.h"

namespace {

U32 gCtrl = 0x05000000;
bool gReady = false;

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The library over the stand-in's default host, once for the run, its
// debug log off.
void initialise() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hba-flashimage-fuzz-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "corbelixconfit.ini") << "DISABLELOG=1\nDEBUGDIR=" << folder.string() << "\n";
    std::filesystem::current_path(folder);
    try {
        hvksim::startSession(folder.string(), FIXTURE_DIR "/default-host.json");
    } catch (const std::exception&) {
        return;
    }
    QJ_CTRL_LIST_T list{};
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_INIT_LIB;
    p.pData = &list;
    p.dataSize = sizeof list;
    gReady = ProcessLibCommandIT(&p) == 0 && list.count > 0;
    if (gReady)
        gCtrl = list.ctrlId[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = (initialise(), true);
    (void)once;
    if (!gReady || size < 1 || size > (4u << 20))
        return 0;
    const U8 how = data[0];
    const U32 length = U32(size - 1);
    std::unique_ptr<U8[]> image(new U8[length ? length : 1]);
    std::memcpy(image.get(), data + 1, length);
    const bool component = how & 1;
    if (how & 2) {
        QJ_LIB_CMD_PARAM_T p{};
        p.ctrlId = gCtrl;
        p.pData = image.get();
        p.dataSize = length;
        std::vector<QJ_LIB_CMD_PARAM_T> descriptors;
        if (qjit::ImageDecode(&p, &descriptors) == 0) {
            for (const QJ_LIB_CMD_PARAM_T& d : descriptors) {
                const U8* at = static_cast<const U8*>(d.pData);
                check(at >= image.get() && U64(at - image.get()) + d.dataSize <= length);
            }
        }
        return 0;
    }
    static const U8 kTypes[] = {3, 7, 6, 1};
    U32 found = 0, foundSize = 0;
    if (qjit::GetFirmwareExtendedImage(gCtrl, image.get(), length, &found, &foundSize, kTypes[(how >> 2) & 3],
                                       component) == 0)
        check(U64(found) + foundSize <= length && foundSize >= 64);
    qjit::DoesFwImageMatchController(image.get(), length, gCtrl, component);
    bool isComponent = false;
    qjit::ValidateFirmwareImage(image.get(), length, gCtrl, &isComponent, how >> 4);
    qjit::IsImageCrcGood(image.get(), length, 0);
    return 0;
}
