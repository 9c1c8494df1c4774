// Arbitrary bootloader answers to the PSoC host: the bytes every read of the
// channel returns come from the input, while the host enters the bootloader,
// reads application statuses, programs and verifies a row, activates and
// verifies an application and leaves. Nothing may read past an answer, and
// every result is success, a bootloader status or one of the host's own.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cli/CpMgmt/CmdPro/psoc/PsocHost.h"

namespace {

const uint8_t* gData = nullptr;
size_t gSize = 0, gAt = 0;

int open() {
    return 0;
}
int close() {
    return 0;
}
int write(uint8_t*, int n) {
    return n > 0 && n <= 128 ? 0 : (abort(), 1);
}
int read(uint8_t* out, int n) {
    if (n <= 0 || n > 128)
        abort();
    for (int i = 0; i < n; ++i)
        out[i] = gAt < gSize ? gData[gAt++] : 0xFF;
    return 0;
}

void judge(int rc) {
    if (rc < 0 || rc > psoc::kHostNotLeft)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    gData = data + 1;
    gSize = size - 1;
    gAt = 0;
    psoc::Communications comm;
    comm.OpenConnection = open;
    comm.CloseConnection = close;
    comm.ReadData = read;
    comm.WriteData = write;
    comm.MaxTransferSize = data[0] & 1 ? 32 : 128;
    psoc::BootloaderHost host;
    host.setChecksumType(data[0] >> 1 & 1);
    uint32_t version = 0;
    judge(host.startBootload(comm, 0x1D8A1193, 0x11, &version));
    uint8_t valid = 0, active = 0;
    judge(host.getApplicationStatus(1, &valid, &active));
    const char row[] = ":000010000401020304E2";
    judge(host.programRow(row, std::strlen(row), 1, nullptr));
    judge(host.setActiveApplication(1));
    judge(host.verifyApplication());
    judge(host.endBootload());
    return 0;
}
