// /cx/ex show and /cx/ex show all (and /cx/eall ...) of an IT or IR
// controller: one row of counts per enclosure, or a full section per
// enclosure with its device facts, inquiry texts and SAS addresses. The two
// halves of a dual-path enclosure are shown once. Nothing is changed.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
struct CLI_ENCL_INFO;
struct ENCL_INQUIRY_DATA;
struct KX_PD_INFO;

class ITShwEncCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITShwEncCp";

    ITShwEncCp() = default;
    ~ITShwEncCp() override;
    ITShwEncCp(const ITShwEncCp&) = delete;
    ITShwEncCp& operator=(const ITShwEncCp&) = delete;

    static ITShwEncCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0; -1 for a refused form, an empty list or a named enclosure not found;
    // the status of an unreadable controller record; or what handleOuput
    // returns for an unreadable enclosure list.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // "Information", "Inquiry Data" and "EnclSasAddress" of entry `index`
    // into `objEncl`; 0, or the status of the read that failed (then
    // nothing is added).
    int formEnclosureInformation(U32 ctrlType, U32 ctrlId, int index, json::Object& objEncl);
    // The counts row of entry `index`; its inquiry texts are "-" when the
    // enclosure device's record cannot be read.
    void formEnclosureProperties(U32 ctrlType, U32 ctrlId, int index, json::Object& objEncl);
    static int getInquiryData(KX_PD_INFO* pdInfo, ENCL_INQUIRY_DATA* inquiry);
    // {"Ctrl", "EID" (8 bits), "Status", "ErrCd", "ErrMsg"}.
    void dtlErrStatus(U8 adpDisplayId, U8 EncNumber, int retCode, std::string partialErrStat,
                      json::Object& objStat);
    static std::string getLegends();

  private:
    CLI_ENCL_INFO* enclIntList = nullptr;
    int enclCount = 0;
};
