// /cx set of an HBA's manufacturing and I/O-unit settings: the board
// assembly and tracer numbers (manufacturing page 0), the serial boot ROM
// (page 2), the phys' SAS addresses (page 5), the host trace buffer sizes
// (page 11) and the PCIe reference clock and PERST overrides (PCIe IO unit
// page 1). Each is one read-modify-write of the page's NVRAM copy; the
// adapter takes it at its next reset, which the SAS address setting sends
// itself.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
struct ItCommand;

class ITStCtPrCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITStCtPrCp";

    ITStCtPrCp() = default;
    ~ITStCtPrCp() override = default;

    static ITStCtPrCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 on success, -1 for a refused value or an internal failure, else the
    // status of the failed library command; never 0 when the block printed
    // says "Failure".
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The assembly or tracer number into the NVRAM copy of manufacturing
    // page 0; 0, or -1 on any failure (a refused length has printed its
    // block already).
    int SetManufacturingPage0(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                              U32 ctrlId);
    // Writes the NVRAM copy of manufacturing page 2 back when the current
    // page differs from it; `*isSbrUpdated` tells whether it did.
    int SetSbr(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr, U32 ctrlId,
               int* isSbrUpdated);
    static bool ComparePageData(const U8* pOne, const U8* pTwo, U32 length);
    // Gives every phy a SAS address from the command's base address in the
    // NVRAM copy of manufacturing page 5 (and, with devicename, its device
    // name), then resets the controller. 0; -1; the status of a failed page
    // write or SAS IO unit page 1 read. Some failures print their block.
    int SetManufacturingPage5(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                              U32 ctrlId);
    // The address text as typed: the high part with sasaddhi, else the whole.
    std::string getSASaddress(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    // An address text (up to its first blank, "0x" allowed and counted, at
    // most 16 characters, hexadecimal digits) as the number it writes: its
    // upper 32 bits in `high` (left alone for 8 characters or fewer) and its
    // lower 32 in `low`. False for any other text.
    bool ConvertHex(const char* text, U32* low, U32* high);
    // {"Ctrl_Prop", "Value"} for retCode 0, else {"Ctrl", "Status",
    // "Ctrl_Prop", "Value", "ErrMsg", "ErrCd"}.
    void formOpStat(U8 adpDisplayId, int retCode, std::string key, std::string msg,
                    json::Object& objStat);

  private:
    int setHostTraceBuffer(const ItCommand& command);
    int setPcieOverride(const ItCommand& command, bool referenceClock);
    // A failure row of this processor (ErrCd -1) into `into`.
    void addFailureRow(const std::string& key, const std::string& msg, json::Array& into);
    void addSuccessRow(const std::string& key, const std::string& value);
    // The SAS branch of process.
    int setSasAddress(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                      const ItCommand& command, std::string& shown);
    // The command's base address as one number; false for an invalid text.
    bool sasBaseAddress(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr, U64& base);


    // Per command.
    int libKind_ = 0;
    unsigned int ctrlIndex_ = 0;
    std::string description_;
    json::Array optionErrors_;
    bool partial_ = false;

    // The SAS address setting: the high/low form, also the device names, the
    // port method.
    bool sasaddhi = false;
    bool gDevicename = false;
    bool gSAS_ADDRESS_PROGRAM_METHOD = false;
};
