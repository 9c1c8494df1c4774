#include "hbalib/src/core/QjDriverVersion.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qjcore {

void QJSplitDriverVersion(const char* text, size_t textSize, KX_DRV_DRIVER_VERSION* record) {
    const std::string all(text, strnlen(text, textSize));
    const size_t dash = all.find('-');
    const std::string name = all.substr(0, dash);
    std::memset(record->driverName, 0, sizeof record->driverName);
    std::memcpy(record->driverName, name.data(), std::min(name.size(), sizeof record->driverName - 1));
    std::memset(record->driverVersion, 0, sizeof record->driverVersion);
    if (dash != std::string::npos) {
        const size_t next = all.find('-', dash + 1);
        const std::string version =
            all.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1);
        std::memcpy(record->driverVersion, version.data(),
                    std::min(version.size(), sizeof record->driverVersion - 1));
    }
}

}  // namespace qjcore
