// The SAS domain behind a controller as its expanders see it. Each expander
// of the controller member "expanders" lists its PHYs in PHY order with what
// each is attached to: a controller PHY, a PHY of another expander, a port of
// a drive, or (on a virtual PHY) the SES target of its enclosure. The
// expanders answer SMP REPORT GENERAL, REPORT MANUFACTURER INFORMATION,
// DISCOVER and REPORT PHY ERROR LOG in the SAS-2 layouts; a request that
// names a controller port reaches only the expanders behind that port.
//
// Also here: the drive power list of the enclosure slots, built from the
// drives and the slots whose power is off ("slotPowerOff").
#include "sim/corbelix/SimExpanders.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"

namespace corbelixsim {

namespace {

constexpr size_t kMaxExpanderPhys = 255;
constexpr U8 kSmpResponseFrame = 0x41;
constexpr U8 kResultUnknownFunction = 0x01;
constexpr U8 kResultNoSuchPhy = 0x10;

struct Rate {
    const char* name;
    U8 code;
};
// Negotiated logical link rates of DISCOVER.
const Rate kRates[] = {{"1.5G", 0x8}, {"3G", 0x9}, {"6G", 0xA}, {"12G", 0xB}, {"22.5G", 0xC}};

const char* const kErrorKeys[] = {"invalidDwords", "disparityErrors", "lossOfDwordSync",
                                  "phyResets"};

void checkPhy(const Json& p, const std::string& at) {
    if (!p.is_object())
        throw ScenarioError(at + ": not an object");
    checkKnownKeys(p, {"controller", "expander", "phy", "drive", "path", "ses", "rate", "errors"},
                   at);
    checkUnsigned(p, "controller", 23, at);
    checkUnsigned(p, "expander", ~0ULL, at);
    checkUnsigned(p, "phy", kMaxExpanderPhys - 1, at);
    checkUnsigned(p, "drive", 0xFFFE, at);
    checkUnsigned(p, "path", 1, at);
    checkBool(p, "ses", at);
    int kinds = 0;
    for (const char* k : {"controller", "expander", "drive", "ses"})
        kinds += member(p, k).is_null() ? 0 : 1;
    if (kinds > 1)
        throw ScenarioError(at + ": one of controller, expander, drive or ses");
    if (!member(p, "expander").is_null() && member(p, "phy").is_null())
        throw ScenarioError(at + ".phy: the expander's PHY is needed");
    const Json& rate = member(p, "rate");
    if (!rate.is_null()) {
        bool known = false;
        for (const Rate& r : kRates)
            known = known || (rate.is_string() && rate.get_ref<const std::string&>() == r.name);
        if (!known)
            throw ScenarioError(at + ".rate: not one of 1.5G, 3G, 6G, 12G, 22.5G");
    }
    const Json& errors = member(p, "errors");
    if (!errors.is_null()) {
        if (!errors.is_object())
            throw ScenarioError(at + ".errors: not an object");
        checkKnownKeys(errors, {"invalidDwords", "disparityErrors", "lossOfDwordSync", "phyResets"},
                       at + ".errors");
        for (const char* k : kErrorKeys)
            checkUnsigned(errors, k, 0xFFFFFFFF, at + ".errors");
    }
}

void checkExpanders(const Json& list, const std::string& where) {
    if (!list.is_array())
        throw ScenarioError(where + ": not an array");
    std::set<U64> addresses;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!e.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(e,
                       {"sasAddress", "enclosure", "fanout", "zoning", "enclosureLogicalId",
                        "vendor", "product", "revision", "phys"},
                       at);
        checkUnsigned(e, "sasAddress", ~0ULL, at);
        if (member(e, "sasAddress").is_null() || num(e, "sasAddress") == 0)
            throw ScenarioError(at + ".sasAddress: required");
        if (!addresses.insert(num(e, "sasAddress")).second)
            throw ScenarioError(at + ".sasAddress: another expander has it");
        checkUnsigned(e, "enclosure", 0xFFFE, at);
        checkBool(e, "fanout", at);
        checkBool(e, "zoning", at);
        checkUnsigned(e, "enclosureLogicalId", ~0ULL, at);
        checkText(e, "vendor", 8, at);
        checkText(e, "product", 16, at);
        checkText(e, "revision", 4, at);
        checkArray(e, "phys", kMaxExpanderPhys, at);
        const Json& phys = member(e, "phys");
        for (size_t k = 0; phys.is_array() && k < phys.size(); ++k)
            checkPhy(phys[k], at + ".phys[" + std::to_string(k) + "]");
    }
}

static ControllerMember expandersMember{"expanders", checkExpanders};

const Json& expanderList(const Json& ctrl) {
    static const Json kEmpty = Json::array();
    const Json& list = member(ctrl, "expanders");
    return list.is_array() ? list : kEmpty;
}

const Json* expanderAt(const Json& ctrl, U64 sasAddress) {
    for (const Json& e : expanderList(ctrl)) {
        if (num(e, "sasAddress") == sasAddress)
            return &e;
    }
    return nullptr;
}

const Json& physOf(const Json& expander) {
    static const Json kEmpty = Json::array();
    const Json& phys = member(expander, "phys");
    return phys.is_array() ? phys : kEmpty;
}

// The expanders a request through controller port `port` reaches: those on
// a controller PHY of that port, and every expander cabled behind them.
bool reachesThroughPort(const Json& ctrl, U64 target, U8 port) {
    std::vector<U64> queue;
    const Json& ctrlPhys = member(ctrl, "phys");
    for (size_t i = 0; ctrlPhys.is_array() && i < ctrlPhys.size(); ++i) {
        const Json& p = ctrlPhys[i];
        if (!member(p, "port").is_null() && num(p, "port") == port &&
            expanderAt(ctrl, num(p, "sasAddress")))
            queue.push_back(num(p, "sasAddress"));
    }
    std::set<U64> seen(queue.begin(), queue.end());
    while (!queue.empty()) {
        const U64 at = queue.back();
        queue.pop_back();
        if (at == target)
            return true;
        for (const Json& p : physOf(*expanderAt(ctrl, at))) {
            const U64 next = num(p, "expander");
            if (next != 0 && expanderAt(ctrl, next) && seen.insert(next).second)
                queue.push_back(next);
        }
    }
    return false;
}

const Json* enclosureOf(const Json& ctrl, const Json& expander) {
    if (member(expander, "enclosure").is_null())
        return nullptr;
    const Json& list = member(ctrl, "enclosures");
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        if (num(list[i], "deviceId") == num(expander, "enclosure"))
            return &list[i];
    }
    return nullptr;
}

void putBigEndian(std::vector<U8>& out, size_t at, U64 value, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[at + i] = static_cast<U8>(value >> (8 * (n - 1 - i)));
}

void putPadded(std::vector<U8>& out, size_t at, size_t width, const std::string& value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = i < value.size() ? static_cast<U8>(value[i]) : ' ';
}

U8 rateOf(const Json& p) {
    const std::string name = text(p, "rate", "12G");
    for (const Rate& r : kRates) {
        if (name == r.name)
            return r.code;
    }
    return 0xB;
}

void reportGeneral(const Json& e, std::vector<U8>& r) {
    r.assign(76, 0);
    r[3] = 17;  // response length in dwords, without the CRC
    r[9] = static_cast<U8>(physOf(e).size());
    putBigEndian(r, 12, num(e, "enclosureLogicalId", num(e, "sasAddress")), 8);
    // Zoning supported, and enabled when the expander zones its PHYs.
    r[36] = static_cast<U8>(0x02 | (flag(e, "zoning") ? 0x01 : 0x00));
}

void manufacturerInfo(const Json& ctrl, const Json& e, std::vector<U8>& r) {
    const Json* encl = enclosureOf(ctrl, e);
    auto field = [&](const char* key) {
        if (!member(e, key).is_null())
            return text(e, key);
        return encl ? text(*encl, key) : std::string();
    };
    r.assign(64, 0);
    r[3] = 14;
    putPadded(r, 8, 8, field("vendor"));
    putPadded(r, 16, 16, field("product"));
    putPadded(r, 32, 4, field("revision"));
}

void discover(const Json& ctrl, const Json& e, U8 phy, std::vector<U8>& r) {
    r.assign(120, 0);
    r[3] = 0x1C;
    r[9] = phy;
    putBigEndian(r, 16, num(e, "sasAddress"), 8);
    const Json& p = physOf(e)[phy];
    U8 type = 0;
    U8 initiators = 0;
    U8 targets = 0;
    U64 attached = 0;
    U8 attachedPhy = 0;
    bool virtualPhy = false;
    if (!member(p, "controller").is_null()) {
        type = 1;
        initiators = 0x0E;  // SMP, STP and SSP initiator
        attached = num(ctrl, "sasAddress");
        attachedPhy = static_cast<U8>(num(p, "controller"));
    } else if (!member(p, "expander").is_null()) {
        const Json* other = expanderAt(ctrl, num(p, "expander"));
        if (other) {
            type = flag(*other, "fanout") ? 3 : 2;
            targets = 0x02;  // SMP target
            attached = num(p, "expander");
            attachedPhy = static_cast<U8>(num(p, "phy"));
        }
    } else if (!member(p, "drive").is_null()) {
        const ConfigRef cfg = liveConfig(ctrl);
        const CfgDrive* d = cfg->drive(static_cast<U16>(num(p, "drive")));
        const size_t path = static_cast<size_t>(num(p, "path"));
        if (d && !d->poweredOff && d->sasAddr[path] != 0) {
            type = 1;
            targets = d->intf == 3 ? 0x01 : 0x08;  // SATA device, or SSP target
            attached = d->sasAddr[path];
        }
    } else if (flag(p, "ses")) {
        const Json* encl = enclosureOf(ctrl, e);
        type = 1;
        targets = 0x08;
        attached = encl ? num(*encl, "sasAddress") : num(e, "sasAddress");
        attachedPhy = phy;
        virtualPhy = true;
    }
    r[12] = static_cast<U8>(type << 4);
    r[13] = type ? rateOf(p) : 0;
    r[14] = initiators;
    r[15] = targets;
    putBigEndian(r, 24, attached, 8);
    r[32] = attachedPhy;
    r[43] = virtualPhy ? 0x80 : 0x00;
}

void phyErrorLog(const Json& e, U8 phy, std::vector<U8>& r) {
    r.assign(32, 0);
    r[3] = 6;
    r[9] = phy;
    const Json& errors = member(physOf(e)[phy], "errors");
    for (size_t i = 0; i < 4; ++i)
        putBigEndian(r, 12 + 4 * i, num(errors, kErrorKeys[i]), 4);
}

}  // namespace

bool answerExpanderSmp(const Json& ctrl, U64 sasAddress, U8 port, const U8* request, U32 requestLen,
                       std::vector<U8>& response, U32* refusal) {
    const Json* e = expanderAt(ctrl, sasAddress);
    if (!e)
        return false;
    *refusal = status::kOk;
    if (port != QJ_SMP_NO_PORT && !reachesThroughPort(ctrl, sasAddress, port)) {
        *refusal = status::kFwDeviceNotFound;
        return true;
    }
    const U8 function = request[1];
    const size_t phys = physOf(*e).size();
    const bool namesPhy = function == 0x10 || function == 0x11;
    if (namesPhy && requestLen < 12) {
        *refusal = status::kFwInvalidParameter;
        return true;
    }
    if (namesPhy && request[9] >= phys) {
        response.assign(8, 0);
        response[2] = kResultNoSuchPhy;
    } else if (function == 0x00) {
        reportGeneral(*e, response);
    } else if (function == 0x01) {
        manufacturerInfo(ctrl, *e, response);
    } else if (function == 0x10) {
        discover(ctrl, *e, request[9], response);
    } else if (function == 0x11) {
        phyErrorLog(*e, request[9], response);
    } else {
        response.assign(8, 0);
        response[2] = kResultUnknownFunction;
    }
    response[0] = kSmpResponseFrame;
    response[1] = function;
    return true;
}

U32 drivePowerList(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    if (!identity(s, ctrl).pdOperations.supportDfcDevOff)
        return status::kFwInvalidDcmd;
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    // Slots in enclosure order, then slot order; drives attached directly last.
    std::vector<std::tuple<size_t, U16, U16, bool>> slots;
    for (const CfgDrive& d : cfg.drives) {
        const bool direct = d.enclosure == kNone;
        const size_t order = direct ? cfg.enclosures.size() : static_cast<size_t>(d.enclosure);
        const U16 encl =
            direct ? kNoDevice : cfg.enclosures[static_cast<size_t>(d.enclosure)].deviceId;
        slots.emplace_back(order, d.slot, encl, d.poweredOff);
    }
    std::sort(slots.begin(), slots.end());
    std::vector<U8> list(8 + sizeof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO) * slots.size(), 0);
    const U16 entries = static_cast<U16>(slots.size());
    const U16 size = static_cast<U16>(sizeof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO) * slots.size());
    std::memcpy(list.data() + offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, totalSize), &size, 2);
    std::memcpy(list.data() + offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, totalSlotCount),
                &entries, 2);
    for (size_t i = 0; i < slots.size(); ++i) {
        KX_ENCL_SLOT_DFC_DEV_POWER_INFO e;
        std::memset(&e, 0, sizeof(e));
        e.enclId = std::get<2>(slots[i]);
        e.slotIndex = std::get<1>(slots[i]);
        const bool off = std::get<3>(slots[i]);
        e.dfcDevOff.status = off ? 1 : 0;
        e.allowedOps.dfcDevOffPowerOn = off ? 1 : 0;
        e.allowedOps.dfcDevOffPowerOff = off ? 0 : 1;
        e.allowedOps.dfcDevOffPowerCycle = off ? 0 : 1;
        std::memcpy(list.data() + 8 + sizeof(e) * i, &e, sizeof(e));
    }
    if (reads)
        c.deliver(data, in.dataTransferLength, list.data(), list.size());
    return status::kOk;
}

}  // namespace corbelixsim
