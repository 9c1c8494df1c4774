#include "tests/unit/adapter/AdapterHarness.h"

#include <fstream>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

namespace adaptertest {

Json oneController(const Json& patch) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/sim/ctrl/controller_records.json");
    Json scenario = Json::parse(in);
    scenario["controllers"][0].merge_patch(patch);
    return scenario;
}

std::string hexOf(const void* record, size_t size) {
    static const char digits[] = "0123456789abcdef";
    const U8* bytes = static_cast<const U8*>(record);
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::unique_ptr<Adapter> firstAdapter() {
    Controller* ctrl = firstController();
    if (!ctrl)
        return nullptr;
    Adapter* adapter = nullptr;
    if (createAdapterOxu(ctrl, &adapter) != 0)
        return nullptr;
    return std::unique_ptr<Adapter>(adapter);
}

}  // namespace adaptertest
