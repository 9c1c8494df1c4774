// What the two access libraries learnt of the control node's instances.
// Behind the control node each library asks every instance for its adapter
// information and keeps those of its own type, so an instance whose answer
// does not arrive whole belongs to neither for certain: if the other library
// read it, its type settles it; if neither did, the numbers of the adapters
// after it are not known (an adapter would otherwise answer under the number
// of another). One census per process, shared by both libraries.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// A library's read of instance `index`: whole with the adapter's type, or
// not whole. A whole read is kept over one that was not.
void QJNoteNodeInstance(U32 index, bool read, U32 adapterType);
// Whether some library read instance `index` whole, and its type then.
bool QJNodeInstanceType(U32 index, U32* adapterType);
// Whether some instance was read by no library.
bool QJNodeFamilyUnknown();

}  // namespace qjcore
