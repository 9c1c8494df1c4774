#include "sim/corbelix/SimRaidLimits.h"

#include <cstring>

#include "sim/corbelix/SimHost.h"

namespace corbelixsim {

namespace {

// The levels in the order of the record's words; each word holds the smallest
// count in its low 4 bits and the largest in the other 12.
constexpr const char* kLevels[] = {"0",  "1",  "5",  "1E",      "6",
                                   "10", "50", "60", "1E_RLQ0", "1E0_RLQ0"};
constexpr size_t kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);
constexpr U64 kMaxMin = 0xF;
constexpr U64 kMaxMax = 0xFFF;

}  // namespace

void checkPdsForRaidLevels(const Json& limits, const std::string& where) {
    checkObject(limits, "pdsForRaidLevels", where);
    const Json& pds = member(limits, "pdsForRaidLevels");
    if (pds.is_null())
        return;
    const std::string at = where + ".pdsForRaidLevels";
    checkKnownKeys(pds, {"0", "1", "5", "1E", "6", "10", "50", "60", "1E_RLQ0", "1E0_RLQ0"}, at);
    for (const char* level : kLevels) {
        checkObject(pds, level, at);
        const Json& range = member(pds, level);
        if (range.is_null())
            continue;
        const std::string lat = at + "." + level;
        checkKnownKeys(range, {"min", "max"}, lat);
        checkUnsigned(range, "min", kMaxMin, lat);
        checkUnsigned(range, "max", kMaxMax, lat);
    }
}

void putPdsForRaidLevels(const Json& limits, KX_CTRL_INFO& info) {
    static_assert(sizeof(info.pdsForRaidLevels) >= kLevelCount * sizeof(U16), "one word per level");
    const Json& pds = member(limits, "pdsForRaidLevels");
    U16 words[kLevelCount] = {};
    for (size_t i = 0; i < kLevelCount; ++i) {
        const Json& range = member(pds, kLevels[i]);
        words[i] =
            static_cast<U16>((num(range, "min") & kMaxMin) | (num(range, "max") & kMaxMax) << 4);
    }
    std::memcpy(&info.pdsForRaidLevels, words, sizeof(words));
}

// The drives per span the built-in host's boards report for the levels they
// announce: a RAID 1 span is a pair, RAID 5 and 6 take three drives or more,
// and the spanned levels count the drives of their two smallest spans.
static DefaultControllerPatch triModeBoardLevels{0, R"JSON({
  "limits": { "pdsForRaidLevels": {
    "0": { "min": 1, "max": 32 }, "1": { "min": 2, "max": 2 }, "5": { "min": 3, "max": 32 },
    "6": { "min": 3, "max": 32 }, "10": { "min": 4, "max": 64 }, "50": { "min": 6, "max": 256 },
    "60": { "min": 6, "max": 256 }
  } }
})JSON"};
static DefaultControllerPatch eightPortBoardLevels{3, R"JSON({
  "limits": { "pdsForRaidLevels": {
    "0": { "min": 1, "max": 32 }, "1": { "min": 2, "max": 2 }, "10": { "min": 4, "max": 64 }
  } }
})JSON"};

}  // namespace corbelixsim
