// The energy-pack firmware flash command:
// /cx download file=<filepath> fwtype=2 [ResetNow] [nosigchk] [noverchk].
// Flashes the gas gauge's firmware (an image of one "BQMI" component)
// through the controller, then writes the pack's VPD that the image carries.
// Each outcome is one row of "Flash Details".
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/firmware/ImageHandler.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

// The component CRC (CRC-32, reflected polynomial 0xEDB88320, initial value
// 0, no final exclusive-or) continued from `crc` over `len` bytes, and from 0.
U32 genCrc32Seed(void* buff, U32 len, U32 crc);
U32 genCrc32(void* buff, U32 len);
// Computes the CRC of the component at `buff` (its flashSize from the header,
// which must lie within the `size` bytes there), stores it in the header and
// returns it; 0 and nothing stored when the component does not fit.
U32 getFlashImageCrc(void* buff, U32 size);

class CtGGFlashCp : public MWCliRootCp {
  public:
    CtGGFlashCp();
    ~CtGGFlashCp() override = default;

    // A new processor for controller kind 7, else null.
    static CtGGFlashCp* create(U16 ctlType);
    // TOKEN_CPID_GG_FLASH only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // One row of "Flash Details".
    void formOpStat(std::string Name, std::string status, int ErrCd, json::Object& objStat,
                    std::string imageVer, std::string moduleVer);
    // Splits an 8-character module version at its first ".", "-" or "_" into
    // the module and a revision of at most 2 characters.
    void extractModuleVersion(char* verStr, char* ModuleVer, char* Revision);
    // Reads the pack's design information into GGVersion, GGModuleVersion and
    // GGRevision; 0 or the firmware status.
    int getGGDesign(CpController* cpControllerPtr);
    // Writes VPD data to the pack; 0, the firmware status, or -1 for refused
    // arguments.
    int updateGGvpd(U8* buffer, U32 size, CpController* cpControllerPtr);

  private:
    int finish(int status, const std::string& text);
    void addRow(const std::string& status, int errCd, const std::string& imageVer,
                const std::string& moduleVer);

    ImageHandler imgHandler;
    char GGVersion[10];
    char GGModuleVersion[10];
    char GGRevision[10];
    char FileVersion[10];
    char FileModuleVersion[10];
    char FileRevision[10];
    std::string imageName_;
    json::Array rows_;
};
