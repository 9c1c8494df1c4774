// /cx/px and /cx/pall on an HBA: the phy table, the phy error counters and
// event logs (with the PCIe link counters and events beside them), and the
// phy operations: enable or disable through SAS IO unit page 1, link reset,
// hard reset, clearing a phy's error log, and comparing negotiated rates.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
struct ItCommand;
struct MPI2_CONFIG_PAGE_SASIOUNIT_0;

// A code-to-text table entry; a table ends with an entry whose Msg is null.
typedef struct __CONST_TO_STRING {
    U32 Type;
    const char* Msg;
} CONST_TO_STRING;

// The SAS phy event names (PhyEventCode) and the PCIe link event names
// (LinkEventCode), each closed by a null entry.
extern const CONST_TO_STRING sCorvinaStringsEventTypes[];
extern const CONST_TO_STRING sPciLinkEventCode[];

// The legend under the phy table.
std::string getPhylegend();

class ITCtPhyCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITCtPhyCp";

    explicit ITCtPhyCp(unsigned short tokenId = 0);
    ~ITCtPhyCp() override = default;

    static ITCtPhyCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Reports (one phy or link each); 0 or the failing status.
    int GetPhyLinkErrorStat(CpController* cpControllerPtr, unsigned int phyNum);
    int GetPhyLinkEventStat(CpController* cpControllerPtr, unsigned int phyNum);
    int GetPCIELinkEventStat(CpController* cpControllerPtr, unsigned int linkNum);
    // The error counters of every PCIe link that answers; always 0.
    int printPcieErrorCounters(CpController* cpControllerPtr);

    // Operations; 0, -1 or the library status. `message` (50 bytes) receives
    // the failure text.
    int SetPhyState(CpController* cpControllerPtr, bool stateOn, U8 phyCount, bool allPhys,
                    U8 phyNum, char* message);
    int PhyLinkReset(CpController* cpControllerPtr, bool hard, unsigned short phyNum,
                     char* message);
    int resetPhyEventCounters(CpController* cpControllerPtr, U8 phyNum, char* message);

    static const char* GetSASPhyLinkSpeed(U8 linkSpeed);
    // The code's text, or "<defaultWord> #<code as two hex digits>".
    static std::string cmniGetConstString(const CONST_TO_STRING* table, U32 code,
                                          const char* defaultWord);
    std::string getPhyLegends();

    // Row builders: success rows clear objResp first, failure rows write into
    // objErr without clearing it.
    void formShowInfoOpStat(int status, unsigned int phyNum, const std::string texts[21]);
    void formShowPhyLinkErrStat(int status, unsigned int phyNum, U32 invalidDword,
                                U32 disparity, U32 lossSync, U32 resetProblem);
    void formShowPcieLinkErrStat(unsigned int linkNum, U32 correctable, U32 nonFatal, U32 fatal);
    void formShowPhyLinkEventStat(unsigned int phyNum, const std::string& name,
                                  const std::string& info);
    void formShowPCIELinkEventStat(unsigned int linkNum, const std::string& name,
                                   const std::string& info);
    void formShowPhyLinkErrStatFail(unsigned int phyNum, const std::string& message, int status);
    void formShowPhyLinkEventStatFail(unsigned int phyNum, const std::string& message,
                                      int status);
    void formShowPCIELinkEventStatFail(unsigned int linkNum, const std::string& message,
                                       int status);
    void buildPhyInvalidStatus(const std::string& path, const std::string& message, int status);
    void formPhyLinkStateSetOpstat(int status, unsigned int phyNum, const std::string& operation,
                                   const std::string& message);
    void formShowInfoOpStatTest(int status, unsigned int phyNum, bool passed);

  private:
    // What the forms share once the common part has read its pages.
    struct Selection {
        bool all = false;
        unsigned int phyCount = 0;   // NumPhys of manufacturing page 5
        unsigned int unitEntries = 0;  // the PhyData entries SAS IO unit page 0 holds
        const MPI2_CONFIG_PAGE_SASIOUNIT_0* unit = nullptr;
        int named = 0;  // the number of phy values of the command
    };
    // The n-th phy value as typed; -1 for one that is no number.
    long long namedPhy(int n) const;
    std::string phyPath(long long phy) const;

    int showPhyTable(CpController* cpControllerPtr, const Selection& sel);
    int showErrorCounters(CpController* cpControllerPtr, const Selection& sel);
    int showEvents(CpController* cpControllerPtr, const Selection& sel);
    int setState(CpController* cpControllerPtr, const Selection& sel, char* message);
    int resetPhys(CpController* cpControllerPtr, const Selection& sel, char* message);
    // Sets `ended` when the comparison ended the command before any phy.
    int compareLinkSpeed(const Selection& sel, bool& ended);
    int run(CpController* cpControllerPtr, const ItCommand& command);
    // The phy table's row for a phy with a SAS IO unit page 0 entry; false
    // when neither its phy page nor its controller-device page reads.
    bool phyRow(CpController* cpControllerPtr, const Selection& sel, unsigned int phy);
    // Sends one SAS configuration-page request of `bytes` bytes.
    int sendPageRequest(CpController* cpControllerPtr, void* record, U32 bytes);
    // SAS IO unit page 1: read whole (0 or the failing status), one phy's
    // enable bit changed in the copy, the copy written back.
    struct Unit1;
    int readUnit1(CpController* cpControllerPtr, Unit1& unit);
    static void changeUnit1Phy(Unit1& unit, U32 phy, bool stateOn);
    int writeUnit1(CpController* cpControllerPtr, Unit1& unit);

    json::Object objErr;
    json::Object objResp;
    json::Array arrErr;
    json::Array arrSuccess;
    json::Array arrPcieErr;
    json::Array arrPcieEvt;
    json::Array arrSasEvt;
    int phyNo = 0;

    // The command being run, for the forms.
    const ItCommand* command_ = nullptr;
    U8 displayId_ = 0;
};
