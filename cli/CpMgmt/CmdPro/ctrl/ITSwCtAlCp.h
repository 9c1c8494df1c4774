// /cx show all of an HBA controller (IT or integrated-RAID): up to fifteen
// sections of controller facts in a fixed order, the enclosures, the
// volumes of an integrated-RAID controller and every drive's detail. Each
// step runs whatever the one before it answered; nothing is changed on the
// controller.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/System/KxDrvDriverVersion.h"

class CpController;
class ParsedObject;

class ITSwCtAlCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITSwCtAlCp";

    ITSwCtAlCp() = default;
    ~ITSwCtAlCp() override = default;

    static ITSwCtAlCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // Builds the response. Returns the status of the most recent failing
    // step, the one "Detailed Status" holds, and 0 only when no step failed.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Section builders: 0, or the status of the read that failed; rows
    // added before a failure stay.
    int getBasicCtrlInfo(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getVersion(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getBusInfo(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getPendingImages(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getStatus(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getSupportedAdpOperations(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getSupportedPDOperations(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getHwConfig(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getBootInfo(int ctrlType, unsigned int ctrlId, json::Object& out);
    int getCtrlCapabilities(int ctrlType, unsigned int ctrlId, json::Object& out);
    // Adds "Enclosure Information" to `out` itself, when an enclosure is
    // listed; an enclosure whose own record cannot be read shows "-".
    int getEnclList(int ctrlType, unsigned int ctrlId, json::Object& out);
    // The volume table of an integrated-RAID controller into the response,
    // as the plain show adds it.
    int getLdInfoTable(int ctrlType, unsigned int ctrlId);
    // Every drive's detail into `out`; sets phyflag when `out` got any.
    int getPDallInfo(int ctrlType, unsigned int ctrlId, json::Object& out,
                     CpController* controller);

    // QJ_GET_PCI_INFO: a failure prints the result built so far at once
    // ("GetPciInfo Failed"). QJ_GET_DRIVER_VER: a failure is told on the
    // console. Each returns the library status.
    int getPciInfo(int ctrlType, unsigned int ctrlId, KX_DRV_PCI_INFORMATION* info);
    int getDriverInfo(int ctrlType, unsigned int ctrlId, KX_DRV_DRIVER_VERSION* info);

    // {"Ctrl", "Status", "ErrCd", "ErrMsg"} of a step, written over `entry`.
    void crtDtldStatus(U8 ctrl, int status, std::string text, json::Object& entry);

  private:
    bool phyflag = false;
};
