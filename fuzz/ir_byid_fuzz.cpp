// The by-id resolver's judgement of a link target over hostile texts: the
// first input byte is the room of the node buffer, the rest the link's text
// as the host read it. Only "../../" and a plain name that fits pass, and
// nothing is written beyond the room given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "irlib/src/IrHostMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t room = data[0] % 80 + 1;
    const std::string link(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<char> node(room, 'x');
    if (qjir::DeviceNodeOfLink(link.c_str(), node.data(), node.size())) {
        const size_t length = std::strlen(node.data());
        if (length >= room || std::memchr(node.data(), '/', length) != nullptr)
            __builtin_trap();
    }
    return 0;
}
