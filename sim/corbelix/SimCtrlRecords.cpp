// Controller records beyond the identity reads: properties, BIOS settings,
// manufacturing data, energy pack, SAS configuration, schedules, event-log
// sequence numbers, flash component lists, clock and host information. What
// the tool writes is kept in the controller's "records" member (hex text of
// the record's bytes) and answered on the next read; a record nobody wrote or
// preset reads as zeros, except where noted.
#include <cstring>
#include <ctime>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBiosData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCcSchedule.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlAllowedOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashCompInfoList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr const char* kRecords = "records";
constexpr U32 kMaxFlashComponents = 64;

std::string recordPath(const Json& ctrl, const std::string& name) {
    return "controllers[index " + std::to_string(num(ctrl, "index")) + "]." + kRecords + "." + name;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The stored bytes of a record of any length up to maxSize.
bool storedBytes(const Json& ctrl, const std::string& name, size_t maxSize, std::vector<U8>& out) {
    const Json& records = member(ctrl, kRecords);
    if (records.is_null())
        return false;
    if (!records.is_object())
        throw ScenarioError(recordPath(ctrl, "") + ": not an object");
    const Json& value = member(records, name.c_str());
    if (value.is_null())
        return false;
    const std::string path = recordPath(ctrl, name);
    if (!value.is_string())
        throw ScenarioError(path + ": not a hex text");
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() % 2 != 0)
        throw ScenarioError(path + ": odd number of hex digits");
    if (text.size() / 2 > maxSize)
        throw ScenarioError(path + ": longer than its " + std::to_string(maxSize) + "-byte record");
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            throw ScenarioError(path + ": not a hex text");
        out.push_back(static_cast<U8>(hi << 4 | lo));
    }
    return true;
}

// Records read as they were stored.
struct PlainRecord {
    U32 opcode;
    const char* name;
    size_t size;
};

constexpr PlainRecord kPlainRecords[] = {
    {KX_DCMD_CTRL_BIOS_DATA_GET, "KX_BIOS_DATA", sizeof(KX_BIOS_DATA)},
    {KX_DCMD_BBU_GET_STATUS, "KX_BBU_STATUS", sizeof(KX_BBU_STATUS)},
    {KX_DCMD_BBU_GET_CAPACITY_INFO, "KX_BBU_CAPACITY_INFO", sizeof(KX_BBU_CAPACITY_INFO)},
    {KX_DCMD_BBU_GET_DESIGN_INFO, "KX_BBU_DESIGN_INFO", sizeof(KX_BBU_DESIGN_INFO)},
    {KX_DCMD_BBU_PROPERTIES_GET, "KX_BBU_PROPERTIES", sizeof(KX_BBU_PROPERTIES)},
    {KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, "KX_SAS_PHY_CONNECTIONS",
     sizeof(KX_SAS_PHY_CONNECTIONS)},
    {KX_DCMD_SAS_CONFIG_GET_CONNECTORS, "KX_SAS_CONNECTORS", sizeof(KX_SAS_CONNECTORS)},
    {KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST, "KX_SAS_MUX_LIST", sizeof(KX_SAS_MUX_LIST)},
    {KX_DCMD_CTRL_EVENT_GET_INFO, "KX_EVT_LOG_INFO", sizeof(KX_EVT_LOG_INFO)},
    {KX_DCMD_CTRL_HOST_INFO_GET, "KX_HOST_INFO", sizeof(KX_HOST_INFO)},
};

U32 readPlain(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    for (const PlainRecord& r : kPlainRecords) {
        if (r.opcode != in.opCode)
            continue;
        std::vector<U8> bytes(r.size, 0);
        std::vector<U8> stored;
        if (storedRecord(ctrl, r.name, r.size, stored))
            bytes = stored;
        return answer(c, in, data, reads, bytes.data(), bytes.size());
    }
    return status::kFwInvalidCmd;
}

// The manufacturing defaults carry the controller's own SAS address.
U32 readMfcDefaults(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    KX_MFC_DEFAULTS mfc;
    std::memset(&mfc, 0, sizeof(mfc));
    std::vector<U8> stored;
    if (storedRecord(ctrl, "KX_MFC_DEFAULTS", sizeof(mfc), stored))
        std::memcpy(&mfc, stored.data(), sizeof(mfc));
    else
        mfc.sasAddr = num(ctrl, "sasAddress");
    return answer(c, in, data, reads, &mfc, sizeof(mfc));
}

// Without a stored answer the controller allows adding to and clearing the
// configuration.
U32 readAllowedOps(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    KX_CONFIG_ALLOWED_OPS ops;
    ops.w = 0;
    std::vector<U8> stored;
    if (storedRecord(ctrl, "KX_CONFIG_ALLOWED_OPS", sizeof(ops), stored)) {
        std::memcpy(&ops, stored.data(), sizeof(ops));
    } else {
        ops.bits.addConfig = 1;
        ops.bits.clearConfig = 1;
    }
    return answer(c, in, data, reads, &ops, sizeof(ops));
}

// One manufacturing record per device; mailbox byte 0 names the device.
U32 readMfcMfg(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    const U8 device = in.mbox.b[0];
    const std::string name =
        device == 0 ? std::string("KX_MFC_MFG") : "KX_MFC_MFG." + std::to_string(device);
    const KX_MFC_MFG mfg = recordOrZeros<KX_MFC_MFG>(ctrl, name);
    return answer(c, in, data, reads, &mfg, sizeof(mfg));
}

// The controller's clock is the host's.
U32 readTime(Session&, Call& c, const Json&, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    KX_TIME_STAMP ts;
    std::memset(&ts, 0, sizeof(ts));
    if (localtime_r(&now, &local)) {
        ts.year = static_cast<U16>(local.tm_year + 1900);
        ts.month = static_cast<U8>(local.tm_mon + 1);
        ts.day = static_cast<U8>(local.tm_mday);
        ts.hour = static_cast<U8>(local.tm_hour);
        ts.min = static_cast<U8>(local.tm_min);
        ts.sec = static_cast<U8>(local.tm_sec);
    }
    return answer(c, in, data, reads, &ts, sizeof(ts));
}

// Mailbox byte 0 = 1 asks for the extended record: the basic block, then the
// second block. An extended write keeps only the second block; the basic block
// changes through the basic write.
U32 properties(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    const bool extended = in.mbox.b[0] == 1;
    if (in.mbox.b[0] > 1)
        return status::kFwInvalidParameter;
    if (extended && !identity(s, ctrl).adapterOperationExt.adapterOperations6.supportCtrlPropExt)
        return status::kFwInvalidParameter;
    KX_CTRL_PROP_EXT ext;
    ext.ctrlProp1 = recordOrZeros<KX_CTRL_PROP>(ctrl, "KX_CTRL_PROP");
    ext.ctrlProp2 = recordOrZeros<KX_CTRL_PROP_2>(ctrl, "KX_CTRL_PROP_2");
    if (in.opCode == KX_DCMD_CTRL_PROPERTIES_GET)
        return answer(c, in, data, reads, &ext, extended ? sizeof(ext) : sizeof(ext.ctrlProp1));
    if (!carries(in, extended ? sizeof(ext) : sizeof(ext.ctrlProp1)))
        return status::kFwInvalidParameter;
    if (extended)
        storeRecord(s, ctrl, "KX_CTRL_PROP_2", data + sizeof(ext.ctrlProp1), sizeof(ext.ctrlProp2));
    else
        storeRecord(s, ctrl, "KX_CTRL_PROP", data, sizeof(ext.ctrlProp1));
    return status::kOk;
}

// The firmware takes BIOS settings only with a checksum that makes the 64
// bytes add up to 0 modulo 256.
U32 writeBiosData(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!carries(in, sizeof(KX_BIOS_DATA)))
        return status::kFwInvalidParameter;
    U8 sum = 0;
    for (size_t i = 0; i < sizeof(KX_BIOS_DATA); ++i)
        sum = static_cast<U8>(sum + data[i]);
    if (sum != 0)
        return status::kFwInvalidParameter;
    storeRecord(s, ctrl, "KX_BIOS_DATA", data, sizeof(KX_BIOS_DATA));
    return status::kOk;
}

// The multiplexers are the board's: their number is fixed, a connector
// without one stays without one, and a present one takes the modes 1-3.
U32 writeMuxList(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!carries(in, sizeof(KX_SAS_MUX_LIST)))
        return status::kFwInvalidParameter;
    const KX_SAS_MUX_LIST now = recordOrZeros<KX_SAS_MUX_LIST>(ctrl, "KX_SAS_MUX_LIST");
    KX_SAS_MUX_LIST next;
    std::memcpy(&next, data, sizeof(next));
    if (next.sasMuxCount != now.sasMuxCount)
        return status::kFwInvalidParameter;
    for (size_t i = 0; i < sizeof(next.sasMuxMode); ++i) {
        const bool present = i < now.sasMuxCount && now.sasMuxMode[i] != SAS_MUX_NO_MUX;
        if (present ? (next.sasMuxMode[i] == SAS_MUX_NO_MUX || next.sasMuxMode[i] > SAS_MUX_AUTO)
                    : next.sasMuxMode[i] != now.sasMuxMode[i])
            return status::kFwInvalidParameter;
    }
    storeRecord(s, ctrl, "KX_SAS_MUX_LIST", data, sizeof(next));
    return status::kOk;
}

// Patrol read and consistency-check schedule: mailbox byte 0 = 1 asks for the
// extended form, which only controllers with the extended virtual-drive count
// keep.
U32 schedule(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
             bool reads) {
    if (in.mbox.b[0] > 1)
        return status::kFwInvalidParameter;
    const bool extended = in.mbox.b[0] == 1;
    if (extended && !identity(s, ctrl).adapterOperations3.supportMaxExtLDs)
        return status::kFwInvalidParameter;
    std::vector<U8> bytes;
    if (in.opCode == KX_DCMD_CTRL_PR_GET_PROPERTIES) {
        const char* name = extended ? "KX_PR_PROPERTIES_EXT" : "KX_PR_PROPERTIES";
        bytes.assign(extended ? sizeof(KX_PR_PROPERTIES_EXT) : sizeof(KX_PR_PROPERTIES), 0);
        std::vector<U8> stored;
        if (storedRecord(ctrl, name, bytes.size(), stored))
            bytes = stored;
    } else {
        const char* name = extended ? "KX_CC_SCHEDULE_PROPERTIES_EXT" : "KX_CC_SCHEDULE_PROPERTIES";
        bytes.assign(
            extended ? sizeof(KX_CC_SCHEDULE_PROPERTIES_EXT) : sizeof(KX_CC_SCHEDULE_PROPERTIES),
            0);
        std::vector<U8> stored;
        if (storedRecord(ctrl, name, bytes.size(), stored))
            bytes = stored;
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

void putEntry(const Json& comp, KX_FLASH_COMP_INFO& out) {
    std::memset(&out, 0, sizeof(out));
    putText(out.name, sizeof(out.name), text(comp, "name"));
    putText(out.version, sizeof(out.version), text(comp, "version"));
    putText(out.buildDate, sizeof(out.buildDate), text(comp, "date"));
    putText(out.buildTime, sizeof(out.buildTime), text(comp, "time"));
}

std::vector<U8> componentList(const Json& components) {
    std::vector<KX_FLASH_COMP_INFO> entries;
    if (components.is_array()) {
        for (const Json& comp : components) {
            if (entries.size() == kMaxFlashComponents)
                break;
            KX_FLASH_COMP_INFO e;
            putEntry(comp, e);
            entries.push_back(e);
        }
    }
    const U32 count = static_cast<U32>(entries.size());
    std::vector<U8> bytes(kxFlashCompInfoListSize(count), 0);
    const U32 size = static_cast<U32>(bytes.size());
    std::memcpy(bytes.data(), &size, sizeof(size));
    std::memcpy(bytes.data() + sizeof(size), &count, sizeof(count));
    if (count != 0)
        std::memcpy(bytes.data() + offsetof(KX_FLASH_COMP_INFO_LIST, components), entries.data(),
                    count * sizeof(KX_FLASH_COMP_INFO));
    return bytes;
}

// Mailbox byte 0 names the image: 0 active, 1 pending, 2 backup. The active
// and pending lists are the firmware components of the controller; a stored
// list overrides them, and is the only source of the backup list.
U32 flashComponents(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (!info.adapterOperations4.supportFlashCompInfo)
        return status::kFwInvalidDcmd;
    static const char* const kImages[] = {"active", "pending", "backup"};
    const U8 image = in.mbox.b[0];
    if (image > 2 || (image == 2 && !info.adapterOperations4.supportDualFWUpdate))
        return status::kFwInvalidParameter;
    std::vector<U8> bytes;
    const std::string name = std::string("KX_FLASH_COMP_INFO_LIST.") + kImages[image];
    if (!storedBytes(ctrl, name, kxFlashCompInfoListSize(kMaxFlashComponents), bytes)) {
        const Json& fw = member(ctrl, "firmware");
        bytes = componentList(image == 0   ? member(fw, "components")
                              : image == 1 ? member(fw, "pendingComponents")
                                           : Json());
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

static DcmdRegistration registration{
    {KX_DCMD_CTRL_BIOS_DATA_GET, readPlain},
    {KX_DCMD_CTRL_BIOS_DATA_SET, writeBiosData},
    {KX_DCMD_CTRL_MFC_DEFAULTS_GET, readMfcDefaults},
    {KX_DCMD_CTRL_MFC_MFG_GET, readMfcMfg},
    {KX_DCMD_CTRL_PROPERTIES_GET, properties},
    {KX_DCMD_CTRL_PROPERTIES_SET, properties},
    {KX_DCMD_BBU_GET_STATUS, readPlain},
    {KX_DCMD_BBU_GET_CAPACITY_INFO, readPlain},
    {KX_DCMD_BBU_GET_DESIGN_INFO, readPlain},
    {KX_DCMD_BBU_PROPERTIES_GET, readPlain},
    {KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, readPlain},
    {KX_DCMD_SAS_CONFIG_GET_CONNECTORS, readPlain},
    {KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST, readPlain},
    {KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST, writeMuxList},
    {KX_DCMD_CFG_GET_ALLOWED_OPS, readAllowedOps},
    {KX_DCMD_CTRL_EVENT_GET_INFO, readPlain},
    {KX_DCMD_CTRL_HOST_INFO_GET, readPlain},
    {KX_DCMD_CTRL_TIME_GET, readTime},
    {KX_DCMD_CTRL_PR_GET_PROPERTIES, schedule},
    {KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, schedule},
    {KX_DCMD_CTRL_FLASH_COMP_INFO_GET, flashComponents},
};

}  // namespace

Json& controllerDoc(Session& s, const Json& ctrl) {
    const U64 index = num(ctrl, "index");
    for (Json& c : s.host.doc()["controllers"]) {
        if (num(c, "index", ~0ULL) == index)
            return c;
    }
    throw ScenarioError("no controller with index " + std::to_string(index));
}

void storeRecord(Session& s, const Json& ctrl, const std::string& name, const U8* bytes, size_t n) {
    Json& c = controllerDoc(s, ctrl);
    Json& records = c[kRecords];
    if (!records.is_object())
        records = Json::object();
    records[name] = hex(bytes, n);
    s.dirty = true;
}

KX_CTRL_INFO identity(const Session& s, const Json& ctrl) {
    KX_CTRL_INFO info;
    fillCtrlInfo(s.host.doc(), ctrl, info);
    return info;
}

U32 answer(Call& c, const QJ_DCMD_INPUT_T& in, U8* data, bool reads, const void* bytes, size_t n) {
    if (reads)
        c.deliver(data, in.dataTransferLength, bytes, n);
    return status::kOk;
}

// A write must carry exactly the record.
bool carries(const QJ_DCMD_INPUT_T& in, size_t size) {
    return in.dataTransferLength == size;
}

bool storedRecordBytes(const Json& ctrl, const std::string& name, size_t maxSize,
                       std::vector<U8>& out) {
    return storedBytes(ctrl, name, maxSize, out);
}

bool storedRecord(const Json& ctrl, const std::string& name, size_t size, std::vector<U8>& out) {
    if (!storedBytes(ctrl, name, size, out))
        return false;
    out.resize(size, 0);
    return true;
}

}  // namespace corbelixsim
