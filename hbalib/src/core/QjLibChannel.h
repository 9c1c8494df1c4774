// Serves both access libraries' callers that name a controller and not a
// channel: the transport and the page getters the two libraries read alike,
// each sent on the channel of the library whose controller it is. A
// library's code reaches them under its own names with a using-declaration.
#pragma once

#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// Binds a library's channel to the top byte of its controller ids (its
// library type), once, during static initialisation.
struct QJChannelBinding {
    QJChannelBinding(U8 libType, QJDriverChannel& (*channel)());
};

// The channel of the library whose controllers carry this id; for an id of
// no library, the channel of the command being run, else any bound one, so
// that the id is refused as the library would refuse it (with no library
// bound, a channel of no controllers).
QJDriverChannel& QJChannelOf(U32 ctrlId);

// The transport (statuses as in QjDriverChannel.h).
U32 SendMpiIoctl(QJ_MPI_IOCTL_T* mpi);
U32 DriverPassThru(U32 ctrlId, QJ_DRV_OPERATION operation, void* buffer, U32 length, U32* out);
U32 ResetControllerFunc(U32 ctrlId);
U32 GetPCIInfoFunc(U32 ctrlId, void* destination, U32 length);
U32 GetIOCFacts(U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply);
U32 GetPortFacts(U32 ctrlId, KX_MPI2_PORT_FACTS_REPLY_MSG* reply);
U32 DoIoUnitControlRequestResponse(U8 phy, U32 ctrlId, U8 operation, KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG* reply);

// Configuration page requests (QjConfigPage.h) under the library's own page
// rules; a header-first write answers 0x800C when the caller's dataLen is
// shorter than the page, and the header's status when that fails.
U32 GetConfigPageSize(QJ_IR_CMD_PARAM_T* p);
U32 GetConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action);
U32 WriteConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action);
U32 GetSASConfigPageFunc(QJ_LIB_CMD_PARAM_T* plcp);

// The common road of every getter: one page into *page (a malloc buffer of
// at least `nominal` bytes, or null), handed back whatever the result.
U32 ReadPage(U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType, U32 pageAddress, U32 nominal, U8 action,
             U8** page, U32* realLength = nullptr);

// Page getters (current values unless an action is given; *page as for
// ReadPage; length, where given, receives the page's length).
U32 GetIOCPage0(U32 ctrlId, U8** page);
U32 GetManufacturingPage0(U32 ctrlId, U8** page);
U32 GetManufacturingPage5(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetManufacturingPage7(U32 ctrlId, U8 action, U8** page, U32* length = nullptr);
U32 GetIoUnitPage0(U32 ctrlId, U8** page);
U32 GetIoUnitPage7(U32 ctrlId, U8** page);
U32 GetSasIOUnitPage0(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetSasIOUnitPage1(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetSASPhyPage0(U32 ctrlId, U8 phy, U8** page);
U32 GetSASPhyPage1(U32 ctrlId, U8 phy, U8** page);
// SAS IO unit page 1 written whole when the adapter lets it be changed
// (statuses as for SetIOUnitPage1 on a channel), its missing delays first
// made good where the library's rules say so.
U32 SetIOUnitPage1(U32 ctrlId, U8* page, U32 length);

}  // namespace qjcore
