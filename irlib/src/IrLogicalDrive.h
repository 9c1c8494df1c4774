// Serves every part of the integrated-RAID library and the tool that sees an
// adapter's RAID volumes as logical drives: their records, list, progress
// and allowed operations, the drives of a volume and the volumes of a drive,
// and the volume operations (properties, delete, locate, consistency check,
// capacity expansion).
#pragma once

#include "irlib/src/IrPassThru.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjir {

// Command handlers (the entry holds the controller's mutex).
U32 GetLDList(QJ_LIB_CMD_PARAM_T* p);
U32 GetAllLDsAllowedOperation(QJ_LIB_CMD_PARAM_T* p);
U32 GetLDOfPD(QJ_LIB_CMD_PARAM_T* p);
U32 GetLDInfo(QJ_LIB_CMD_PARAM_T* p);
U32 GetLDProperties(QJ_LIB_CMD_PARAM_T* p);
U32 SetLDProperties(QJ_LIB_CMD_PARAM_T* p);
U32 DeleteLD(QJ_LIB_CMD_PARAM_T* p);
U32 StartLocateLD(QJ_LIB_CMD_PARAM_T* p);
U32 StopLocateLD(QJ_LIB_CMD_PARAM_T* p);
U32 StartCC(QJ_LIB_CMD_PARAM_T* p);
U32 CancelCC(QJ_LIB_CMD_PARAM_T* p);
U32 GetLDProgress(QJ_LIB_CMD_PARAM_T* p);
U32 GetPDInLD(QJ_LIB_CMD_PARAM_T* p);
U32 StartRecon(QJ_LIB_CMD_PARAM_T* p);
U32 GetReconstructionInfo(QJ_LIB_CMD_PARAM_T* p);
U32 GetLDAllowedOperation(QJ_LIB_CMD_PARAM_T* p);
// QJ_LD_DISTRIBUTION: the record checks, then the volumes' host disks.
U32 GetLDDistribution(QJ_LIB_CMD_PARAM_T* p);

// One volume's KX_LD_INFO from its RAID volume page 0 (the page's bytes).
U32 GetLDInfoFunc(U32 ctrlId, KX_LD_INFO* info, const U8* volPage0, U16 arrayRef);
// `wwidText` (17 bytes) receives the WWID as text when not null.
U32 GetLdPropFunc(U32 ctrlId, KX_LD_PROPERTIES* props, const U8* volPage0, char* wwidText);
U32 SetLdPropFunc(U32 ctrlId, const KX_LD_PROPERTIES* props);
U32 GetLDListFunc(U32 ctrlId, KX_LD_LIST* list);
U32 FillLdProgressInfo(U32 ctrlId, U16 targetId, KX_LD_PROGRESS* progress);
U32 GetLDOfPDFunc(U32 ctrlId, U16 deviceId, QJ_LD_OF_PD_T* list);
U32 GetPDInLDFunc(U32 ctrlId, U16 targetId, QJ_PD_IN_LD_T* list);
U32 DeleteLdFunc(U32 ctrlId, U16 targetId);
// The volume's allowed operations; `list` is the logical-drive list when
// the caller has one (else it is read here).
U32 GetLDAllowedOperationFunc(U32 ctrlId, U16 targetId, KX_LD_ALLOWED_OPS* ops, const KX_LD_LIST* list);
U8 IsCcAllowed(const U8* volPage0, U32 ctrlId);
U8 IsReconAllowed(const U8* volPage0);
U8 IsReconInProgress(const U8* volPage0);

}  // namespace qjir
