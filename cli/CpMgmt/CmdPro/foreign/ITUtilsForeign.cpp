#include "cli/CpMgmt/CmdPro/foreign/ITUtilsForeign.h"

#include <cstring>
#include <memory>
#include <new>

#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/CpMgmt/CmdPro/vd/ITLdRow.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

static_assert(sizeof(KX_FOREIGN_CFG_GUIDS) == kItForeignGuidsBytes);

namespace {

constexpr U16 kMissingDevice = 0xFFFF;
constexpr U32 kArrayDriveSlots = 32;
// The walk's strides: the records as the library lays them out.
constexpr size_t kArrayStride = sizeof(KX_ARRAY);
constexpr size_t kLdStride = sizeof(KX_LD_CONFIG);
constexpr size_t kSpareStride = sizeof(KX_SPARE);
static_assert(kArrayStride == 288 && kLdStride == 256 && kSpareStride == 40);

U32 sendForeignCommand(int ctrlType, U32 ctrlId, U8 cmd, U8 guid, void* data, U32 size) {
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CONFIG_CMD_TYPE, cmd, ctrlId, data, size);
    param.configGUIDRef.GUIDIndex = guid;
    return static_cast<U32>(sendItLibCommand(ctrlType, param));
}

void missingDriveRow(json::Object& row) {
    row["EID:Slt"] = json::String("-:-");
    row["DID"] = json::Number(static_cast<long>(kMissingDevice));
    row["State"] = json::String("Missing");
    for (const char* key : {"DG", "Size", "Intf", "Med", "SED", "PI", "SeSz", "Model", "Sp"})
        row[key] = json::String("-");
}

// A drive whose record cannot be read leaves its row empty; such a row says
// nothing and is left out.
void addDriveRow(int ctrlType, U32 ctrlId, U16 deviceId, bool& isEncl, U64& enclLogicalId,
                 json::Array& drives) {
    json::Object row;
    if (deviceId == kMissingDevice)
        missingDriveRow(row);
    else
        qjGetPdInfo(ctrlType, ctrlId, deviceId, row, isEncl, enclLogicalId);
    if (!row.Empty())
        drives.Insert(row);
}

}  // namespace

U32 getForeignCfgCount(int ctrlType, U32 ControllerId, U16& fcCount,
                       KX_FOREIGN_CFG_GUIDS* frnGuid) {
    DEBUG_LOG(INFO, "Entering ITUtils::getForeignCfgCount");
    const U32 status = sendForeignCommand(ctrlType, ControllerId, QJ_SCAN_FOR_FOREIGN_CONFIG, 0,
                                          frnGuid, kItForeignGuidsBytes);
    if (status == 0 && frnGuid)
        fcCount = static_cast<U16>(frnGuid->count);
    DEBUG_LOG(INFO, "Exiting ITUtils::getForeignCfgCount retCode=0x%x count=%u", status,
              unsigned(fcCount));
    return status;
}

U32 getForeignConfigSize(int ctrlType, U32 ControllerId, U32* pSize, U8 cmd) {
    DEBUG_LOG(INFO, "Entering ITUtils::getForeignConfigSize cmd=%u", unsigned(cmd));
    KX_CONFIG_DATA probe;
    std::memset(&probe, 0, sizeof(probe));
    const U32 status =
        sendForeignCommand(ctrlType, ControllerId, cmd, 0, &probe, kItConfigProbeBytes);
    if (status == 0 && pSize)
        *pSize = probe.size;
    DEBUG_LOG(INFO, "Exiting ITUtils::getForeignConfigSize retCode=0x%x size=%u", status,
              unsigned(probe.size));
    return status;
}

U32 readForeignConfig(int ctrlType, U32 ControllerId, json::Object& frgnData, U8 cmd, bool isAll) {
    DEBUG_LOG(INFO, "Entering ITUtils::readForeignConfig cmd=%u", unsigned(cmd));
    U32 size = 0;
    U32 status = getForeignConfigSize(ctrlType, ControllerId, &size, cmd);
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting ITUtils::readForeignConfig size read retCode=0x%x", status);
        return status;
    }
    // The size is the library's word: one that no configuration has is not
    // allocated on.
    if (size < KX_CONFIG_HEADER_SIZE || size > KX_CONFIG_MAX_READ) {
        DEBUG_LOG(CRITICAL, "ITUtils::readForeignConfig refused size %u", unsigned(size));
        return static_cast<U32>(-1);
    }
    // Room for the declared record at least, whose members the walk may name.
    const size_t capacity = size < sizeof(KX_CONFIG_DATA) ? sizeof(KX_CONFIG_DATA) : size;
    std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[capacity]());
    // Without a buffer the request goes out bare and the library says so.
    status = sendForeignCommand(ctrlType, ControllerId, cmd, 0, buffer.get(), size);
    if (status == 0 && buffer)
        printForeignConfigDataIn(ctrlType, ControllerId,
                                 reinterpret_cast<const KX_CONFIG_DATA*>(buffer.get()), size,
                                 frgnData, isAll);
    DEBUG_LOG(INFO, "Exiting ITUtils::readForeignConfig retCode=0x%x", status);
    return status;
}

namespace {

// Import and clear: one foreign configuration by its index, no data.
U32 actOnForeignCfg(const char* name, int ctrlType, U32 ctrlId, U8 cmd, U8 guid) {
    DEBUG_LOG(INFO, "Entering ITUtils::%s index=%u", name, unsigned(guid));
    const U32 status = sendForeignCommand(ctrlType, ctrlId, cmd, guid, nullptr, 0);
    DEBUG_LOG(INFO, "Exiting ITUtils::%s retCode=0x%x", name, status);
    return status;
}

}  // namespace

U32 importForeignCfg(int ctrlType, U32 ControllerId, U8 guid) {
    return actOnForeignCfg("importForeignCfg", ctrlType, ControllerId, QJ_IMPORT_FOREIGN_CONFIG,
                           guid);
}

U32 judgeForeignCfg(int ctrlType, U32 ControllerId, U8 guid) {
    // Reading the configuration asks the library the same of it as a clear
    // or an import does (still there, still the volume the scan found).
    KX_CONFIG_DATA probe;
    std::memset(&probe, 0, sizeof(probe));
    return sendForeignCommand(ctrlType, ControllerId, QJ_READ_FOREIGN_CONFIG, guid, &probe,
                              kItConfigProbeBytes);
}

U32 clearForeignCfg(int ctrlType, U32 ControllerId, U8 guid) {
    return actOnForeignCfg("clearForeignCfg", ctrlType, ControllerId, QJ_CLEAR_FOREIGN_CONFIG,
                           guid);
}

void printForeignConfigData(int ctrlType, U32 ControllerId, KX_CONFIG_DATA* pConfigData,
                            json::Object& frgnData, bool isAll) {
    if (pConfigData)
        printForeignConfigDataIn(ctrlType, ControllerId, pConfigData, pConfigData->size, frgnData,
                                 isAll);
}

void printForeignConfigDataIn(int ctrlType, U32 ControllerId, const KX_CONFIG_DATA* pConfigData,
                              U32 bytes, json::Object& frgnData, bool isAll) {
    DEBUG_LOG(INFO, "Entering ITUtils::printForeignConfigData");
    if (!pConfigData || bytes < KX_CONFIG_HEADER_SIZE) {
        DEBUG_LOG(INFO, "Exiting ITUtils::printForeignConfigData: no record");
        return;
    }
    const U8* base = reinterpret_cast<const U8*>(pConfigData);
    auto fits = [bytes](size_t offset, size_t length) { return offset + length <= bytes; };
    bool isEncl = false;
    U64 enclLogicalId = 0;
    json::Array drives;
    json::Array volumes;

    size_t offset = KX_CONFIG_HEADER_SIZE;
    for (U32 a = 0; a < pConfigData->arrayCount; ++a, offset += kArrayStride) {
        if (!fits(offset, kArrayStride))
            break;
        const auto* array = reinterpret_cast<const KX_ARRAY*>(base + offset);
        const U32 slots = array->numDrives < kArrayDriveSlots ? array->numDrives : kArrayDriveSlots;
        for (U32 s = 0; s < slots; ++s)
            addDriveRow(ctrlType, ControllerId, array->pd[s].ref.deviceId, isEncl, enclLogicalId,
                        drives);
    }
    offset = KX_CONFIG_HEADER_SIZE + size_t(pConfigData->arrayCount) * kArrayStride;
    for (U32 v = 0; v < pConfigData->logDrvCount; ++v, offset += kLdStride) {
        if (!fits(offset, kLdStride))
            break;
        KX_LD_CONFIG ld;
        std::memcpy(&ld, base + offset, sizeof(ld));
        json::Object row;
        qjGetForeignLdConfig(ctrlType, ControllerId, &ld, row);
        volumes.Insert(row);
    }
    offset = KX_CONFIG_HEADER_SIZE + size_t(pConfigData->arrayCount) * kArrayStride +
             size_t(pConfigData->logDrvCount) * kLdStride;
    for (U32 p = 0; p < pConfigData->sparesCount; ++p, offset += kSpareStride) {
        if (!fits(offset, kSpareStride))
            break;
        const auto* spare = reinterpret_cast<const KX_SPARE*>(base + offset);
        // A spare is a present drive; its row is the drive's own.
        json::Object row;
        qjGetPdInfo(ctrlType, ControllerId, spare->ref.deviceId, row, isEncl, enclLogicalId);
        if (!row.Empty())
            drives.Insert(row);
    }

    if (!volumes.Empty()) {
        frgnData["Foreign VD List"] = volumes;
        frgnData["Legacy Message"] = json::String(getLdLegends());
    }
    if (!drives.Empty() && isAll) {
        frgnData["Foreign Drive List"] = drives;
        frgnData["Legacy Message"] = json::String(getPdlegend());
    }
    DEBUG_LOG(INFO, "Exiting ITUtils::printForeignConfigData volumes=%u drives=%u",
              unsigned(volumes.Size()), unsigned(drives.Size()));
}

U32 qjGetForeignLdConfig(int ctrlType, U32 ControllerId, KX_LD_CONFIG* slLdCfg,
                         json::Object& objVd) {
    DEBUG_LOG(INFO, "Entering ITUtils::qjGetForeignLdConfig ctrlType=%d ctrlId=%u", ctrlType,
              unsigned(ControllerId));
    if (slLdCfg)
        qjLdConfigRow(*slLdCfg, nullptr, objVd);
    DEBUG_LOG(INFO, "Exiting ITUtils::qjGetForeignLdConfig");
    return 0;
}
