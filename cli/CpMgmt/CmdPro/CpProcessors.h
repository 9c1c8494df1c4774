// Every processor class the family lists name.
#pragma once

#include "cli/CpMgmt/CmdPro/BbmtCp.h"
#include "cli/CpMgmt/CmdPro/ForeignCp.h"
#include "cli/CpMgmt/CmdPro/HelpCp.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/ShowSystemCp.h"
#include "cli/CpMgmt/CmdPro/ShowVdInfoCp.h"
#include "cli/CpMgmt/CmdPro/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/SwCtAlCp.h"
#include "cli/CpMgmt/CmdPro/SwCtPrCp.h"
