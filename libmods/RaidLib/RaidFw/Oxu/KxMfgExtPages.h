// The extended manufacturing pages that describe a controller's platform
// security protocol: page 49 names the protocol, page 50 the certificate
// slots and their algorithms, page 51 the measurement algorithms and page 52
// the protocol versions. Each starts with the extended page header.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/DataPro/KxMpiPages.h"

constexpr U8 KX_MFG_EXT_PAGE_PSEC_PROTOCOL = 49;
constexpr U8 KX_MFG_EXT_PAGE_PSEC_SLOTS = 50;
constexpr U8 KX_MFG_EXT_PAGE_PSEC_MEASUREMENT = 51;
constexpr U8 KX_MFG_EXT_PAGE_PSEC_VERSIONS = 52;

// Flags of page 49.
constexpr U16 KX_PSEC_PROTOCOL_CERBERUS = 0x0002;
constexpr U16 KX_PSEC_PROTOCOL_SPDM = 0x0004;

// Page 50 holds room for eight slot groups' algorithm records.
constexpr U8 KX_PSEC_MAX_CERT_ALGO_RECORDS = 8;

// MeasSpecification of a measurement record: the DMTF measurement format.
constexpr U8 KX_PSEC_MEAS_SPEC_DMTF = 1;

#pragma pack(push, 1)

struct CERTIFICATE_ALGORITHM_RECORD {
    U32 BaseAsymAlgo;  // a bit per asymmetric algorithm
    U32 BaseHashAlgo;  // a bit per hash algorithm
    U32 Reserved[3];
};

struct MEASUREMENT_ALGORITHM_RECORD {
    U8 MeasSpecification;
    U8 Reserved1;
    U16 Reserved2;
    U32 MeasurementHashAlgo;  // a bit per algorithm; only the low byte is named
    U32 Reserved3;
    U32 Reserved4;
};

struct VERSION_RECORD {
    U8 devVer : 4;
    U8 unitVer : 4;
    U8 minorVer : 4;
    U8 majorVer : 4;
    U16 Reserved1;
};

struct CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U16 Flags;
    U16 Reserved1;
    U32 Reserved2;
};

struct CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U8 NumSlotGroups;
    U8 NumSlots;
    U16 Reserved1;
    U8 NumCertAlgoRecords;
    U8 Reserved2;
    U16 Reserved3;
    CERTIFICATE_ALGORITHM_RECORD CertAlgoRec[KX_PSEC_MAX_CERT_ALGO_RECORDS];
};

// Pages 51 and 52 carry as many records as their counts say; the structs
// give room for the first.
struct CLI_CONFIG_PAGE_EXT_MFG_PAGE_51 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U8 NumMeasAlgoRecords;
    U8 Reserved1;
    U16 Reserved2;
    U32 Reserved3;
    MEASUREMENT_ALGORITHM_RECORD MeasAlgoRecords[1];
};

struct CLI_CONFIG_PAGE_EXT_MFG_PAGE_52 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U8 NumVersionRecords;
    U8 Reserved1;
    U16 Reserved2;
    U32 Reserved3;
    VERSION_RECORD VersionRecord[1];
};

#pragma pack(pop)

static_assert(sizeof(CERTIFICATE_ALGORITHM_RECORD) == 20);
static_assert(offsetof(CERTIFICATE_ALGORITHM_RECORD, BaseHashAlgo) == 4);
static_assert(offsetof(CERTIFICATE_ALGORITHM_RECORD, Reserved) == 8);

static_assert(sizeof(MEASUREMENT_ALGORITHM_RECORD) == 16);
static_assert(offsetof(MEASUREMENT_ALGORITHM_RECORD, MeasurementHashAlgo) == 4);
static_assert(offsetof(MEASUREMENT_ALGORITHM_RECORD, Reserved3) == 8);
static_assert(offsetof(MEASUREMENT_ALGORITHM_RECORD, Reserved4) == 12);

static_assert(sizeof(VERSION_RECORD) == 4);
static_assert(offsetof(VERSION_RECORD, Reserved1) == 2);

static_assert(sizeof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_49) == 16);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_49, Flags) == 8);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_49, Reserved1) == 10);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_49, Reserved2) == 12);

static_assert(sizeof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50) == 176);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, NumSlotGroups) == 8);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, NumSlots) == 9);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, Reserved1) == 10);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, NumCertAlgoRecords) == 12);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, Reserved2) == 13);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, Reserved3) == 14);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, CertAlgoRec) == 16);

static_assert(sizeof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_51) == 32);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_51, NumMeasAlgoRecords) == 8);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_51, Reserved1) == 9);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_51, Reserved2) == 10);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_51, Reserved3) == 12);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_51, MeasAlgoRecords) == 16);

static_assert(sizeof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52) == 20);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, NumVersionRecords) == 8);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, Reserved1) == 9);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, Reserved2) == 10);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, Reserved3) == 12);
static_assert(offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, VersionRecord) == 16);

// The protocol that page 49 names: SPDM over CERBERUS, else empty. When
// page 52 was read (`page52`, the `page52Bytes` bytes read) and the protocol
// is SPDM, its versions follow as "-major.minor.unit" and then
// ",major.minor.unit", as many as the bytes read hold and the page counts.
inline std::string kxPlatformSecurityProtocol(const CLI_CONFIG_PAGE_EXT_MFG_PAGE_49& page49,
                                              const U8* page52, size_t page52Bytes) {
    std::string text;
    const bool spdm = (page49.Flags & KX_PSEC_PROTOCOL_SPDM) != 0;
    if (spdm)
        text = "SPDM";
    else if (page49.Flags & KX_PSEC_PROTOCOL_CERBERUS)
        text = "CERBERUS";
    constexpr size_t first = offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, VersionRecord);
    if (!spdm || page52 == nullptr || page52Bytes < first)
        return text;
    const size_t counted = page52[offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, NumVersionRecords)];
    for (size_t i = 0; i < counted && first + (i + 1) * sizeof(VERSION_RECORD) <= page52Bytes;
         ++i) {
        VERSION_RECORD v;
        std::memcpy(&v, page52 + first + i * sizeof(VERSION_RECORD), sizeof(v));
        char one[32];
        std::snprintf(one, sizeof(one), "%s%X.%02X.%02X", i == 0 ? "-" : ",",
                      static_cast<unsigned>(v.majorVer), static_cast<unsigned>(v.minorVer),
                      static_cast<unsigned>(v.unitVer));
        text += one;
    }
    return text;
}
