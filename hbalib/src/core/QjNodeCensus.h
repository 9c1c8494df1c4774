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

// How one library's read of an instance's adapter information ended.
enum class QJNodeRead : U8 {
    Whole,     // the adapter's type is known
    Failed,    // the instance answered nothing usable
    NoDevice,  // the driver said there is no device behind the index
};

// A library's read of instance `index`. A whole read is kept over any other,
// and one that failed over "no device": an instance one library reached
// is there, whatever the other was told.
void QJNoteNodeInstance(U32 index, QJNodeRead read, U32 adapterType);
// Whether some library read instance `index` whole, and its type then.
bool QJNodeInstanceType(U32 index, U32* adapterType);
// Whether every library that asked instance `index` was told that no device
// is there: only then is the instance not one at all.
bool QJNodeInstanceAbsent(U32 index);
// Whether some instance that is there was read by no library.
bool QJNodeFamilyUnknown();

}  // namespace qjcore
