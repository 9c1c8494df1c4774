/*
 * Runs the family list through the registration templates: each entry whose family matches
 * constructs a temporary registration object, and that object's constructor puts the class's
 * creator into its factory. Each entry point owns the flag that stops its family from registering
 * twice.
 */
#include "cli/CpMgmt/CmdPro/CpRegistration.h"

#include "cli/CpMgmt/CmdPro/CpProcessors.h"

namespace {

enum class Family { RAID, HBA };

// Registers one family in list order; each family runs at most once per
// process.
void registerFamily(Family family, int& first_time) {
    if (!first_time)
        return;
    first_time = 0;
#define CP_ROOT(F, T)            \
    if (family == Family::F)     \
        CpRegistration<T>();
#define CP_SUB(F, T)             \
    if (family == Family::F)     \
        CpSubRegistration<T>();
#include "cli/CpMgmt/CmdPro/CpFamilies.def"
#undef CP_ROOT
#undef CP_SUB
}

}  // namespace

void reg_cli_cp() {}

void initCmdSubPro() {
    static int first_time = 1;
    registerFamily(Family::RAID, first_time);
}

void initITCmdSubPro() {
    static int first_time = 1;
    registerFamily(Family::HBA, first_time);
}
