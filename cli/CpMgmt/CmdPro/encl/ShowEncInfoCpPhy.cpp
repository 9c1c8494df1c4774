// The PHY error counters of the expanders an enclosure is made of: one row
// per expander PHY from REPORT PHY ERROR LOG, addressed through the
// controller's ports when the expander zones its PHYs.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/encl/SmpFrames.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U8 kNoConnector = 255;
constexpr U8 kNoPort = 255;
constexpr U8 kEnclTypeSes = 2;
constexpr U8 kSubtypeVses = 5;
constexpr U8 kSubtypeNhpc = 14;

// An enclosure whose expanders answer SMP: on a connector, or an SES
// enclosure other than a virtual one or a subtype-14 backplane.
bool hasExpanders(const CLI_ENCL_INFO& encl) {
    return encl.enclConnectorIndex != kNoConnector ||
           (encl.type == kEnclTypeSes && encl.subtype != kSubtypeVses &&
            encl.subtype != kSubtypeNhpc);
}

// One REPORT PHY ERROR LOG; the response is the request's to free.
struct Counters {
    int status = -1;
    U8* response = nullptr;
    ~Counters() { std::free(response); }
    bool accepted() const {
        return status == 0 && smp::functionResult(response, smp::kResponseBytes) == 0;
    }
};

void readPhyErrorLog(PhysicalDevice* pd, U64 sasAddr, U8 phy, U8 port, U8 portValid, Counters& c) {
    c.status = pd->getPhyEnclErrorCounters(sasAddr, phy, &c.response, port, portValid);
    DEBUG_LOG(4, "ShowEncInfoCp phy %u port %u/%u status %d", phy, port, portValid, c.status);
}

}  // namespace

void ShowEncInfoCp::extractPhyErrCounters(const unsigned char* phyErrCountersInfo,
                                          unsigned int* invalidDwordCount,
                                          unsigned int* runningDisparityErrorCount,
                                          unsigned int* lossDwordSyncCount,
                                          unsigned int* phyResetProblemCount) {
    const smp::PhyErrorCounters c =
        smp::decodePhyErrorLog(phyErrCountersInfo, phyErrCountersInfo ? smp::kResponseBytes : 0);
    *invalidDwordCount = c.invalidDwordCount;
    *runningDisparityErrorCount = c.runningDisparityErrorCount;
    *lossDwordSyncCount = c.lossDwordSyncCount;
    *phyResetProblemCount = c.phyResetProblemCount;
}

void ShowEncInfoCp::ShwPhyErrCnt(unsigned short enclId, int phyCnt, unsigned int invalidDwordCount,
                                 unsigned int runningDisparityErrorCount,
                                 unsigned int lossDwordSyncCount, unsigned int phyResetProblemCount,
                                 json::Object& objPhyErCnt) {
    objPhyErCnt["EID"] = json::Number(enclId);
    objPhyErCnt["PNO"] = json::Number(phyCnt);
    objPhyErCnt["InDwdCnt"] = json::Number(invalidDwordCount);
    objPhyErCnt["RnDiErCnt"] = json::Number(runningDisparityErrorCount);
    objPhyErCnt["LsDwSyCnt"] = json::Number(lossDwordSyncCount);
    objPhyErCnt["PRstPrbCnt"] = json::Number(phyResetProblemCount);
}

void ShowEncInfoCp::enclPhyErrorCounters(const CLI_ENCL_INFO& encl, CpController* cpControllerPtr,
                                         RaidManager* raidManager, Adapter* adapter,
                                         json::Array& phyRows, bool& partial, bool& phyLegend) {
    const U16 d = encl.deviceId;
    DEBUG_LOG(3, "Entering ShowEncInfoCp::enclPhyErrorCounters enclosure %u", d);
    auto statusRow = [&](int status, const std::string& text) {
        json::Object row;
        dtlErrStatus(getctrlId(), d, status, text, row);
        arrStat.Insert(row);
        partial = true;
    };
    auto fwText = [&](int status, const char* fallback) {
        const std::string text = getfwerrordescription(status);
        return text.empty() ? std::string(fallback) : text;
    };
    if (!hasExpanders(encl)) {
        statusRow(-1, "Invalid command for requested device type");
        return;
    }

    KX_SAS_PHY_CONNECTIONS connections;
    std::memset(&connections, 0, sizeof(connections));
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    DcmdOxuDpParams read(KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, 0, 0, 0,
                         reinterpret_cast<U8*>(&connections), sizeof(connections), 0, 0);
    const int s0 = controller ? controller->execute(&read) : -1;
    DEBUG_LOG(4, "ShowEncInfoCp::enclPhyErrorCounters phy connections status %d", s0);

    const SAS_ADDRESS_ENCLID_MAP* map = eMapPtr.get();
    for (int i = 0; map && i < sasLoopCount; ++i) {
        const SAS_ADDRESS_ENCLID_MAP& entry = map[i];
        if (entry.enclId != d)
            continue;
        const U8 n = static_cast<U8>(entry.numPhys);
        const U64 a = entry.sasAddr;
        const bool zoned = entry.zoningEnabled != 0;
        const U8 portInSmp = adapter ? adapter->doesControllerSupportPortNumInSmp() : 0xFF;
        if (n == 0) {
            statusRow(-1, fwText(s0, "Failed to get Enclosure Phy Information"));
            continue;
        }
        U8 ports[4] = {kNoPort, kNoPort, kNoPort, kNoPort};
        if (zoned && portInSmp != 0)
            populatePortNumber(connections, a, ports);
        PhysicalDevice* pd = raidManager ? raidManager->getPd(d) : nullptr;
        if (!pd) {
            statusRow(-1, "Failed to get Enclosure Physical drive Information");
            continue;
        }
        if (zoned && portInSmp != 0 && portInSmp != 1) {
            // The controller could not say how it addresses a zoned
            // expander: its PHYs cannot be read, which is no success.
            statusRow(-1, "Failed to get Enclosure Phyerrorcounters Information");
            continue;
        }

        for (unsigned p = 0; p < n; ++p) {
            const U8 phy = static_cast<U8>(p);
            Counters got;
            if (!zoned || portInSmp == 0) {
                readPhyErrorLog(pd, a, phy, 0, 0, got);
                if (got.status != 0) {
                    statusRow(
                        got.status,
                        fwText(got.status, "Failed to get Enclosure Phyerrorcounters Information"));
                    continue;
                }
                if (!got.accepted())
                    continue;
            } else {
                bool found = false;
                for (int position = 0; position < 4 && !found; ++position) {
                    if (ports[position] == kNoPort)
                        continue;
                    Counters through;
                    readPhyErrorLog(pd, a, phy, ports[position], 1, through);
                    if (through.status != 0) {
                        partial = true;
                        if (position == 3)
                            statusRow(through.status,
                                      fwText(through.status,
                                             "Failed to get Enclosure Phyerrorcounters "
                                             "Information"));
                        continue;
                    }
                    if (!through.accepted())
                        continue;
                    std::swap(got.response, through.response);
                    got.status = 0;
                    found = true;
                }
                if (!found)
                    continue;
            }
            unsigned int invalidDword = 0, disparity = 0, lossSync = 0, resetProblem = 0;
            extractPhyErrCounters(got.response, &invalidDword, &disparity, &lossSync,
                                  &resetProblem);
            json::Object row;
            ShwPhyErrCnt(d, static_cast<int>(p), invalidDword, disparity, lossSync, resetProblem,
                         row);
            phyRows.Insert(row);
            phyLegend = true;
        }
        arrObjObj = phyRows;
        if (!arrObjObj.Empty())
            objObj["Detailed Status"] = arrObjObj;
    }
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::enclPhyErrorCounters enclosure %u", d);
}
