// The VPD description text encoder and the VPD area reader on hostile input:
// the first byte picks the side. An encoded image never passes 256 bytes, and
// a shown area gives printable text only, whatever the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/ITVpdText.h"

namespace {

void expectPrintable(const std::string& text) {
    for (char c : text)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        ItVpdParser parser;
        std::vector<U8> image;
        std::string messages;
        const bool ok = parser.parse(reinterpret_cast<const char*>(data + 1), size - 1, image,
                                     messages);
        if (image.size() > kItVpdAreaBytes || (!ok && !image.empty()))
            std::abort();
        return 0;
    }
    U8 area[kItVpdAreaBytes] = {};
    std::memcpy(area, data + 1, std::min(size - 1, sizeof(area)));
    const ItVpdView view = readVpdArea(area);
    expectPrintable(view.productName);
    for (const std::string& item : view.items)
        expectPrintable(item);
    return 0;
}
