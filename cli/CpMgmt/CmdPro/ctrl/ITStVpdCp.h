// /cx show vpd and /cx set updatevpd file=<path> on an IT adapter: the PCI
// vital product data in the NVRAM copy of manufacturing page 1, shown as its
// resources or replaced by the image a VPD description text encodes.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITVpdText.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class ITStVpdCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITStVpdCp";
    // The product-line name in front of the processor's own console lines.
    static constexpr const char* kBannerName = "Tovrane HBA Utility";

    ITStVpdCp();
    ~ITStVpdCp() override = default;

    static ITStVpdCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 or -1.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Encodes a VPD text into `image`; false, with the parser's lines printed,
    // when the text does not encode.
    bool parseVpd(const char* text, size_t textSize, std::vector<U8>& image);
    static U8 calcVPDChecksum(const U8* bytes, size_t length);
    // Prints the VPD of the page; true when its end tag was found.
    bool PrintVPD(const MPI2_CONFIG_PAGE_MAN_1& page);

  private:
    // The page read (NVRAM copy) or write through the transfer buffer.
    int sendPage(U8 action);
    int showVpd();
    int updateVpd(const std::string& fileName);

    ItVpdParser parser_;
    int libKind_ = 0;
    unsigned int ctrlIndex_ = 0;
    // The one transfer buffer of the command: the request head, then the
    // page; the write keeps what the read left in the head.
    std::vector<U8> transfer_;
    MPI2_CONFIG_PAGE_MAN_1 page_;
    bool pageRead_ = false;
};
