#include "libmods/RaidLib/RaidElem/DisksetLogic.h"

#include <cstring>

namespace {

// Rows of the drive-mix table: the source kind, then one cell per destination
// kind. "true" always mixes; H, S and M stand for the rotating SAS/SATA, the
// solid-state SAS/SATA and the rotating/solid-state mixing policy.
struct MixRow {
    const char* source;
    const char* cell[DisksetLogic::kDiskTypes];
};

constexpr MixRow kMixTable[] = {
#include "libmods/RaidLib/RaidElem/gen/DisksetLogic.inc"
};

static_assert(sizeof(kMixTable) / sizeof(kMixTable[0]) == DisksetLogic::kDiskTypes,
              "one row per drive kind");

}  // namespace

DisksetLogic* DisksetLogic::Getinstance() {
    static DisksetLogic instance;
    return &instance;
}

int DisksetLogic::Init(bool allowMixSSDHDDInLD, bool allowSSDMixInLD, bool allowHDDMixInLD) {
    if (TableInitialized)
        return 0;
    this->allowMixSSDHDDInLD = allowMixSSDHDDInLD;
    this->allowSSDMixInLD = allowSSDMixInLD;
    this->allowHDDMixInLD = allowHDDMixInLD;
    BuildTTable();
    TableInitialized = true;
    return 0;
}

void DisksetLogic::BuildTTable() {
    for (int s = 0; s < kDiskTypes; ++s) {
        for (int d = 0; d < kDiskTypes; ++d) {
            const char* cell = kMixTable[s].cell[d];
            bool allowed = false;
            if (std::strcmp(cell, "true") == 0)
                allowed = true;
            else if (std::strcmp(cell, "H") == 0)
                allowed = allowHDDMixInLD;
            else if (std::strcmp(cell, "S") == 0)
                allowed = allowSSDMixInLD;
            else if (std::strcmp(cell, "M") == 0)
                allowed = allowMixSSDHDDInLD;
            TTable[s][d] = allowed;
        }
    }
}

bool DisksetLogic::isValidDiskCombination(int sourceType, int destinationType) const {
    if (sourceType < 0 || sourceType >= kDiskTypes || destinationType < 0 ||
        destinationType >= kDiskTypes)
        return false;
    return TTable[sourceType][destinationType];
}
