#include "cli/CpMgmt/CmdPro/vd/ITAddVdCp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "cli/CpMgmt/CmdPro/vd/VdName.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr U8 KX_PROT_INFO_TYPE_CONTROLLER = 8;
constexpr U8 kLevelRaid0 = 0;
constexpr U8 kLevelRaid1 = 1;
constexpr U8 kLevelRaid10 = 32;
constexpr U8 kLevelUnsupported = 255;
constexpr U8 kPrlRaid1E = 17;
constexpr U32 kPdListBytes = 6152;
constexpr U32 kPdListEntries = 256;
// The new array's record holds 32 drive entries.
constexpr int kMaxArrayDrives = 32;
constexpr size_t kArrayOffset = KX_CONFIG_HEADER_SIZE;
constexpr size_t kLdOffset = KX_CONFIG_HEADER_SIZE + sizeof(KX_ARRAY);
// The largest configuration an adapter can hold: 256 arrays, volumes and
// spares. A record that claims more is not a configuration.
constexpr U32 kMaxConfigBytes = KX_CONFIG_HEADER_SIZE + 256 * (sizeof(KX_ARRAY_EXT) +
                                                               sizeof(KX_LD_CONFIG) + 40);

// Options of the RAID controllers' add vd that an integrated-RAID volume
// has no room for.
const int kRefusedOptions[] = {
    TOKEN_PD_PER_ARRAY, TOKEN_PDCACHE,          TOKEN_GF,       TOKEN_WT,
    TOKEN_WB,           TOKEN_AWB,              TOKEN_RAN,      TOKEN_RA,
    TOKEN_FWB,          TOKEN_CIO,              TOKEN_DIO,      TOKEN_AFTERLD,
    TOKEN_AMBERTIDE,    TOKEN_HOTSPARE,         TOKEN_CACHEBYPASSSIZE, TOKEN_CACHEBYPASSMODE,
    TOKEN_STRPSZ,       TOKEN_NONSHARED,        TOKEN_UNMAP,    TOKEN_EMULATION_TYPE};

U32 valueOf(KeyValueAdapter& kv, int token, int n = 0) {
    KeyValue* attr = kv.get(token, n);
    return attr ? attr->getIntValue() : 0;
}

std::string textOf(KeyValueAdapter& kv, int token, int n = 0) {
    KeyValue* attr = kv.get(token, n);
    return attr ? attr->getValue() : std::string();
}

}  // namespace

ITAddVdCp::ITAddVdCp() : usrDrvListPtr(new ArrayList<unsigned short>(4)) {
    std::memset(&qjCtrlInfo, 0, sizeof(qjCtrlInfo));
    OprStr.clear();
}

ITAddVdCp::~ITAddVdCp() { delete usrDrvListPtr; }

ITAddVdCp* ITAddVdCp::create(unsigned short ctrlType) {
    return createItProcessor<ITAddVdCp>(ctrlType);
}

ArrayList<unsigned short>* ITAddVdCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITAddVdCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command)) {
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    ctrlType = command.libKind;
    ctrlid = command.ctrlId;
    provider_ = command.provider;
    auto finish = [&](int status, const std::string& description) {
        const int printed = handleOuput(status, description);
        itCommonExit(kFrameClass, printed);
        return printed;
    };
    KeyValueAdapter& keyValues = command.options;
    // Refused before anything is read: cut down to a drive address, a larger
    // number would pick another drive of the list.
    if (!driveNumbersFit(keyValues))
        return finish(-1, "Invalid PDs specified");

    pdListPtr.assign(kPdListBytes, 0);
    auto* pdList = reinterpret_cast<KX_PD_LIST*>(pdListPtr.data());
    const int listed = GetPdList(ctrlType, ctrlid, pdList);
    if (listed != 0)
        return finish(listed, "Getting Drive list failed");

    const int infoStatus = getQjCtrlInfo(ctrlType, ctrlid, &qjCtrlInfo, true);
    DEBUG_LOG(EVERYTHING, "ITAddVdCp::process controller record status=0x%x", infoStatus);
    if (qjCtrlInfo.maxLDs == 0)
        return finish(-1, "Unsupported command");

    if (!GivenPdsValid(keyValues))
        return finish(-1, "Invalid PDs specified");

    const int properties = getPropertiesFromKeyval(keyValues);
    if (properties != 0) {
        itCommonExit(kFrameClass, properties);
        return properties;
    }

    cfgData.assign(kItConfigProbeBytes, 0);
    if (getConfigDataInfo(ctrlType, ctrlid, reinterpret_cast<KX_CONFIG_DATA*>(cfgData.data()),
                          kItConfigProbeBytes) != 0)
        return finish(-1, "Unable to read the configuration");
    const U32 wholeSize = reinterpret_cast<KX_CONFIG_DATA*>(cfgData.data())->size;
    if (wholeSize > kItConfigProbeBytes) {
        // The whole record, at its own 32-bit size; a size no adapter could
        // hold is no configuration to build on.
        if (wholeSize > kMaxConfigBytes)
            return finish(-1, "Unable to read the configuration");
        cfgData.assign(wholeSize, 0);
        if (getConfigDataInfo(ctrlType, ctrlid,
                              reinterpret_cast<KX_CONFIG_DATA*>(cfgData.data()), wholeSize) != 0)
            return finish(-1, "Unable to read the configuration");
    }
    const auto* current = reinterpret_cast<const KX_CONFIG_DATA*>(cfgData.data());
    if (current->logDrvCount >= qjCtrlInfo.maxLDs)
        return finish(-1, "Maximum VD configuration reached");

    if (!isValidPdListProvided()) {
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    if (keyValues.count(TOKEN_PI) != 0) {
        supportedPI = KX_PROT_INFO_TYPE_CONTROLLER;
        if (isNonPIDrvPresent)
            return finish(-1, "One or more drives are not Data Protection capable .");
    }
    if (!validateUserGivenSize(keyValues)) {
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    const int created = createConfig();
    if (errorHandled) {
        itCommonExit(kFrameClass, created);
        return created;
    }
    if (created != 0)
        return finish(created, getQJErrorString(created));
    return finish(0, "Add VD Operation Success");
}

bool ITAddVdCp::GivenPdsValid(KeyValueAdapter& keyValues) {
    const int pairs = keyValues.count(TOKEN_OBJ_PD);
    // No drive to look up: the array would name drives never read.
    if (pairs == 0 || valueOf(keyValues, TOKEN_OBJ_PD) == TOKEN_OBJ_ALL)
        return false;
    const auto* list = reinterpret_cast<const KX_PD_LIST*>(pdListPtr.data());
    const U32 count = list->count > kPdListEntries ? kPdListEntries : list->count;
    for (int i = 0; i < pairs; ++i) {
        // Compared whole: a number above its field names no entry.
        const U32 slot = valueOf(keyValues, TOKEN_OBJ_PD, i);
        const U32 encl = valueOf(keyValues, TOKEN_OBJ_ENCLOSURE, i);
        bool found = false;
        for (U32 k = 0; k < count && !found; ++k) {
            const KX_PD_ADDRESS* entry = kxPdListEntry(list, k);
            if (entry->enclDeviceId == encl && entry->slotNumber == slot) {
                usrDrvListPtr->add(entry->deviceId);
                found = true;
            }
        }
        DEBUG_LOG(EVERYTHING, "ITAddVdCp::GivenPdsValid %u:%u %s", unsigned(encl),
                  unsigned(slot), found ? "present" : "not-present");
        if (!found)
            return false;
    }
    return true;
}

int ITAddVdCp::getPropertiesFromKeyval(KeyValueAdapter& keyValues) {
    std::memset(msgBuf, 0, sizeof(msgBuf));
    for (int token : kRefusedOptions)
        if (keyValues.count(token) != 0)
            return handleOuput(-1, "Un-supported option provided");

    int previous = 0;
    int drives = 0;
    for (int i = 0; i < keyValues.count(TOKEN_DG); ++i) {
        const int group = static_cast<int>(valueOf(keyValues, TOKEN_DG, i));
        if (previous != 0 && group != previous)
            return handleOuput(-1, "Array size mismatch");
        previous = group;
        drives += group;
    }
    const bool pi = keyValues.count(TOKEN_PI) != 0;
    if (pi && !qjCtrlInfo.adapterOperations2.supportPIcontroller)
        return handleOuput(-1, "Controller does not support Data Protection.");
    if (keyValues.count(TOKEN_SIZE) > 1 || keyValues.count(TOKEN_NAME) > 1)
        return handleOuput(-1, "Multiple VDs in the same array is not supported");
    const std::string name = textOf(keyValues, TOKEN_NAME);
    // The same judge as the RAID controllers' add vd and set name: the field
    // shows printable ASCII alone, so another byte would be shown as
    // something else than the user typed.
    switch (vdname::judge(name)) {
        case vdname::Verdict::TooLong:
            return handleOuput(-1, "VD name cannot exceed more than 15 characters");
        case vdname::Verdict::NotPrintable:
            return handleOuput(-1, vdname::notPrintableMessage());
        case vdname::Verdict::Taken:
            break;
    }
    std::memset(vdName, 0, sizeof(vdName));
    std::memcpy(vdName, name.data(), name.size());

    const std::string level = textOf(keyValues, TOKEN_RAID_TYPE);
    switch (std::atoi(level.c_str())) {
        case 0:
            userRl_ = level == "0" ? kLevelRaid0 : kLevelUnsupported;
            break;
        case 1:
            userRl_ = kLevelRaid1;
            break;
        case 10:
            userRl_ = kLevelRaid10;
            break;
        default:
            userRl_ = kLevelUnsupported;
    }
    if (userRl_ == kLevelUnsupported)
        return handleOuput(-1, "Unsupported RAID level");

    const auto& limits = qjCtrlInfo.pdsForRaidLevels;
    int minimum = limits.minPdRaidLevel_0, maximum = limits.maxPdRaidLevel_0;
    if (userRl_ == kLevelRaid1) {
        minimum = limits.minPdRaidLevel_1;
        maximum = limits.maxPdRaidLevel_1;
    } else if (userRl_ == kLevelRaid10) {
        minimum = limits.minPdRaidLevel_1E;
        maximum = limits.maxPdRaidLevel_1E;
    }
    // The array record has room for 32 drives, whatever the limits say; the
    // drive pairs resolved must be the drives counted.
    if (drives < minimum || drives > maximum || drives > kMaxArrayDrives) {
        std::snprintf(msgBuf, sizeof(msgBuf), "Cannot create configuration with %d drive(s)",
                      drives);
        return handleOuput(-1, msgBuf);
    }
    if (drives != static_cast<int>(usrDrvListPtr->getCount()))
        return handleOuput(-1, "Invalid PDs specified");
    pd_cnt = static_cast<U8>(drives);
    strpSz_ = qjCtrlInfo.stripeSizeOptions.max;
    return 0;
}

bool ITAddVdCp::isValidPdListProvided() {
    for (U16 i = 0; i < usrDrvListPtr->getCount(); ++i) {
        KX_PD_INFO pd;
        std::memset(&pd, 0, sizeof(pd));
        if (getPdInfo(ctrlType, ctrlid, usrDrvListPtr->get(i), &pd, true) != 0) {
            handleOuput(-1, "Failed to get PD Information");
            return false;
        }
        if (pd.fwState != KX_PD_STATE_UNCONFIGURED_GOOD)
            isCfgDrvPresent = true;
        if (pd.state.intf == 2)
            isSASDrvpresent = true;
        else if (pd.state.intf == 3)
            isSATADrvpresent = true;
        if (pd.userDataBlockSize == 0 || pd.userDataBlockSize == 512)
            is512BDrvpresent = true;
        else if (pd.userDataBlockSize == 4096)
            is4kDrvPrsnt = true;
        else
            isOddBlockDrvPresent = true;
        if (pd.mediaType == 1)
            isSSDDrvPresent = true;
        else if (pd.mediaType == 0)
            isHDDDrvPresent = true;
        if (pd.properties.piEligible)
            isPIDrvPresent = true;
        else
            isNonPIDrvPresent = true;
        if (i == 0 || pd.coercedSize < maxArraySize)
            maxArraySize = pd.coercedSize;
        blockSize = pd.userDataBlockSize;
    }
    const char* failure = nullptr;
    if (isSASDrvpresent && isSATADrvpresent)
        failure = "Mix of SAS and SATA type drives";
    if (isSSDDrvPresent && isHDDDrvPresent)
        failure = "Mix of SSD and HDD type drives";
    if (is512BDrvpresent && is4kDrvPrsnt)
        failure = "Mix of different sector sizes";
    // A sector size other than 512 or 4096 bytes cannot be shared into
    // stripes: such a drive is as unusable as one in use.
    if (isCfgDrvPresent || isOddBlockDrvPresent)
        failure = "Some of the specified drives cannot be used for configuration.";
    if (isPIDrvPresent && isNonPIDrvPresent)
        failure = "Mix of PI and Non-PI drives.";
    if (failure) {
        handleOuput(-1, failure);
        return false;
    }
    return true;
}

int ITAddVdCp::getPdBlkSzMask(U64* mask, U16 blkSize) {
    if (blkSize == 4096) {
        const U64 stripe = strpSz_ < 64 ? (U64(1) << strpSz_) / 8 : 0;
        *mask = ~(stripe - 1);
    } else {
        *mask = strpSz_ < 64 ? ~U64(0) << strpSz_ : 0;
    }
    return 0;
}

bool ITAddVdCp::validateUserGivenSize(KeyValueAdapter& keyValues) {
    const U64 n = pd_cnt;
    U64 mask = 0;
    getPdBlkSzMask(&mask, blockSize);
    maxArraySize &= mask;
    isRaid1E = userRl_ == kLevelRaid10 && (n % 2) != 0;

    U64 available = 0;
    U64 request = 0;
    if (userRl_ == kLevelRaid0) {
        available = n * maxArraySize;
        request = available;
    } else if (isRaid1E) {
        available = (maxArraySize / 2) * n;
        request = maxArraySize;
    } else {
        available = (n / 2) * maxArraySize;
        request = available;
    }
    const bool sized = keyValues.count(TOKEN_SIZE) != 0;
    if (sized) {
        request = std::strtoull(textOf(keyValues, TOKEN_SIZE).c_str(), nullptr, 10);
        if (blockSize != 0)
            request /= blockSize / 512;
    }
    DEBUG_LOG(EVERYTHING, "ITAddVdCp::validateUserGivenSize request=%llu available=%llu",
              static_cast<unsigned long long>(request), static_cast<unsigned long long>(available));
    if (request > available) {
        handleOuput(-1, "Insufficient space.");
        return false;
    }
    if (userRl_ == kLevelRaid0)
        usrGivenSize = request / n;
    else if (userRl_ == kLevelRaid1)
        usrGivenSize = request;
    else if (isRaid1E)
        usrGivenSize = sized ? (request / n) * 2 : maxArraySize;
    else
        usrGivenSize = request / (n / 2);
    return true;
}

void ITAddVdCp::findFreeArrayIDsTargetIDs(U8& arrayId, U8& targetId) {
    bool arrayUsed[256] = {};
    bool targetUsed[256] = {};
    const auto* cfg = reinterpret_cast<const KX_CONFIG_DATA*>(cfgData.data());
    // Only records that lie wholly inside both the record's own size and
    // the bytes read are looked at.
    const size_t end = cfg->size < cfgData.size() ? cfg->size : cfgData.size();
    size_t at = KX_CONFIG_HEADER_SIZE;
    const size_t arrayRefEnd = offsetof(KX_ARRAY, arrayRef) + sizeof(U16);
    for (U16 i = 0; i < cfg->arrayCount; ++i, at += cfg->arraySize) {
        if (cfg->arraySize < arrayRefEnd || at + cfg->arraySize > end)
            break;
        U16 ref = 0;
        std::memcpy(&ref, cfgData.data() + at + offsetof(KX_ARRAY, arrayRef), sizeof(ref));
        if (ref < 256)
            arrayUsed[ref] = true;
    }
    at = KX_CONFIG_HEADER_SIZE + size_t(cfg->arrayCount) * cfg->arraySize;
    for (U16 i = 0; i < cfg->logDrvCount; ++i, at += cfg->logDrvSize) {
        if (cfg->logDrvSize == 0 || at + cfg->logDrvSize > end)
            break;
        targetUsed[cfgData[at + offsetof(KX_LD_CONFIG, properties.ldRef)]] = true;
    }
    arrayId = 0;
    targetId = 0;
    for (unsigned v = 0; v < 256; ++v)
        if (!arrayUsed[v]) {
            arrayId = static_cast<U8>(v);
            break;
        }
    for (unsigned v = 0; v < 256; ++v)
        if (!targetUsed[v]) {
            targetId = static_cast<U8>(v);
            break;
        }
}

int ITAddVdCp::createConfig() {
    U8 arrayId = 0;
    U8 targetId = 0;
    findFreeArrayIDsTargetIDs(arrayId, targetId);

    std::vector<U8> record(kItConfigProbeBytes, 0);
    auto* head = reinterpret_cast<KX_CONFIG_DATA*>(record.data());
    head->size = 0;
    head->arrayCount = 1;
    head->arraySize = sizeof(KX_ARRAY);
    head->logDrvCount = 1;
    head->logDrvSize = sizeof(KX_LD_CONFIG);
    head->sparesCount = 0;
    head->sparesSize = 40;

    KX_ARRAY array;
    std::memset(&array, 0, sizeof(array));
    array.size = maxArraySize;
    array.numDrives = pd_cnt;
    array.arrayRef = arrayId;
    for (U8 i = 0; i < pd_cnt; ++i) {
        KX_PD_INFO pd;
        std::memset(&pd, 0, sizeof(pd));
        const U16 deviceId = usrDrvListPtr->get(i);
        if (getPdInfo(ctrlType, ctrlid, deviceId, &pd, true) != 0)
            return handleOuput(-1, "Failed to get PD Information");
        array.pd[i].ref.deviceId = deviceId;
        array.pd[i].ref.seqNum = pd.ref.seqNum;
        array.pd[i].fwState = KX_PD_STATE_ONLINE;
    }
    std::memcpy(record.data() + kArrayOffset, &array, sizeof(array));

    KX_LD_CONFIG ld;
    std::memset(&ld, 0, sizeof(ld));
    ld.properties.ldRef.targetId = targetId;
    std::memcpy(ld.properties.name, vdName, sizeof(ld.properties.name));
    ld.properties.diskCachePolicy = 0;
    ld.params.PRL = (userRl_ == kLevelRaid10 && pd_cnt > 2) ? kPrlRaid1E : userRl_;
    ld.params.stripeSize = strpSz_;
    ld.params.numDrives = pd_cnt;
    ld.params.spanDepth = 1;
    ld.params.state = KX_LD_STATE_OPTIMAL;
    ld.params.piType = supportedPI;
    ld.span[0].startBlock = 0;
    ld.span[0].numBlocks = usrGivenSize;
    ld.span[0].arrayRef = arrayId;
    std::memcpy(record.data() + kLdOffset, &ld, sizeof(ld));

    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CONFIG_CMD_TYPE, QJ_ADD_CONFIG, ctrlid, record.data(), kItConfigProbeBytes);
    const int status = static_cast<int>(provider_->processLibCommand(&param));
    DEBUG_LOG(EVERYTHING, "ITAddVdCp::createConfig array %u target %u status=0x%x",
              unsigned(arrayId), unsigned(targetId), status);
    return status;
}
