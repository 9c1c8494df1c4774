// Names another user places while the tool waits on a request: `plants.json`
// in the state folder lists them, each made once as the request it names
// arrives, so that a test can put a name in the way of a file the tool is
// writing at a known point, without a race of timing: a file, a link or a
// FIFO of theirs, made anew or put over what stands at the name. The request
// itself is answered as if nothing had happened.
#pragma once

#include <string>

#include "sim/corbelix/SimFaults.h"

namespace corbelixsim {

// Makes the names of `dir`'s plants.json whose request `key` is (read once
// per process; calls counted per process). Never throws: a list that does
// not read plants nothing, and says so on standard error once.
void plantFor(const std::string& dir, const RequestKey& key);

}  // namespace corbelixsim
