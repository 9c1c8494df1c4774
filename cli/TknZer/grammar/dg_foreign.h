// Helpers of the disk-group and foreign-configuration commands. `all` is true
// for the /dall path, whose single disk-group attribute names every group.
#pragma once

#include <string>

// Sets verb and processor; /dall appends its attribute.
void dgCommand(bool all, int verb, int processorId);

// add mirror src=x [force]: everything is appended by the completing action.
void dgAddMirror(bool all, const std::string& source, bool force);
