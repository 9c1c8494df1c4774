// The download buffer of a device: one download at a time, started by a
// piece at offset 0, continued by pieces that begin where the last one
// ended. What the buffer holds lives beside the state (a side file in the
// state folder, in memory for a session without one); the target's
// `firmwareDownload` member says how much of it counts, so bytes a broken-off
// run left in a side file are never taken for an image.
#include "sim/hvk/HvkWriteBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>

#include "sim/common/DriveFwImage.h"

namespace hvksim {

namespace {

constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kIllegalRequest = 0x05;
constexpr uint8_t kHardwareError = 0x04;
constexpr uint8_t kAbortedCommand = 0x0B;
constexpr uint8_t kAscParameterListLength = 0x1A;
constexpr uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr uint8_t kAscInvalidFieldInList = 0x26;
constexpr uint8_t kAscSequenceError = 0x2C;
constexpr uint8_t kAscInternalFailure = 0x44;

constexpr uint64_t kDefaultBufferBytes = 32ull << 20;
constexpr uint32_t kAtaBlock = 512;
constexpr const char* kDownload = "firmwareDownload";

enum class Kind { Whole, Offsets, Deferred, Activate };

struct Piece {
    Kind kind = Kind::Whole;
    uint8_t mode = 0;  // the WRITE BUFFER mode or the DOWNLOAD MICROCODE subcommand
    uint64_t offset = 0;
    uint64_t length = 0;
    uint8_t bufferId = 0;
    bool ata = false;
};

uint64_t be(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// False when the CDB carries no firmware; `valid` false for a download
// command whose fields the device does not take.
bool readPiece(const uint8_t* cdb, uint32_t cdbLength, Piece& p, bool& valid) {
    valid = true;
    // The SCSI WRITE BUFFER modes and the ATA DOWNLOAD MICROCODE subcommands
    // differ only in which code names the whole-image and offset forms.
    auto ofMode = [&](uint8_t mode, uint8_t wholeCode, uint8_t offsetsCode) {
        p.mode = mode;
        if (mode == wholeCode)
            p.kind = Kind::Whole;
        else if (mode == offsetsCode)
            p.kind = Kind::Offsets;
        else if (mode == 0x0E)
            p.kind = Kind::Deferred;
        else if (mode == 0x0F)
            p.kind = Kind::Activate;
        else
            valid = false;
    };
    if (cdb[0] == 0x3B && cdbLength >= 10) {
        ofMode(cdb[1] & 0x1F, 0x05, 0x07);
        p.bufferId = cdb[2];
        p.offset = be(cdb + 3, 3);
        p.length = be(cdb + 6, 3);
        return true;
    }
    if (cdb[0] == 0x96 && cdbLength >= 16) {
        ofMode(cdb[1] & 0x1F, 0x05, 0x07);
        p.offset = be(cdb + 6, 4);
        p.length = be(cdb + 10, 4);
        p.bufferId = cdb[14];
        return true;
    }
    const bool pt12 = cdb[0] == 0xA1 && cdbLength >= 12 && cdb[9] == 0x92;
    const bool pt16 = cdb[0] == 0x85 && cdbLength >= 16 && cdb[14] == 0x92;
    if (!pt12 && !pt16)
        return false;
    p.ata = true;
    const uint8_t protocol = (cdb[1] >> 1) & 0x0F;
    const uint8_t flags = cdb[2];
    // Data to the device (T_DIR 0) by PIO data-out or DMA, counted in blocks.
    if ((protocol != 5 && protocol != 6) || (flags & 0x08) != 0)
        valid = false;
    const uint8_t feature = pt12 ? cdb[3] : cdb[4];
    const uint64_t blocks = pt12 ? (cdb[4] | cdb[5] << 8) : (cdb[6] | cdb[8] << 8);
    const uint64_t blockOffset = pt12 ? (cdb[6] | cdb[7] << 8) : (cdb[10] | cdb[12] << 8);
    ofMode(feature, 0x07, 0x03);
    p.length = blocks * kAtaBlock;
    p.offset = p.kind == Kind::Whole ? 0 : blockOffset * kAtaBlock;
    return true;
}

// ---- the buffer's bytes ----

std::map<std::string, std::vector<uint8_t>>& memoryBuffers() {
    static std::map<std::string, std::vector<uint8_t>> held;
    return held;
}

std::string bufferName(const Json& adapter, uint16_t handle) {
    char name[64];
    std::snprintf(name, sizeof name, "hvk-fwbuffer-%u-%04X.bin",
                  static_cast<unsigned>(num(adapter, "minor")), handle);
    return name;
}

// Writes the piece at `offset`; a piece at 0 empties the buffer first.
bool bufferWrite(const std::string& name, uint64_t offset, const uint8_t* data, uint64_t length) {
    const Session& s = session();
    if (s.dir.empty()) {
        std::vector<uint8_t>& b = memoryBuffers()[name];
        b.resize(offset);
        b.insert(b.end(), data, data + length);
        return true;
    }
    const std::string path = s.dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(offset)) == 0;
    for (uint64_t done = 0; ok && done < length;) {
        const ssize_t n =
            ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<uint64_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// The first `length` bytes; false when the buffer holds fewer.
bool bufferRead(const std::string& name, uint64_t length, std::vector<uint8_t>& out) {
    const Session& s = session();
    out.clear();
    if (s.dir.empty()) {
        const auto it = memoryBuffers().find(name);
        if (it == memoryBuffers().end() || it->second.size() < length)
            return false;
        out.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(length));
        return true;
    }
    const std::string path = s.dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    out.resize(length);
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return done == length;
}

void bufferDrop(const std::string& name) {
    const Session& s = session();
    if (s.dir.empty())
        memoryBuffers().erase(name);
    else
        ::unlink((s.dir + "/" + name).c_str());
}

// ---- the device ----

struct Device {
    Json* t = nullptr;
    std::string kind;  // sas, sata, nvme
    bool enclosure() const { return num(*t, "peripheralType", 0) != 0; }
    // The width of the revision the device reports.
    size_t revisionField() const { return kind == "sas" ? 4 : 8; }
    bool refuses(uint8_t mode) const {
        const Json& modes = member(*t, "refusedFirmwareModes");
        for (size_t i = 0; modes.is_array() && i < modes.size(); ++i) {
            uint64_t m = 0;
            if (parseUnsigned(modes[i], m) && m == mode)
                return true;
        }
        return false;
    }
};

void refuse(ScsiAnswer& a, const Device& d, bool ata, uint8_t asc) {
    a.scsiStatus = kCheckCondition;
    a.data.clear();
    // An ATA command the drive aborts comes back as the translation layer
    // reports every ATA error.
    a.sense =
        ata ? senseData(*d.t, kAbortedCommand, 0, 0) : senseData(*d.t, kIllegalRequest, asc, 0);
}

// The device runs the image's revision when the image is sound.
bool activate(Device& d, const std::vector<uint8_t>& image) {
    std::string revision;
    if (!simcommon::driveFwSound(image, d.revisionField(), revision))
        return false;
    (*d.t)["revision"] = revision;
    // An enclosure's own subenclosure reports the same firmware.
    if (d.t->contains("ses")) {
        Json& subs = (*d.t)["ses"]["subenclosures"];
        if (subs.is_array() && !subs.empty() && subs[0].is_object())
            subs[0]["revision"] = revision;
    }
    return true;
}

void endDownload(Device& d, const std::string& name) {
    d.t->erase(kDownload);
    bufferDrop(name);
}

}  // namespace

bool firmwareAnswers(Json& adapter, uint16_t handle, uint8_t lun, const uint8_t* cdb,
                     uint32_t cdbLength, const uint8_t* dataOut, uint32_t dataOutLength,
                     ScsiAnswer& a, bool* changed) {
    *changed = false;
    if (cdbLength == 0)
        return false;
    auto targets = adapter.find("targets");
    if (targets == adapter.end())
        return false;
    Json* t = simcommon::findMember(*targets, hex16(handle));
    if (!t || !t->is_object() || lun >= num(*t, "luns", 1))
        return false;
    Device d{t, text(*t, "kind", "sas")};
    Piece p;
    bool valid = true;
    if (!readPiece(cdb, cdbLength, p, valid))
        return false;
    // DOWNLOAD MICROCODE is a SATA drive's; WRITE BUFFER is not taken by one
    // (the target's other answers refuse both where they do not belong).
    if (p.ata != (d.kind == "sata"))
        return false;
    a = ScsiAnswer();
    const bool held = dataOut != nullptr;
    if (!valid || d.refuses(p.mode)) {
        refuse(a, d, p.ata, kAscInvalidFieldInCdb);
        return true;
    }
    // The data the command names must have arrived; ATA counts whole blocks.
    if (p.ata ? (held ? dataOutLength : 0) != p.length : p.length > (held ? dataOutLength : 0)) {
        refuse(a, d, p.ata, kAscParameterListLength);
        return true;
    }
    // A drive has one microcode buffer; an enclosure may name others.
    const bool nvmeMisaligned = d.kind == "nvme" && (p.offset % 4 != 0 || p.length % 4 != 0);
    if ((!d.enclosure() && p.bufferId != 0) || nvmeMisaligned ||
        p.offset + p.length > num(*t, "firmwareBufferBytes", kDefaultBufferBytes)) {
        refuse(a, d, p.ata, kAscInvalidFieldInCdb);
        return true;
    }

    const std::string name = bufferName(adapter, handle);
    const Json& kept = member(*t, kDownload);
    switch (p.kind) {
        case Kind::Whole: {
            if (p.offset != 0) {
                refuse(a, d, p.ata, kAscInvalidFieldInCdb);
                return true;
            }
            const std::vector<uint8_t> image(dataOut, dataOut + p.length);
            if (!activate(d, image)) {
                refuse(a, d, p.ata, kAscInvalidFieldInList);
                return true;
            }
            endDownload(d, name);
            *changed = true;
            return true;
        }
        case Kind::Offsets:
        case Kind::Deferred: {
            const char* mode = p.kind == Kind::Offsets ? "offsets" : "deferred";
            uint64_t declared = 0, first = 0;
            if (p.offset == 0) {
                // The image's header comes with the first piece.
                declared = simcommon::driveFwDeclaredLength(dataOut, p.length);
                first = p.length;
                if (declared == 0) {
                    refuse(a, d, p.ata, kAscInvalidFieldInList);
                    return true;
                }
            } else {
                const bool continues = kept.is_object() && text(kept, "mode") == mode &&
                                       num(kept, "bufferId") == p.bufferId &&
                                       num(kept, "bytes") == p.offset;
                if (!continues) {
                    refuse(a, d, p.ata, kAscInvalidFieldInCdb);
                    return true;
                }
                declared = num(kept, "imageLength");
                first = num(kept, "firstPiece");
            }
            if (!bufferWrite(name, p.offset, dataOut, p.length)) {
                a.scsiStatus = kCheckCondition;
                a.sense = senseData(*t, kHardwareError, kAscInternalFailure, 0);
                return true;
            }
            const uint64_t bytes = p.offset + p.length;
            *changed = true;
            Json record = Json::object();
            record["mode"] = mode;
            record["bufferId"] = p.bufferId;
            record["bytes"] = bytes;
            record["imageLength"] = declared;
            record["firstPiece"] = first;
            (*t)[kDownload] = record;
            if (p.kind == Kind::Offsets && bytes >= declared) {
                std::vector<uint8_t> image;
                const bool sound = bufferRead(name, bytes, image) && activate(d, image);
                endDownload(d, name);
                if (!sound)
                    refuse(a, d, p.ata, kAscInvalidFieldInList);
                return true;
            }
            // A piece shorter than the first ends the download: the image is
            // short.
            if (bytes < declared && p.length < first) {
                endDownload(d, name);
                refuse(a, d, p.ata, kAscInvalidFieldInList);
            }
            return true;
        }
        case Kind::Activate: {
            if (p.offset != 0 || p.length != 0) {
                refuse(a, d, p.ata, kAscInvalidFieldInCdb);
                return true;
            }
            if (!kept.is_object() || text(kept, "mode") != "deferred") {
                refuse(a, d, p.ata, kAscSequenceError);
                return true;
            }
            // The activation uses the deferred image up, sound or not.
            std::vector<uint8_t> image;
            const bool sound = bufferRead(name, num(kept, "bytes"), image) && activate(d, image);
            endDownload(d, name);
            *changed = true;
            if (!sound)
                refuse(a, d, p.ata, kAscInvalidFieldInList);
            return true;
        }
    }
    return false;
}

void checkFirmwareMembers(const Json& target, const std::string& at) {
    using simcommon::checkArray;
    using simcommon::checkKnownKeys;
    using simcommon::checkObject;
    using simcommon::checkText;
    using simcommon::checkUnsigned;
    checkArray(target, "refusedFirmwareModes", 8, at);
    const Json& modes = member(target, "refusedFirmwareModes");
    for (size_t i = 0; modes.is_array() && i < modes.size(); ++i) {
        uint64_t m = 0;
        if (!parseUnsigned(modes[i], m) || m > 0xFF)
            throw ScenarioError(at + ".refusedFirmwareModes: modes 0-255");
    }
    checkUnsigned(target, "firmwareBufferBytes", 0xFFFFFFFFULL, at);
    checkObject(target, kDownload, at);
    const Json& kept = member(target, kDownload);
    if (kept.is_null())
        return;
    const std::string w = at + "." + kDownload;
    checkKnownKeys(kept, {"mode", "bufferId", "bytes", "imageLength", "firstPiece"}, w);
    checkText(kept, "mode", 8, w);
    if (text(kept, "mode") != "offsets" && text(kept, "mode") != "deferred")
        throw ScenarioError(w + ".mode: offsets or deferred");
    checkUnsigned(kept, "bufferId", 0xFF, w);
    checkUnsigned(kept, "bytes", 0xFFFFFFFFULL, w);
    checkUnsigned(kept, "imageLength", 0xFFFFFFFFULL + simcommon::kDriveFwHeaderBytes, w);
    checkUnsigned(kept, "firstPiece", 0xFFFFFFFFULL, w);
}

}  // namespace hvksim
