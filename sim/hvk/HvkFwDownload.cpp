// FW DOWNLOAD as the adapter firmware serves it. A download is a run of
// chunks from offset 0, each starting where the one before ended, inside the
// TotalImageSize the first one named, the last flagged; anything else breaks
// the download off and the old image stays. The whole image is judged before
// it is kept: a firmware image must carry its own integrity (the component
// CRC-32 or the MPI 2 word sum) and must not be below the downgrade gate of
// manufacturing page 20. Kept images live in the state folder as
// "hvk-image-<digest>.bin" files named by their content, so a state written
// by an older run never names bytes that a later run replaced.
#include "sim/hvk/HvkFwDownload.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "libmods/DataPro/KxMpiFwDownload.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"
#include "sim/common/SimDiskLayout.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkIrFlash.h"

namespace hvksim {

namespace {

constexpr uint16_t kStatusBusy = 0x0002;
constexpr uint16_t kStatusInvalidState = 0x0004;
constexpr uint16_t kStatusInvalidField = 0x0007;
// The largest image the flash has room for.
constexpr uint32_t kMostImageBytes = 32u << 20;

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A download under way on one adapter (by minor); gone when it completes or
// breaks off. It lives only as long as the process, as the firmware's
// receive buffer lives only until its next reset.
struct Partial {
    uint8_t type = 0;
    uint32_t total = 0;
    std::vector<uint8_t> bytes;
};
std::map<int64_t, Partial>& partials() {
    static std::map<int64_t, Partial> m;
    return m;
}

// Images read or written in this process, by name.
std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>>& imageCache() {
    static std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> m;
    return m;
}

// FNV-1a over the bytes: the file name's digest.
uint64_t digest(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h ^ bytes.size();
}

bool validName(const std::string& name) {
    static const char kPrefix[] = "hvk-image-";
    if (name.size() != sizeof kPrefix - 1 + 16 + 4 || name.compare(0, sizeof kPrefix - 1, kPrefix) != 0 ||
        name.compare(name.size() - 4, 4, ".bin") != 0)
        return false;
    for (size_t i = sizeof kPrefix - 1; i < name.size() - 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Keeps the bytes under their name: in the state folder (written to a
// temporary file and renamed, so a reader never sees half an image) and in
// this process's cache. The name, or "" when the folder refuses it.
std::string keepImage(const Session& s, std::vector<uint8_t> bytes) {
    char name[48];
    std::snprintf(name, sizeof name, "hvk-image-%016llx.bin", static_cast<unsigned long long>(digest(bytes)));
    if (!s.dir.empty()) {
        const std::string path = s.dir + "/" + name;
        const std::string temp = path + ".tmp." + std::to_string(static_cast<long>(getpid()));
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out) {
                std::remove(temp.c_str());
                return "";
            }
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0) {
            std::remove(temp.c_str());
            return "";
        }
    }
    imageCache()[name] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return name;
}

// The 32-bit version word of a firmware image, 0 when it has none.
uint32_t imageFwVersion(const std::vector<uint8_t>& img) {
    if (img.size() >= 88 && get32(img.data()) == MPI26_COMPONENT_SIGNATURE0)
        return get32(&img[offsetof(MPI26_COMPONENT_IMAGE_HEADER, FWVersion)]);
    if (img.size() < 48)
        return 0;
    const uint64_t at = get32(&img[44]);
    if (at + sizeof(MPI2_FW_IMAGE_HEADER) > img.size())
        return 0;
    return get32(&img[at + offsetof(MPI2_FW_IMAGE_HEADER, FWVersion)]);
}

// The first NVDATA extended image's version word, 0 when there is none.
uint32_t imageNvdataVersion(const std::vector<uint8_t>& img) {
    uint64_t base = 0, next = 0;
    if (img.size() >= 128 && get32(img.data()) == MPI26_COMPONENT_SIGNATURE0) {
        base = get32(&img[offsetof(MPI26_COMPONENT_IMAGE_HEADER, FlashSize)]);
        if (base + 128 > img.size())
            return 0;
        next = get32(&img[base + offsetof(MPI26_COMPONENT_IMAGE_HEADER, NextImageHeaderOffset)]);
    } else {
        if (img.size() < 48)
            return 0;
        base = get32(&img[44]);
        if (base + 52 > img.size())
            return 0;
        next = get32(&img[base + 48]);
    }
    for (uint64_t previous = 0; next != 0 && next > previous && base + next + 76 <= img.size();) {
        const uint8_t* ext = &img[base + next];
        if (ext[0] == MPI2_EXT_IMAGE_TYPE_NVDATA)
            return get32(ext + MPI2_NVDATA_VERSION_AT);
        previous = next;
        next = get32(ext + 12);
    }
    return 0;
}

// Whether a firmware image carries its own integrity: the common boot
// block's CRC-32 (without final inversion, its Crc field skipped), or the
// MPI 2 words adding up to 0.
bool firmwareIntact(const std::vector<uint8_t>& img) {
    if (img.size() >= 64 && get32(img.data()) == MPI26_COMPONENT_SIGNATURE0) {
        const uint32_t flashSize = get32(&img[24]);
        if (get32(&img[16]) != MPI26_COMPONENT_NAME_CBB || flashSize < 64 || flashSize > img.size())
            return false;
        const uint32_t crc = simcommon::crc32Reflected(simcommon::crc32Reflected(0, img.data(), 56),
                                                       img.data() + 60, flashSize - 60);
        return crc == get32(&img[56]);
    }
    if (img.size() < 48 || (get32(&img[4]) & 0x5AEAA500u) != 0x5AEAA500u)
        return false;
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= img.size(); i += 4)
        sum += get32(&img[i]);
    return sum == 0;
}

// Manufacturing page 20's MinFwDnldVersion (byte 8), 0 when the adapter
// keeps no downgrade gate.
uint32_t downgradeGate(const Json& adapter) {
    const Json& page = member(member(adapter, "pages"), "9/20");
    std::vector<uint8_t> bytes;
    if (!imageBytes(member(page, "nvram"), bytes) && !imageBytes(member(page, "current"), bytes))
        return 0;
    return bytes.size() >= 12 ? get32(&bytes[8]) : 0;
}

// Writes `word` at `at` of one image of a page ("current", "nvram",
// "default"), where the page holds that image.
void patchPageImage(Json& page, const char* which, uint32_t at, uint32_t word) {
    if (!page.contains(which))
        return;
    std::vector<uint8_t> bytes;
    if (!imageBytes(page[which], bytes) || bytes.size() < at + 4)
        return;
    put32(&bytes[at], word);
    page[which] = simcommon::hex(bytes.data(), bytes.size());
}

}  // namespace

bool storedImageBytes(const std::string& name, std::vector<uint8_t>& out) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    auto& cache = imageCache();
    auto it = cache.find(name);
    if (it != cache.end()) {
        out = *it->second;
        return true;
    }
    if (!validName(name))
        return false;
    Session& s = session();
    if (s.dir.empty())
        return false;
    std::ifstream in(s.dir + "/" + name, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cache[name] = std::make_shared<const std::vector<uint8_t>>(bytes);
    out = std::move(bytes);
    return true;
}

void answerFwDownload(Session& s, Json& adapter, int adapterPos, const MpiExchange& x,
                      const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyRoom,
                      uint32_t* replyLength, uint32_t* transferred) {
    *transferred = 0;
    KX_MPI2_FW_DOWNLOAD_REPLY r{};
    r.MsgLength = KX_MPI2_FW_DOWNLOAD_REPLY_SIZE / 4;
    r.Function = KX_MPI2_FUNCTION_FW_DOWNLOAD;
    uint16_t status = 0;
    uint32_t logInfo = 0;
    const int64_t key = num(adapter, "minor", static_cast<uint64_t>(adapterPos));
    auto& pending = partials();
    auto breakOff = [&](uint16_t st, uint32_t info) {
        status = st;
        logInfo = info;
        pending.erase(key);
    };
    // Read before the adapter changes: a new member may move the others.
    const Json& choices = member(member(adapter, "images"), "download");
    const bool busy = flag(choices, "busy", false), powerOnReset = flag(choices, "powerOnReset", false);
    KX_MPI2_FW_DOWNLOAD_REQUEST m{};
    if (x.messageSize >= offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, SGL))
        std::memcpy(&m, x.message, std::min<uint32_t>(x.messageSize, sizeof m));
    r.ImageType = m.ImageType;
    const uint64_t end = uint64_t(m.ImageOffset) + m.ImageSize;
    const bool last = (m.MsgFlags & KX_MPI2_FW_DOWNLOAD_MSGFLGS_LAST_SEGMENT) != 0;
    if (fault && fault->iocStatus) {
        breakOff(*fault->iocStatus, fault->logInfo);
    } else if (busy) {
        status = kStatusBusy;  // the firmware takes nothing now; a later try may succeed
    } else if (x.messageSize < offsetof(KX_MPI2_FW_DOWNLOAD_REQUEST, SGL) ||
               (m.ImageType != KX_MPI2_FW_DOWNLOAD_ITYPE_FW && m.ImageType != KX_MPI2_FW_DOWNLOAD_ITYPE_BIOS &&
                m.ImageType != KX_MPI2_FW_DOWNLOAD_ITYPE_CPLD) ||
               m.ImageSize == 0 || x.dataOutSize < m.ImageSize || m.TotalImageSize == 0 ||
               m.TotalImageSize > kMostImageBytes || end > m.TotalImageSize || last != (end == m.TotalImageSize)) {
        breakOff(kStatusInvalidField, 0);
    } else {
        if (m.ImageOffset == 0) {
            Partial fresh;
            fresh.type = m.ImageType;
            fresh.total = m.TotalImageSize;
            fresh.bytes.reserve(m.TotalImageSize);
            pending[key] = std::move(fresh);
        }
        auto it = pending.find(key);
        if (it == pending.end() || it->second.type != m.ImageType || it->second.total != m.TotalImageSize ||
            it->second.bytes.size() != m.ImageOffset) {
            breakOff(kStatusInvalidField, 0);
        } else {
            Partial& p = it->second;
            p.bytes.insert(p.bytes.end(), x.dataOut, x.dataOut + m.ImageSize);
            *transferred = m.ImageSize;
            if (last) {
                std::vector<uint8_t> image = std::move(p.bytes);
                pending.erase(it);
                const uint32_t gate = downgradeGate(adapter);
                const bool ir = isIrAdapter(adapter);
                if (ir && m.ImageType == KX_MPI2_FW_DOWNLOAD_ITYPE_FW && irJudgeFirmware(adapter, image) != 0) {
                    // Integrated-RAID firmware takes only an image for itself.
                    status = irJudgeFirmware(adapter, image);
                } else if (!ir && m.ImageType == KX_MPI2_FW_DOWNLOAD_ITYPE_FW && !firmwareIntact(image)) {
                    status = kStatusInvalidField;
                    logInfo = KX_MPI2_FW_DOWNLOAD_LOGINFO_HASH_MISMATCH;
                } else if (m.ImageType == KX_MPI2_FW_DOWNLOAD_ITYPE_FW && gate != 0 &&
                           (ir ? irImageFwVersion(image) : imageFwVersion(image)) < gate) {
                    status = kStatusInvalidState;
                    logInfo = KX_MPI2_FW_DOWNLOAD_LOGINFO_DOWNGRADE_GATE;
                } else {
                    const uint64_t bytes = image.size();
                    const std::string name = keepImage(s, std::move(image));
                    if (name.empty()) {
                        status = kStatusInvalidState;  // the flash could not be written
                    } else {
                        Json& images = adapter["images"];
                        Json kept = {{"rawFile", name}, {"bytes", bytes}};
                        if (m.ImageType == KX_MPI2_FW_DOWNLOAD_ITYPE_FW)
                            images["firmwareUpdate"] = kept;
                        else if (m.ImageType == KX_MPI2_FW_DOWNLOAD_ITYPE_BIOS)
                            images["bootRom"] = kept;
                        else
                            images["cpld"] = kept;
                        s.unsaved = true;
                        if (m.ImageType == KX_MPI2_FW_DOWNLOAD_ITYPE_FW && powerOnReset)
                            logInfo = KX_MPI2_FW_DOWNLOAD_LOGINFO_POWER_ON_RESET;
                    }
                }
            }
        }
    }
    r.IOCStatus = static_cast<uint16_t>(status | (logInfo ? KX_MPI2_IOCSTATUS_FLAG_LOG_INFO_AVAILABLE : 0));
    r.IOCLogInfo = logInfo;
    *replyLength = std::min<uint32_t>(sizeof r, replyRoom);
    std::memcpy(reply, &r, *replyLength);
}

bool fwDownloadOnReset(Json& adapter) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    Json* images = simcommon::findMember(adapter, "images");
    if (images == nullptr || !images->is_object() || !images->contains("firmwareUpdate"))
        return false;
    Json update = (*images)["firmwareUpdate"];
    images->erase("firmwareUpdate");
    std::vector<uint8_t> bytes;
    if (!update.is_object() || !update.contains("rawFile") || !update["rawFile"].is_string() ||
        !storedImageBytes(update["rawFile"].get<std::string>(), bytes))
        return true;
    (*images)["firmware"] = update;
    const bool ir = isIrAdapter(adapter);
    adapter["iocFacts"]["fwVersion"] = hex32(ir ? irImageFwVersion(bytes) : imageFwVersion(bytes));
    if (const uint32_t nvdata = ir ? irImageNvdataVersion(bytes) : imageNvdataVersion(bytes)) {
        Json* pages = simcommon::findMember(adapter, "pages");
        Json* ioUnit0 = pages ? simcommon::findMember(*pages, "0/0") : nullptr;
        if (ioUnit0 != nullptr && ioUnit0->is_object()) {
            for (const char* which : {"current", "nvram", "default"}) {
                patchPageImage(*ioUnit0, which, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionDefault), nvdata);
                patchPageImage(*ioUnit0, which, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionPersistent),
                               nvdata);
            }
        }
    }
    return true;
}

}  // namespace hvksim
