// Helpers of the commands on existing virtual drives. `all` is true for the
// /vall path, whose single virtual-drive attribute names every virtual drive.
#pragma once

#include <string>

// Verb and processor set right after the verb word; /vall appends its
// attribute first.
void vdVerb(bool all, int verb, int processorId);

// The completing actions of the forms whose effects all come at the end.
void vdShowExpansion(bool all);
void vdBbmt(bool all, int verb);
void vdExpand(bool all, bool expandArray, const std::string& size);
void vdDeletePreservedCache(bool all);
void vdResetRebuildErrorCounters(bool all);
