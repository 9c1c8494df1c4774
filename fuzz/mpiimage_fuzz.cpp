// Arbitrary bytes as an MPI firmware image file of an IT adapter: the
// signature checks, the flash-layout probe and the whole report, as "show
// file=" runs them. Nothing may read outside the data or loop, and every
// report is either a refusal that says why or a success.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/MpiImageReader.h"

namespace {

void readAs(const std::vector<U8>& bytes, U32 headerCount, U32 firstName) {
    MpiImageReader reader(bytes.data(), bytes.size());
    reader.isSignedFirmware();
    reader.CheckSignatureFields(headerCount, firstName);
    bool layout = false;
    const bool found = reader.isCompleteFlashImage(layout, true);
    if (found != layout)
        abort();
    const ItImageReport report = reader.readITImageContents(headerCount, firstName);
    if (report.status != 0 && report.status != -1)
        abort();
    if (report.description.empty())
        abort();
    if (report.status != 0 && (!report.components.empty() || report.flashImage))
        abort();
    for (const opromTable& rom : report.oproms) {
        if (!memchr(rom.opromName, '\0', sizeof(rom.opromName)) ||
            !memchr(rom.opromVersion, '\0', sizeof(rom.opromVersion)))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 21))
        return 0;
    // A copy of exactly the input, so that a read past it is caught.
    const std::vector<U8> bytes(data, data + size);
    U32 boot = 0;
    std::memcpy(&boot, "BOOT", sizeof(boot));
    readAs(bytes, 0, 0);
    readAs(bytes, 1, boot);
    return 0;
}
