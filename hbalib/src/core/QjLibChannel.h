// Serves both access libraries' callers that name a controller and not a
// channel: the transport and the page getters the two libraries read alike,
// each sent on the channel of the library whose controller it is, under that
// library's page rules. A library reaches them under its own names with
// using-declarations (QjLibChannelNames.inc holds those both take).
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

// The transport and configuration requests (statuses as in
// QjDriverChannel.h and QjConfigPage.h).
// A request sent by controller id alone has its reply judged as every other.
inline U32 SendMpiIoctl(QJ_MPI_IOCTL_T* mpi) {
    return SendMpiIoctlChecked(QJChannelOf(mpi ? mpi->ctrlId : 0), mpi);
}
inline U32 DriverPassThru(U32 ctrlId, QJ_DRV_OPERATION operation, void* buffer, U32 length,
                          U32* out) {
    return DriverPassThru(QJChannelOf(ctrlId), ctrlId, operation, buffer, length, out);
}
U32 ResetControllerFunc(U32 ctrlId);
inline U32 GetPCIInfoFunc(U32 ctrlId, void* destination, U32 length) {
    return GetPCIInfoFunc(QJChannelOf(ctrlId), ctrlId, destination, length);
}
inline U32 GetIOCFacts(U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply) {
    return GetIOCFacts(QJChannelOf(ctrlId), ctrlId, reply);
}
inline U32 GetPortFacts(U32 ctrlId, KX_MPI2_PORT_FACTS_REPLY_MSG* reply) {
    return GetPortFacts(QJChannelOf(ctrlId), ctrlId, reply);
}
inline U32 DoIoUnitControlRequestResponse(U8 phy, U32 ctrlId, U8 operation,
                                          KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG* reply) {
    return DoIoUnitControlRequestResponse(QJChannelOf(ctrlId), phy, ctrlId, operation, reply);
}
U32 GetConfigPageSize(QJ_IR_CMD_PARAM_T* p);
inline U32 GetSASConfigPageFunc(QJ_LIB_CMD_PARAM_T* plcp) {
    return GetSASConfigPageFunc(QJChannelOf(plcp ? plcp->ctrlId : 0), plcp);
}
inline U32 SetIOUnitPage1(U32 ctrlId, U8* page, U32 length) {
    return SetIOUnitPage1(QJChannelOf(ctrlId), ctrlId, page, length);
}
U32 GetConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action);
// A header-first write answers 0x800C when the caller's dataLen is shorter
// than the page, and the header's status when that fails.
U32 WriteConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action);

// The common road of every getter: one page into *page (a malloc buffer of
// at least `nominal` bytes, or null), handed back whatever the result.
U32 ReadPage(U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType, U32 pageAddress, U32 nominal,
             U8 action, U8** page, U32* realLength = nullptr);
// ReadPage in the getters' form: the current values unless `action` says.
inline U32 ReadCurrentPage(U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType, U32 pageAddress,
                           U32 nominal, U8** page, U32* realLength = nullptr,
                           U8 action = KX_MPI2_CONFIG_ACTION_READ_CURRENT) {
    return ReadPage(ctrlId, pageType, pageNumber, extPageType, pageAddress, nominal, action, page,
                    realLength);
}

// Page getters (*page as for ReadPage; length, where given, receives the
// page's length). Each count of entries is kept to what the page holds; IOC
// page 0's identity and manufacturing page 7's connectors are logged.
U32 GetIOCPage0(U32 ctrlId, U8** page);
U32 GetManufacturingPage5(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetManufacturingPage7(U32 ctrlId, U8 action, U8** page, U32* length = nullptr);
U32 GetSasIOUnitPage0(U32 ctrlId, U8** page, U32* length = nullptr);
inline U32 GetManufacturingPage0(U32 ctrlId, U8** page) {
    return ReadCurrentPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 0, 0, 0, 76, page);
}
inline U32 GetIoUnitPage0(U32 ctrlId, U8** page) {
    return ReadCurrentPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_IO_UNIT, 0, 0, 0, 20, page);
}
inline U32 GetIoUnitPage7(U32 ctrlId, U8** page) {
    return ReadCurrentPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_IO_UNIT, 7, 0, 0, 40, page);
}
inline U32 GetSasIOUnitPage1(U32 ctrlId, U8** page, U32* length = nullptr) {
    return ReadCurrentPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
                           KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0, 32, page, length);
}
inline U32 GetSASPhyPage0(U32 ctrlId, U8 phy, U8** page) {
    return ReadCurrentPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0,
                           KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, phy, 32, page);
}
inline U32 GetSASPhyPage1(U32 ctrlId, U8 phy, U8** page) {
    return ReadCurrentPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
                           KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, phy, 28, page);
}

// QJ_GET_PCI_INFO: the configuration header, the location and the interrupt
// line of the controller; the HBA library adds the PCI Express link words
// and the domain. 0x800C, 0x800B, 0x800A, or the configuration read's status.
U32 QJGetPCIInfo(QJ_LIB_CMD_PARAM_T* p, bool linkWordsAndDomain);

}  // namespace qjcore
