// A controller's configuration saved to a file and added back to a controller
// from it: the configuration record, the controller properties and the
// SSD-caching target-id list behind an 88-byte header. A file is judged whole
// (length, signature, checksum, sections, properties, list, every drive it
// names) before anything is sent to the controller.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/ExpLd.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/SavedCfgSteps.h"

using rmdataoxu::mailbox;
using rmdataoxu::sendDcmd;

namespace {

constexpr size_t kHeaderSize = 88;
// The largest saved configuration file read back: its configuration, the
// properties and the target list are a few hundred KiB at most.
constexpr size_t kMostSavedFileBytes = size_t(16) << 20;
constexpr size_t kPropsSize = sizeof(KX_CTRL_PROP);
constexpr size_t kVersionAt = 0;
constexpr size_t kSignatureAt = 8;
constexpr size_t kCfgLengthAt = 40;
constexpr size_t kChecksumAt = 44;
constexpr size_t kTotalAt = 48;
constexpr char kVersion[] = "1.00.00";
constexpr char kSignature[] = "ZUQSASCONFIGSTRUCT";
constexpr U16 kNoDevice = 0xFFFF;
constexpr U8 kAllSscdLds = 0xFF;
constexpr U8 kMaxRate = 100;
constexpr size_t kTargetIdHead = offsetof(KX_LD_TARGETID_LIST, targetId);

static_assert(kPropsSize == 64, "the file holds the 64-byte properties record");
static_assert(sizeof(kVersion) == 8 && sizeof(kSignature) == 19, "texts with their NUL");

// The two's complement of the wrap-around sum of the record's whole words.
U32 checksumOf(const U8* bytes, size_t length) {
    U32 sum = 0;
    for (size_t i = 0; i + 4 <= length; i += 4) {
        U32 word = 0;
        std::memcpy(&word, bytes + i, sizeof(word));
        sum += word;
    }
    return 0u - sum;
}

template <typename T>
T readAt(const U8* bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof(T));
    return v;
}

template <typename T>
void writeAt(U8* bytes, size_t offset, T v) {
    std::memcpy(bytes + offset, &v, sizeof(T));
}

// A target-id list that holds what its own head says.
bool wholeList(const std::vector<U8>& list) {
    if (list.size() < kTargetIdHead)
        return false;
    const U32 size = readAt<U32>(list.data(), 0);
    const U32 count = readAt<U32>(list.data(), 4);
    return size == list.size() && count <= size - kTargetIdHead;
}

// Properties a controller could hold: rates are percentages.
bool saneProperties(const KX_CTRL_PROP& p) {
    return p.rebuildRate <= kMaxRate && p.patrolReadRate <= kMaxRate && p.bgiRate <= kMaxRate &&
           p.ccRate <= kMaxRate && p.reconRate <= kMaxRate;
}

class File {
  public:
    File(const char* name, const char* mode) : io_(FileIO::getInstance()) {
        handle_ = io_->fopen(name, mode);
    }
    ~File() { close(); }
    explicit operator bool() const { return handle_ != nullptr; }
    bool write(const void* bytes, size_t n) {
        return n == 0 || io_->fwrite(bytes, static_cast<unsigned>(n), 1, handle_) == 1;
    }
    bool read(void* bytes, size_t n) {
        return n == 0 || io_->fread(bytes, static_cast<unsigned>(n), 1, handle_) == 1;
    }
    long length() {
        if (io_->fseek(handle_, 0, SEEK_END) != 0)
            return -1;
        const long n = io_->ftell(handle_);
        return io_->fseek(handle_, 0, SEEK_SET) == 0 ? n : -1;
    }
    // True when everything written reached the file.
    bool close() {
        if (!handle_)
            return true;
        const bool flushed = io_->fflush(handle_) == 0;
        const bool closed = io_->fclose(handle_) == 0;
        handle_ = nullptr;
        return flushed && closed;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

  private:
    FileIO* io_;
    FileHandle* handle_ = nullptr;
};

}  // namespace

int RmDataOxu::saveConfiguration(char* fileName) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::saveConfiguration");
    if (!fileName || !*fileName || !oxuDataPtr_)
        return -1;
    KX_CONFIG_DATA* cfg = nullptr;
    int status = oxuDataPtr_->getKxCfgData(&cfg, false);
    if (status != 0 || !cfg) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::saveConfiguration retCode=%d", status);
        return status != 0 ? status : -1;
    }
    // The cache holds the sections its header counts; a size claiming more
    // would copy bytes that were never read.
    const U32 cfgLength = cfg->size;
    if (cfgLength < KX_CONFIG_HEADER_SIZE || cfgLength > kxConfigDataSize(*cfg))
        return -1;
    KX_CTRL_PROP props;
    std::memset(&props, 0, sizeof(props));
    status =
        sendDcmd(controllerPtr_, KX_DCMD_CTRL_PROPERTIES_GET, mailbox(), &props, 0, sizeof(props));
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::saveConfiguration retCode=%d", status);
        return status;
    }
    std::vector<U8> list;
    if (readTargetIdList(KX_DCMD_LD_SSCD_GET_LDS, kAllSscdLds, list) != 0 || !wholeList(list))
        list.clear();

    U8 header[kHeaderSize] = {};
    std::memcpy(header + kVersionAt, kVersion, sizeof(kVersion));
    std::memcpy(header + kSignatureAt, kSignature, sizeof(kSignature));
    const U8* cfgBytes = reinterpret_cast<const U8*>(cfg);
    writeAt<U32>(header, kCfgLengthAt, cfgLength);
    writeAt<U32>(header, kChecksumAt, checksumOf(cfgBytes, cfgLength));
    writeAt<U64>(header, kTotalAt, U64(cfgLength) + list.size() + kHeaderSize + kPropsSize);
    DEBUG_LOG(EVERYTHING, "RmDataOxu::saveConfiguration config %u bytes, list %zu bytes", cfgLength,
              list.size());

    // Written beside the target and renamed over it, so that a failed save
    // never leaves a cut-off file under the name the user gave.
    ReplacingFile out(fileName);
    const bool ok = out.write(header, sizeof(header)) && out.write(cfgBytes, cfgLength) &&
                    out.write(&props, sizeof(props)) && out.write(list.data(), list.size()) &&
                    out.commit();
    if (!ok) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::saveConfiguration retCode=-1 %s", out.error().c_str());
        return -1;
    }
    DEBUG_LOG(INFO, "Exiting RmDataOxu::saveConfiguration retCode=0");
    return 0;
}

namespace {

struct SavedFile {
    std::vector<U8> cfg;
    KX_CTRL_PROP props;
    std::vector<U8> list;
};

// The file's records once every check has passed; false otherwise.
bool readSavedFile(File& in, SavedFile* out) {
    const long length = in.length();
    U8 header[kHeaderSize];
    // Judged before anything is allocated by what the file declares: no
    // controller's configuration comes near the bound, and a sparse file
    // may claim any size its records agree with.
    if (length < long(kHeaderSize + kPropsSize) || length > long(kMostSavedFileBytes) ||
        !in.read(header, sizeof(header)))
        return false;
    if (readAt<U64>(header, kTotalAt) != U64(length))
        return false;
    if (std::memcmp(header + kSignatureAt, kSignature, sizeof(kSignature)) != 0)
        return false;
    const U32 cfgLength = readAt<U32>(header, kCfgLengthAt);
    if (cfgLength < KX_CONFIG_HEADER_SIZE ||
        U64(cfgLength) + kHeaderSize + kPropsSize > U64(length))
        return false;
    out->cfg.assign(cfgLength, 0);
    if (!in.read(out->cfg.data(), cfgLength))
        return false;
    if (checksumOf(out->cfg.data(), cfgLength) != readAt<U32>(header, kChecksumAt))
        return false;
    // The sections its header counts, in a layout that can be walked.
    KX_CONFIG_DATA head;
    std::memcpy(&head, out->cfg.data(), KX_CONFIG_HEADER_SIZE);
    if (kxConfigDataSize(head) > cfgLength ||
        (head.arrayCount != 0 && head.arraySize != sizeof(KX_ARRAY) &&
         head.arraySize != sizeof(KX_ARRAY_EXT)) ||
        (head.logDrvCount != 0 && head.logDrvSize != sizeof(KX_LD_CONFIG)) ||
        (head.sparesCount != 0 && head.sparesSize != sizeof(KX_SPARE)))
        return false;
    if (!in.read(&out->props, sizeof(out->props)) || !saneProperties(out->props))
        return false;
    out->list.assign(size_t(U64(length) - cfgLength - kHeaderSize - kPropsSize), 0);
    if (!in.read(out->list.data(), out->list.size()))
        return false;
    return out->list.empty() || wholeList(out->list);
}

// The file's records once every check has passed; else why not.
const char* savedFileRefusal(const char* fileName, SavedFile* out) {
    File in(fileName, "rb");
    if (!in)
        return "the file cannot be opened";
    return readSavedFile(in, out) ? nullptr : "the file is not a whole saved configuration";
}

PhysicalDevice* findDrive(PdList* list, U16 deviceId) {
    for (U16 i = 0; i < list->getCount(); ++i) {
        U16 id = 0;
        if (list->get(i) && list->get(i)->getDeviceId(&id) == 0 && id == deviceId)
            return list->get(i);
    }
    return nullptr;
}

std::string& stepSlot() {
    static std::string step;
    return step;
}

// Notes the step a restore stopped at and hands its status back.
int failedAt(const char* step, int status) {
    stepSlot() = step;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::restoreConfiguration retCode=%d (%s)", status, step);
    return status;
}

// A drive reference of the record: where its sequence number goes and the
// drive now present under its device id.
struct Binding {
    U8* seqNum;
    PhysicalDevice* pd;
    bool spinUp;
};

}  // namespace

const std::string& savedcfg::failedStep() {
    return stepSlot();
}

int RmDataOxu::restoreConfiguration(char* fileName) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::restoreConfiguration");
    stepSlot().clear();
    SavedFile file;
    if (!fileName)
        return failedAt("no file is named", -1);
    if (const char* refusal = savedFileRefusal(fileName, &file))
        return failedAt(refusal, -1);
    // Everything the restore needs from the controller is read before the
    // first change, so that a read that fails changes nothing.
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    if (!rm)
        return failedAt("reading the controller's configuration failed", -1);
    rm->cfgRetake();
    Adapter* adapter = nullptr;
    if (rm->cfgAdapter(&adapter) != 0 || !adapter)
        return failedAt("reading the controller's configuration failed", -1);
    PdList* drives = nullptr;
    if (getPdList(&drives) != 0 || !drives)
        return failedAt("reading the drive list failed", -1);
    // The properties carry the controller's sequence number of now, which
    // adding the configuration leaves as it is.
    U16 seq = 0;
    int status = adapter->getseqNum(&seq);
    if (status != 0) {
        freePdList(drives);
        return failedAt("reading the controller properties failed", status);
    }

    // Every drive the file names is found before any is woken.
    U8* rec = file.cfg.data();
    KX_CONFIG_DATA* cfg = reinterpret_cast<KX_CONFIG_DATA*>(rec);
    const bool extended = cfg->arraySize == sizeof(KX_ARRAY_EXT);
    std::vector<Binding> bindings;
    bool missing = false;
    for (U32 i = 0; i < cfg->arrayCount && !missing; ++i) {
        const size_t base = kxConfigArrayOffset(i, extended);
        const U32 n =
            extended ? kxConfigArrayExt(cfg, i)->numDrives : kxConfigArray(cfg, i)->numDrives;
        const size_t entry = extended ? sizeof(KX_ARRAY_EXT::pd[0]) : sizeof(KX_ARRAY::pd[0]);
        for (U32 k = 0; k < n && k < 32; ++k) {
            U8* ref = rec + base + offsetof(KX_ARRAY, pd) + k * entry;
            const U16 id = readAt<U16>(ref, 0);
            if (id == kNoDevice)
                continue;
            PhysicalDevice* pd = findDrive(drives, id);
            missing = !pd;
            if (missing)
                break;
            bindings.push_back({ref + offsetof(KX_PD_REF, seqNum), pd, true});
        }
    }
    for (U32 j = 0; j < cfg->sparesCount && !missing; ++j) {
        U8* ref = rec + kxConfigSpareOffset(*cfg, j);
        PhysicalDevice* pd = findDrive(drives, readAt<U16>(ref, 0));
        missing = !pd;
        if (pd)
            bindings.push_back({ref + offsetof(KX_PD_REF, seqNum), pd, false});
    }
    if (missing) {
        freePdList(drives);
        return failedAt("a drive the file names is not present", -1);
    }
    status = 0;
    for (const Binding& b : bindings) {
        if (status != 0)
            break;
        U16 seq = 0;
        b.pd->getSeqNum(&seq);
        writeAt<U16>(b.seqNum, 0, seq);
        if (b.spinUp)
            status = b.pd->spinUp();
    }
    freePdList(drives);
    if (status != 0)
        return failedAt("spinning up a drive the file names failed", status);
    for (U32 i = 0; i < cfg->logDrvCount; ++i)
        kxConfigLd(cfg, i)->properties.ldRef.seqNum = 0;

    const U32 cfgLength = static_cast<U32>(file.cfg.size());
    status = sendDcmd(controllerPtr_, KX_DCMD_CFG_ADD, mailbox(), rec, cfgLength, cfgLength);
    if (status != 0)
        return failedAt("the controller refused the configuration", status);
    if (exposeToHost(0, 0) != 0)
        return failedAt("the configuration was added; exposing its drives to the host failed", -2);

    file.props.seqNum = seq;
    status = sendDcmd(controllerPtr_, KX_DCMD_CTRL_PROPERTIES_SET, mailbox(), &file.props,
                      sizeof(file.props), sizeof(file.props));
    const char* step = status != 0 ? "the configuration was added; the controller refused its properties" : nullptr;
    if (!file.list.empty() && readAt<U32>(file.list.data(), 4) != 0) {
        const U32 n = static_cast<U32>(file.list.size());
        const int listStatus = sendDcmd(controllerPtr_, KX_DCMD_LD_SSCD_SET_LDS,
                                        mailbox(kAllSscdLds), file.list.data(), n, n);
        // A refused properties write is not hidden by a list that was taken.
        if (status == 0 && listStatus != 0) {
            status = listStatus;
            step = "the configuration and its properties were added; the controller refused the SSD cache list";
        }
    }
    if (step)
        return failedAt(step, status);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::restoreConfiguration retCode=0");
    return 0;
}
