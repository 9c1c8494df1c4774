// Serves the controller records of both access libraries: the steps of
// KX_CTRL_INFO that both take the same way, on a record they zeroed first,
// and the malloc page buffer the steps read their pages into.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace qjcore {

// A malloc page buffer, as the getters want it (they may hand back a longer
// one), freed on every path; `length` for a getter's real length.
struct QJPageBuffer {
    U8* p;
    U32 length = 0;
    explicit QJPageBuffer(size_t size) : p(static_cast<U8*>(qjcore::QJZeroAlloc(size))) {}
    ~QJPageBuffer() { std::free(p); }
    QJPageBuffer(const QJPageBuffer&) = delete;
    QJPageBuffer& operator=(const QJPageBuffer&) = delete;
};

// One page of the record, read into its buffer by `get`. A required page's
// failure ends the build with its status, an optional one's is logged and
// leaves its fields as they are; no memory ends the build either way. The
// lines are the library's ("%s" for `fn`, the failure's with the status).
struct QJPageStep {
    bool ok;
    U32 stop;
};
template <typename Get>
QJPageStep QJReadStep(QJLogFn log, const char* fn, QJPageBuffer& page, const char* allocLine,
                      const char* failLine, bool required, Get get) {
    if (page.p == nullptr) {
        log(8, allocLine, fn);
        return {false, QJ_STATUS_MEMORY_ALLOC_FAILED};
    }
    const U32 rval = get(&page.p);
    if (rval == 0)
        return {true, 0};
    log(8, failLine, fn, rval);
    return {false, required || rval == QJ_STATUS_MEMORY_ALLOC_FAILED ? rval : 0};
}

// IOC page 0's ids, and the chip revision name by the library's table,
// logged by `chipLine` ("%s", the name's two characters). Without the page
// there is no record: 0, or the status that ends the build.
U32 QJReadPciIdentity(KX_CTRL_INFO* info, U32 ctrlId, U32 (*chipName)(U16 deviceId, U8 revision, char* text),
                      QJLogFn log, const char* fn, const char* allocLine, const char* failLine, const char* chipLine);
// The controller object's port count and SAS addresses.
void QJFillPorts(KX_CTRL_INFO* info, const CQJCtrlBase& ctrl);
// The IOC facts' limits, the drive limit and the flash every adapter has.
void QJFillIocLimits(KX_CTRL_INFO* info, const KX_MPI2_IOC_FACTS_REPLY_MSG& facts);
// IO unit page 7's two sensors; null (no page): both unknown (0xFF).
void QJFillTemperatures(KX_CTRL_INFO* info, const U8* io7);
// SAS IO unit page 1's control flags: SAS only, SATA only, or both kinds.
void QJFillDriveKinds(KX_CTRL_INFO* info, const U8* sasIo1);
// The flash upload of a library.
using QJUploadFn = U32 (*)(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actual);
// The whole flash's size in MiB, which an upload without a buffer answers;
// `line` ("%s", upload status, bytes) is logged as `fn`'s.
void QJFillFlashSize(KX_CTRL_INFO* info, U32 ctrlId, QJUploadFn upload, QJLogFn log, const char* fn, const char* line);
// `length` bytes of the running firmware's region from `offset` into head:
// 0, or the upload's status, logged by `failLine` ("%s", status, bytes read)
// as `fn`'s.
U32 QJReadFirmwareHead(QJUploadFn upload, QJLogFn log, const char* fn, const char* failLine, U32 ctrlId, U8* head,
                       U32 length, U32 offset);
// The interfaces every adapter of both libraries has: one host port, SAS at
// 3, 6 and 12 Gb/s and SATA at 3, no parallel SCSI.
void QJFillCommonInterfaces(KX_CTRL_INFO* info);
// What an adapter without RAID firmware always reports of its properties.
void QJFillPlainProperties(KX_CTRL_PROP* prop, bool jbod);
// Manufacturing page 7's receptacle ids (1 to 8) number the enclosures;
// `invalidLine`, when given, logs one outside them ("%s", id, entry, 8).
void QJFillEnclEnumeration(KX_CTRL_INFO* info, const U8* man7, U32 length, QJLogFn log, const char* fn,
                           const char* invalidLine);

// `name` (null when the chip family has none for the revision) into the
// first two characters of text, which is then ended (3 bytes at least).
inline void QJChipNameText(const char* name, U8 revision, char* text) {
    char scratch[6] = {};
    if (name != nullptr)
        std::snprintf(scratch, sizeof scratch, "%s", name);
    else
        std::snprintf(scratch, sizeof scratch, "X%x", revision);
    text[0] = scratch[0];
    text[1] = scratch[1];
    text[2] = '\0';
}

// A chip family of a library: device ids first to last, with the names of
// revisions 0 to 3 (null: "X" and the revision).
struct QJChipFamily {
    U16 first, last;
    const char* names[4];
};
// The revision name of the chip among the library's families into text (3
// bytes at least): 0, or 0x800B without text.
U32 QJChipName(const QJChipFamily* families, size_t count, U16 deviceId, U8 revision, char* text);

// "NN.NN.NN.NN", most significant byte first.
inline std::string QJDottedVersion(U32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.2d.%.2d", int(v >> 24 & 0xFF), int(v >> 16 & 0xFF),
                  int(v >> 8 & 0xFF), int(v & 0xFF));
    return text;
}

// Whether the record has room for one more image component.
inline bool QJRoomForComponent(const KX_CTRL_INFO* info) {
    return info->imageComponentCount < sizeof info->imageComponent / sizeof info->imageComponent[0];
}

// One image component of the record (the caller checks the room first): an
// 8-byte name and a version text, every piece appended bounded to the 32
// bytes of the field. Like the name, the text is NUL-padded and needs no
// terminator when it fills the field: the longest boot-ROM text (x86, EFI
// and FCode) is exactly 32 characters, and a terminator would cut its last
// digit.
struct QJComponent {
    KX_FLASH_COMP_INFO* slot;
    QJComponent(KX_CTRL_INFO* info, const char* name) : slot(&info->imageComponent[info->imageComponentCount]) {
        std::memset(slot->name, 0, sizeof slot->name);
        std::memcpy(slot->name, name, std::min(std::strlen(name), sizeof slot->name));
        std::memset(slot->version, 0, sizeof slot->version);
    }
    void append(const char* text) {
        const size_t used = strnlen(slot->version, sizeof slot->version);
        std::memcpy(slot->version + used, text, std::min(std::strlen(text), sizeof slot->version - used));
    }
};

// The "BIOS" component of the boot-ROM versions (x86, then EFI and FCode
// after "_"), when any is there and the record has room.
inline void QJAddBootComponent(KX_CTRL_INFO* info, U32 x86, U32 efi, U32 fcode) {
    if ((x86 == 0 && efi == 0 && fcode == 0) || !QJRoomForComponent(info))
        return;
    QJComponent c(info, "BIOS");
    if (x86)
        c.append(QJDottedVersion(x86).c_str());
    if (efi) {
        c.append("_");
        c.append(QJDottedVersion(efi).c_str());
    }
    if (fcode) {
        char text[12];
        std::snprintf(text, sizeof text, "%08X", fcode);
        c.append("_");
        c.append(text);
    }
    ++info->imageComponentCount;
}

// The "NVDATA" component of IO unit page 0's default and persistent
// versions; the persistent one follows, between `before` and `after`, only
// when the two differ.
inline void QJAddNvdataComponent(KX_CTRL_INFO* info, U32 defaultVersion, U32 persistentVersion,
                                 const char* before, const char* after) {
    if (!QJRoomForComponent(info))
        return;
    QJComponent c(info, "NVDATA");
    c.append(QJDottedVersion(defaultVersion).c_str());
    if (defaultVersion != persistentVersion) {
        c.append(before);
        c.append(QJDottedVersion(persistentVersion).c_str());
        c.append(after);
    }
    ++info->imageComponentCount;
}

// A sensor's reading in degrees Celsius: Fahrenheit readings converted and
// held to 0..254, others taken as they are (their low byte).
inline U8 QJCelsius(U16 reading, U8 units) {
    if (units != 1)
        return static_cast<U8>(reading);
    const double c = (reading - 32) / 1.8;
    if (c <= 0)
        return 0;
    return c >= 254 ? 254 : static_cast<U8>(c);
}

}  // namespace qjcore
