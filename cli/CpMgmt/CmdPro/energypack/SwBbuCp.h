// The energy-pack processor: /cx/bbu show ... for a battery and /cx/hm show
// ... for the cache-protection module. The controller summary and show all
// add the pack's one-row summary through handleBbuShowInfo.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcMfg2.h"

class Adapter;
class CpController;
class KeyValueAdapter;
class ParsedObject;

class SwBbuCp : public MWCliRootCp {
  public:
    explicit SwBbuCp(U16 cpId = 0);
    ~SwBbuCp() override;

    // A new processor for controller kind 7, else null.
    static SwBbuCp* create(U16 controllerType);
    // TOKEN_CPID_CTRL_BBUINFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The pack's one-row summary ("BBU_Info" or "Hollowmere_Info", and the
    // "Legacy Message" when there is one) added to target. Returns 1 or 34
    // when no pack is fitted (target unchanged), else the status of the first
    // read that failed, 0 when none did.
    int handleBbuShowInfo(CpController* cpControllerPtr, json::Object& target);

    // One read of the pack; length 0 is the opcode's own length. bufferSize
    // bounds what the firmware may write.
    int sendCmd(U32 opcode, void* buffer, CpController* cpControllerPtr, U8 mbox0, U16 length,
                U32 bufferSize);

    // The pack's whole mode list in a new buffer the caller owns; 0, the
    // failing read's status, or -1 when no buffer can be had. *bytes is what
    // the buffer holds.
    int getBBUModeList(CpController* cpControllerPtr, std::unique_ptr<U8[]>& list,
                       std::size_t* bytes);
    int handleShowAvailableBbuModes(CpController* cpControllerPtr);
    void printBbuModes(const U8* list, std::size_t bytes);
    int handleShowBbuLearn(CpController* cpControllerPtr);
    int handleGetBbuCapacityInfo(CpController* cpControllerPtr);
    // The status, design, properties and gas-gauge reports; each returns 0
    // but the gas-gauge read, which returns its request's status.
    int handleGetBbuStatus(CpController* cpControllerPtr);
    int handleGetBbuDesignInfo(CpController* cpControllerPtr);
    int handleGetBbuProperties(CpController* cpControllerPtr);
    int handleGetGasGaugeEEPData(CpController* cpControllerPtr, ParsedObject* cmd);
    // The sections of those reports, stored in the response object.
    void printBbuStatus(CpController* cp);
    void printBbuCapInfo();
    void printBbuDesignInfo();
    void printBbuProperties();
    int printGaugeEEPData(CpController* cp, ParsedObject* cmd);
    // The OEM code into oem when it can be read; always 0.
    int getBbuGetOem(int& oem);
    static long CalcdstInSec();

    // A result row in objResp (code 0) or an error object in objErr.
    void formOpStat(int code, std::string property, std::string value, std::string message);
    void formNumOpStat(int code, std::string property, int value, std::string message);
    // The two texts of the current design mode; 1 when formed (or the mode is
    // 0), 0 when not.
    int printBbuDesignMode(CpController* cpControllerPtr, std::string& first, std::string& second);
    // The date text of a firmware time; text holds at least 21 bytes.
    void convertSecondstoDate(unsigned int seconds, unsigned char* text);

    static const char* const dayArr[7];
    static const char* const monthsArr[12];

  private:
    // Fails the command with one error row; returns status.
    int failWith(int status, const std::string& message);
    // Reads the records every report works from; false when the command has
    // already been answered.
    bool readPackRecords(CpController* cpControllerPtr, KeyValueAdapter& attrs, int& status);
    int runReports(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                   KeyValueAdapter& attrs, int status);
    // A row of the working list, and the list stored as a section.
    void addRow(const std::string& property, const std::string& value);
    void addNumRow(const std::string& property, int value);
    void storeSection(const char* name);

    Adapter* adpPtr = nullptr;
    KX_BBU_STATUS _kx_bbu_status{};
    KX_BBU_FW_STATUS* _kx_bbu_fw_statusPtr = nullptr;
    KX_BBU_DESIGN_INFO _kx_bbu_design_info{};
    KX_BBU_DESIGN_INFO_EXT _kx_bbu_design_info_ext{};
    KX_BBU_CAPACITY_INFO _kx_bbu_capacity_info{};
    KX_MFC_MFG_2 _kx_mfc_mfg_2{};
    KX_BBU_PROPERTIES _kx_bbu_properties{};
    KX_BBU_VPD_INFO _kx_tfm_vpd_info{};
    KX_BBU_VPD_INFO _kx_scap_vpd_info{};
    U8 ctrlID = 0;
    json::Object objErr;
    json::Object objResp;
    json::Array arrErr;
    json::Array arrSuccess;
    std::string outputStr;
    bool stat_kx_bbu_design_info = true;
    bool stat_kx_bbu_design_info_ext = true;
    bool stat_kx_bbu_capacity_info = true;
    bool stat_kx_mfc_mfg_2 = true;
    bool stat_kx_bbu_properties = true;
    bool stat_kx_rkp_vpd = false;
    bool stat_kx_scap_vpd = false;
    std::string opStat;
    int oem = 0;
    bool isHm = false;
    // The status of the properties read, for the reports built on it.
    int propertiesReadStatus = 0;
    // A status record that could not be read is reported as zeros: the reports built
    // from it must not let the run say it succeeded.
    int statusReadStatus = 0;
};
