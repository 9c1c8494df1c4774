// Arbitrary bytes as an enclosure's SES configuration page followed by its
// status page: the configuration is worked out, the element counts taken,
// and both element-status records filled from the status page. Nothing may
// read outside either page, write outside a record's counted entries, or
// place an element outside the status page.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/EnclSes.h"

namespace {

void check(bool ok) {
    if (!ok)
        abort();
}

template <typename Record>
std::vector<U8> recordFor(const Record& counted, size_t headSize) {
    std::vector<U8> bytes(counted.size, 0);
    check(counted.size >= headSize);
    std::memcpy(bytes.data(), &counted, headSize);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ENCL_CONFIG_T config;
    std::memset(&config, 0, sizeof(config));
    const size_t configBytes = size < enclses::kConfigPageBytes ? size : enclses::kConfigPageBytes;
    std::memcpy(config.configPageBuffer, data, configBytes);
    // The status page is what follows, in a buffer of exactly its size.
    const std::vector<U8> page(data + configBytes, data + size);
    const size_t pageLen = std::min(page.size(), enclses::declaredLength(page.data(), page.size()));

    if (!enclses::deriveConfig(config))
        return 0;
    enclses::TypeHeader h;
    for (size_t p = 0; enclses::typeHeader(config, p, h); ++p) {
        const size_t offset = enclses::elementOffset(config, h.elmtType, 0);
        check(offset == 0 || offset >= 12);
    }

    ENCL_STATUS_T plain;
    std::memset(&plain, 0, sizeof(plain));
    enclses::countPlain(config, plain);
    std::vector<U8> plainRecord = recordFor(plain, ENCL_STATUS_HDR_SIZE);
    auto* p = reinterpret_cast<ENCL_STATUS_T*>(plainRecord.data());
    enclses::fillPlain(config, *p, page.data(), pageLen);
    const size_t plainEntries = (p->size - ENCL_STATUS_HDR_SIZE) / sizeof(ENCL_STATUS_ENTRY);
    for (size_t i = 0; i < plainEntries; ++i)
        check(enclses::entryAt(p, ENCL_STATUS_HDR_SIZE, i).statusCode <= 15);

    ENCL_STATUS_EX_T ex;
    std::memset(&ex, 0, sizeof(ex));
    enclses::countEx(config, ex);
    std::vector<U8> exRecord = recordFor(ex, ENCL_STATUS_EX_HDR_SIZE);
    auto* x = reinterpret_cast<ENCL_STATUS_EX_T*>(exRecord.data());
    U8 type = 0;
    size_t number = 0;
    enclses::fillEx(config, *x, page.data(), pageLen, &type, &number);
    if (type != 0)
        check(number < enclses::exCount(*x, type));
    return 0;
}
