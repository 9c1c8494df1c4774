// The diagnostic pages of a simulated enclosure services processor (SES-3
// layouts), built from a plain model of its subenclosures, element groups
// and additional element status. Both stand-ins describe their enclosures in
// this model and take every page from here, so that the RAID and the HBA
// simulators answer the same bytes for the same enclosure.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace simcommon {
namespace ses {

using Bytes = std::vector<U8>;

// Element types.
constexpr U8 kDeviceSlot = 0x01;
constexpr U8 kPowerSupply = 0x02;
constexpr U8 kCooling = 0x03;
constexpr U8 kTemperature = 0x04;
constexpr U8 kAlarm = 0x06;
constexpr U8 kEsc = 0x07;
constexpr U8 kEnclosure = 0x0E;
constexpr U8 kVoltage = 0x12;
constexpr U8 kArrayDevice = 0x17;
constexpr U8 kSasExpander = 0x18;
constexpr U8 kSasConnector = 0x19;

// Element status codes.
constexpr U8 kUnsupported = 0;
constexpr U8 kOk = 1;
constexpr U8 kCritical = 2;
constexpr U8 kNonCritical = 3;
constexpr U8 kUnrecoverable = 4;
constexpr U8 kNotInstalled = 5;
constexpr U8 kUnknown = 6;
constexpr U8 kNotAvailable = 7;
constexpr U8 kNoAccess = 8;

// Diagnostic page codes.
constexpr U8 kSupportedPages = 0x00;
constexpr U8 kConfigurationPage = 0x01;
constexpr U8 kStatusPage = 0x02;  // enclosure control on SEND DIAGNOSTIC
constexpr U8 kThresholdPage = 0x05;
constexpr U8 kDescriptorPage = 0x07;
constexpr U8 kAdditionalStatusPage = 0x0A;

// One status element (overall or individual): its four status bytes as the
// status page carries them, its four threshold bytes (high critical, high
// warning, low warning, low critical) and its element descriptor text.
struct Element {
    U8 status[4] = {0, 0, 0, 0};
    U8 threshold[4] = {0, 0, 0, 0};
    std::string descriptor;
};

// One type descriptor header and its elements.
struct TypeGroup {
    U8 type = 0;
    U8 subenclosure = 0;  // the subenclosure whose elements these are
    std::string text;     // the type descriptor text
    Element overall;
    std::vector<Element> elements;
};

// One enclosure descriptor: the primary subenclosure first, then the
// secondary ones.
struct Subenclosure {
    U8 id = 0;
    U8 relativeProcessor = 1;  // relative ES processor identifier
    U8 processors = 1;         // number of ES processors
    U64 logicalId = 0;
    std::string vendor;    // 8 characters, padded with blanks
    std::string product;   // 16
    std::string revision;  // 4
    Bytes vendorSpecific;
};

// One SAS phy descriptor of an additional element status descriptor.
struct Phy {
    U8 deviceType = 1;  // end device
    U8 initiators = 0;  // SMP, STP, SSP initiator port bits
    U8 targets = 0;     // SATA port selector, SMP, STP, SSP target, SATA device bits
    U64 attachedAddress = 0;
    U64 address = 0;
    U8 phyId = 0;
};

// One additional element status descriptor of a device slot (SAS protocol,
// descriptor type 0).
struct AdditionalStatus {
    bool invalid = false;
    bool eip = true;       // the element index is present
    U8 elementIndex = 0;   // counted over individual elements only
    U8 slotNumber = 0;     // device slot number
    std::vector<Phy> phys;
};

struct Processor {
    U32 generation = 0;
    std::vector<Subenclosure> subenclosures;  // at least the primary
    std::vector<TypeGroup> groups;
    std::vector<AdditionalStatus> additional;
};

// Supported diagnostic pages (page 0), from the codes given in order.
Bytes supportedPages(const std::vector<U8>& codes);
Bytes configurationPage(const Processor& p);
// Enclosure status; byte 1's INFO/NON-CRIT/CRIT/UNRECOV bits summarise the
// individual elements' status codes.
Bytes statusPage(const Processor& p);
Bytes thresholdInPage(const Processor& p);
Bytes descriptorPage(const Processor& p);
Bytes additionalStatusPage(const Processor& p);

// The number of four-byte element positions of pages 2 and 5 (an overall
// element per group plus the individual elements), and so the page length
// of a control or threshold-out page is 4 + 4 x this.
size_t elementPositions(const Processor& p);

}  // namespace ses
}  // namespace simcommon
