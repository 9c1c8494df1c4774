// What a simulated controller tells of its power draw and the SBR record of
// its board (read through the raw-data request).
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPower.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimJson.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

constexpr size_t kSbrSize = 256;

void checkPowerUsage(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"milliwatts", "minimum", "maximum", "millivolts"}, where);
    for (const char* k : {"milliwatts", "minimum", "maximum", "millivolts"})
        checkUnsigned(value, k, 0xFFFF, where);
}

void checkSbr(const Json& value, const std::string& where) {
    std::vector<U8> bytes;
    if (!value.is_string() || !unhex(value.get<std::string>(), bytes) || bytes.size() > kSbrSize)
        throw ScenarioError(where + ": not a hex text of at most 256 bytes");
}

static ControllerMember powerUsageMember{"powerUsage", checkPowerUsage};
static ControllerMember sbrMember{"sbr", checkSbr};

// Only a board with a power monitor measures its draw.
U32 powerUsage(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    if (!identity(s, ctrl).hwPresent.powerMonitor)
        return OXU_STAT_NO_HW_PRESENT;
    const Json& p = member(ctrl, "powerUsage");
    KX_CTRL_POWER_USAGE usage;
    std::memset(&usage, 0, sizeof usage);
    usage.size = sizeof usage;
    usage.seqNum = 1;
    usage.powerUsed.minimum = static_cast<U16>(num(p, "minimum"));
    usage.powerUsed.maximum = static_cast<U16>(num(p, "maximum"));
    usage.powerUsed.actualPowerUsed = static_cast<U16>(num(p, "milliwatts"));
    usage.powerUsed.actualVoltage = static_cast<U16>(num(p, "millivolts"));
    return answer(c, in, data, reads, &usage, sizeof usage);
}

// Mailbox byte 0 names the data set (only the SBR is kept), word 2 the bytes
// wanted, which the transfer must hold after the 7-byte head.
// Set 1: `wanted` bytes of the battery's gas-gauge EEPROM from the offset in
// mailbox bytes 4-5. A cache-protection module has no gas gauge.
U32 gasGaugeData(Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    const Json& packs = member(ctrl, "energyPacks");
    if (!packs.is_array() || packs.empty())
        return OXU_STAT_NO_HW_PRESENT;
    const Json& pack = packs[0];
    if (text(pack, "kind") != "battery")
        return status::kFwInvalidCmd;
    std::vector<U8> eeprom;
    const Json& stored = member(pack, "gasGaugeEeprom");
    if (stored.is_string())
        unhex(stored.get<std::string>(), eeprom);
    eeprom.resize(256, 0);
    const U32 offset = in.mbox.s[2];
    const U32 wanted = in.mbox.w[2];
    if (wanted == 0 || offset + wanted > eeprom.size() ||
        in.dataTransferLength < KX_RAW_DATA_HEAD_SIZE + wanted)
        return status::kFwInvalidParameter;
    std::vector<U8> bytes(KX_RAW_DATA_HEAD_SIZE + wanted, 0);
    std::memcpy(bytes.data(), &wanted, sizeof wanted);
    std::memcpy(bytes.data() + KX_RAW_DATA_HEAD_SIZE, eeprom.data() + offset, wanted);
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

U32 rawData(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    if (in.mbox.b[0] == 1)
        return gasGaugeData(c, ctrl, in, data, reads);
    const U32 wanted = in.mbox.w[2];
    if (in.mbox.b[0] != KX_RAW_DATA_SET_SBR || wanted == 0 || wanted > kSbrSize ||
        in.dataTransferLength < KX_RAW_DATA_HEAD_SIZE + wanted)
        return status::kFwInvalidParameter;
    std::vector<U8> sbr;
    const Json& stored = member(ctrl, "sbr");
    if (stored.is_string())
        unhex(stored.get<std::string>(), sbr);
    sbr.resize(kSbrSize, 0);
    std::vector<U8> bytes(KX_RAW_DATA_HEAD_SIZE + wanted, 0);
    std::memcpy(bytes.data(), &wanted, sizeof wanted);
    std::memcpy(bytes.data() + KX_RAW_DATA_HEAD_SIZE, sbr.data(), wanted);
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

static DcmdRegistration registration{
    {KX_DCMD_CTRL_POWER_USAGE_THROTTLE, powerUsage},
    {KX_DCMD_CTRL_RAW_DATA_GET, rawData},
};

// The built-in first board draws 7.35 W at 12 V and carries an SBR record.
static DefaultControllerPatch defaults{0, R"JSON({
  "powerUsage": { "milliwatts": 7350, "minimum": 5200, "maximum": 9800, "millivolts": 12000 },
  "sbr": "5342520100010002a0100000cafe0000000000000000000000000000000000004b58333530302d3136690000000000000000000000000000000000000000000010000000080000000c000000020000000100000000000000000000000000000000ff00ff00ff00ff00"
})JSON"};
static DefaultCapabilityBits powerMonitorBit{0, "hwPresent", 1u << 13};

}  // namespace

}  // namespace corbelixsim
