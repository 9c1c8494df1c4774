// Placeholder until the operations land on the shared engine.
#include "sim/hvk/HvkIrOps.h"

namespace hvksim {

IrOpProgress irVolumeProgress(const Json&, const Json&) { return IrOpProgress(); }
bool irOpStart(Session&, Json&, size_t, IrOp) { return false; }
bool irOpStop(Session&, Json&, size_t, IrOp) { return false; }
void irSettleOperations(Session&, Json&) {}

}  // namespace hvksim

namespace hvksim {
void checkIrOperations(const Json&, const std::string&) {}
}  // namespace hvksim
