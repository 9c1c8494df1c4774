/*
 * Holds BIOS page 2 in one buffer that serves as request and reply: read fills it, the setters
 * change page bytes behind the head, and write sends the same buffer to NVRAM. A write carries the
 * whole page, so read has to succeed first; otherwise each byte not set goes out as zero.
 */
#include "cli/CpMgmt/CmdPro/shared/ITBootPage.h"

#include <cstring>

#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace {

// The integrated-RAID library serves page writes on its read-or-modify path
// only; the HBA library does not look at the selector.
constexpr U8 kReadOrModify = 1;
constexpr U8 kBiosPageNumber = 2;

static_assert(KX_SAS_CONFIG_PAGE_HEAD + kBios2PageBytes == 143, "BIOS page 2 request");

}  // namespace

ItBios2Request::ItBios2Request() : bytes_(KX_SAS_CONFIG_PAGE_HEAD + kBios2PageBytes, 0) {}

U8* ItBios2Request::page() { return bytes_.data() + KX_SAS_CONFIG_PAGE_HEAD; }
const U8* ItBios2Request::page() const { return bytes_.data() + KX_SAS_CONFIG_PAGE_HEAD; }

U16 ItBios2Request::u16(size_t offset) const {
    U16 v;
    // The page starts at the odd byte 31 of the buffer, so its fields may be unaligned and are
    // copied rather than dereferenced. The offset plus the field's size must stay within the 112
    // page bytes.
    std::memcpy(&v, page() + offset, sizeof(v));
    return v;
}

U64 ItBios2Request::u64(size_t offset) const {
    U64 v;
    std::memcpy(&v, page() + offset, sizeof(v));
    return v;
}

void ItBios2Request::setU16(size_t offset, U16 value) {
    std::memcpy(page() + offset, &value, sizeof(value));
}

void ItBios2Request::setU64(size_t offset, U64 value) {
    std::memcpy(page() + offset, &value, sizeof(value));
}

int ItBios2Request::send(int libKind, unsigned int ctrlId, U8 action) {
    auto& head = *reinterpret_cast<KX_SAS_CONFIG_PAGE*>(bytes_.data());
    // The reply of a read shortens pageLength to what came back; a write
    // asks for the whole page again.
    head.action = action;
    head.mpiGenVersion = 1;
    head.pageLength = static_cast<U8>(kBios2PageBytes);
    head.pageNumber = kBiosPageNumber;
    head.pageType = KX_MPI2_CONFIG_PAGETYPE_BIOS;
    return sendItFirmwareCommand(libKind, ctrlId, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, QJ_DIR_BOTH,
                                 bytes_.data(), static_cast<U32>(bytes_.size()), kReadOrModify);
}

int ItBios2Request::read(int libKind, unsigned int ctrlId) {
    return send(libKind, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT);
}

int ItBios2Request::write(int libKind, unsigned int ctrlId) {
    return send(libKind, ctrlId, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM);
}

U16 readMappingMode(U16 flags, int position, int bits) {
    // Positions count from 1. Flags 0x000A with position 2 and 3 bits gives 0x000A >> 1 = 5,
    // masked with 7 = 5.
    return static_cast<U16>((flags >> (position - 1)) & ((1u << bits) - 1));
}
