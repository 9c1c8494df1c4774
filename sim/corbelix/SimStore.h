// The state folder of the simulated RAID access library: its files, and the
// folder, lock and atomic replacement shared by the stand-ins (sim/common).
#pragma once

#include "sim/common/SimStore.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

constexpr const char* kStateFile = "state.json";
constexpr const char* kFaultFile = "faults.json";
constexpr const char* kFaultTallyFile = "faults-fired.json";
constexpr const char* kTranscriptFile = "transcript.jsonl";
constexpr const char* kLockFile = "lock";

using simcommon::StoreError;
using simcommon::stateDirFromEnvironment;
using simcommon::processId;
using simcommon::makeStateDir;
using simcommon::FolderLock;
using simcommon::readJsonFile;
using simcommon::writeJsonFileAtomically;

}  // namespace corbelixsim
