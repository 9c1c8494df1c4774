// Every processor class the family lists name.
#pragma once

#include "cli/CpMgmt/CmdPro/HelpCp.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
