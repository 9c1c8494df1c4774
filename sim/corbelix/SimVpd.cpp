// The controller's vital product data: the 256-byte record of the
// manufacturing VPD (region 0) and of the VPD kept in the manufacturing
// region (MPB, region 1), laid out as PCI VPD resources from the scenario's
// fields or given as raw bytes.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {
namespace {

// Checks, builds and serves a controller's product data records. The registered check judges the
// scenario's fields up front, which lets the builder convert them without testing again; readVpd
// then picks a region, has regionBytes lay it out afresh for each request and passes the result to
// the common answer routine. Nothing is cached, so a read reflects the controller document as it
// stands.
constexpr const char* kVpd = "vpd";
constexpr size_t kVpdSize = 256;

void checkKeywords(const Json& list, const std::string& where) {
    if (!list.is_array())
        throw ScenarioError(where + ": not a list");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& kw = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        // The order matters: the list's shape and its element types are tested before the strings
        // are taken out. The limit of 255 exists because putKeywords stores a value's length in a
        // single byte.
        if (!kw.is_array() || kw.size() != 2 || !kw[0].is_string() || !kw[1].is_string() ||
            kw[0].get<std::string>().size() != 2 || kw[1].get<std::string>().size() > 255)
            throw ScenarioError(at + ": not [two-letter keyword, value of at most 255]");
    }
}

void checkRegion(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"hex", "identifier", "readOnly", "checksum", "writable", "endTag"},
                   where);
    if (value.contains("hex")) {
        const Json& h = value["hex"];
        // Two digits make a byte, so 512 digits fill the record and an odd count is refused.
        // Shorter input passes and is padded with zeros when the region is built.
        if (!h.is_string() || h.get<std::string>().size() > 2 * kVpdSize ||
            h.get<std::string>().size() % 2 != 0 ||
            h.get<std::string>().find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw ScenarioError(where + ".hex: not at most 256 bytes of hex");
        // Raw bytes replace the whole layout, so any other fields given beside them are neither
        // checked here nor used by regionBytes.
        return;
    }
    if (value.contains("identifier") && !value["identifier"].is_string())
        throw ScenarioError(where + ".identifier: not a text");
    if (value.contains("readOnly"))
        checkKeywords(value["readOnly"], where + ".readOnly");
    if (value.contains("writable"))
        checkKeywords(value["writable"], where + ".writable");
    // Both values are written as one byte each, hence the limit of 0xFF.
    checkUnsigned(value, "checksum", 0xFF, where);
    checkUnsigned(value, "endTag", 0xFF, where);
}

void checkVpd(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"region0", "region1", "mpbChecksumInvalid"}, where);
    for (const char* r : {"region0", "region1"}) {
        if (value.contains(r))
            checkRegion(value[r], where + "." + r);
    }
    if (value.contains("mpbChecksumInvalid") && !value["mpbChecksumInvalid"].is_boolean())
        throw ScenarioError(where + ".mpbChecksumInvalid: not true or false");
}

static ControllerMember vpdMember{kVpd, checkVpd};

static DefaultControllerPatch vpdDefault{0, R"JSON({
  "vpd": {
    "region0": {
      "identifier": "KX RAID 9560-16i 8GB",
      "readOnly": [["V0", "9560-16i"], ["V1", "03-50077-00002"], ["V2", "SKC4000001"],
                   ["V3", "0x1F3C"], ["V4", "8GB"], ["V5", "PCIe 4.0 x8"], ["V6", "2026-03-12"],
                   ["V7", "A00"]],
      "checksum": 90,
      "endTag": 121
    },
    "region1": {
      "identifier": "KX RAID 9560-16i MPB",
      "readOnly": [["PN", "03-50077-00002"], ["SN", "SKC4000001"], ["EC", "A00"]],
      "checksum": 165,
      "writable": [["YA", "asset-0042"]],
      "endTag": 120
    }
  }
})JSON"};
// supportExtMfgVPD: the first controller keeps VPD in its MPB.
static DefaultCapabilityBits mpbVpdBit{0, "adapterOperations5", 0x20};

void putResource(std::vector<U8>& out, U8 tag, const std::vector<U8>& body) {
    out.push_back(tag);
    // The length follows the tag low byte first: a body of 300 bytes is written as 2C 01.
    out.push_back(static_cast<U8>(body.size()));
    out.push_back(static_cast<U8>(body.size() >> 8));
    out.insert(out.end(), body.begin(), body.end());
}

void putKeywords(std::vector<U8>& body, const Json& list) {
    for (const Json& kw : list) {
        const std::string name = kw[0].get<std::string>();
        const std::string value = kw[1].get<std::string>();
        // A keyword is its two letters, a length byte and the value, with no terminator: ["SN",
        // "AB"] becomes 53 4E 02 41 42.
        body.insert(body.end(), name.begin(), name.end());
        body.push_back(static_cast<U8>(value.size()));
        body.insert(body.end(), value.begin(), value.end());
    }
}

// The region's 256 bytes; a layout longer than the record is cut, as a
// controller's fixed buffer would hold it.
std::vector<U8> regionBytes(const Json& region) {
    std::vector<U8> out;
    if (region.contains("hex")) {
        const std::string h = region["hex"].get<std::string>();
        // Takes the digits in pairs, so "0A1f" gives the bytes 0A and 1F; an empty string adds
        // nothing and leaves the region all zeros.
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            out.push_back(static_cast<U8>(std::stoul(h.substr(i, 2), nullptr, 16)));
    } else if (region.is_object()) {
        const std::string id = corbelixsim::text(region, "identifier");
        putResource(out, 0x82, std::vector<U8>(id.begin(), id.end()));
        std::vector<U8> ro;
        putKeywords(ro, region.value("readOnly", Json::array()));
        // The RV keyword closes the read-only resource with a length of 1 and the checksum byte.
        // That byte is copied from the scenario, not computed, so changing other fields does not
        // update it.
        ro.push_back('R');
        ro.push_back('V');
        ro.push_back(1);
        ro.push_back(static_cast<U8>(num(region, "checksum")));
        putResource(out, 0x90, ro);
        // The writable resource appears only when the scenario has the member, even an empty list;
        // the identifier and read-only resources are written regardless.
        if (region.contains("writable")) {
            std::vector<U8> rw;
            putKeywords(rw, region["writable"]);
            putResource(out, 0x91, rw);
        }
        // 0x78 is the PCI end tag, used when the scenario names no other value.
        out.push_back(static_cast<U8>(num(region, "endTag", 0x78)));
    }
    // One call does both jobs: it pads a short layout with zeros and cuts a long one. A cut can
    // fall inside a resource and lose the end tag.
    out.resize(kVpdSize, 0);
    return out;
}

// Byte 0 of the mailbox: the region. An unprogrammed region reads as zeros;
// the MPB region answers 176 with its data when its checksum is bad.
U32 readVpd(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    const U8 region = in.mbox.b[0];
    // Apart from the region byte, the whole mailbox must be zero: byte 1, bytes 2 and 3 through
    // s[1], and the last two words. A buffer larger than the record is accepted, a smaller one is
    // refused.
    if (region > 1 || !reads || in.dataTransferLength < kVpdSize || in.mbox.b[1] != 0 ||
        in.mbox.s[1] != 0 || in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    // This comes after the parameter test, so a malformed request for region 1 is reported as an
    // invalid parameter even on a controller that lacks the capability.
    if (region == 1 && !identity(s, ctrl).adapterOperationExt.adapterOperations5.supportExtMfgVPD)
        return status::kFwInvalidDcmd;
    const Json& vpd = member(ctrl, kVpd);
    const char* name = region == 0 ? "region0" : "region1";
    const std::vector<U8> bytes =
        vpd.is_object() && vpd.contains(name) ? regionBytes(vpd[name]) : std::vector<U8>(kVpdSize, 0);
    const U32 done = answer(c, in, data, reads, bytes.data(), bytes.size());
    // The record is answered first and only a successful status is replaced, so the host gets the
    // bytes along with the checksum status, and a failure from the answer itself is kept.
    if (done == status::kOk && region == 1 && vpd.is_object() &&
        vpd.value("mpbChecksumInvalid", false))
        return OXU_STAT_MPB_INVALID_CHECKSUM;
    return done;
}

static DcmdRegistration vpdHandlers{{KX_DCMD_CTRL_MFC_MFG_VPD_GET, readVpd}};

}  // namespace
}  // namespace corbelixsim
