// What an MPI firmware image file of an IT adapter is and which versions it
// carries: an MPI 2 or MPI 2.6 firmware image (firmware header, chain of
// extended images, NVDATA), a signed MPI 2.6 image made of component images,
// or a complete flash image described by a flash-layout extended image whose
// BIOS region holds the option ROMs. The reader only looks at the bytes it
// is given and prints nothing; "show file=" prints what it found.
//
// Every header, chain step, layout, region and NVDATA field is read only
// inside the file. A structure that a verified header points at but that
// does not lie inside the file, or an extended image chain that comes back
// to a header it has passed, ends the reading with damage() set, and the
// report is then a refusal that names what is damaged.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"

// One option-ROM kind of a complete flash image.
struct opromTable {
    int opromType;  // the PCIR code type
    bool opromPresent;
    char opromName[32];
    char opromVersion[32];
};

constexpr int kOpromKinds = 3;

// The report of one image: a refusal (status -1, the description says why)
// or the rows "show file=" prints.
struct ItImageReport {
    int status = 0;
    std::string description;
    std::vector<std::pair<std::string, std::string>> components;  // Component, Version
    bool flashImage = false;  // the option-ROM rows belong to the report
    opromTable oproms[kOpromKinds] = {};
};

class MpiImageReader {
  public:
    // A view of `size` bytes at `image`; they must outlive the reader.
    MpiImageReader(const U8* image, U64 size);

    // The file starts with the MPI 2.6 component signature.
    bool isSignedFirmware() const;
    // 0 when the signature fields are acceptable, else -1. The header count
    // and the first component's name word are those of the component scan.
    int CheckSignatureFields(U32 headerCount, U32 firstName) const;
    // -3, -1, or the kind of the header: 1/0 an MPI 2.6 firmware header
    // without/with protocol flags, 3 a "CBB " and 2 an "APP " component.
    int determineValidCompImageType(const MPI2_FW_IMAGE_HEADER* PtrImage, U32 MaxSize) const;
    // Determine mode: true as soon as a flash-layout extended image is
    // found. Report mode: reads the regions of the layout that matches the
    // file's size; isFlashImage.
    bool isCompleteFlashImage(bool& flashLayout, bool determine);
    void readFWVersionFromFlash(U64 regionOffset, U64 regionSize, U32 regionId);
    void readNVDATAVersionFromFlash(U64 regionOffset, U64 regionSize, U32 regionId);
    void readBIOSVersionFromFlash(U64 regionOffset, U64 regionSize, U32 regionId);
    // 0 when the NVDATA extended image was found (the out-values set), else -1.
    int checkITNVDATASignature(U32& nvdataVersionInt, U16& vendorId, U16& deviceId,
                               U16& subVendorId, U16& subDeviceId, U64 regionOffset);

    // The whole report; its header-count and name as for CheckSignatureFields.
    ItImageReport readITImageContents(U32 headerCount, U32 firstName);

    // Why the last reading stopped; empty while nothing was found damaged.
    const std::string& damage() const { return damage_; }

    // Result state of the last report.
    std::string fwVersion, nvdataVersion, fwPackageVersion, pnpId;
    bool bootBlockVerified = false;
    bool fwVerified = false;
    bool isValidFWChecksum = true;
    bool isFWPresent = false;
    bool isNVDATAPresent = false;
    bool isFlashImage = false;
    U16 vendorId = 0, deviceId = 0, subVendorId = 0, subDeviceId = 0;
    U32 nvdataVersionInt = 0;
    opromTable opromData[kOpromKinds] = {};

  private:
    bool fits(U64 at, U64 length) const;
    U32 word(U64 at) const;
    U16 half(U64 at) const;
    U8 byteAt(U64 at) const;
    // A zero-filled private copy of the record at `at`; false (and damage
    // named after `what`) when it does not lie inside the file.
    template <typename T>
    bool copyAt(U64 at, T& out, const char* what);
    void setDamage(const char* what, U64 at, const char* how = "lies outside the file");
    U64 firstImageSize() const { return word(offsetof(MPI2_FW_IMAGE_HEADER, ImageSize)); }
    U64 firstFlashSize() const { return word(offsetof(MPI26_COMPONENT_IMAGE_HEADER, FlashSize)); }
    // Walks the extended images chained from the header at `start`, whose
    // first one lies `firstNext` after it, for one of `type`: its offset.
    bool findInChain(U64 start, U32 firstNext, U8 type, U64* at);
    bool findFlashLayout(U64* at);
    bool readLayouts(U64 extAt);
    void readVersions(U64 regionOffset);
    // Marks the NVDATA found and writes its version and PnP id texts.
    void noteNvdata();
    U32 fcodeVersion(U64 image, U64 limit) const;
    void resetState();

    const U8* image_;
    U64 size_;
    std::string damage_;
};
