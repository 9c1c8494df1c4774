// A hostile IT adapter behind the drive path: its device, enclosure,
// expander and PCIe device pages, its BIOS pages, what its end devices
// answer to SCSI IO, SATA, SMP and NVMe requests and what its flash holds
// are the input's (HbaDrivesInput.h). Each input is walked by the library's
// device cache rebuild and its boot-ROM walk, read back through the drive
// list and the drive records, and decoded by the tool's pass-through
// helpers (INQUIRY, IDENTIFY, NVMe Identify, REPORT LUNS, VPD 0x80 and
// 0x83, READ BUFFER). Whatever the
// adapter says, no read or write goes past a buffer, the cache keeps at
// most 256 devices and every call ends.
//
// The library initialises once per process (it does not initialise again
// after its exit), on the stand-in's default host. The input's pages and
// answers are served by this program in front of the stand-in: the driver
// call that carries MPI requests is wrapped at link time, so a request the
// input does not answer goes on to the stand-in as before.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "fuzz/HbaDrivesInput.h"
#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "sim/hvk/HvkSimTest.h"

// The driver call of the platform seam, hvk::hvk_MgmtUserCallbackInvokeInt,
// by its linker name (see the target's link options).
extern "C" int __real__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(uint64_t handle, uint64_t cookie,
                                                                       uint64_t callbackId, uint32_t count,
                                                                       void* param1, void* param2);

namespace {

using namespace hbafuzz;

constexpr U32 kCtrlId = 0x05000000;
constexpr int kLibIt = 15;

// ---- the input ------------------------------------------------------------

struct Page {
    const PageKind* kind = nullptr;
    std::map<uint32_t, std::vector<uint8_t>> instances;  // key 0 for a page without
};

struct Answer {
    uint32_t key;
    std::vector<uint8_t> reply, sense, data;
};

struct Input {
    uint8_t switches = 0;
    std::map<std::string, Page> pages;  // by the stand-in's page key
    std::vector<Answer> answers;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> maps;  // handle: target id, bus
};

Input* gInput = nullptr;  // null: every request goes to the stand-in

const PageKind* kindOf(uint8_t tag) {
    for (const PageKind& k : pageKinds())
        if (k.tag == tag)
            return &k;
    return nullptr;
}

Input parse(const uint8_t* data, size_t size) {
    Input in;
    in.switches = data[0];
    size_t at = 1;
    while (at + 7 <= size) {
        const uint8_t tag = data[at];
        uint32_t key = 0;
        for (int i = 0; i < 4; ++i)
            key |= uint32_t(data[at + 1 + i]) << (8 * i);
        size_t length = data[at + 5] | size_t(data[at + 6]) << 8;
        at += 7;
        length = std::min(length, size - at);
        const uint8_t* body = data + at;
        at += length;
        if (tag == kTagDeviceMap) {
            uint32_t target = 0, bus = 0;
            for (size_t i = 0; i < 4 && i < length; ++i)
                target |= uint32_t(body[i]) << (8 * i);
            for (size_t i = 4; i < 8 && i < length; ++i)
                bus |= uint32_t(body[i]) << (8 * (i - 4));
            in.maps[key] = {target, bus};
        } else if (tag == kTagAnswer) {
            Answer a;
            a.key = key;
            size_t p = 0;
            auto take = [&](std::vector<uint8_t>& out) {
                if (p >= length)
                    return;
                const size_t n = std::min<size_t>(body[p], length - p - 1);
                out.assign(body + p + 1, body + p + 1 + n);
                p += 1 + n;
            };
            take(a.reply);
            take(a.sense);
            if (p < length)
                a.data.assign(body + p, body + length);
            in.answers.push_back(std::move(a));
        } else if (const PageKind* kind = kindOf(tag)) {
            Page& page = in.pages[kind->key];
            page.kind = kind;
            // Whole words, header included: an extended page has 8 bytes of
            // header, a standard one 4 and at most 255 words.
            const size_t head = std::strncmp(kind->key, "15/", 3) == 0 ? 8 : 4;
            std::vector<uint8_t> image(body, body + std::min<size_t>(length, head == 8 ? 4096 : 1020));
            image.resize(std::max(head, (image.size() + 3) & ~size_t(3)), 0);
            page.instances[kind->instanced ? key : 0] = std::move(image);
        }
    }
    return in;
}

// ---- serving the input's pages and answers --------------------------------

template <typename T>
T get(const uint8_t* b) {
    T v;
    std::memcpy(&v, b, sizeof v);
    return v;
}
template <typename T>
void put(uint8_t* b, T v) {
    std::memcpy(b, &v, sizeof v);
}

std::string pageKeyOf(uint8_t type, uint8_t number, uint8_t extType) {
    char key[24];
    if (type == KX_MPI2_CONFIG_PAGETYPE_EXTENDED)
        std::snprintf(key, sizeof key, "15/0x%02X/%u", extType, number);
    else
        std::snprintf(key, sizeof key, "%u/%u", type, number);
    return key;
}

// The instance an address names, as the firmware finds it: get-next from a
// handle (0xFFFF starts the walk) or by handle for device, enclosure and
// expander page 0; the exact address for the rest.
const std::vector<uint8_t>* instanceFor(const Page& page, uint32_t address) {
    if (!page.kind->instanced) {
        auto it = page.instances.find(0);
        return it == page.instances.end() ? nullptr : &it->second;
    }
    if (std::strcmp(page.kind->key, "15/0x11/1") == 0) {
        auto it = page.instances.find(address);
        return it == page.instances.end() ? nullptr : &it->second;
    }
    const uint32_t form = address & 0xF0000000;
    const uint32_t handle = address & 0xFFFF;
    if (form == 0) {
        for (const auto& inst : page.instances)
            if ((handle == 0xFFFF || inst.first > handle) && inst.first <= 0xFFFF)
                return &inst.second;
        return nullptr;
    }
    const uint32_t byHandle = std::strcmp(page.kind->key, "15/0x15/0") == 0 ? 0x10000000 : 0x20000000;
    auto it = form == byHandle ? page.instances.find(handle) : page.instances.end();
    return it == page.instances.end() ? nullptr : &it->second;
}

struct Exchange {
    const uint8_t* message = nullptr;
    size_t messageSize = 0;
    uint8_t* reply = nullptr;
    size_t replySize = 0;
    uint8_t* dataIn = nullptr;
    size_t dataInSize = 0;
    uint8_t* sense = nullptr;
    size_t senseSize = 0;
};

// As much of `from` as the buffer holds.
void copyInto(uint8_t* to, size_t room, const std::vector<uint8_t>& from) {
    const size_t n = std::min(room, from.size());
    if (to && n)
        std::memcpy(to, from.data(), n);
}

bool servePage(const Exchange& x) {
    if (x.messageSize < 28)
        return false;
    const uint8_t* m = x.message;
    const uint8_t type = m[23] & 0x0F, number = m[22], extType = m[6];
    auto page = gInput->pages.find(pageKeyOf(type, number, type == 15 ? extType : 0));
    if (page == gInput->pages.end())
        return false;
    std::memset(x.reply, 0, x.replySize);
    uint8_t r[24] = {};
    r[0] = m[0];
    r[2] = 6;
    r[3] = KX_MPI2_FUNCTION_CONFIG;
    r[6] = m[6];
    std::memcpy(r + 20, m + 20, 4);
    // Header and reads only: the input's pages are read-only.
    const bool read = m[0] == 0 || m[0] == 1 || m[0] == 5 || m[0] == 6;
    const std::vector<uint8_t>* image = read ? instanceFor(page->second, get<uint32_t>(m + 24)) : nullptr;
    if (!image) {
        put<uint16_t>(r + 14, read ? 0x0022 : 0x0020);
    } else {
        // The page's own header as the firmware keeps it: its length fields
        // are the input's, its address fields the page's.
        std::vector<uint8_t> p = *image;
        p[2] = number;
        p[3] = static_cast<uint8_t>((p[3] & 0xF0) | type);
        if (type == 15)
            p[6] = extType;
        std::memcpy(r + 20, p.data(), 4);
        if (type == 15) {
            std::memcpy(r + 4, p.data() + 4, 2);
            r[6] = extType;
        }
        if (m[0] != 0)
            copyInto(x.dataIn, x.dataInSize, p);
    }
    std::memcpy(x.reply, r, std::min(x.replySize, sizeof r));
    return true;
}

// The command byte, VPD page and handle of a device request; false for
// a request that is not one.
bool deviceRequest(const Exchange& x, uint8_t function, uint8_t* command, uint8_t* vpd, uint8_t* handle) {
    const uint8_t* m = x.message;
    *handle = m[0];
    *vpd = 0xFF;
    switch (function) {
        case KX_MPI2_FUNCTION_SCSI_IO_REQUEST:
            if (x.messageSize < 0x50)
                return false;
            *command = m[0x40];
            if (m[0x40] == 0x12 && (m[0x41] & 1))
                *vpd = m[0x42];
            return true;
        case KX_MPI2_FUNCTION_SATA_PASSTHROUGH:
            if (x.messageSize < 0x18 + 20)
                return false;
            *command = m[0x18 + 2];
            return true;
        case KX_MPI2_FUNCTION_NVME_ENCAPSULATED:
            if (x.messageSize < 0x21)
                return false;
            *command = m[0x20];
            return true;
        case KX_MPI2_FUNCTION_SMP_PASSTHROUGH:
            *command = 0xFF;
            *handle = 0xFF;
            return true;
        case KX_MPI2_FUNCTION_FW_UPLOAD:
            if (x.messageSize < 32)
                return false;
            *command = m[0];  // the flash region
            *handle = 0xFF;
            return true;
        default:
            return false;
    }
}

bool matches(uint32_t key, uint8_t function, uint8_t command, uint8_t vpd, uint8_t handle) {
    auto field = [&](int i, uint8_t v) {
        const uint8_t k = static_cast<uint8_t>(key >> (8 * i));
        return k == 0xFF || k == v;
    };
    return uint8_t(key) == function && field(1, command) && field(2, vpd) && field(3, handle);
}

bool serveDevice(const Exchange& x, uint8_t function) {
    uint8_t command = 0, vpd = 0, handle = 0;
    if (!deviceRequest(x, function, &command, &vpd, &handle))
        return false;
    for (const Answer& a : gInput->answers) {
        if (!matches(a.key, function, command, vpd, handle))
            continue;
        std::memset(x.reply, 0, x.replySize);
        copyInto(x.reply, x.replySize, a.reply);
        copyInto(x.sense, x.senseSize, a.sense);
        if (function != KX_MPI2_FUNCTION_FW_UPLOAD) {
            copyInto(x.dataIn, x.dataInSize, a.data);
            return true;
        }
        // A flash region: the answer's data is the whole region, read from
        // the request's offset; a reply too short to say the region's size
        // (ActualImageSize) gets the data's.
        if (a.reply.size() < 24 && x.replySize >= 24)
            put<uint32_t>(x.reply + 20, static_cast<uint32_t>(a.data.size()));
        const size_t offset = get<uint32_t>(x.message + 24);
        if (offset < a.data.size())
            copyInto(x.dataIn, x.dataInSize,
                     std::vector<uint8_t>(a.data.begin() + static_cast<std::ptrdiff_t>(offset), a.data.end()));
        return true;
    }
    return false;
}

// The host's target id and bus of a device handle: the input's map record,
// else the handle itself for a device of the input's pages; a device
// neither names is the stand-in's.
bool serveDeviceMap(void* param1) {
    KX_DRV_DEVICE_MAP map;
    std::memcpy(&map, param1, sizeof map);
    auto mapped = gInput->maps.find(map.devHandle);
    if (mapped != gInput->maps.end()) {
        map.targetId = mapped->second.first;
        map.bus = mapped->second.second;
    } else {
        bool known = false;
        for (const char* key : {"15/0x12/0", "15/0x1D/0"}) {
            auto page = gInput->pages.find(key);
            known = known || (page != gInput->pages.end() && page->second.instances.count(map.devHandle));
        }
        if (!known)
            return false;
        map.targetId = map.devHandle;
        map.bus = 0;
    }
    std::memcpy(param1, &map, sizeof map);
    return true;
}

bool serve(void* param1) {
    if (!gInput || !param1)
        return false;
    KX_DRV_NATIVE_MPI_CMD cmd;
    std::memcpy(&cmd, param1, sizeof cmd);
    Exchange x;
    x.message = reinterpret_cast<const uint8_t*>(cmd.messageAddress);
    x.messageSize = static_cast<size_t>(std::min<U64>(cmd.dataSgeOffset, 256) * 4);
    x.reply = reinterpret_cast<uint8_t*>(cmd.replyAddress);
    x.replySize = static_cast<size_t>(cmd.replySize);
    x.dataIn = reinterpret_cast<uint8_t*>(cmd.dataReadAddress);
    x.dataInSize = x.dataIn ? static_cast<size_t>(cmd.dataReadSize) : 0;
    x.sense = reinterpret_cast<uint8_t*>(cmd.senseAddress);
    x.senseSize = x.sense ? static_cast<size_t>(cmd.senseSize) : 0;
    if (!x.message || x.messageSize < 4 || !x.reply)
        return false;
    const uint8_t function = x.message[3];
    return function == KX_MPI2_FUNCTION_CONFIG ? servePage(x) : serveDevice(x, function);
}

}  // namespace

extern "C" int __wrap__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(uint64_t handle, uint64_t cookie,
                                                                       uint64_t callbackId, uint32_t count,
                                                                       void* param1, void* param2) {
    if (callbackId == KX_DRV_CB_MPI_COMMAND && count == 1 && serve(param1))
        return 0;
    if (callbackId == KX_DRV_CB_DEVICE_MAP && count == 1 && gInput && param1 && serveDeviceMap(param1))
        return 0;
    return __real__ZN3hvk29hvk_MgmtUserCallbackInvokeIntEmmmjPvS0_(handle, cookie, callbackId, count, param1,
                                                                   param2);
}

namespace {

// ---- the library and the tool over the input ------------------------------

std::filesystem::path& folder() {
    static std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hba-drives-" + std::to_string(getpid()));
    return dir;
}

// The library on the default host, once: false when it cannot be had.
bool initialised() {
    static const bool ok = [] {
        const std::filesystem::path& dir = folder();
        // The tool's debug log would write every request of every input.
        _logLevel = 0;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "corbelixconfit.ini") << "DISABLELOG=1\nDEBUGDIR=" << dir.string() << "\n";
        std::filesystem::current_path(dir);
        try {
            hvksim::startSession(dir.string(), FIXTURE_DIR "/default-host.json");
        } catch (const std::exception&) {
            return false;
        }
        CorbelixItDp::qjIt35InitStatus_ = true;  // kept whatever the first answer
        return CorbelixItDp::getInstance(kLibIt) != nullptr && qjit::GetCtrl(kCtrlId) != nullptr;
    }();
    return ok;
}

Controller* controller() {
    static QjItCtrlId id(kCtrlId, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 0);
    static Controller* c = [] {
        id.setControllerType(ControllerId::LIB_KIND_IT);
        return QjItController::create(&id);
    }();
    return c;
}

// Calls a helper with an output buffer followed by a guard that it must
// leave as it was.
template <size_t N, typename F>
void guarded(F call) {
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> buf(N + kGuard, 0xA5);
    call(buf.data());
    for (size_t i = N; i < buf.size(); ++i)
        if (buf[i] != 0xA5)
            std::abort();
}

void decodeDevice(unsigned deviceId, unsigned intf) {
    guarded<128>([&](uint8_t* b) { readInquiryData(kLibIt, kCtrlId, intf, deviceId, b, 0); });
    guarded<68>([&](uint8_t* b) {
        getSATAPDRevision(kLibIt, kCtrlId, static_cast<unsigned short>(intf), static_cast<unsigned short>(deviceId),
                          b);
    });
    guarded<4096>([&](uint8_t* b) { getNVMEIdentify(kLibIt, kCtrlId, static_cast<unsigned short>(deviceId), b); });
    unsigned char lun = 0;
    GetPDLunInfo(kLibIt, kCtrlId, static_cast<unsigned short>(intf), static_cast<unsigned short>(deviceId), lun);
    guarded<16>([&](uint8_t* b) {
        getExpanderPsocVersion(kCtrlId, kLibIt, static_cast<unsigned char>(deviceId), b);
    });
    guarded<252>([&](uint8_t* b) { getEnclSerialNum(kCtrlId, kLibIt, static_cast<unsigned char>(deviceId), b); });
    guarded<128>([&](uint8_t* b) { getVPDPage83(controller(), static_cast<int>(deviceId), b, lun); });
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof pd);
    pd.ref.deviceId = static_cast<U16>(deviceId);
    pd.interfaceType = static_cast<U8>(intf);
    // The longest name a 128-byte page can hold, with its end.
    guarded<256>([&](uint8_t* b) { getWWN(controller(), pd, b, lun); });
}

// The cached devices as the walk found them.
std::vector<qjit::QJ_IT_PD_INFO_T> walkDrives() {
    std::vector<qjit::QJ_IT_PD_INFO_T> entries;
    qjit::GetPdSnapshot(kCtrlId, &entries);
    if (entries.size() > qjit::QJ_IT_MAX_PD)
        std::abort();
    // The library's list into a buffer of the tool's size, then the tool's
    // own copy of it.
    std::vector<uint8_t> list(8 + 256 * sizeof(KX_PD_ADDRESS) + 64, 0xA5);
    qjit::GetPDListIT(kCtrlId, list.data(), 8 + 256 * sizeof(KX_PD_ADDRESS));
    for (size_t i = 8 + 256 * sizeof(KX_PD_ADDRESS); i < list.size(); ++i)
        if (list[i] != 0xA5)
            std::abort();
    std::vector<uint8_t> toolList(8 + 256 * sizeof(KX_PD_ADDRESS), 0);
    auto* pdList = reinterpret_cast<KX_PD_LIST*>(toolList.data());
    const bool listed = GetPdList(kLibIt, kCtrlId, pdList) == 0;
    const U32 count = listed ? std::min<U32>(pdList->count, 256) : 0;
    for (U32 i = 0; i < count; ++i) {
        const KX_PD_ADDRESS& a = pdList->addr[i];
        KX_PD_INFO info;
        std::memset(&info, 0, sizeof info);
        const unsigned intf = getPdInfo(kLibIt, kCtrlId, a.deviceId, &info, true) == 0
                                  ? info.interfaceType
                                  : (a.scsiDevType == 0 ? kHbaIntfSas : kHbaIntfSata);
        decodeDevice(a.deviceId, intf);
    }
    // Lookups by what a report or an event names.
    qjit::QJ_IT_PD_INFO_T e;
    for (const auto& cached : entries) {
        qjit::GetPdInfoByTargetId(kCtrlId, cached.targetId, &e);
        qjit::GetPdInfoBySasAddress(kCtrlId, cached.sasAddr[0], &e);
        qjit::GetPdInfoByEnclIndexSlot(kCtrlId, static_cast<U8>(cached.enclIndex), cached.slotNumber, &e);
        qjit::GetPdInfoForEventByTargetId(kCtrlId, cached.targetId, &e);
    }
    clearPdInfoList();
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !initialised())
        return 0;
    Input input = parse(data, size);
    qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrlId);
    if (!ctrl)
        return 0;
    gInput = &input;
    qjcore::CQJSystem_SetSupportUnknownSCSIDevice(&qjit::gQJSystemIT, input.switches & kSwitchUnknownDevices);
    qjit::UpdateCtrlCache(ctrl);
    const std::vector<qjit::QJ_IT_PD_INFO_T> first = walkDrives();
    // The boot-ROM walk over the flash's BIOS region.
    qjit::QJ_BIOS_VERSION_T versions;
    qjit::GetAllBiosVersions(kCtrlId, &versions);
    if (input.switches & kSwitchSecondWalk) {
        // The first drive pulled (an SSP target or a SATA device that is
        // no enclosure processor): ids shift, its record stays findable.
        auto devices = input.pages.find("15/0x12/0");
        if (devices != input.pages.end()) {
            auto& instances = devices->second.instances;
            for (auto it = instances.begin(); it != instances.end(); ++it) {
                const uint32_t info = it->second.size() >= 32 ? get<uint32_t>(it->second.data() + 28) : 0;
                if ((info & 0x0480) && !(info & 0x4000)) {
                    instances.erase(it);
                    break;
                }
            }
        }
        qjit::UpdateCtrlCache(ctrl);
        walkDrives();
        // An event may still name a device by the target id it had.
        qjit::QJ_IT_PD_INFO_T e;
        for (const auto& before : first)
            qjit::GetPdInfoForEventByTargetId(kCtrlId, before.targetId, &e);
    }
    gInput = nullptr;
    // The stand-in's transcript (appended to, never rewritten) would grow by
    // every request of every input.
    std::error_code ec;
    if (std::filesystem::file_size(folder() / "hvk-transcript.jsonl", ec) > (1u << 20) && !ec)
        std::filesystem::resize_file(folder() / "hvk-transcript.jsonl", 0, ec);
    return 0;
}
