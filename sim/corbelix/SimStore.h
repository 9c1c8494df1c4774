// The state folder of the simulated host: where it is, the lock that
// serialises library sessions across processes, the live state file and its
// atomic replacement.
#pragma once

#include <stdexcept>
#include <string>

#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

constexpr const char* kStateFile = "state.json";
constexpr const char* kFaultFile = "faults.json";
constexpr const char* kTranscriptFile = "transcript.jsonl";
constexpr const char* kLockFile = "lock";

// The state folder or one of its files could not be made, read or written.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// TOVRANE_SIM_DIR, else $XDG_STATE_HOME/tovrane-sim, else
// ~/.local/state/tovrane-sim; empty when no home folder can be found.
std::string stateDirFromEnvironment();

// This process's id, asked of the system once and again only after a fork
// (every request's transcript line names it).
long processId();

// Creates the folder and its missing parents (mode 0700); throws StoreError
// when it cannot.
void makeStateDir(const std::string& dir);

// Exclusive lock on the folder's lock file, held while the object lives.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Blocks until the lock is held; throws StoreError on failure.
    void acquire(const std::string& dir);
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Reads a JSON file; false when it does not exist. Throws StoreError when it
// cannot be read and ScenarioError when it is not JSON.
bool readJsonFile(const std::string& path, Json& out);

// Replaces the file atomically: a temporary file in the same folder, flushed
// to disk, then renamed over the old one. Throws StoreError on failure.
void writeJsonFileAtomically(const std::string& path, const Json& doc);

}  // namespace corbelixsim
