// JSON helpers of the simulated RAID access library: those shared by the
// stand-ins (sim/common), under the library's own namespace.
#pragma once

#include "sim/common/SimJson.h"

namespace corbelixsim {

using simcommon::Json;
using simcommon::ScenarioError;
using simcommon::parseUnsigned;
using simcommon::checkUnsigned;
using simcommon::checkText;
using simcommon::checkBool;
using simcommon::checkObject;
using simcommon::checkArray;
using simcommon::checkKnownKeys;
using simcommon::num;
using simcommon::text;
using simcommon::flag;
using simcommon::member;
using simcommon::putText;
using simcommon::hex;
using simcommon::unhex;
using simcommon::hex32;

}  // namespace corbelixsim
