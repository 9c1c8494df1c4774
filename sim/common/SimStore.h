// The state folder of the simulated host, shared by the stand-ins: where it
// is, the locks that serialise their sessions across processes, and the
// atomic replacement of a state file. Each stand-in names its own files.
#pragma once

#include <stdexcept>
#include <string>

#include "sim/common/SimJson.h"

namespace simcommon {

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

// Exclusive lock on one lock file of the folder, held while the object lives.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Blocks until the lock is held; throws StoreError on failure.
    void acquire(const std::string& dir, const char* lockFile);
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Reads a JSON file; false when it does not exist. Throws StoreError when it
// cannot be read and ScenarioError when it is not JSON.
bool readJsonFile(const std::string& path, Json& out);

// Replaces the file atomically: a temporary file in the same folder, flushed
// to disk (unless `durable` is false: a reader still never sees half a
// file), then renamed over the old one. Throws StoreError on failure.
void writeJsonFileAtomically(const std::string& path, const Json& doc, bool durable = true);

}  // namespace simcommon
