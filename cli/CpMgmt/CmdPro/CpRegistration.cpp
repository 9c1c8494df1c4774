#include "cli/CpMgmt/CmdPro/CpRegistration.h"

#include "cli/CpMgmt/CmdPro/CpProcessors.h"

void reg_cli_cp() {}

void initCmdSubPro() {
    static int first_time = 1;
    if (!first_time)
        return;
    first_time = 0;
#define CP_ROOT(T) CpRegistration<T>();
#define CP_SUB(T) CpSubRegistration<T>();
#define CP_RAID_FAMILY
#include "cli/CpMgmt/CmdPro/CpFamilies.def"
#undef CP_RAID_FAMILY
#undef CP_ROOT
#undef CP_SUB
}

void initITCmdSubPro() {
    static int first_time = 1;
    if (!first_time)
        return;
    first_time = 0;
#define CP_ROOT(T) CpRegistration<T>();
#define CP_SUB(T) CpSubRegistration<T>();
#define CP_HBA_FAMILY
#include "cli/CpMgmt/CmdPro/CpFamilies.def"
#undef CP_HBA_FAMILY
#undef CP_ROOT
#undef CP_SUB
}
