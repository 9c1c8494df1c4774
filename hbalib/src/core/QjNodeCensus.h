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
// Whether some instance that is there was read by no library, or some
// adapter's kind (whether the tool numbers it at all) is not known
// (QJNoteKindUnknown).
bool QJNodeFamilyUnknown();

// Instance `index`, whose adapter information a library that leaves out
// PCIe switches of `managedType` could not read: read whole as that type by
// the other library, it is an adapter of that library whose switch test was
// never made, so its kind is not known (QJNodeFamilyUnknown).
void QJNoteSwitchUntested(U32 index, U32 managedType);
// Whether instance `index` is such an adapter.
bool QJNodeSwitchUntested(U32 index);

// A library holds an adapter whose kind it could not read: on the
// management channel an instance of the HBA family whose open, begin or IOC
// information failed (an unmanaged type is left out there), on either road
// one whose PCIe-switch test failed (a switch is left out). Every number
// after it may be another adapter's.
void QJNoteKindUnknown();

// The control node itself: a library that opened it notes it (and that it
// closed it again); while a library holds it open, a library told that it is
// not there opens it all the same, and one told so before the other opened
// it learns it when its list is given.
void QJNoteNodeOpened();
void QJNoteNodeClosed();
bool QJNodeReached();

}  // namespace qjcore
