// The VPD dump: /cx get vpd file=<fileName> [region=0|1] reads the
// controller's 256-byte vital product data and writes it to a text file,
// keyword by keyword, or as the raw bytes when the record does not follow
// its layout.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class GetVPDCp : public MWCliRootCp {
  public:
    GetVPDCp();
    ~GetVPDCp() override = default;

    static GetVPDCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Composes the text of the record in formatbuffer; true when the record
    // does not follow its layout (its raw bytes are then written).
    // *isVpdProgrammed tells whether the region holds a record at all.
    bool getFormattedData(U8* buffer, int region, bool* isVpdProgrammed);
    // `bufLen` bytes and a NUL.
    void VpdParseStrCpy(U8* retBuf, U8* buffer, U16 bufLen);
    // The keyword lines of one large resource of `bufLen` bytes at strBuf;
    // never reads past the end of the record.
    void VpdParseResTag(U16 bufLen, U8* strBuf);

  private:
    void append(const std::string& text);
    void banner();

    static constexpr size_t kFormatSize = 3000;
    char formatbuffer[kFormatSize];
    size_t used_ = 0;
    const U8* recordEnd_ = nullptr;  // one past the record being composed
};
