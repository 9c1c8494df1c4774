// What the board reports of its hardware beyond the identity: the second
// manufacturing record (the FRU numbers of the energy pack and of the
// transportable cache-memory module and a custom serial number, from the
// controller's member "fru"; a stored record "KX_MFC_MFG_2" wins) and the
// memory error counters of the controller information ("memoryErrors").
#include <cstring>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcMfg2.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

void checkFru(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"energyPack", "cacheModule", "customSerialNumber"}, where);
    checkText(value, "energyPack", sizeof(KX_MFC_MFG_2::batteryFRU), where);
    checkText(value, "cacheModule", sizeof(KX_MFC_MFG_2::rkpFRU), where);
    checkText(value, "customSerialNumber", sizeof(KX_MFC_MFG_2::customSN), where);
}

void checkMemoryErrors(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"correctable", "uncorrectable", "eccBucket"}, where);
    for (const char* key : {"correctable", "uncorrectable", "eccBucket"})
        checkUnsigned(value, key, 0xFFFF, where);
}

void fillMemoryErrors(const Json& ctrl, KX_CTRL_INFO& info) {
    const Json& errors = member(ctrl, "memoryErrors");
    info.memCorrectableErrorCount = static_cast<U16>(num(errors, "correctable"));
    info.memUnCorrectableErrorCount = static_cast<U16>(num(errors, "uncorrectable"));
    info.eccBucketCount = static_cast<U16>(num(errors, "eccBucket"));
}

U32 readMfcMfg2(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    KX_MFC_MFG_2 mfg;
    std::memset(&mfg, 0, sizeof(mfg));
    std::vector<U8> stored;
    const Json& fru = member(ctrl, "fru");
    if (storedRecord(ctrl, "KX_MFC_MFG_2", sizeof(mfg), stored)) {
        std::memcpy(&mfg, stored.data(), sizeof(mfg));
    } else if (!fru.is_null()) {
        putText(mfg.batteryFRU, sizeof(mfg.batteryFRU), text(fru, "energyPack"));
        putText(mfg.rkpFRU, sizeof(mfg.rkpFRU), text(fru, "cacheModule"));
        putText(mfg.customSN, sizeof(mfg.customSN), text(fru, "customSerialNumber"));
    }
    return answer(c, in, data, reads, &mfg, sizeof(mfg));
}

static ControllerMember fruMember{"fru", checkFru};
static ControllerMember memoryErrorsMember{"memoryErrors", checkMemoryErrors};
static CtrlInfoFiller memoryErrorsFiller{fillMemoryErrors};

static DcmdRegistration registration{
    {KX_DCMD_CTRL_MFC_MFG_2_GET, readMfcMfg2},
};

// The first board's cache-protection module, whose FRU number fills the
// field, and a few corrected memory errors.
static DefaultControllerPatch firstBoard{0, R"JSON({
  "fru": { "energyPack": "05-50061", "cacheModule": "05-50062" },
  "memoryErrors": { "correctable": 3, "eccBucket": 1 }
})JSON"};

}  // namespace

}  // namespace corbelixsim
