// The processor that starts an operation on each selected drive: locate,
// rebuild, initialisation (clear), copyback to a target drive, erase,
// sanitize and instant secure erase; it also spins drives up and down
// (/cx[/ex]/sx start ..., secureerase, spinup, spindown).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class Adapter;
class CpController;
class KeyValueAdapter;
class ParsedObject;
class PhysicalDevice;
class VirtualDisk;

class StartDrvOps : public DrvOpBase {
  public:
    StartDrvOps() = default;
    ~StartDrvOps() override = default;

    // A new processor for controller kind 7, else null.
    static StartDrvOps* create(U16 ctlType);
    // TOKEN_CPID_START_DRV_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // A pattern typed as binary digits, first digit most significant.
    enum class Pattern { Ok, TooLong, NotBinary };
    static Pattern parsePattern(const std::string& text, U8* value);

    enum class Op { None, Locate, Sanitize, Rebuild, Initialization, Copyback, SecureErase, Erase,
                    SpinDown, SpinUp };

  private:
    // The checks of a sanitize before any drive is looked at; false when the
    // command ended (its block printed, *result to return).
    bool sanitizeChecks(Adapter* adapter, KeyValueAdapter& attrs, int* result);

    // The operation stage of the drive; false when the drive got a refusal
    // row of its own, so no closing row follows.
    bool sanitize(PhysicalDevice* pd, const std::string& name, KeyValueAdapter& attrs,
                  int* status);
    bool erase(PhysicalDevice* pd, VirtualDisk* vd, const std::string& name,
               KeyValueAdapter& attrs, int* status);
    bool secureErase(PhysicalDevice* pd, Adapter* adapter, const std::string& name,
                     KeyValueAdapter& attrs, int* status);

    U8 overwriteCount_ = 1;
    U8 patterns_[4] = {};
    bool extended_ = false;
};
