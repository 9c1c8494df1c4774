// The processor that starts background operations of virtual drives and JBOD
// volumes: fast or full initialisation, consistency check, secure erase, and
// the migration of a virtual drive to another RAID level, with drives added
// or removed (/cx/vN start init [full] [force], start cc [force], start erase
// [mode] [patterns] [force], start migrate type=rX [option=add|remove
// drives=...] [force]; /cx/jbodN start init|erase).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdBgOpCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class KeyValueAdapter;
class ParsedObject;
class VirtualDisk;

class StartVdOpCp : public VdBgOpCp {
  public:
    explicit StartVdOpCp(U16 ctlType);
    ~StartVdOpCp() override = default;

    // A new processor for controller kind 7, else null.
    static StartVdOpCp* create(U16 ctlType);
    // TOKEN_CPID_START_VD_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Spins up the drives of a migration that are spun down; 0 when every
    // one that needed it came up.
    int SpinUpDrives(CpController* cpControllerPtr, ArrayList<ArrayList<PhysicalDevice*>*>* lists,
                     std::string message);

  protected:
    bool runOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) override;
    void judgeOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) override;
    // The drive's information and, for an initialisation or a consistency
    // check, what the firmware allows of it.
    int judgeReads(VirtualDisk* vd, KeyValueAdapter& attrs, std::string* what,
                   std::string* operation) override;

  private:
    void startInit(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs);
    void startCc(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs);
    void startErase(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs);
    // false when the migration ended the command (endStatus_ set).
    bool startMigrate(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs);
    // Ends the command with a printed block of status -1.
    bool endWith(const std::string& text);
    // The text of "has OS/FS" for the kind of drive the command names.
    std::string osText() const;

    CpController* cpController_ = nullptr;
    std::string operation_;  // the name of the last operation started
};
