// The firmware's secure-boot state and the few sizing counts of the
// controller information that no other area keeps: the drives a board spins
// up within a minute, the disk groups it can transport and the largest SSD
// cache it can configure. Both are read-only fields of KX_CTRL_INFO.
#include <string>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr const char* kSecureBoot = "secureBoot";
constexpr const char* kSizing = "sizing";
constexpr U64 kU8Max = 0xFF;
constexpr U64 kU16Max = 0xFFFF;

void requireObject(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
}

void checkSecureBoot(const Json& value, const std::string& where) {
    requireObject(value, where);
    checkKnownKeys(value,
                   {"softSecure", "hardSecure", "enabled", "keyUpdatePending", "keySlotsRemaining"},
                   where);
    for (const char* k : {"softSecure", "hardSecure", "enabled", "keyUpdatePending"})
        checkBool(value, k, where);
    checkUnsigned(value, "keySlotsRemaining", kU8Max, where);
}

void checkSizing(const Json& value, const std::string& where) {
    requireObject(value, where);
    checkKnownKeys(value, {"maxDAPdCountSpinup60", "maxTransportableVDs", "maxConfigurableSSCSize"},
                   where);
    checkUnsigned(value, "maxDAPdCountSpinup60", kU8Max, where);
    // Sixteen bits over the low byte and the byte after it.
    checkUnsigned(value, "maxTransportableVDs", kU16Max, where);
    checkUnsigned(value, "maxConfigurableSSCSize", kU16Max, where);
}

void fillSecureBoot(const Json& ctrl, KX_CTRL_INFO& info) {
    const Json& sb = member(ctrl, kSecureBoot);
    info.secureBootDetails.softSecure = flag(sb, "softSecure") ? 1 : 0;
    info.secureBootDetails.hardSecure = flag(sb, "hardSecure") ? 1 : 0;
    info.secureBootDetails.secureBootEnabled = flag(sb, "enabled") ? 1 : 0;
    info.secureBootDetails.keyUpdatePending = flag(sb, "keyUpdatePending") ? 1 : 0;
    info.secureBootHashSlotsRemaining = static_cast<U8>(num(sb, "keySlotsRemaining"));

    const Json& sizing = member(ctrl, kSizing);
    info.maxDAPdCountSpinup60 = static_cast<U8>(num(sizing, "maxDAPdCountSpinup60"));
    const U64 transportable = num(sizing, "maxTransportableVDs");
    info.maxTransportableVDs = static_cast<U8>(transportable);
    info.maxTransportableVDsMsb = static_cast<U8>(transportable >> 8);
    info.maxConfigurableSSCSize = static_cast<U16>(num(sizing, "maxConfigurableSSCSize"));
}

static ControllerMember secureBootMember{kSecureBoot, checkSecureBoot};
static ControllerMember sizingMember{kSizing, checkSizing};
static CtrlInfoFiller secureBootFiller{fillSecureBoot};

// The tri-mode board spins up at most eight direct-attached drives a minute.
static DefaultControllerPatch spinupPatch{0, R"JSON({
  "sizing": { "maxDAPdCountSpinup60": 8 }
})JSON"};

}  // namespace

}  // namespace corbelixsim
