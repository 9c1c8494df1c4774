// The processor that changes the state of each selected drive
// (/cx[/ex]/sx set online|offline|good [force]|jbod|missing|security=on|
// bootdrive=on|off|taskmgmt ..., delete jbod [force]). A JBOD the controller
// does not keep as a drive state becomes an exposed drive (EPD) of its own;
// taking a JBOD or EPD back refuses, without force, a drive that holds an
// operating system or file system.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class KeyValueAdapter;
class ParsedObject;
class PhysicalDevice;
class VirtualDisk;

class SetDrvStateCp : public DrvOpBase {
  public:
    SetDrvStateCp() = default;
    ~SetDrvStateCp() override = default;

    // A new processor for controller kind 7, else null.
    static SetDrvStateCp* create(U16 ctlType);
    // TOKEN_CPID_SET_DRV_STATE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The change a command asks for: the first of its attributes in this order.
    enum class Op { None, BootDrive, Online, Offline, Jbod, Good, TaskMgmt, Missing, Security,
                    DeleteJbod };

  private:
    // The validity stage; false when the drive got its refusal row.
    bool validate(Op op, PhysicalDevice* pd, const std::string& name, U16 fwState, bool epd,
                  KeyValueAdapter& attrs, U16* target, int* status);
    // The operation stage; false when the drive got its refusal row.
    bool operate(Op op, PhysicalDevice* pd, VirtualDisk* vd, const std::string& name,
                 U16 fwState, bool epd, U16 target, KeyValueAdapter& attrs, int* status);
    // A JBOD or EPD given back: the EPD's virtual drive is deleted, a JBOD
    // becomes unconfigured good; either refused without force when it holds
    // a partition.
    bool releaseJbod(PhysicalDevice* pd, VirtualDisk* vd, const std::string& name, U16 fwState,
                     bool epd, bool force, int* status);
    // The drive task-management request of the given type (1 stop, 2 reset,
    // 3 logical-unit reset).
    int sendTaskMgmt(CpController* cpControllerPtr, PhysicalDevice* pd, U8 type);

    CpController* controller_ = nullptr;
    U32 jbodEnabled_ = 0;
};
