// The HBA enclosure lists as received: the extended list walked by its
// records' own sizes within the bytes that came, and the fixed list with
// whatever count it claims. No read may leave the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The extended list in a block of exactly the bytes given.
    std::vector<uint8_t> block(data, data + size);
    std::vector<size_t> offsets;
    if (walkEnclListExt(block.data(), block.size(), offsets)) {
        for (size_t at : offsets)
            if (at + kExtEnclRecordFixedBytes > block.size())
                __builtin_trap();
    }
    std::vector<CLI_ENCL_INFO> entries;
    enclEntriesFromExt(block.data(), block.size(), entries);

    // The fixed list: the first bytes over a zeroed 4616-byte record.
    KX_ENCL_LIST fixed;
    std::memset(&fixed, 0, sizeof(fixed));
    std::memcpy(&fixed, data, size < sizeof(fixed) ? size : sizeof(fixed));
    if (enclEntriesFromFixed(fixed, entries) == 0 && entries.size() > kMaxFixedEnclosures)
        __builtin_trap();
    return 0;
}
