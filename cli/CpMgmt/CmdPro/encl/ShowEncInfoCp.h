// The enclosure show processor: /cx/ex show and /cx/eall show print the
// enclosure table of a RAID controller. The controller summary prints the
// same table through getListOfEncls and getLegends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/encl/EnclSes.h"
#include "cli/CpMgmt/CmdPro/encl/SasTopology.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
class RaidManager;
struct CLI_ENCL_INFO;
struct KX_PD_INFO;
struct KX_SAS_PHY_CONNECTIONS;
struct KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST;
class Adapter;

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

    // ---- Enclosure properties, SES element status and its report
    // (ShowEncInfoCpProps.cpp, ShowEncInfoCpSes.cpp, ShowEncInfoCpStatus.cpp) ----

    // The "Information", "Inquiry Data" and "EnclSasAddress" members of one
    // enclosure: 0 when added, -2 with a status row added, -1 after a fatal
    // failure was reported.
    int getEnclObjData(CLI_ENCL_INFO* encl, json::Object& object, RaidManager* raidManager,
                       CpController* cpControllerPtr);

    // One RECEIVE DIAGNOSTIC RESULTS of pageCode to the enclosure (addressed
    // by its whole device id); buffLen bytes of the answer go to pBuffer.
    // The status of the request, unchanged.
    int GetEnclosurePages(unsigned int ctrlId, unsigned short enclDevId, unsigned char pageCode,
                          unsigned short buffLen, void* pBuffer, CpController* cpControllerPtr);
    int FireEnclConfig(unsigned int ctrlId, unsigned short enclDeviceId,
                       ENCL_CONFIG_T* pEnclConfig, CpController* cpControllerPtr);
    // 0 when the element cannot be placed, or lies beyond what a 16-bit
    // offset reaches.
    static U16 SESEnclGetElemOffset(ENCL_CONFIG_T* pEnclConfig, unsigned char elemType,
                                    unsigned char elemNum);
    // The caller supplies enclStatusLen zeroed bytes. A record too small for
    // the enclosure's elements answers kEnclStatusRecordShort with the counts
    // and `size` filled: the caller reads again with `size` bytes.
    int GetEnclStatusFunc(unsigned int ctrlId, unsigned short enclDeviceId,
                          unsigned int enclStatusLen, ENCL_STATUS_T* pEnclStatus,
                          CpController* cpControllerPtr);
    int GetEnclStatusExFunc(unsigned int ctrlId, unsigned short enclDeviceId,
                            unsigned int enclStatusLen, ENCL_STATUS_EX_T* pEnclStatus,
                            CpController* cpControllerPtr);
    // pBuffer holds pageLen bytes of page 2; non-zero when an element the
    // configuration lists lies past them.
    int FillEnclStatus(ENCL_CONFIG_T* pEnclConfig, ENCL_STATUS_T* pEnclStatus, void* pBuffer,
                       size_t pageLen);
    int FillEnclStatusEx(ENCL_CONFIG_T* pEnclConfig, ENCL_STATUS_EX_T* pEnclStatus, void* pBuffer,
                         size_t pageLen);
    static constexpr int kEnclStatusRecordShort = -3;

    static int PrintEnclStatus(ENCL_STATUS_T* pEnclStatus, json::Object& objEnclStatus);
    static int PrintEnclStatusEx(ENCL_STATUS_EX_T* enclStatus, json::Object& objEnclStatus);
    static void PrintEnclEleStatus(int status, json::Object& objEnclStatus);

  private:
    bool EnclShow = false;

    // ---- SES element status ----
    // The status object of one enclosure under its member name: 0, -2 with a
    // status row added, or -1 after a fatal failure was reported.
    int enclStatusReport(CLI_ENCL_INFO* encl, bool extended, CpController* cpControllerPtr);
    // Why the last status read failed when the status alone does not tell.
    std::string sesFailText_;
    // What the two status reads word differently: the prefix of a page read
    // failure, and the report of a page buffer that cannot be had (none: it
    // is not reported).
    struct StatusReadTexts {
        const char* pagePrefix;
        const char* noMemory;
    };
    template <typename Record, typename Count>
    int readStatusPages(unsigned int ctrlId, U16 deviceId, unsigned int recordLen, Record* record,
                        CpController* cpControllerPtr, const StatusReadTexts& texts,
                        Count count, ENCL_CONFIG_T& config, std::unique_ptr<U8[]>& page,
                        size_t& pageLen);

    // ---- PHY error counters, the SAS topology walk and the drive power
    // section of show all (ShowEncInfoCpPhy.cpp, ShowEncInfoCpTopology.cpp,
    // ShowEncInfoCpPower.cpp) ----
  public:
    // The four counters of a REPORT PHY ERROR LOG response (1032 bytes).
    static void extractPhyErrCounters(const unsigned char* phyErrCountersInfo,
                                      unsigned int* invalidDwordCount,
                                      unsigned int* runningDisparityErrorCount,
                                      unsigned int* lossDwordSyncCount,
                                      unsigned int* phyResetProblemCount);
    static void ShwPhyErrCnt(unsigned short enclId, int phyCnt, unsigned int invalidDwordCount,
                             unsigned int runningDisparityErrorCount,
                             unsigned int lossDwordSyncCount, unsigned int phyResetProblemCount,
                             json::Object& objPhyErCnt);
    // The counter rows of one enclosure's expanders, appended to phyRows;
    // marks `partial` for every failure and `phyLegend` for every row.
    void enclPhyErrorCounters(const CLI_ENCL_INFO& encl, CpController* cpControllerPtr,
                              RaidManager* raidManager, Adapter* adapter, json::Array& phyRows,
                              bool& partial, bool& phyLegend);

    // Walks the SAS domain from the controller's PHYs and fills the
    // expander-to-enclosure map: 0, the status of a failed list read, or -1
    // (topologyError() then says why when the walk itself stopped).
    int getTopology(CpController* cpControllerPtr);
    const std::string& topologyError() const { return m_topologyError; }
    const SAS_ADDRESS_ENCLID_MAP* topologyMap() const { return eMapPtr.get(); }
    int topologyMapCount() const { return sasLoopCount; }
    // The distinct valid port numbers of the controller PHYs attached to the
    // expander, in PHY order, into the slots still 255; always 0.
    static int populatePortNumber(const KX_SAS_PHY_CONNECTIONS& connections, U64 topologySasAddr,
                                  U8 sasPortNumber[4]);
    // The names of the enclosure's SAS connector elements (their SES
    // descriptors), each once, joined by " & ", into portName (size bytes):
    // 0, -1 when the element status cannot be read, else the status of the
    // failed page read (the name is then untouched).
    int getEnclosurePortName(U32 ctrlId, U16 enclDeviceId, char* portName, size_t size,
                             CpController* cpControllerPtr);

    // Reads the controller's drive power list once when the controller can
    // switch drive power off; true when it can.
    bool fetchDrivePowerList(RaidManager* raidManager, Adapter* adapter);
    // The rows of one enclosure's slots, in list order.
    void getEnclDrivePowerState(U16 enclDeviceId, json::Array& rows);
    static void formOpEnclDevPwrInfo(const std::string& slot, const std::string& status,
                                     json::Object& row);
    // "Drive Power State" of one show-all enclosure object, when the list
    // fetched for the command holds slots of it.
    void addDrivePowerState(U16 enclDeviceId, json::Object& enclObject);

  private:
    struct PowerListDeleter {
        void operator()(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST* list) const;
    };
    std::unique_ptr<KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, PowerListDeleter> kxDrvPwrSvLst;
    bool drivePowerSupported_ = false;

    // The map lives from the walk to the end of the command.
    std::unique_ptr<SAS_ADDRESS_ENCLID_MAP[]> eMapPtr;
    int sasLoopCount = 0;
    // Working state of one walk.
    std::vector<U8> m_pHead;   // the node buffer; the head node at offset 0
    U32 m_bufferEnd = 0;       // offset of its first free byte
    std::vector<U8> m_pPdList;  // the controller's KX_PD_LIST
    QJ_EXPANDER_VISITED_T m_expVisitList[kTopologyMaxExpanders];
    int m_numExp = 0;
    std::vector<QJ_PD_VISITED_T> m_pPdVisited;
    std::string m_topologyError;

    int getPDList(CpController* cpControllerPtr);
    U8 GetExpanderNumPhy(CpController* cpControllerPtr, U64 sasAddr, U64* enclLogId,
                         bool* zoningEnabled);
    int discoverPhy(CpController* cpControllerPtr, U64 sasAddr, U8 phy, U8* response);
    int VisitExpander(U32 node, CpController* cpControllerPtr);
    // -1 with m_topologyError set when the node cannot be placed.
    int newEndDevice(U32* node);
    int newExpander(U32 node, U8 numPhy);
    // The node of a known expander, or m_bufferEnd after recording a new one;
    // kNoNode when the visit list is full.
    U32 findExpander(U32 writePos, U64 sasAddr);
    U32 findIfVisited(U32 writePos, U64 sasAddr, U16 portNum);
    U16 findDeviceID(U64 sasAddr, U64 enclLogID, U16 portNum) const;
    bool isValidToAddThisDevice(U16 enclID, U64 enclLogID, U64 sasAddr, U16 portNum) const;
    QJ_EXPANDER_VISITED_T* visitEntry(U64 sasAddr);
    void SetExpanderVisited(U64 sasAddr);
    bool IsExpVisited(U64 sasAddr);
    void SetExpanderPhyVisited(U8 phy, U64 sasAddr);
    bool IsExpPhyVisited(U64 sasAddr, U8 phy);
    int addMapEntry(const TOPOLOGY_EXPANDER_NODE_T& node);
    template <typename Node>
    Node* nodeAt(U32 offset) {
        return reinterpret_cast<Node*>(m_pHead.data() + offset);
    }
    TOPOLOGY_EXPANDER_PHY_T* expanderPhy(U32 node, U8 phy);
    void releaseWalk();
};
