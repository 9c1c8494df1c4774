// The request transcript: one JSON line per request, appended to the state
// folder's transcript file. Data buffers are never written, only their sizes,
// so keys and pass phrases that travel in them stay out of it.
#pragma once

#include <string>

#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

class Transcript {
  public:
    // Lines go to dir/transcript.jsonl; an empty folder writes nothing.
    void setFolder(const std::string& dir) { dir_ = dir; }
    const std::string& folder() const { return dir_; }

    // Appends one line with a single write, so lines of processes that share
    // the folder never interleave. Failures are ignored: the transcript is a
    // witness, not part of the controller.
    void append(const Json& line) const;

    // Moves an overgrown transcript aside (to transcript.jsonl.1), so the
    // per-user default folder does not grow without end.
    void rotateIfLarge() const;

  private:
    std::string dir_;
};

}  // namespace corbelixsim
