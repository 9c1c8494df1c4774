// The enclosure show processor: /cx/ex show and /cx/eall show print the
// enclosure table of a RAID controller. The controller summary prints the
// same table through getListOfEncls and getLegends.
#pragma once

#include <cstddef>
#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
class RaidManager;
struct CLI_ENCL_INFO;
struct KX_PD_INFO;

// The texts of an enclosure's standard INQUIRY data, each terminated.
struct ENCL_INQUIRY_DATA {
    char VendorID[20];
    char ProdID[20];
    char ProdRevLevel[20];
    char VendorSpecific[30];
};

class ShowEncInfoCp : public MWCliRootCp {
  public:
    explicit ShowEncInfoCp(U16 cpId = 0);
    ~ShowEncInfoCp() override;

    // A new processor for controller kind 7, else null.
    static ShowEncInfoCp* create(U16 controllerType);
    // TOKEN_CPID_SHOW_ENCL_INFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // One table row per enclosure of the enclosure list the caller built last
    // (ExtEnclList::extractEnclosureList); 0 or the first fatal status. An
    // enclosure whose row fails leaves its status row in arrStat and makes
    // the result 1.
    int getListOfEncls(CpController* cpControllerPtr, json::Array& rows);
    // 0 with the row appended, -2 with a status row added, -1 after a fatal
    // failure was reported, or a status of the object model unreported.
    int getEnclArrData(CLI_ENCL_INFO* encl, json::Array& rows, RaidManager* raidManager,
                       CpController* cpControllerPtr);
    static int getInquiryData(const KX_PD_INFO* pdInfo, ENCL_INQUIRY_DATA* inquiry);
    static void trimEndSpaces(std::string& text);
    void dtlErrStatus(U8 adpDisplayId, U16 EncNumber, int retCode, std::string partialErrStat,
                      json::Object& objStat);

    // Connector names of an enclosure as the port column shows them. The
    // text goes to connname, which holds size bytes; it is left as it was
    // when nothing can be named.
    void getEnclosureConnecotorName(U16 encldeviceId, U8 enclSubType, U16 partnerDeviceId,
                                    char* connname, size_t size, RaidManager* rmPtr);
    std::string getConnectorname(U16 enclDeviceID, U8 enclSubType, RaidManager* raidManager);
    std::string getConnameAndPhyInfo(U8 connectedPortNumbers, U8 enclSubType,
                                     RaidManager* raidManager);
    static std::string sortConName(const std::string& name1, const std::string& name2);
    // 0 with the phy range a name carries ("Port 0 - 3"), else 1 with both -1.
    static int splitConnectorName(const char* connectorName, int* startPhyNumber,
                                  int* endPhyNumber);
    bool isEnclDeviceInMultiPath(U16 enclDeviceID, RaidManager* raidManager);

    static std::string getLegends();
    static std::string getLegends_phy();
    static std::string getLegendStatus();

  private:
    bool EnclShow = false;
};
