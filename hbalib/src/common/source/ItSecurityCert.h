// The certificate slots of an IT adapter with platform security: a
// certificate signing request exported for a slot, a certificate chain
// imported into one, and a slot's chain invalidated. Each is one TOOLBOX
// request (tool 9) to the adapter; the library keeps nothing of them.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace qjit {

// The emulated firmware commands of the certificate slots; pData of the
// command is the QJ_DCMD_INPUT_T whose pData holds the slot record. Each
// returns 0, 0x800A unknown controller, 0x800B no record, 0x800C a record
// shorter than its size, 0x8015 no memory, 0x8017 a driver that left the
// reply unanswered, 0x8019 a request the adapter cannot be sent, the
// transport's status, or 0x4000 + the IOCStatus of the adapter's refusal.
// Only a successful export changes the caller's record.
U32 ExportCSR(QJ_LIB_CMD_PARAM_T* plcp);               // KX_DCMD_CTRL_PSEC_EXPORT_CSR
U32 ImportCertificateChain(QJ_LIB_CMD_PARAM_T* plcp);  // KX_DCMD_CTRL_PSEC_IMPORT_CER
U32 SlotManagement(QJ_LIB_CMD_PARAM_T* plcp);          // KX_DCMD_CTRL_PSEC_SLOT_MGMT

}  // namespace qjit
