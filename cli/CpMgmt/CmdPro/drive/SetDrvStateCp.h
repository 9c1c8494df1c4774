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
    // What the judging read of one drive.
    struct Drive {
        U16 fwState = 0;
        bool epd = false;
        VirtualDisk* vd = nullptr;  // the virtual drive that exposes an EPD
    };
    // The operation's name in the command's description.
    void nameOperation(Op op, KeyValueAdapter& attrs);
    // The judging of one drive, which sends nothing: true when it may be
    // changed (*target the state asked for), else the verdict says why.
    bool judge(Op op, PhysicalDevice* pd, const Drive& d, KeyValueAdapter& attrs, U16* target,
               Verdict* verdict);
    // The change of a judged drive; its status. A JBOD or EPD given back:
    // the EPD's virtual drive is deleted, a JBOD becomes unconfigured good.
    int act(Op op, PhysicalDevice* pd, const Drive& d, U16 target, KeyValueAdapter& attrs);
    // The drive task-management request of the given type (1 stop, 2 reset,
    // 3 logical-unit reset).
    int sendTaskMgmt(CpController* cpControllerPtr, PhysicalDevice* pd, U8 type);

    CpController* controller_ = nullptr;
    U32 jbodEnabled_ = 0;
    // The status of reading jbodEnabled_, judged where a drive needs it.
    int jbodRead_ = 0;
};
