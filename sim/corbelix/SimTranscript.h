// The request transcript: one JSON line per request, appended to the state
// folder's transcript file. Data buffers are never written, only their sizes,
// so keys and pass phrases that travel in them stay out of it.
#pragma once

#include <string>

#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

class Transcript {
  public:
    Transcript() = default;
    ~Transcript() { release(); }
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Lines go to dir/transcript.jsonl; an empty folder writes nothing.
    void setFolder(const std::string& dir) {
        if (dir != dir_)
            release();
        dir_ = dir;
    }
    const std::string& folder() const { return dir_; }

    // Keeps the file open from here to release() (a session), so that a
    // line costs one write and no open. Each line still reaches the file as
    // its request ends: a process that dies or leaves without ending the
    // session, and a reader in the middle of one, see every line so far.
    void hold();
    void release();

    // Appends one line with a single write, so lines of processes that share
    // the folder never interleave. Failures are ignored: the transcript is a
    // witness, not part of the controller.
    void append(const Json& line) const;

    // Moves an overgrown transcript aside (to transcript.jsonl.1), so the
    // per-user default folder does not grow without end.
    void rotateIfLarge() const;

  private:
    std::string dir_;
    int fd_ = -1;  // held open for the session, else -1
};

}  // namespace corbelixsim
