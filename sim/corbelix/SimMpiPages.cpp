// MPI configuration pages through the page pass-through and the page read of
// the controller group (SAS PHY page 1, manufacturing page 8, the extended
// manufacturing pages, security page 0 of a certificate slot), and the
// platform-security certificate slots those pages show: CSR export,
// certificate-chain import and slot invalidation. Pages carry their lengths
// in 32-bit words as MPI does; manufacturing page 8 keeps a current and a
// non-volatile copy.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// These two are the largest values the scenario checks accept for 8-bit and 32-bit fields. The
// page builders later cast the numbers to those widths, so the checks are what keeps a cast from
// cutting a value.
constexpr U64 kU8 = 0xFF;
constexpr U64 kU32 = 0xFFFFFFFF;
constexpr U32 kOkCertNotPresent = 170;  // the slot's security page holds no certificate
constexpr U32 kFwWrongState = OXU_STAT_WRONG_STATE;

// The stride of the device records on manufacturing page 8, used alike for building the page, for
// taking a written page apart and for bounding the scenario's texts.
constexpr size_t kMfg8DeviceBytes = sizeof(IOC_CONFIG_PAGE_MFG_8_ISTWI_DEVICE);
// Bounds the body of an extended manufacturing page, without its header, which findPage puts in
// front.
constexpr size_t kMaxExtPageBytes = 4096;
constexpr U8 kMaxSlotGroups = 8;
// Taken from the request record, so a chain in a scenario and a chain sent by the host have the
// same limit. securityPage copies a chain without a bound of its own and has 4264 - 168 = 4096
// bytes for it, so this size must stay within that.
constexpr size_t kCertChainBytes = sizeof(KX_CTRL_PSEC_CER_CHAIN_REQ::cerChainData);

// Extended manufacturing page 50: the slot geometry and one algorithm record
// per slot group.
constexpr U8 kSlotPage = 50;
constexpr size_t kSlotPageBytes = 176;
// The records start at byte 16 and fill the page exactly: 16 + 8 * 20 = 176. Change one of these
// numbers and the page size must follow, since put checks no bounds.
constexpr size_t kSlotPageGroups = 8, kSlotPageAlgos = 16, kAlgoRecordBytes = 20;

// Security page 0 of a slot (4264 bytes).
constexpr size_t kSecPageBytes = 4264;
// Byte offsets within the page. The chain length takes two bytes (10 and 11), the two algorithm
// masks four bytes each, and the chain runs from byte 168 towards the end of the page.
constexpr size_t kSecSlotGroup = 8, kSecSlot = 9, kSecChainLength = 10, kSecFlags = 12,
                 kSecAsym = 16, kSecHash = 20, kSecChain = 168;
// The sealed bit has the same value in the flags of an import request, where importChain accepts
// no other bit.
constexpr U8 kSecFlagSealed = 0x01, kSecFlagHoldsChain = 0x04;

// A member that is absent or not a string gives an empty vector, so callers need no null test.
// Whether the text is valid hex is settled earlier, by the scenario checks, and is not reported
// here.
std::vector<U8> hexOf(const Json& v) {
    std::vector<U8> out;
    if (v.is_string())
        unhex(v.get_ref<const std::string&>(), out);
    return out;
}

void checkHex(const Json& obj, const char* key, size_t maxBytes, size_t unit,
              const std::string& where) {
    const Json& v = member(obj, key);
    // An absent member passes. A caller that needs one has to ask for it separately, as
    // checkPlatformSecurity does for a certificate's chain.
    if (v.is_null())
        return;
    std::vector<U8> bytes;
    if (!v.is_string() || !unhex(v.get_ref<const std::string&>(), bytes))
        throw ScenarioError(where + "." + key + ": not a hex text");
    if (bytes.size() > maxBytes)
        throw ScenarioError(where + "." + key + ": longer than " + std::to_string(maxBytes) +
                            " bytes");
    // Page lengths are counted in whole words, so a body of 10 bytes with a unit of 4 leaves 2
    // over and is refused. A unit of 1 accepts every length.
    if (bytes.size() % unit != 0)
        throw ScenarioError(where + "." + key + ": not a whole number of " +
                            std::to_string(unit) + "-byte units");
}

// The outer object describes the non-volatile copy of the page and may hold a nested "current"
// object with the same fields. The nested call passes false, which makes "current" an unknown key
// there and ends the recursion after one level.
void checkMfg8(const Json& m, const std::string& where, bool outer) {
    if (!m.is_object())
        throw ScenarioError(where + ": not an object");
    if (outer)
        checkKnownKeys(m, {"version", "controllerInfo", "devices", "current"}, where);
    else
        checkKnownKeys(m, {"version", "controllerInfo", "devices"}, where);
    checkUnsigned(m, "version", kU8, where);
    checkArray(m, "controllerInfo", 3, where);
    const Json& info = member(m, "controllerInfo");
    // The array test in the loop condition covers an absent member: the loop then runs zero times
    // instead of reading the size of a null.
    for (size_t i = 0; info.is_array() && i < info.size(); ++i) {
        U64 n = 0;
        if (!parseUnsigned(info[i], n) || n > kU32)
            throw ScenarioError(where + ".controllerInfo[" + std::to_string(i) +
                                "]: not a 32-bit number");
    }
    checkArray(m, "devices", KX_MFG_PAGE_8_MAX_DEVICES, where);
    const Json& devices = member(m, "devices");
    for (size_t i = 0; devices.is_array() && i < devices.size(); ++i) {
        // A text shorter than a device record is accepted, because mfg8Bytes leaves the rest of
        // that record zero. A longer one would run into the next record, or past the page for the
        // last device.
        std::vector<U8> bytes;
        if (!devices[i].is_string() || !unhex(devices[i].get_ref<const std::string&>(), bytes) ||
            bytes.size() > kMfg8DeviceBytes)
            throw ScenarioError(where + ".devices[" + std::to_string(i) +
                                "]: not a hex text of at most 20 bytes");
    }
    if (outer && !member(m, "current").is_null())
        checkMfg8(member(m, "current"), where + ".current", false);
}

void checkMpiPages(const Json& p, const std::string& where) {
    if (!p.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(p, {"sasPhy1", "manufacturing8", "extManufacturing"}, where);
    // The limit of 24 matches the cap that phyCount puts on the PHY table; the length of this list
    // is used there without a cap of its own.
    checkArray(p, "sasPhy1", 24, where);
    const Json& phys = member(p, "sasPhy1");
    for (size_t i = 0; phys.is_array() && i < phys.size(); ++i) {
        const std::string at = where + ".sasPhy1[" + std::to_string(i) + "]";
        if (!phys[i].is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(phys[i], {"invalidDword", "disparityErrors", "lossDwordSync", "phyResetProblem"},
                       at);
        for (const char* k : {"invalidDword", "disparityErrors", "lossDwordSync", "phyResetProblem"})
            checkUnsigned(phys[i], k, kU32, at);
    }
    if (!member(p, "manufacturing8").is_null())
        checkMfg8(member(p, "manufacturing8"), where + ".manufacturing8", true);
    checkObject(p, "extManufacturing", where);
    const Json& ext = member(p, "extManufacturing");
    // The object's keys are the page numbers. Each key is wrapped as a JSON string so that
    // parseUnsigned can read it. findPage looks a page up by its decimal text, so page 49 has to
    // stand under "49".
    for (auto it = ext.begin(); ext.is_object() && it != ext.end(); ++it) {
        U64 n = 0;
        if (!parseUnsigned(Json(it.key()), n) || n > kU8)
            throw ScenarioError(where + ".extManufacturing." + it.key() + ": not a page number 0-255");
        // The text is the page without its header, and the header's length field counts words,
        // hence the word unit.
        checkHex(ext, it.key().c_str(), kMaxExtPageBytes, KX_MPI2_PAGE_WORD, where + ".extManufacturing");
    }
}

// Checks the slot geometry first and then the certificates against it, so that the handlers can
// rely on every listed certificate lying in an existing slot and holding at least one byte of
// chain.
void checkPlatformSecurity(const Json& p, const std::string& where) {
    if (!p.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(p, {"slotGroups", "slots", "algorithms", "certificates", "csrLength"}, where);
    checkUnsigned(p, "slotGroups", kMaxSlotGroups, where);
    // The length may exceed what an answer can hold, since exportCsr reports it as the claimed
    // length. The limit is that of the 16-bit field it is written to.
    checkUnsigned(p, "csrLength", 0xFFFF, where);
    checkUnsigned(p, "slots", kU8, where);
    checkArray(p, "algorithms", kMaxSlotGroups, where);
    const Json& algos = member(p, "algorithms");
    for (size_t i = 0; algos.is_array() && i < algos.size(); ++i) {
        const std::string at = where + ".algorithms[" + std::to_string(i) + "]";
        if (!algos[i].is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(algos[i], {"asym", "hash"}, at);
        checkUnsigned(algos[i], "asym", kU32, at);
        checkUnsigned(algos[i], "hash", kU32, at);
    }
    checkArray(p, "certificates", kMaxSlotGroups * kU8, where);
    const Json& certs = member(p, "certificates");
    // Slots already seen, as group and slot. The lookups stop at the first match, so a second
    // entry for the same slot would be hidden by the first; it is refused instead.
    std::set<std::pair<U64, U64>> seen;
    for (size_t i = 0; certs.is_array() && i < certs.size(); ++i) {
        const std::string at = where + ".certificates[" + std::to_string(i) + "]";
        const Json& c = certs[i];
        if (!c.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(c, {"slotGroup", "slot", "chain", "sealed", "chainLength"}, at);
        checkUnsigned(c, "chainLength", 0xFFFF, at);
        // The bounds follow the geometry given above: with two slot groups, groups 0 and 1 are
        // accepted. Geometry left out counts as one group of one slot, here as in slotInRange and
        // slotPage.
        checkUnsigned(c, "slotGroup", num(p, "slotGroups", 1) - 1, at);
        checkUnsigned(c, "slot", num(p, "slots", 1) - 1, at);
        checkHex(c, "chain", kCertChainBytes, 1, at);
        // checkHex lets a missing chain through, but an entry in this list means an occupied slot,
        // and an empty slot is expressed by having no entry. An entry without chain bytes would
        // contradict that.
        if (hexOf(member(c, "chain")).empty())
            throw ScenarioError(at + ".chain: missing");
        checkBool(c, "sealed", at);
        if (!seen.insert({num(c, "slotGroup"), num(c, "slot")}).second)
            throw ScenarioError(at + ": slot given twice");
    }
}

// Both checks are handed over while static objects are constructed, before main runs; no code here
// calls them directly.
static ControllerMember mpiPagesMember{"mpiPages", checkMpiPages};
static ControllerMember platformSecurityMember{"platformSecurity", checkPlatformSecurity};

// Copies a value into a page at a byte offset, in the host's byte order. The type of the value
// decides how many bytes are written, which is why callers cast to U16 or U32. Nothing checks the
// bounds: at plus the size of the value must lie within the vector.
template <typename T>
void put(std::vector<U8>& bytes, size_t at, T value) {
    // memcpy because an offset into the byte vector need not be aligned for the type.
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// ---- The pages ----

struct Page {
    std::vector<U8> bytes;  // header included
    bool mfg8 = false;      // the one page the host may write
};

// Writes the header over the start of a page that already has its final size, since the length is
// taken from the vector. Call it after the body is in place or the room for it is reserved; the
// vector must be at least as long as the header.
void extendedHeader(std::vector<U8>& bytes, U8 number, U8 extType) {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER h;
    std::memset(&h, 0, sizeof(h));
    h.PageNumber = number;
    h.PageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    // Whole words, header included: the slot page gives 176 / 4 = 44, a security page 4264 / 4 =
    // 1066. The latter would not fit the single length byte of an ordinary page header.
    h.ExtPageLength = static_cast<U16>(bytes.size() / KX_MPI2_PAGE_WORD);
    h.ExtPageType = extType;
    std::memcpy(bytes.data(), &h, sizeof(h));
}

// Builds the page from its structured form; mfg8Member is the way back. The vector starts as
// zeros, so whatever the scenario leaves out, reserved bytes included, reads as zero.
std::vector<U8> mfg8Bytes(const Json& m) {
    const Json& devices = member(m, "devices");
    const U32 n = devices.is_array() ? static_cast<U32>(devices.size()) : 0;
    std::vector<U8> bytes(kxMfgPage8Size(n), 0);
    MPI2_CONFIG_PAGE_HEADER h{static_cast<U8>(num(m, "version")),
                              static_cast<U8>(bytes.size() / KX_MPI2_PAGE_WORD), 8,
                              KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING};
    std::memcpy(bytes.data(), &h, sizeof(h));
    const Json& info = member(m, "controllerInfo");
    for (size_t i = 0; info.is_array() && i < info.size(); ++i) {
        U64 v = 0;
        // The result is not tested because these values have passed checkMfg8 or were written by
        // mfg8Member; v would stay 0 otherwise.
        parseUnsigned(info[i], v);
        put(bytes, offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, ControllerInfo) + 4 * i, static_cast<U32>(v));
    }
    bytes[offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices)] = static_cast<U8>(n);
    for (U32 i = 0; i < n; ++i) {
        const std::vector<U8> dev = hexOf(devices[i]);
        // Device i starts i records after the first. A short text fills only the front of its
        // record and the zeros behind it remain.
        std::copy(dev.begin(), dev.end(),
                  bytes.begin() + offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, IstwiDevInfo) +
                      i * kMfg8DeviceBytes);
    }
    return bytes;
}

// The structured form of a written page 8 (its reserved bytes are zero).
Json mfg8Member(const U8* page, U32 devices) {
    // The caller must have matched the device count to the length of the page, because the loops
    // read that many records without a bound. configPage passes either a body that validMfg8Write
    // accepted or a page that mfg8Bytes built.
    Json m = Json::object();
    m["version"] = page[0];
    Json info = Json::array();
    for (size_t i = 0; i < 3; ++i) {
        U32 v = 0;
        std::memcpy(&v, page + offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, ControllerInfo) + 4 * i, 4);
        // Kept as hexadecimal text, the form the default scenario uses too, which parseUnsigned
        // reads back when the page is built again.
        info.push_back(hex32(v));
    }
    m["controllerInfo"] = info;
    Json list = Json::array();
    for (U32 i = 0; i < devices; ++i)
        list.push_back(hex(page + offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, IstwiDevInfo) +
                               i * kMfg8DeviceBytes,
                           kMfg8DeviceBytes));
    m["devices"] = list;
    return m;
}

// Gives the scenario's member, or null when the controller does not report platform security.
// Callers test for null alone, so an unsupported feature and a missing member look the same to the
// host.
const Json& platformSecurity(Session& s, const Json& ctrl) {
    // Static, because the function returns a reference that has to outlive the call.
    static const Json kNone;
    if (!identity(s, ctrl).adapterOperationExt.adapterOperations5.supportPlatformSec)
        return kNone;
    return member(ctrl, "platformSecurity");
}

// Finds the entry of a slot, or null for an empty slot. The pointer leads into the scenario
// document, so it must not be used after the certificate list has been changed.
const Json* certificate(const Json& psec, U8 group, U8 slot) {
    const Json& certs = member(psec, "certificates");
    for (size_t i = 0; certs.is_array() && i < certs.size(); ++i) {
        if (num(certs[i], "slotGroup") == group && num(certs[i], "slot") == slot)
            return &certs[i];
    }
    return nullptr;
}

std::vector<U8> slotPage(const Json& psec) {
    std::vector<U8> bytes(kSlotPageBytes, 0);
    extendedHeader(bytes, kSlotPage, KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING);
    const Json& algos = member(psec, "algorithms");
    bytes[8] = static_cast<U8>(num(psec, "slotGroups", 1));
    bytes[9] = static_cast<U8>(num(psec, "slots", 1));
    bytes[12] = static_cast<U8>(algos.is_array() ? algos.size() : 0);
    // Bounded by the page's room as well as by the list. Each record holds the asymmetric mask
    // and, four bytes on, the hash mask: for group 1 they land at 16 + 20 = 36 and at 40.
    for (size_t i = 0; algos.is_array() && i < algos.size() && i < kSlotPageGroups; ++i) {
        put(bytes, kSlotPageAlgos + i * kAlgoRecordBytes, static_cast<U32>(num(algos[i], "asym")));
        put(bytes, kSlotPageAlgos + i * kAlgoRecordBytes + 4, static_cast<U32>(num(algos[i], "hash")));
    }
    return bytes;
}

// Called for an occupied slot only, which is why the flag for a held chain is set without a test.
// The caller has also checked group and slot against the geometry.
std::vector<U8> securityPage(const Json& psec, U8 group, U8 slot, const Json& cert) {
    std::vector<U8> bytes(kSecPageBytes, 0);
    extendedHeader(bytes, 0, KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY);
    const std::vector<U8> chain = hexOf(member(cert, "chain"));
    bytes[kSecSlotGroup] = group;
    bytes[kSecSlot] = slot;
    // A firmware may claim another length than the chain it holds.
    put(bytes, kSecChainLength, static_cast<U16>(num(cert, "chainLength", chain.size())));
    bytes[kSecFlags] = kSecFlagHoldsChain | (flag(cert, "sealed") ? kSecFlagSealed : 0);
    const Json& algos = member(psec, "algorithms");
    // A group without an algorithm record keeps zeros in both masks.
    if (algos.is_array() && group < algos.size()) {
        put(bytes, kSecAsym, static_cast<U32>(num(algos[group], "asym")));
        put(bytes, kSecHash, static_cast<U32>(num(algos[group], "hash")));
    }
    std::copy(chain.begin(), chain.end(), bytes.begin() + kSecChain);
    return bytes;
}

// The PHYs of the controller's PHY table (a preset record stands in for the
// "phys" member), or as many as have counters when that is more.
U32 phyCount(const Json& ctrl) {
    std::vector<U8> stored;
    U32 table = 0;
    // The count is read from the first four bytes of a stored record, and such a record takes
    // precedence over the "phys" list.
    if (storedRecord(ctrl, "KX_SAS_PHY_CONNECTIONS", sizeof(KX_SAS_PHY_CONNECTIONS), stored))
        std::memcpy(&table, stored.data(), sizeof(table));
    else if (member(ctrl, "phys").is_array())
        table = static_cast<U32>(member(ctrl, "phys").size());
    const Json& counters = member(member(ctrl, "mpiPages"), "sasPhy1");
    const U32 listed = counters.is_array() ? static_cast<U32>(counters.size()) : 0;
    // The table's count is capped at 24 before the comparison. A table of 40 with 8 counters gives
    // 24; no table and 8 counters give 8, so PHYs with counters can be read even if the table does
    // not list them.
    return std::max(std::min<U32>(table, 24), listed);
}

// A PHY that exists but has no counters in the scenario gives a page of zeros behind the header.
// The range check is left to findPage.
std::vector<U8> sasPhy1(const Json& ctrl, U32 phy) {
    std::vector<U8> bytes(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_1), 0);
    extendedHeader(bytes, 1, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY);
    const Json& counters = member(member(ctrl, "mpiPages"), "sasPhy1");
    if (counters.is_array() && phy < counters.size()) {
        const Json& p = counters[phy];
        put(bytes, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, InvalidDwordCount),
            static_cast<U32>(num(p, "invalidDword")));
        put(bytes, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, RunningDisparityErrorCount),
            static_cast<U32>(num(p, "disparityErrors")));
        put(bytes, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, LossDwordSynchCount),
            static_cast<U32>(num(p, "lossDwordSync")));
        put(bytes, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, PhyResetProblemCount),
            static_cast<U32>(num(p, "phyResetProblem")));
    }
    return bytes;
}

// The page the head names; 0 with the page, else the firmware's status (170
// for a certificate slot that holds nothing), *ioc the MPI status.
U32 findPage(Session& s, const Json& ctrl, const KX_SAS_CONFIG_PAGE& h, bool nvram, Page& out,
             U16& ioc) {
    // Set in advance because most refusals below mean an invalid page; the other cases overwrite
    // it. On success the value is left as it is and must not be used: configPage writes the
    // success status itself.
    ioc = KX_MPI2_IOCSTATUS_CONFIG_INVALID_PAGE;
    const Json& pages = member(ctrl, "mpiPages");
    const U8 type = h.pageType & KX_MPI2_CONFIG_PAGETYPE_MASK;
    if (type == KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING) {
        if (h.pageNumber != 8 || h.pageAddress != 0)
            return status::kFwInvalidParameter;
        const Json& m = member(pages, "manufacturing8");
        const Json& current = member(m, "current");
        // The member itself is the non-volatile copy. A "current" object exists once the two may
        // differ; without it the non-volatile copy serves for both. Header reads and writes of the
        // current page also take this choice.
        out.bytes = mfg8Bytes(!nvram && !current.is_null() ? current : m);
        out.mfg8 = true;
        return status::kOk;
    }
    if (type != KX_MPI2_CONFIG_PAGETYPE_EXTENDED) {
        ioc = KX_MPI2_IOCSTATUS_CONFIG_INVALID_TYPE;
        return status::kFwInvalidParameter;
    }
    switch (h.extPageType) {
        case KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY: {
            // The older form numbers each chip's PHYs from 0.
            const U32 phy = h.mpiGenVersion == 0 ? h.chipIndex * 8u + h.pageAddress : h.pageAddress;
            // With the older form, chip 1 and address 3 name PHY 1 * 8 + 3 = 11, and an address
            // above 7 would reach into the next chip's range. The newer form uses the address as
            // the PHY number.
            if (h.pageNumber != 1 || (h.mpiGenVersion == 0 && h.pageAddress > 7) ||
                phy >= phyCount(ctrl))
                return status::kFwInvalidParameter;
            out.bytes = sasPhy1(ctrl, phy);
            return status::kOk;
        }
        case KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING: {
            if (h.pageAddress != 0)
                return status::kFwInvalidParameter;
            // A body given in the scenario wins over a generated page, for page 50 as well, and
            // does not depend on support for platform security.
            const Json& body = member(member(pages, "extManufacturing"), std::to_string(h.pageNumber).c_str());
            if (!body.is_null()) {
                const std::vector<U8> b = hexOf(body);
                // Room for the header comes first, then the body, and the header is written last
                // because its length counts both. An 8-byte body behind the 8-byte header makes 16
                // bytes, or 4 words.
                out.bytes.assign(sizeof(MPI2_CONFIG_EXTENDED_PAGE_HEADER), 0);
                out.bytes.insert(out.bytes.end(), b.begin(), b.end());
                extendedHeader(out.bytes, h.pageNumber, h.extPageType);
                return status::kOk;
            }
            const Json& psec = platformSecurity(s, ctrl);
            if (h.pageNumber != kSlotPage || psec.is_null())
                return status::kFwInvalidParameter;
            out.bytes = slotPage(psec);
            return status::kOk;
        }
        case KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY: {
            const Json& psec = platformSecurity(s, ctrl);
            // The low half of the address holds the slot group in its upper byte and the slot in
            // its lower one; the high half must be 0x1000. So 0x10000102 asks for group 1, slot 2.
            const U8 group = static_cast<U8>(h.pageAddress >> 8), slot = static_cast<U8>(h.pageAddress);
            if (psec.is_null() || h.pageNumber != 0 || (h.pageAddress & 0xFFFF0000u) != 0x10000000u ||
                group >= num(psec, "slotGroups", 1) || slot >= num(psec, "slots", 1))
                return status::kFwInvalidParameter;
            const Json* cert = certificate(psec, group, slot);
            if (!cert) {
                // An empty slot is not an MPI error. Success here together with the firmware
                // status tells the host that the slot exists but holds no certificate, unlike a
                // slot outside the geometry.
                ioc = KX_MPI2_IOCSTATUS_SUCCESS;
                return kOkCertNotPresent;
            }
            out.bytes = securityPage(psec, group, slot, *cert);
            return status::kOk;
        }
    }
    // Reached by extended page types that the switch does not list.
    ioc = KX_MPI2_IOCSTATUS_CONFIG_INVALID_TYPE;
    return status::kFwInvalidParameter;
}

// A write of page 8 must carry the page whole: its header as the page has
// it, its length in words in the request, a device count that its length
// holds, and zeros where the page reserves bytes.
bool validMfg8Write(const KX_SAS_CONFIG_PAGE& h, const U8* page, U32 bytes, const Page& now) {
    // The minimum length comes first, as the reads below index into the page without further
    // tests. The length is then checked against the request's head, and below against the page's
    // own header and its device count.
    if (bytes < kxMfgPage8Size(1) || bytes % KX_MPI2_PAGE_WORD != 0 ||
        h.pageLength != bytes / KX_MPI2_PAGE_WORD)
        return false;
    const U8 devices = page[offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices)];
    // The version must be that of the copy being written, current or non-volatile, so a write
    // cannot change it. The count is limited before the page size is worked out from it.
    if (page[0] != now.bytes[0] || page[1] != h.pageLength || page[2] != 8 ||
        page[3] != KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING || devices > KX_MFG_PAGE_8_MAX_DEVICES ||
        kxMfgPage8Size(devices) != bytes)
        return false;
    // The device count lies among the reserved bytes that this range covers, so it is the one byte
    // left out of the zero test.
    for (size_t i = offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, Reserved2);
         i < offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, IstwiDevInfo); ++i) {
        if (i != offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices) && page[i] != 0)
            return false;
    }
    // A page without devices still has room for one, which stays empty.
    if (devices == 0) {
        for (size_t i = offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, IstwiDevInfo); i < bytes; ++i) {
            if (page[i] != 0)
                return false;
        }
    }
    return true;
}

// Serves both the pass-through and the read-only page request. The transfer starts with a head
// that names the page and the action; the page follows it. The head is checked, findPage produces
// the page, and then a write is stored or a reply is built.
U32 configPage(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    const U32 length = in.dataTransferLength;
    if (length < KX_SAS_CONFIG_PAGE_HEAD)
        return status::kFwInvalidParameter;
    KX_SAS_CONFIG_PAGE h;
    std::memset(&h, 0, sizeof(h));
    std::memcpy(&h, data, KX_SAS_CONFIG_PAGE_HEAD);
    // Ends a request by delivering just the two-byte MPI status into its field of the head, then
    // returns the firmware status. A successful write ends this way too, so the host gets no page
    // back from it.
    auto refuse = [&](U16 ioc, U32 answerStatus) {
        c.deliver(data + offsetof(KX_SAS_CONFIG_PAGE, kxSasConfigStatus.iocStatus),
                  length - offsetof(KX_SAS_CONFIG_PAGE, kxSasConfigStatus.iocStatus), &ioc,
                  sizeof(ioc));
        return answerStatus;
    };
    const bool get = in.opCode == KX_DCMD_CTRL_CONFIG_PAGE_GET;
    const bool write = h.action == KX_MPI2_CONFIG_ACTION_WRITE_CURRENT ||
                       h.action == KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    const bool read = h.action == KX_MPI2_CONFIG_ACTION_PAGE_HEADER ||
                      h.action == KX_MPI2_CONFIG_ACTION_READ_CURRENT ||
                      h.action == KX_MPI2_CONFIG_ACTION_READ_NVRAM;
    // The pass-through takes reads and writes, the page read of the controller group takes reads
    // alone.
    if ((!read && !write) || (get && write))
        return refuse(KX_MPI2_IOCSTATUS_CONFIG_INVALID_ACTION, status::kFwInvalidParameter);
    // The newer form addresses PHYs without a chip, so its chip index has to be 0; the older form
    // knows chips 0 and 1.
    if (h.mpiGenVersion > 1 || h.chipIndex > 1 || (h.mpiGenVersion == 1 && h.chipIndex != 0))
        return refuse(KX_MPI2_IOCSTATUS_CONFIG_INVALID_DATA, status::kFwInvalidParameter);
    const bool nvram =
        h.action == KX_MPI2_CONFIG_ACTION_READ_NVRAM || h.action == KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    Page page;
    U16 ioc = 0;
    // A write needs the page as it stands as well: its version is compared with the one sent, and
    // its bytes may have to be kept as the current copy.
    const U32 found = findPage(s, ctrl, h, nvram, page, ioc);
    if (found != status::kOk)
        return refuse(ioc, found);

    if (write) {
        const U32 bytes = length - KX_SAS_CONFIG_PAGE_HEAD;
        const U8* body = data + KX_SAS_CONFIG_PAGE_HEAD;
        if (!page.mfg8)
            return refuse(KX_MPI2_IOCSTATUS_CONFIG_INVALID_ACTION, status::kFwInvalidParameter);
        if (!validMfg8Write(h, body, bytes, page))
            return refuse(KX_MPI2_IOCSTATUS_CONFIG_INVALID_DATA, status::kFwInvalidParameter);
        Json& pages = controllerDoc(s, ctrl)["mpiPages"];
        Json& m = pages["manufacturing8"];
        if (!m.is_object())
            m = Json::object();
        const Json kept = mfg8Member(body, body[offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices)]);
        if (nvram) {
            // Copied out, not referenced, because the next statement replaces the whole object and
            // "current" with it.
            const Json current = member(m, "current");
            m = kept;
            // Until the next reset the current page stays what it was.
            m["current"] = current.is_null() ? mfg8Member(page.bytes.data(),
                                                          page.bytes[offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8,
                                                                              NumIstwiDevices)])
                                             : current;
        } else {
            // Only the nested copy changes, so a non-volatile read still returns the earlier page.
            m["current"] = kept;
        }
        s.dirty = true;
        return refuse(KX_MPI2_IOCSTATUS_SUCCESS, status::kOk);
    }

    // The reply's head gives the page's header and lengths in words; a
    // header read returns the page's first four bytes, a read as much of the
    // page as the transfer holds.
    const bool extended = (h.pageType & KX_MPI2_CONFIG_PAGETYPE_MASK) == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    h.kxSasConfigStatus.iocStatus = KX_MPI2_IOCSTATUS_SUCCESS;
    h.pageVersion = page.bytes[0];
    // An extended page carries its length in a 16-bit field instead, copied below from byte 4 of
    // its header; the short length is reported as 0.
    h.pageLength = extended ? 0 : page.bytes[1];
    h.pageNumber = page.bytes[2];
    h.pageType = page.bytes[3];
    if (extended) {
        std::memcpy(&h.extPageLength, page.bytes.data() + 4, sizeof(h.extPageLength));
        h.extPageType = page.bytes[6];
    }
    std::vector<U8> reply(reinterpret_cast<const U8*>(&h),
                          reinterpret_cast<const U8*>(&h) + KX_SAS_CONFIG_PAGE_HEAD);
    // A header read of an extended page also returns four bytes of the page; its length and
    // extended type reach the host through the reply's head.
    const size_t pageBytes =
        h.action == KX_MPI2_CONFIG_ACTION_PAGE_HEADER ? sizeof(MPI2_CONFIG_PAGE_HEADER) : page.bytes.size();
    reply.insert(reply.end(), page.bytes.begin(), page.bytes.begin() + pageBytes);
    c.deliver(data, length, reply.data(), reply.size());
    return status::kOk;
}

// ---- The certificate slots ----

Json* certificateDoc(Session& s, const Json& ctrl, U8 group, U8 slot, bool create) {
    // Finds the slot's entry in the session's document for changing, creating the list and, on
    // request, the entry. A new entry has no chain yet, so the caller must add one. The caller
    // also marks the session dirty. The pointer holds until the list changes again.
    Json& psec = controllerDoc(s, ctrl)["platformSecurity"];
    Json& certs = psec["certificates"];
    if (!certs.is_array())
        certs = Json::array();
    for (Json& cert : certs) {
        if (num(cert, "slotGroup") == group && num(cert, "slot") == slot)
            return &cert;
    }
    if (!create)
        return nullptr;
    certs.push_back({{"slotGroup", group}, {"slot", slot}});
    return &certs.back();
}

// Must pass before a group or slot from a request is used. Numbers start at 0, so four slots allow
// 0 to 3.
bool slotInRange(const Json& psec, U8 group, U8 slot) {
    return group < num(psec, "slotGroups", 1) && slot < num(psec, "slots", 1);
}

bool mailboxClear(const QJ_DCMD_INPUT_T& in) {
    return std::all_of(std::begin(in.mbox.b), std::end(in.mbox.b), [](U8 b) { return b == 0; });
}

// The controller answers a request for a slot with a signing request that
// names the subject; the algorithms asked for must be among the group's.
U32 exportCsr(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    const Json& psec = platformSecurity(s, ctrl);
    if (psec.is_null())
        return status::kFwInvalidDcmd;
    if (!carries(in, sizeof(KX_CTRL_PSEC_CSR_REQ_RES)) || !mailboxClear(in))
        return status::kFwInvalidParameter;
    KX_CTRL_PSEC_CSR_REQ_RES req;
    // The copy serves as request and answer in one: the slot fields stay as sent and the result
    // part is filled in below.
    std::memcpy(&req, data, sizeof(req));
    const KX_CTRL_PSEC_CSR_REQ& r = req.csrReq;
    // The name's length counts its terminating NUL, so "CN=a" is sent as 5 and the least is 2, one
    // character and the NUL. The range is tested before the length is used as an index. A NUL
    // inside the name is refused, so the whole name ends up in the text.
    if (!slotInRange(psec, req.slotGroup, req.slot) || r.rSubNameLen < 2 ||
        r.rSubNameLen > sizeof(r.rSubName) || r.rSubName[r.rSubNameLen - 1] != 0 ||
        std::memchr(r.rSubName, 0, r.rSubNameLen - 1) != nullptr)
        return status::kFwInvalidParameter;
    const Json& algos = member(psec, "algorithms");
    const U64 asym = algos.is_array() && req.slotGroup < algos.size() ? num(algos[req.slotGroup], "asym") : 0;
    const U64 hash = algos.is_array() && req.slotGroup < algos.size() ? num(algos[req.slotGroup], "hash") : 0;
    // Both fields are bit masks. If the group offers 0x10 and the request asks for 0x90, 0x80 is
    // left over and the request is refused. Asking for no algorithm passes, and a group without a
    // record accepts nothing else.
    if ((r.rBaseAsymAlgo & ~asym) != 0 || (r.rBaseHashAlgo & ~hash) != 0)
        return status::kFwInvalidParameter;
    // The answer is plain text between certificate-request markers; no key pair or signature is
    // made for it.
    const std::string csr = "-----BEGIN CERTIFICATE REQUEST-----\nsubject=" +
                            std::string(reinterpret_cast<const char*>(r.rSubName)) + "\nslot=" +
                            std::to_string(req.slotGroup) + "." + std::to_string(req.slot) +
                            "\n-----END CERTIFICATE REQUEST-----\n";
    std::memset(&req.csrRes, 0, sizeof(req.csrRes));
    // csrLength makes the request that long (padded or cut); past what the
    // answer holds it is the length a faulty firmware claims.
    const U64 length = num(psec, "csrLength", csr.size());
    const size_t held = std::min<size_t>(length, sizeof(req.csrRes.csrData));
    std::string made = csr.substr(0, held);
    made.resize(held, '=');
    // The claimed length, which can be greater than the number of bytes held. The scenario check
    // keeps it within 16 bits.
    req.csrRes.csrDataLen = static_cast<U16>(length);
    std::memcpy(req.csrRes.csrData, made.data(), made.size());
    return answer(c, in, data, reads, &req, sizeof(req));
}

// A chain goes into an unsealed slot; the chain is the record's bytes up to
// its last non-zero one.
U32 importChain(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    const Json& psec = platformSecurity(s, ctrl);
    if (psec.is_null())
        return status::kFwInvalidDcmd;
    if (!carries(in, sizeof(KX_CTRL_PSEC_CER_CHAIN_REQ)) || !mailboxClear(in))
        return status::kFwInvalidParameter;
    std::vector<U8> req(data, data + sizeof(KX_CTRL_PSEC_CER_CHAIN_REQ));
    const U8 group = req[offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, slotGroup)];
    const U8 slot = req[offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, slot)];
    const U8 flags = req[offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, flags)];
    if (!slotInRange(psec, group, slot) || (flags & ~kSecFlagSealed) != 0)
        return status::kFwInvalidParameter;
    const U8* chain = req.data() + offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, cerChainData);
    // The chain is taken without its trailing zeros: bytes 30 82 01 00 00 count as three. An
    // all-zero record leaves nothing and is refused; emptying a slot is the task of
    // slotManagement.
    size_t used = kCertChainBytes;
    while (used > 0 && chain[used - 1] == 0)
        --used;
    if (used == 0)
        return status::kFwInvalidParameter;
    // The seal is tested before certificateDoc can add an entry, so a refused import leaves the
    // document as it was. An unsealed certificate is simply replaced.
    const Json* now = certificate(psec, group, slot);
    if (now && flag(*now, "sealed"))
        return kFwWrongState;
    // With create set the result is not null. The pointer from the lookup above should not be used
    // from here on, since adding an entry can move the list.
    Json* cert = certificateDoc(s, ctrl, group, slot, true);
    (*cert)["chain"] = hex(chain, used);
    (*cert)["sealed"] = (flags & kSecFlagSealed) != 0;
    // A claimed length belonged to the chain just replaced. Without it securityPage reports the
    // real length of the new chain.
    cert->erase("chainLength");
    s.dirty = true;
    return status::kOk;
}

// Empties a slot by removing its entry from the list, which is how an empty slot is represented
// throughout. Sealed slots are refused, as they are for an import.
U32 slotManagement(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    const Json& psec = platformSecurity(s, ctrl);
    if (psec.is_null())
        return status::kFwInvalidDcmd;
    if (!carries(in, sizeof(KX_CTRL_PSEC_SLOT_MGMT_REQ)) || !mailboxClear(in))
        return status::kFwInvalidParameter;
    KX_CTRL_PSEC_SLOT_MGMT_REQ req;
    std::memcpy(&req, data, sizeof(req));
    if (req.action != KX_PSEC_SLOT_INVALIDATE || !slotInRange(psec, req.slotGroup, req.slot) ||
        std::any_of(std::begin(req.res), std::end(req.res), [](U8 b) { return b != 0; }))
        return status::kFwInvalidParameter;
    const Json* now = certificate(psec, req.slotGroup, req.slot);
    // Invalidating a slot that is already empty succeeds and changes nothing, so the session is
    // not marked dirty and a repeated request does no harm.
    if (!now)
        return status::kOk;
    if (flag(*now, "sealed"))
        return kFwWrongState;
    Json& certs = controllerDoc(s, ctrl)["platformSecurity"]["certificates"];
    for (size_t i = 0; i < certs.size(); ++i) {
        if (num(certs[i], "slotGroup") == req.slotGroup && num(certs[i], "slot") == req.slot) {
            certs.erase(i);
            // One entry per slot is the rule: the scenario check refuses duplicates and an import
            // reuses the entry. Stopping here also avoids going on with indices that the removal
            // has shifted.
            break;
        }
    }
    s.dirty = true;
    return status::kOk;
}

// configPage stands for two opcodes and tells them apart by the opcode in the request.
static DcmdRegistration registration{
    {KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, configPage},
    {KX_DCMD_CTRL_CONFIG_PAGE_GET, configPage},
    {KX_DCMD_CTRL_PSEC_EXPORT_CSR, exportCsr},
    {KX_DCMD_CTRL_PSEC_IMPORT_CER, importChain},
    {KX_DCMD_CTRL_PSEC_SLOT_MGMT, slotManagement},
};

// The larger board: PHY error counters, a manufacturing page 8 with two
// devices, two slot groups of four certificate slots, one holding a chain, and
// the SPDM protocol at version 1.2 with one SHA-384 measurement algorithm.
static DefaultCapabilityBits platformSecBit{0, "adapterOperations5", 1ULL << 30};
// Of the 2 * 4 = 8 slots only group 0, slot 0 is occupied, with a 7-byte chain. It is sealed, so
// importing into it or invalidating it gives the wrong-state status, while the other seven can be
// filled. Page 50 is left out of the extended pages, so it is generated by slotPage from the
// geometry and algorithms given here.
static DefaultControllerPatch pagesPatch{0, R"JSON({
  "mpiPages": {
    "sasPhy1": [
      {}, {}, { "invalidDword": 12, "disparityErrors": 3 }, {},
      {}, {}, {}, { "lossDwordSync": 1, "phyResetProblem": 1 }
    ],
    "manufacturing8": {
      "version": 1,
      "controllerInfo": [ "0x00000001", "0x00000000", "0x00000000" ],
      "devices": [ "a0000100000000000000000000000000000000ff",
                   "a2000100000000000000000000000000000000ff" ]
    },
    "extManufacturing": {
      "49": "0400000000000000",
      "51": "010000000000000001000000040000000000000000000000",
      "52": "010000000000000000120000"
    }
  },
  "platformSecurity": {
    "slotGroups": 2,
    "slots": 4,
    "algorithms": [ { "asym": "0x10", "hash": "0x02" }, { "asym": "0x80", "hash": "0x04" } ],
    "certificates": [
      { "slotGroup": 0, "slot": 0, "chain": "308201a2308201", "sealed": true }
    ]
  }
})JSON"};

}  // namespace

}  // namespace corbelixsim
