// The texts of the statuses the HBA and integrated-RAID access libraries
// answer: firmware statuses they pass up, the platform-security firmware's
// 0x40xx and the libraries' own 0x80xx and 0x81xx.
#include <algorithm>
#include <iterator>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"

namespace {

struct StatusText {
    int code;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
#include "cli/CpMgmt/CmdPro/shared/gen/HbaLibStatusTexts.inc"
};

constexpr bool ascendingCodes() {
    for (size_t i = 1; i < std::size(kStatusTexts); ++i) {
        if (kStatusTexts[i - 1].code >= kStatusTexts[i].code)
            return false;
    }
    return true;
}
// The lookup is a binary search.
static_assert(ascendingCodes(), "status texts must stay ordered by code");

}  // namespace

size_t qjErrorStringCount() {
    return std::size(kStatusTexts);
}

std::string getQJErrorString(int status) {
    if (status == 0)
        return std::string();
    const StatusText* end = std::end(kStatusTexts);
    const StatusText* found =
        std::lower_bound(std::begin(kStatusTexts), end, status,
                         [](const StatusText& entry, int code) { return entry.code < code; });
    if (found != end && found->code == status)
        return found->text;
    return "Invalid data";
}
