// Controller records that the simulated firmware keeps: the tool's writes are
// stored, as hex text, under the controller's "records" member and answered
// on the next read; a scenario may preset them there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

// The stored record `name` of the controller, zero-padded to `size` bytes;
// false when none is stored. Throws ScenarioError for a stored text that is
// not hex or is longer than the record.
bool storedRecord(const Json& ctrl, const std::string& name, size_t size, std::vector<U8>& out);

}  // namespace corbelixsim
