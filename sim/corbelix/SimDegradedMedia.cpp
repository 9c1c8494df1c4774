// Degraded-media events (code 543): the firmware reports a drive whose media
// errors passed its threshold, with the drive's identity and either its
// errors region by region of its capacity or its error rate over a period.
// A scenario describes the arguments as a "degradedMedia" member of the
// event (listed, or a pattern entry of a synthetic history); this file lays
// them out as the firmware's argument view.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "sim/corbelix/SimEventLog.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

namespace {

using DegradedMedia = decltype(KX_EVT_ARGS_UNION::pdDegradedMedia);

constexpr size_t kRegions = sizeof(DegradedMedia::locality);

void checkDegradedMedia(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(
        v,
        {"deviceId", "enclosure", "slot", "vendor", "model", "serial", "capacity", "unitsTB",
         "errorRate", "badMedia", "locality", "numErrors", "timePeriod", "box"},
        where);
    checkUnsigned(v, "deviceId", 0xFFFF, where);
    checkUnsigned(v, "enclosure", 0xFF, where);
    checkUnsigned(v, "slot", 0xFF, where);
    checkText(v, "vendor", sizeof(KX_EVT_ARG_PD_INFO::vendor), where);
    checkText(v, "model", sizeof(KX_EVT_ARG_PD_INFO::model), where);
    checkText(v, "serial", sizeof(KX_EVT_ARG_PD_INFO::serialNumber), where);
    checkUnsigned(v, "capacity", 0x7FFF, where);
    checkBool(v, "unitsTB", where);
    checkBool(v, "errorRate", where);
    for (const char* k : {"badMedia", "numErrors", "timePeriod"})
        checkUnsigned(v, k, 0xFFFF, where);
    checkUnsigned(v, "box", 0x7F, where);
    checkArray(v, "locality", kRegions, where);
    const Json& regions = member(v, "locality");
    for (size_t i = 0; regions.is_array() && i < regions.size(); ++i) {
        U64 n = 0;
        if (!parseUnsigned(regions[i], n) || n > 0xFF)
            throw ScenarioError(where + ".locality[" + std::to_string(i) + "]: not a count 0-255");
    }
    if (flag(v, "errorRate") && !member(v, "locality").is_null())
        throw ScenarioError(where + ".locality: an error rate has no regions");
}

// Texts fill their field; one that fills it has no terminating NUL, as the
// firmware writes them.
template <size_t N>
void fill(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), value.size() < N ? value.size() : N);
}

std::vector<U8> layDegradedMedia(const Json& v) {
    DegradedMedia m;
    std::memset(&m, 0, sizeof(m));
    m.pd.deviceId = static_cast<U16>(num(v, "deviceId"));
    m.pd.enclIndex = static_cast<U8>(num(v, "enclosure"));
    m.pd.slotNumber = static_cast<U8>(num(v, "slot"));
    fill(m.pdInfo.vendor, text(v, "vendor"));
    fill(m.pdInfo.model, text(v, "model"));
    fill(m.pdInfo.serialNumber, text(v, "serial"));
    m.pdInfo.capacity = static_cast<U16>(num(v, "capacity")) & 0x7FFF;
    m.pdInfo.unitsTB = flag(v, "unitsTB") ? 1 : 0;
    if (flag(v, "errorRate")) {
        m.errorRate = 1;
        m.numErrors = static_cast<U16>(num(v, "numErrors"));
        m.timePeriod = static_cast<U16>(num(v, "timePeriod"));
    } else {
        m.badMediaErrCount = static_cast<U16>(num(v, "badMedia"));
        const Json& regions = member(v, "locality");
        for (size_t i = 0; regions.is_array() && i < regions.size(); ++i) {
            U64 n = 0;
            parseUnsigned(regions[i], n);
            m.locality[i] = static_cast<U8>(n);
        }
    }
    if (v.contains("box")) {
        m.pdExt.isValid = 1;
        m.pdExt.boxNumber = static_cast<U8>(num(v, "box")) & 0x7F;
    }
    const U8* bytes = reinterpret_cast<const U8*>(&m);
    return std::vector<U8>(bytes, bytes + sizeof(m));
}

static EventArgsMember degradedMediaArgs{"degradedMedia", checkDegradedMedia, layDegradedMedia};

}  // namespace

}  // namespace corbelixsim
