// The firmware's identity records, built from the host document.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimRaidLimits.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Bit sets are written as the little-endian words the firmware keeps.
template <typename Field>
void putBits(Field& field, U64 value) {
    // Shifting a 64-bit value by 64 or more is undefined, so a field is held to 8 bytes: the
    // largest shift below is then 56.
    static_assert(sizeof(Field) <= 8, "bit sets are at most 64 bits");
    U8 bytes[sizeof(Field)];
    // The lowest byte goes first whatever the host's byte order is. Bit 13 alone (0x2000) in a
    // 4-byte field is stored as 00 20 00 00. Bits of the value beyond the field's size are dropped
    // without an error.
    for (size_t i = 0; i < sizeof(Field); ++i)
        bytes[i] = static_cast<U8>(value >> (8 * i));
    // The fields are structs of named bits that take no integer, so the bytes are copied over
    // them. This needs a trivially copyable Field.
    std::memcpy(&field, bytes, sizeof(Field));
}

// Fills the record's component table from a scenario list. The array is taken by reference with
// its length, so a table of another size does not compile. A missing list leaves the count at 0.
void putComponents(const Json& list, KX_FLASH_COMP_INFO (&out)[8], U32& count) {
    count = 0;
    if (!list.is_array())
        return;
    for (const Json& c : list) {
        // The test comes before the slot is taken, so with ten entries the first eight are kept
        // and the rest are ignored.
        if (count == 8)
            break;
        fillComponent(c, out[count++]);
    }
}

// The list lives inside a function so that it is constructed at the first call. Static
// CtrlInfoFiller objects in other source files may run before this file's own statics are set up,
// and they would otherwise push into a vector that does not exist yet.
std::vector<CtrlInfoFill>& ctrlInfoFills() {
    static std::vector<CtrlInfoFill> fills;
    return fills;
}

// Used for both limit blocks of the controller information, where these limits are 16 bits wide.
// The main record holds some of them in one byte: a maxLDs of 300 stays 300 here but is cut to 44
// there.
void putLimits(const Json& lim, KX_CTRL_INFO_CFG_LIMITS& out) {
    out.maxLDs = static_cast<U16>(num(lim, "maxLDs"));
    out.maxPds = static_cast<U16>(num(lim, "maxPds"));
    out.maxTargetId = static_cast<U16>(num(lim, "maxTargetId"));
    out.maxArrays = static_cast<U16>(num(lim, "maxArrays"));
    out.maxArms = static_cast<U16>(num(lim, "maxArms"));
    out.maxSpans = static_cast<U16>(num(lim, "maxSpans"));
    out.maxDedHSPs = static_cast<U16>(num(lim, "maxDedHSPs"));
    out.maxGlobalHSPs = static_cast<U16>(num(lim, "maxGlobalHSPs"));
    out.maxLdsPerArray = static_cast<U16>(num(lim, "maxLdsPerArray"));
}


// Writes two bytes, low byte first, so offset + 1 must still lie inside the buffer. The value
// 0x1234 is stored as 34 12.
void putLe16(U8* at, size_t offset, U64 value) {
    at[offset] = static_cast<U8>(value);
    at[offset + 1] = static_cast<U8>(value >> 8);
}

// A member that is absent or is not an array counts as 0 entries.
size_t count(const Json& ctrl, const char* list) {
    const Json& v = member(ctrl, list);
    return v.is_array() ? v.size() : 0;
}

}  // namespace

// Builds the record in one pass: zeros first, then the scenario's members, then the registered
// fillers, and the size last. The host document is needed only for the driver version; the rest
// comes from the controller's own object. Absent numbers become 0, while a malformed cluster id
// throws ScenarioError.
void fillCtrlInfo(const Json& host, const Json& c, KX_CTRL_INFO& info) {
    // Fields that nothing below sets, unused port addresses among them, read as zero because of
    // this.
    std::memset(&info, 0, sizeof(info));
    const Json& pci = member(c, "pci");
    info.pci.vendorId = static_cast<U16>(num(pci, "vendorId"));
    info.pci.devId = static_cast<U16>(num(pci, "deviceId"));
    info.pci.subVendorId = static_cast<U16>(num(pci, "subVendorId"));
    info.pci.subDevId = static_cast<U16>(num(pci, "subDeviceId"));
    info.pci.ctrlId = static_cast<U16>(num(c, "index"));
    putText(info.pci.chipRevision, sizeof(info.pci.chipRevision), text(pci, "chipRevision"));

    info.hostInterface.PCIE = 1;
    info.hostInterface.maxPciLinkSpeed = static_cast<U8>(num(pci, "maxLinkSpeed"));
    info.hostInterface.pciLinkSpeed = static_cast<U8>(num(pci, "linkSpeed"));
    info.hostInterface.maxPciLaneWidth = static_cast<U8>(num(pci, "maxLinkWidth"));
    info.hostInterface.negPciLaneWidth = static_cast<U8>(num(pci, "linkWidth"));

    const Json& di = member(c, "deviceInterface");
    // The interface flags are the first byte of the device-interface block.
    const U8 flags = static_cast<U8>(num(di, "flags"));
    std::memcpy(&info.deviceInterface, &flags, 1);
    info.deviceInterface.type = static_cast<U8>(num(di, "type"));
    info.deviceInterface.maxPciLinkSpeed = static_cast<U8>(num(di, "maxLinkSpeed"));
    info.deviceInterface.pciLinkSpeed = static_cast<U8>(num(di, "linkSpeed"));
    const U8 ports = static_cast<U8>(num(di, "portCount"));
    info.deviceInterface.portCount = ports;
    const U64 sas = num(c, "sasAddress");
    // The ports share the controller's one address. The record splits the addresses over two
    // arrays: with 16 ports, ports 0-7 fill the first and ports 8-15 go to slots 0-7 of the
    // second. A count above 24 is still reported as given, but no address is written past port 23.
    for (U8 i = 0; i < ports && i < 8; ++i)
        info.deviceInterface.portAddr[i] = sas;
    for (U8 i = 8; i < ports && i < 24; ++i)
        info.deviceInterfacePortAddr2[i - 8] = sas;

    const Json& fw = member(c, "firmware");
    info.imageCheckWord = static_cast<U32>(num(fw, "checkWord"));
    putComponents(member(fw, "components"), info.imageComponent, info.imageComponentCount);
    putComponents(member(fw, "pendingComponents"), info.pendingImageComponent,
                  info.pendingImageComponentCount);
    putText(info.packageVersion, sizeof(info.packageVersion), text(fw, "package"));
    info.minDownloadVersion = static_cast<U32>(num(fw, "minDownloadVersion"));

    const Json& lim = member(c, "limits");
    // These four are one byte wide in this part of the record, so only the low 8 bits of the
    // scenario's number arrive.
    info.maxArms = static_cast<U8>(num(lim, "maxArms"));
    info.maxSpans = static_cast<U8>(num(lim, "maxSpans"));
    info.maxArrays = static_cast<U8>(num(lim, "maxArrays"));
    info.maxLDs = static_cast<U8>(num(lim, "maxLDs"));
    info.maxConcurrentCmds = static_cast<U16>(num(lim, "maxConcurrentCmds"));
    info.maxSGECount = static_cast<U16>(num(lim, "maxSGECount"));
    info.maxRequestSize = static_cast<U32>(num(lim, "maxRequestSize"));
    info.maxStripsPerIo = static_cast<U16>(num(lim, "maxStripsPerIo"));
    info.stripeSizeOptions.min = static_cast<U8>(num(lim, "stripeSizeMin"));
    info.stripeSizeOptions.max = static_cast<U8>(num(lim, "stripeSizeMax"));
    info.maxPds = static_cast<U16>(num(lim, "maxPds"));
    info.maxDedHSPs = static_cast<U16>(num(lim, "maxDedHSPs"));
    info.maxGlobalHSPs = static_cast<U16>(num(lim, "maxGlobalHSPs"));
    info.maxLdsPerArray = static_cast<U8>(num(lim, "maxLdsPerArray"));
    info.maxTargetId = static_cast<U8>(num(lim, "maxTargetId"));
    info.maxConfigurablePds = static_cast<U16>(num(lim, "maxConfigurablePds"));
    // Packs the smallest and largest drive count of a level into one word. The built-in RAID 5
    // range of 3 to 32 becomes 3 | 32 << 4 = 0x203.
    putPdsForRaidLevels(lim, info);
    // Both blocks are filled from the same scenario limits, so the two report the same numbers.
    putLimits(lim, info.supportedProfileConfig);
    putLimits(lim, info.supportedFWConfig);

    putText(info.productName, sizeof(info.productName), text(c, "productName"));
    putText(info.serialNo, sizeof(info.serialNo), text(c, "serialNo"));
    putText(info.expanderFwVersion, sizeof(info.expanderFwVersion), text(c, "expanderFwVersion"));
    putText(info.driverVersion, sizeof(info.driverVersion),
            text(member(host, "driver"), "version"));

    // Taken from the host's clock at the moment the record is built, so two records of an
    // unchanged controller can differ here.
    info.currentFwTime = firmwareTime(std::time(nullptr));
    info.ldPresentCount = static_cast<U16>(count(c, "virtualDrives"));
    info.pdDiskPresentCount = static_cast<U16>(count(c, "drives"));
    // Enclosures count as present devices but not as disks: twelve drives and one enclosure give
    // 13 here and 12 in pdDiskPresentCount.
    info.pdPresentCount = static_cast<U16>(count(c, "drives") + count(c, "enclosures"));
    info.nvramSize = static_cast<U16>(num(c, "nvramSizeKB"));
    info.memorySize = static_cast<U16>(num(c, "memorySizeMB"));
    info.flashSize = static_cast<U16>(num(c, "flashSizeMB"));
    info.cacheMemorySize = static_cast<U16>(num(c, "cacheMemorySizeMB"));
    const Json& temp = member(c, "temperature");
    info.temperatureROC = static_cast<U8>(num(temp, "roc"));
    info.temperatureCtrl = static_cast<U8>(num(temp, "ctrl"));

    const Json& api = member(c, "api");
    info.kxAPIVersion = static_cast<U16>(num(api, "version"));
    info.kxAPIFwdCompatibility = static_cast<U16>(num(api, "fwdCompatibility"));
    info.kxAPIBkwdCompatibility = static_cast<U16>(num(api, "bkwdCompatibility"));

    const Json& cap = member(c, "capabilities");
    putBits(info.hwPresent, num(cap, "hwPresent"));
    putBits(info.raidLevels, num(cap, "raidLevels"));
    putBits(info.adapterOperations, num(cap, "adapterOperations"));
    putBits(info.adapterOperations2, num(cap, "adapterOperations2"));
    putBits(info.adapterOperations3, num(cap, "adapterOperations3"));
    putBits(info.adapterOperations4, num(cap, "adapterOperations4"));
    // The scenario names words 5 to 7 beside the others, while the record nests them in an
    // extension block. The handlers for PHY state and lane speed test bits of words 6 and 5 in
    // this same record type.
    putBits(info.adapterOperationExt.adapterOperations5, num(cap, "adapterOperations5"));
    putBits(info.adapterOperationExt.adapterOperations6, num(cap, "adapterOperations6"));
    putBits(info.adapterOperationExt.adapterOperations7, num(cap, "adapterOperations7"));
    putBits(info.ldOperations, num(cap, "ldOperations"));
    putBits(info.pdOperations, num(cap, "pdOperations"));
    putBits(info.pdMixSupport, num(cap, "pdMixSupport"));
    putBits(info.adapterStatus, num(cap, "adapterStatus"));
    putBits(info.adapterStatus2, num(cap, "adapterStatus2"));

    // The high-availability domain id, as hex text of up to 16 bytes.
    const Json& cluster = member(c, "clusterId");
    if (!cluster.is_null()) {
        // A value that is not a string becomes empty text, so it is refused by the check below
        // with the scenario's own message.
        const std::string digits = cluster.is_string() ? cluster.get<std::string>() : "";
        const std::string where =
            "controllers[index " + std::to_string(num(c, "index")) + "].clusterId";
        // Two digits make a byte, so an odd length has no meaning, and the upper bound is the size
        // of the field. With the characters checked too, the std::stoul below has only valid pairs
        // to convert and cannot throw.
        if (digits.empty() || digits.size() % 2 != 0 ||
            digits.size() > 2 * sizeof(info.clusterId) ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw ScenarioError(where + ": not a hex text of at most 16 bytes");
        // The text "0aFF" gives the bytes 0A and FF. A shorter id leaves the remaining bytes at
        // the zeros set at the start.
        for (size_t i = 0; i < digits.size() / 2; ++i)
            info.clusterId[i] = static_cast<char>(std::stoul(digits.substr(2 * i, 2), nullptr, 16));
    }

    // The fillers run after the members so that they can add to or replace what was set above.
    // They run in the order of registration, which between source files is not fixed, so two
    // fillers should not depend on each other.
    for (CtrlInfoFill fill : ctrlInfoFills())
        fill(c, info);

    // Set after the fillers, so none of them can leave another size in the record.
    info.size = sizeof(KX_CTRL_INFO);
}

// Turns a host time into the seconds since the firmware's epoch, as y2kTime() gives it for the
// current zone.
U32 firmwareTime(std::time_t t) {
    // Working the epoch out reads the zone (a look at the zone file on every
    // call when TZ is unset); it moves only when the zone does, so it is
    // worked out again only when TZ changes.
    static bool known = false;
    // Kept apart from the zone text because an unset TZ and an empty one are different settings,
    // yet both are stored as "".
    static bool hadZone = false;
    static std::string zone;
    static std::time_t epoch = 0;
    const char* tz = std::getenv("TZ");
    // The first call gets in through `known`. The test of tz before the comparison keeps a null
    // pointer from being compared with the string.
    if (!known || hadZone != (tz != nullptr) || (tz && zone != tz)) {
        epoch = y2kTime();
        hadZone = tz != nullptr;
        zone = tz ? tz : "";
        known = true;
    }
    const std::time_t base = epoch;
    // The value -1 is the usual time_t mark for a failed conversion. A time before the epoch would
    // wrap in the unsigned result: ten seconds early would read as 4294967286, so 0 is returned
    // instead.
    if (base == static_cast<std::time_t>(-1) || t < base)
        return 0;
    return static_cast<U32>(t - base);
}

// Meant for objects with static storage: constructing one adds its function to the list that
// fillCtrlInfo runs. A filler added later affects only records built after that.
CtrlInfoFiller::CtrlInfoFiller(CtrlInfoFill fill) {
    ctrlInfoFills().push_back(fill);
}

// Clears the whole slot first, so a component with missing texts shows empty fields and nothing
// left from earlier use.
void fillComponent(const Json& comp, KX_FLASH_COMP_INFO& out) {
    std::memset(&out, 0, sizeof(out));
    putText(out.name, sizeof(out.name), text(comp, "name"));
    putText(out.version, sizeof(out.version), text(comp, "version"));
    putText(out.buildDate, sizeof(out.buildDate), text(comp, "date"));
    putText(out.buildTime, sizeof(out.buildTime), text(comp, "time"));
}

// Only bytes 0 and 2 carry values; the others stay 0. Because the array is passed by reference,
// sizeof(out) is its full size and not that of a pointer.
void fillOemInfo(const Json& c, U8 (&out)[kOemInfoSize]) {
    std::memset(out, 0, sizeof(out));
    out[0] = static_cast<U8>(num(c, "oem"));
    out[2] = flag(c, "sasDisable") ? 1 : 0;
}

void fillPciInfo(const Json& c, KX_DRV_PCI_INFORMATION& out) {
    std::memset(&out, 0, sizeof(out));
    const Json& pci = member(c, "pci");
    out.busNumber = static_cast<U32>(num(pci, "bus"));
    out.deviceNumber = static_cast<U8>(num(pci, "device"));
    out.functionNumber = static_cast<U8>(num(pci, "function"));
    out.domainID = static_cast<U32>(num(pci, "domain"));
    // A type-0 PCI configuration header: ids at 0 and 2, subsystem ids at 0x2C and 0x2E.
    putLe16(out.pciHeaderInfo, 0x00, num(pci, "vendorId"));
    putLe16(out.pciHeaderInfo, 0x02, num(pci, "deviceId"));
    putLe16(out.pciHeaderInfo, 0x2C, num(pci, "subVendorId"));
    putLe16(out.pciHeaderInfo, 0x2E, num(pci, "subDeviceId"));
    // Laid out like the PCI Express link capabilities register: the speed in bits 0-3 and the
    // width in bits 4-9. Speed code 4 with 8 lanes gives 4 | 8 << 4 = 0x84.
    out.capability.linkCapability = static_cast<U32>((num(pci, "maxLinkSpeed") & 0x0F) |
                                                     (num(pci, "maxLinkWidth") & 0x3F) << 4);
}

// Reads the same driver version text as fillCtrlInfo, so the two records agree unless their fields
// cut it at different lengths.
void fillDriverVersion(const Json& host, KX_DRV_DRIVER_VERSION& out) {
    std::memset(&out, 0, sizeof(out));
    const Json& d = member(host, "driver");
    putText(out.driverSignature, sizeof(out.driverSignature), text(d, "signature"));
    putText(out.osName, sizeof(out.osName), text(d, "osName"));
    putText(out.osVersion, sizeof(out.osVersion), text(d, "osVersion"));
    putText(out.driverName, sizeof(out.driverName), text(d, "name"));
    putText(out.driverVersion, sizeof(out.driverVersion), text(d, "version"));
    putText(out.driverReleaseDate, sizeof(out.driverReleaseDate), text(d, "releaseDate"));
}

}  // namespace corbelixsim
