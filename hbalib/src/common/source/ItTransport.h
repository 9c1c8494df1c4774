// Serves the HBA library's lifecycle and model with the driver channel: the
// library's one channel object and the transport and page operations they
// call, bound to it, under the library's names.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace qjit {

// The library's channel state, bound to gQJSystemIT, gQJDebugIT and the
// library's driver profile.
qjcore::QJDriverChannel& ItChannel();
// The library's callback table, managed adapter type and discovery hooks;
// defined with the transport.
const qjcore::QJDriverProfile& ItDriverProfile();

inline bool NativeChannelInUse() { return ItChannel().nativeSupport.load() != 0; }
U32 PlatformCheck();             // OSSpecificInitialize

// SAS device page 0 by handle (address form 2) into *page (malloc'd,
// handed back whatever the result).
U32 ReadSASDevicePage0ByHandle(U32 ctrlId, U16 handle, U8** page);

// The controller information record: KX_CTRL_INFO of an IT adapter, filled
// from its pages and IOC facts; defined with the controller information.
U32 GetCtrlInfoFunc(U32 ctrlId, KX_CTRL_INFO* info);

}  // namespace qjit
