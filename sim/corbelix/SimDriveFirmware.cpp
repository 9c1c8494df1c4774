// Firmware download into the drives and enclosures behind a controller. The
// controller is prepared for a download (one device, or a map of drives that
// then all take what is sent to one of them), can be switched into its
// offline download mode, and reports the per-drive outcome of a parallel
// download. A device reassembles the pieces that WRITE BUFFER (modes 5, 7,
// 0Eh, 0Fh; the 16-byte form), ATA DOWNLOAD MICROCODE or SES download
// microcode bring, checks offsets and lengths, and on activation takes the
// new revision the image names. Images are of the simulator's test format
// (sim/common/DriveFwImage.h, which the HBA stand-in's devices judge by too).
// An image that is short, has another magic or a wrong checksum is refused
// when it would be activated, and the device keeps its revision.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdFwDownload.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimDrive.h"
#include "sim/corbelix/SimSession.h"
#include "sim/common/DriveFwImage.h"

namespace corbelixsim {

namespace {

// Key in the controller's document for the download state: "offline", "prepared" (what is still to
// be downloaded) and "progress" (status by drive id). It is read through preparation() and
// progress(), written through stateOf(), and checked by checkDownloadState on loading.
constexpr const char* kState = "fwDownloadState";
constexpr U64 kDefaultBufferBytes = 0x2000000;  // 32 MiB
constexpr U8 kIllegalRequest = 0x05;
constexpr U8 kAbortedCommand = 0x0B;
constexpr U32 kBlock = 512;
constexpr U8 kFwDownloadError = 65;  // OXU_STAT_FW_DOWNLOAD_ERROR

// SES download microcode status codes.
constexpr U8 kSesIdle = 0x00, kSesInProgress = 0x01, kSesComplete = 0x10,
             kSesDeferred = 0x13, kSesDiscarded = 0x80, kSesImageError = 0x81;

// What a command wants done, whichever road it came by. Save carries a whole image and activates
// it, Offsets collects pieces and activates once they are whole, Defer only stores, and Activate
// runs what Defer stored.
enum class Piece { Save, Offsets, Defer, Activate };

// The refusal of a piece, as sense data (ILLEGAL REQUEST and its code).
struct Outcome {
    bool ok = true;
    bool imageRefused = false;
    U8 asc = 0;
    U8 ascq = 0;
};

Outcome refused(U8 asc, U8 ascq = 0, bool image = false) {
    Outcome o;
    o.ok = false;
    o.asc = asc;
    o.ascq = ascq;
    o.imageRefused = image;
    return o;
}

// The device a piece is for, filled by findDevice or, on the STP road, by ataDownloadMicrocode.
// The document pointer is borrowed and const, so every change has to go through the session's
// host.
struct Device {
    const Json* doc = nullptr;  // written through Host::writable
    U16 id = 0;
    bool enclosure = false;
    bool sata = false;
};

// Pieces of a download with offsets that have arrived but not yet made a
// whole image; they live as long as the session.
std::map<std::string, Bytes>& inflight() {
    static std::map<std::string, Bytes> pieces;
    return pieces;
}

// The colon keeps the numbers apart: controller 1 with device 23 gives "1:23", controller 12 with
// device 3 gives "12:3". Without it both would share one buffer.
std::string inflightKey(const Json& ctrl, U16 id) {
    return std::to_string(num(ctrl, "index")) + ":" + std::to_string(id);
}

// Reads n bytes, most significant first, as SCSI fields are laid out: 01 02 03 gives 0x010203. n
// may be at most 4, as further bytes would push the first ones out of the result.
U32 be(const U8* p, size_t n) {
    U32 v = 0;
    for (size_t i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Looks among the drives first and among the enclosures only when no drive has the id. When
// neither has it, the answer is false and dev keeps its old contents.
bool findDevice(const Json& ctrl, U16 id, Device& dev) {
    const ConfigRef cfg = liveConfig(ctrl);
    const CfgDrive* drive = cfg->drive(id);
    const CfgEnclosure* encl = drive ? nullptr : cfg->enclosure(id);
    const Json* doc = drive ? drive->doc : encl ? encl->doc : nullptr;
    if (!doc)
        return false;
    dev.doc = doc;
    dev.id = id;
    dev.enclosure = encl != nullptr;
    dev.sata = drive && drive->intf == 3;
    return true;
}

// The image length the image's own header declares; 0 when it cannot tell
// (a length past what 32 bits count never completes).
U32 declaredLength(const Bytes& image) {
    const U64 declared = simcommon::driveFwDeclaredLength(image.data(), image.size());
    // Clamped rather than cut: a declared length of 0x100000010 cut to 32 bits would be 0x10, and
    // the download would count as whole after its first bytes.
    return declared > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<U32>(declared);
}

// Activation: the image must be whole and sound; the device then runs the
// revision it names.
Outcome activate(Session& s, Device& dev, const Bytes& image) {
    std::string revision;
    // The width passed along follows the field the revision is shown in: eight characters in ATA
    // identify data, four in the INQUIRY data of other devices. The check comes before any write,
    // so a refused image leaves the revision alone.
    if (!simcommon::driveFwSound(image, dev.sata ? 8 : 4, revision))
        return refused(0x26, 0x00, true);  // invalid field in parameter list
    Json& doc = s.host.writable(*dev.doc);
    doc["revision"] = revision;
    // Whichever way the new image came, an image deferred earlier is dropped, so a later Activate
    // cannot bring it back over this one.
    doc.erase("firmwareDeferred");
    s.dirty = true;
    return Outcome{};
}

// The number compared is the one the command carried, so it means different things by road: 7 is a
// download with offsets in WRITE BUFFER but a whole-image save in ATA. Refusing 7 refuses both.
// Without a list, no mode is refused.
bool modeRefused(const Json& doc, U8 mode) {
    const Json& modes = member(doc, "refusedFirmwareModes");
    for (size_t i = 0; modes.is_array() && i < modes.size(); ++i) {
        U64 m = 0;
        if (parseUnsigned(modes[i], m) && m == mode)
            return true;
    }
    return false;
}

Bytes deferredImage(const Json& doc) {
    Bytes image;
    const std::string held = text(doc, "firmwareDeferred");
    if (!held.empty())
        unhex(held, image);
    return image;
}

// One piece for one device. `end`: the image length the controller was
// prepared for (0: none), which tells the device when a download with
// offsets is complete.
Outcome deliver(Session& s, const Json& ctrl, Device& dev, Piece piece, U8 mode, U32 offset,
                const U8* bytes, U32 len, U32 end) {
    if (modeRefused(*dev.doc, mode))
        return refused(0x24);  // invalid field in CDB
    const U64 capacity = num(*dev.doc, "firmwareBufferBytes", kDefaultBufferBytes);
    // Added in 64 bits because the 32-bit sum can wrap: offset 0xFFFFFE00 with 0x200 bytes would
    // come to 0 and pass as fitting the buffer.
    if (U64(offset) + len > capacity)
        return refused(0x24);
    switch (piece) {
        case Piece::Save: {
            if (offset != 0)
                return refused(0x24);
            return activate(s, dev, Bytes(bytes, bytes + len));
        }
        case Piece::Offsets: {
            // A reference into the shared map, so pieces pile up there from one command to the
            // next. Offset 0 starts over, which lets an initiator repeat a broken download. Any
            // other offset must equal the bytes held: after a first piece of 0x8000 bytes the next
            // has to start at 0x8000.
            Bytes& held = inflight()[inflightKey(ctrl, dev.id)];
            if (offset == 0)
                held.clear();
            if (offset != held.size())
                return refused(0x24);  // not where the last piece ended
            held.insert(held.end(), bytes, bytes + len);
            // The prepared length wins over the image's own header. Without one, the header is
            // asked again after every piece, since the first pieces may be too short to tell; 0
            // then means keep waiting.
            const U32 whole = end != 0 ? end : declaredLength(held);
            if (whole == 0 || held.size() < whole)
                return Outcome{};
            // Copied before the erase, which destroys the vector that held refers to. The entry
            // must go whether or not the image proves sound, because transferToDevices and the
            // enclosure status take a missing entry as a finished download.
            const Bytes image = held;
            inflight().erase(inflightKey(ctrl, dev.id));
            return activate(s, dev, image);
        }
        case Piece::Defer: {
            Bytes held = deferredImage(*dev.doc);
            if (offset == 0)
                held.clear();
            if (offset != held.size())
                return refused(0x24);
            held.insert(held.end(), bytes, bytes + len);
            // The deferred image is kept as hex in the device's own document, not in the in-flight
            // map. Each piece therefore decodes what is stored, appends to it and writes the whole
            // back.
            s.host.writable(*dev.doc)["firmwareDeferred"] = hex(held.data(), held.size());
            s.dirty = true;
            return Outcome{};
        }
        case Piece::Activate: {
            // Activate carries no image data; it works on the stored image alone, so a command
            // with an offset or a length is refused before the stored image is touched.
            if (offset != 0 || len != 0)
                return refused(0x24);
            const Bytes image = deferredImage(*dev.doc);
            if (image.empty())
                return refused(0x2C);  // command sequence error: nothing deferred
            // Activation uses up the deferred image, sound or not.
            s.host.writable(*dev.doc).erase("firmwareDeferred");
            s.dirty = true;
            return activate(s, dev, image);
        }
    }
    return refused(0x24);
}

// ---- The controller's download state ----

Json& stateOf(Session& s, const Json& ctrl) {
    // Creates the state object when it is missing or not an object, so this is for callers about
    // to write. Code that only looks uses preparation(), which leaves the document as it is.
    Json& c = controllerDoc(s, ctrl);
    if (!c.contains(kState) || !c[kState].is_object())
        c[kState] = Json::object();
    return c[kState];
}

const Json& preparation(const Json& ctrl) {
    // Gives a null value when nothing is prepared; prepared() then finds no device array and
    // answers false, so callers need no check of their own.
    return member(member(ctrl, kState), "prepared");
}

bool prepared(const Json& prep, U16 id) {
    const Json& devices = member(prep, "devices");
    for (size_t i = 0; devices.is_array() && i < devices.size(); ++i) {
        if (devices[i] == id)
            return true;
    }
    return false;
}

// The device's download is over: it leaves the preparation.
void finishPrepared(Session& s, const Json& ctrl, U16 id) {
    Json& st = stateOf(s, ctrl);
    if (!st.contains("prepared"))
        return;
    Json& devices = st["prepared"]["devices"];
    Json rest = Json::array();
    for (const Json& d : devices) {
        if (d != id)
            rest.push_back(d);
    }
    // The whole preparation goes with its last device, image size and parallel flag included. With
    // devices 4 and 5 prepared, the end of 4 leaves [5], and the end of 5 removes "prepared".
    if (rest.empty())
        st.erase("prepared");
    else
        devices = rest;
    s.dirty = true;
}

void recordProgress(Session& s, const Json& ctrl, U16 id, U8 status) {
    Json& st = stateOf(s, ctrl);
    st["progress"][std::to_string(id)] = status;
    s.dirty = true;
}

// ---- Reading the transfer commands ----

struct Transfer {
    Piece piece = Piece::Offsets;
    U8 mode = 0;
    U32 offset = 0;
    U32 length = 0;
    bool ata = false;
    U32 declaredEnd = 0;  // SES: the image length the page gives
};

// Maps the WRITE BUFFER modes, which the SES page shares. Other modes give false and leave piece
// alone. ATA subcommands need their own table, as 7 there means Save.
bool pieceOfMode(U8 mode, Piece& piece) {
    switch (mode) {
        case 0x05: piece = Piece::Save; return true;
        case 0x07: piece = Piece::Offsets; return true;
        case 0x0E: piece = Piece::Defer; return true;
        case 0x0F: piece = Piece::Activate; return true;
    }
    return false;
}

// Reads the command; false when it carries no firmware.
bool readTransfer(const U8* cdb, size_t cdbLen, Transfer& t, bool* valid) {
    *valid = true;
    if (cdb[0] == 0x3B && cdbLen >= 10) {
        t.mode = cdb[1] & 0x1F;
        // WRITE BUFFER in another mode is not a firmware transfer. False, rather than an invalid
        // transfer, lets firmwareRoad hand a drive's command back to its caller.
        if (!pieceOfMode(t.mode, t.piece))
            return false;
        t.offset = be(cdb + 3, 3);
        t.length = be(cdb + 6, 3);
        return true;
    }
    if (cdb[0] == 0x96 && cdbLen >= 16) {
        t.mode = cdb[1] & 0x1F;
        if (!pieceOfMode(t.mode, t.piece))
            return false;
        t.offset = be(cdb + 6, 4);
        t.length = be(cdb + 10, 4);
        return true;
    }
    const bool pt12 = cdb[0] == 0xA1 && cdbLen >= 12 && cdb[9] == 0x92;
    const bool pt16 = cdb[0] == 0x85 && cdbLen >= 16 && cdb[14] == 0x92;
    if (pt12 || pt16) {
        t.ata = true;
        const U8 feature = pt12 ? cdb[3] : cdb[4];
        U32 blocks = 0, blockOffset = 0;
        if (pt12) {
            // ATA splits the block count over two registers: the low byte in the count, the high
            // byte in LBA low. Count 0x00 with LBA low 0x01 is 256 blocks, or 131072 bytes. The
            // buffer offset, also in blocks, sits in LBA mid and high.
            blocks = U32(cdb[4]) | U32(cdb[5]) << 8;
            blockOffset = U32(cdb[6]) | U32(cdb[7]) << 8;
        } else {
            blocks = U32(cdb[6]) | U32(cdb[8]) << 8;
            blockOffset = U32(cdb[10]) | U32(cdb[12]) << 8;
        }
        switch (feature) {
            case 0x03: t.piece = Piece::Offsets; break;
            // Save always starts at the beginning, so whatever the LBA registers hold is ignored;
            // deliver would refuse any other offset.
            case 0x07: t.piece = Piece::Save; blockOffset = 0; break;
            case 0x0E: t.piece = Piece::Defer; break;
            case 0x0F: t.piece = Piece::Activate; break;
            // Still a DOWNLOAD MICROCODE command, only with an unknown subcommand. It is reported
            // as recognised but not valid, so firmwareRoad answers it with an abort instead of
            // passing it on.
            default: *valid = false; return true;
        }
        t.mode = feature;
        t.offset = blockOffset * kBlock;
        t.length = blocks * kBlock;
        return true;
    }
    return false;
}

// An ATA device only reports that it aborted, so the detailed reason of the outcome reaches the
// initiator on the SCSI roads alone.
void fillSense(ScsiAnswer& a, const Outcome& o, bool ata) {
    if (ata)
        checkCondition(a, kAbortedCommand, 0x00, 0x00);
    else
        checkCondition(a, kIllegalRequest, o.asc, o.ascq);
}

// One transfer to the addressed device, or, when a parallel download was
// prepared with it in its map, to every drive of the map.
void transferToDevices(Session& s, const Json& ctrl, Device& addressed, const Transfer& t,
                       const U8* data, size_t len, ScsiAnswer& a) {
    // The length the command names must arrive; ATA counts whole blocks.
    if (!data ? t.length != 0 : (t.ata ? len != t.length : len < t.length)) {
        fillSense(a, refused(0x24), t.ata);
        return;
    }
    if (t.ata && addressed.enclosure) {
        checkCondition(a, kIllegalRequest, 0x20, 0x00);
        return;
    }
    // A copy, not a reference: finishPrepared shortens or removes the stored preparation inside
    // the loop below, while the flags, the image length and the target list must stay those the
    // command started with.
    const Json prep = preparation(ctrl);
    const bool inPrep = prepared(prep, addressed.id);
    const bool parallel = inPrep && flag(prep, "parallel");
    // A length given in the SES page wins over the prepared one. 0 is left when neither exists,
    // and deliver then falls back on the image's header.
    const U32 end = t.declaredEnd != 0 ? t.declaredEnd
                                       : (inPrep ? static_cast<U32>(num(prep, "imageSize")) : 0);
    std::vector<U16> targets;
    if (parallel) {
        for (const Json& d : prep["devices"])
            targets.push_back(static_cast<U16>(d.get<U64>()));
    } else {
        targets.push_back(addressed.id);
    }
    for (U16 id : targets) {
        Device dev;
        if (!findDevice(ctrl, id, dev))
            continue;
        const Outcome o = deliver(s, ctrl, dev, t.piece, t.mode, t.offset, data, t.length, end);
        // A device is finished when it refused the piece, or when the piece was not one of a
        // download with offsets. For one with offsets, deliver has erased the in-flight entry once
        // the image was whole, so an entry still there means more pieces are to come.
        const bool done = !o.ok || t.piece != Piece::Offsets ||
                          !inflight().count(inflightKey(ctrl, id));
        // A drive that failed once keeps its failure in the progress record.
        if (parallel && !o.ok)
            recordProgress(s, ctrl, id, kFwDownloadError);
        if (inPrep && done)
            finishPrepared(s, ctrl, id);
        // The command's own answer speaks only for the addressed drive. A refusal by another drive
        // of the map shows up solely in the progress record.
        if (id == addressed.id && !o.ok)
            fillSense(a, o, t.ata);
    }
}

// ---- Enclosure services ----

void sesStatus(Session& s, Device& dev, U8 status) {
    s.host.writable(*dev.doc)["sesDownloadStatus"] = status;
    s.dirty = true;
}

// Serves an enclosure's whole command set. Microcode sent by SEND DIAGNOSTIC goes through
// transferToDevices like a WRITE BUFFER, but its outcome is stored as a status that the 0Eh page
// of RECEIVE DIAGNOSTIC RESULTS gives back.
ScsiAnswer enclosureAnswer(Session& s, const Json& ctrl, Device& dev, const U8* cdb,
                           size_t cdbLen, const U8* data, size_t len) {
    ScsiAnswer a;
    switch (cdb[0]) {
        case 0x00:  // TEST UNIT READY
            return a;
        case 0x12: {  // INQUIRY: standard data only
            if ((cdb[1] & 0x01) != 0 || cdb[2] != 0) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            a.data.assign(36, 0);
            a.data[0] = 0x0D;  // enclosure services device
            a.data[2] = 0x06;
            a.data[3] = 0x02;
            // Bytes that follow this one: 36 in all less the first 5. It stays 31 even when a
            // small allocation length cuts the answer below.
            a.data[4] = 31;
            a.data[6] = 0x40;  // EncServ
            const std::string fields[3] = {text(*dev.doc, "vendor"), text(*dev.doc, "product"),
                                           text(*dev.doc, "revision")};
            // Vendor, product and revision fill bytes 8-15, 16-31 and 32-35. Longer text is cut to
            // the field and shorter text is padded with blanks, as INQUIRY wants it.
            const size_t at[3] = {8, 16, 32}, width[3] = {8, 16, 4};
            for (size_t f = 0; f < 3; ++f)
                for (size_t i = 0; i < width[f]; ++i)
                    a.data[at[f] + i] =
                        i < fields[f].size() ? static_cast<U8>(fields[f][i]) : ' ';
            const size_t allocation = be(cdb + 3, 2);
            if (a.data.size() > allocation)
                a.data.resize(allocation);
            return a;
        }
        case 0x1C: {  // RECEIVE DIAGNOSTIC RESULTS
            const bool pcv = (cdb[1] & 0x01) != 0;
            if (pcv && cdb[2] == 0x00) {
                // The list of supported pages: a length of 2, then the pages 00h and 0Eh
                // themselves.
                a.data = {0x00, 0x00, 0x00, 0x02, 0x00, 0x0E};
            } else if (pcv && cdb[2] == 0x0E) {
                a.data.assign(24, 0);
                a.data[0] = 0x0E;
                // The page length leaves out its 4-byte header: 24 - 4 = 20.
                a.data[3] = 20;
                a.data[9] = 0;  // the primary subenclosure
                a.data[10] = static_cast<U8>(num(*dev.doc, "sesDownloadStatus", kSesIdle));
                const U32 capacity =
                    static_cast<U32>(num(*dev.doc, "firmwareBufferBytes", kDefaultBufferBytes));
                for (size_t i = 0; i < 4; ++i)
                    a.data[12 + i] = static_cast<U8>(capacity >> (8 * (3 - i)));
                // Looked up with find because operator[] would create an entry, and an entry means
                // a download under way. Its size is the offset deliver expects next, which is 0
                // when nothing is held.
                const auto it = inflight().find(inflightKey(ctrl, dev.id));
                const U32 next = it == inflight().end() ? 0 : static_cast<U32>(it->second.size());
                for (size_t i = 0; i < 4; ++i)
                    a.data[20 + i] = static_cast<U8>(next >> (8 * (3 - i)));
            } else {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            const size_t allocation = be(cdb + 3, 2);
            if (a.data.size() > allocation)
                a.data.resize(allocation);
            return a;
        }
        case 0x1D: {  // SEND DIAGNOSTIC: download microcode control page
            const size_t listLength = be(cdb + 3, 2);
            // The order matters: data is read only once the buffer is known to hold the list and
            // the list at least the 24 bytes before the image data. A piece of 512 bytes needs a
            // list length of 536.
            if ((cdb[1] & 0x10) == 0 || !data || len < listLength || listLength < 24 ||
                data[0] != 0x0E || be(data + 2, 2) + 4 > listLength) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            Transfer t;
            const U8 mode = data[8];
            // Page modes 6 and 7 both bring pieces with offsets and are handled alike, so a device
            // that refuses mode 7 refuses 6 as well.
            t.mode = mode == 0x06 ? 0x07 : mode;
            t.offset = be(data + 12, 4);
            t.length = be(data + 20, 4);
            t.declaredEnd = be(data + 16, 4);
            // Save has no place in this page, and the piece must lie inside the list. The sum is
            // taken in 64 bits so that a huge length cannot wrap round and pass.
            if (!pieceOfMode(t.mode, t.piece) || t.piece == Piece::Save ||
                24 + U64(t.length) > listLength) {
                checkCondition(a, kIllegalRequest, 0x26, 0x00);
                return a;
            }
            transferToDevices(s, ctrl, dev, t, t.length ? data + 24 : nullptr, t.length, a);
            if (a.status != 0) {
                // The additional sense code tells the two failures apart: 26h is activate refusing
                // the image itself, anything else a piece that was discarded. It has to be read
                // before the answer is reset.
                sesStatus(s, dev, a.sense[12] == 0x26 ? kSesImageError : kSesDiscarded);
                a = ScsiAnswer{};  // the outcome is read back through the status page
                return a;
            }
            // No in-flight entry left means the last piece completed the image, or that a deferred
            // one was activated; an entry still there means more pieces are awaited.
            const bool whole = !inflight().count(inflightKey(ctrl, dev.id));
            sesStatus(s, dev, t.piece == Piece::Defer
                                  ? kSesDeferred
                                  : (whole ? kSesComplete : kSesInProgress));
            return a;
        }
    }
    Transfer t;
    bool valid = true;
    // WRITE BUFFER with microcode works on an enclosure too. Its refusal is returned directly as
    // sense data, and the stored SES status is not changed.
    if (readTransfer(cdb, cdbLen, t, &valid) && valid && !t.ata) {
        transferToDevices(s, ctrl, dev, t, data, len, a);
        return a;
    }
    checkCondition(a, kIllegalRequest, 0x20, 0x00);
    return a;
}

// ---- DCMDs ----

U32 prepare(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    KX_PD_FW_DOWNLOAD_PARAMS p;
    std::memcpy(&p, data, sizeof(p));
    if (p.updateTime != 0 || p.options != 0 || p.pad != 0 || p.imageSize == 0)
        return status::kFwInvalidParameter;
    // Byte 2 decides together with byte 0, because the single-device form holds the device id in
    // the first two bytes: on a little-endian host device 1 also puts a 1 in byte 0, but leaves
    // byte 2 zero.
    const bool parallel = in.mbox.b[0] == 1 && in.mbox.b[2] == 1;
    // The count in the mailbox takes precedence, and the one in the parameter record is used only
    // when the mailbox has 0. One of them must be set.
    const U16 cdbCount = in.mbox.s[2] != 0 ? in.mbox.s[2] : p.cdbCount;
    if (cdbCount == 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    // Built on the side and stored only after every check has passed, so a refused request leaves
    // an earlier preparation and its pieces as they were.
    Json prep = Json::object();
    prep["imageSize"] = p.imageSize;
    prep["cdbCount"] = cdbCount;
    prep["devices"] = Json::array();
    if (parallel) {
        if (in.mbox.b[1] != 0 || in.mbox.b[3] > 1)
            return status::kFwInvalidParameter;
        std::string intf;
        for (size_t id = 0; id < KX_PD_FW_DOWNLOAD_MAP_IDS; ++id) {
            // One bit per device id, lowest bit first: device 10 is bit 2 of byte 1.
            if ((p.pdFwDownloadMap[id / 8] & (1u << (id % 8))) == 0)
                continue;
            const Json* drive = findDrive(ctrl, static_cast<U32>(id));
            if (!drive)
                return status::kFwDeviceNotFound;
            // One download serves one kind of drive.
            const std::string kind = text(*drive, "interface", "SAS");
            if (!intf.empty() && kind != intf)
                return status::kFwInvalidParameter;
            intf = kind;
            prep["devices"].push_back(id);
        }
        if (prep["devices"].empty())
            return status::kFwInvalidParameter;
        prep["parallel"] = true;
        prep["force"] = in.mbox.b[3] == 1;
    } else {
        if (in.mbox.s[1] != 0)
            return status::kFwInvalidParameter;
        for (U8 b : p.pdFwDownloadMap) {
            if (b != 0)
                return status::kFwInvalidParameter;
        }
        Device dev;
        if (!findDevice(ctrl, in.mbox.s[0], dev))
            return status::kFwDeviceNotFound;
        prep["devices"].push_back(in.mbox.s[0]);
    }
    // A new preparation replaces one whose download never ended.
    for (const Json& d : prep["devices"])
        inflight().erase(inflightKey(ctrl, static_cast<U16>(d.get<U64>())));
    Json& st = stateOf(s, ctrl);
    st["prepared"] = prep;
    if (parallel) {
        // A parallel download starts a fresh record with each drive of the map at 0, dropping
        // earlier outcomes. Preparing a single device leaves the last parallel record readable.
        st["progress"] = Json::object();
        for (const Json& d : prep["devices"])
            st["progress"][std::to_string(d.get<U64>())] = 0;
    }
    s.dirty = true;
    return status::kOk;
}

U32 offlineMode(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (in.mbox.b[0] > 1 || in.mbox.b[1] != 0 || in.mbox.s[1] != 0 || in.mbox.w[1] != 0 ||
        in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    stateOf(s, ctrl)["offline"] = in.mbox.b[0] == 1;
    s.dirty = true;
    return status::kOk;
}

U32 progress(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
             bool reads) {
    KX_PD_FW_DOWNLOAD_STATUS record;
    std::memset(&record, 0, sizeof(record));
    const U32 firstId = in.mbox.s[0];
    const Json& entries = member(member(ctrl, kState), "progress");
    for (auto it = entries.begin(); entries.is_object() && it != entries.end(); ++it) {
        const U32 id = static_cast<U32>(std::stoul(it.key()));
        // The lower bound is tested first because the subtraction is unsigned: an id below the
        // window would wrap to a huge number.
        if (id < firstId || id - firstId >= KX_PD_FW_DOWNLOAD_STATUS_IDS)
            continue;
        const U32 at = id - firstId;
        // Positions count from the first id asked for: with a first id of 256, device 258 lands at
        // 2, which is bit 2 of byte 0 and status entry 2.
        record.pdFwDownloadMap[at / 8] |= static_cast<U8>(1u << (at % 8));
        record.pdFwDownloadStatus[at] = static_cast<U8>(it.value().get<U64>());
    }
    return answer(c, in, data, reads, &record, sizeof(record));
}

DcmdRegistration registration{
    {KX_DCMD_CTRL_PD_FW_DOWNLOAD_PREPARE, prepare},
    {KX_DCMD_CTRL_PD_FW_DOWNLOAD_ENABLE, offlineMode},
    {KX_DCMD_CTRL_PD_FW_DOWNLOAD_PROGRESS, progress},
};

void checkDownloadState(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"offline", "prepared", "progress"}, where);
    checkBool(value, "offline", where);
    checkObject(value, "prepared", where);
    checkObject(value, "progress", where);
    const Json& prep = member(value, "prepared");
    if (!prep.is_null()) {
        checkKnownKeys(prep, {"imageSize", "cdbCount", "devices", "parallel", "force"},
                       where + ".prepared");
        checkUnsigned(prep, "imageSize", 0xFFFFFFFFULL, where + ".prepared");
        checkUnsigned(prep, "cdbCount", 0xFFFF, where + ".prepared");
        checkArray(prep, "devices", KX_PD_FW_DOWNLOAD_MAP_IDS, where + ".prepared");
        checkBool(prep, "parallel", where + ".prepared");
        checkBool(prep, "force", where + ".prepared");
    }
    const Json& progress = member(value, "progress");
    for (auto it = progress.begin(); progress.is_object() && it != progress.end(); ++it) {
        U64 id = 0, st = 0;
        // The keys must be plain decimal ids because progress() runs std::stoul on them, which
        // throws on text that is not a number. The status has to fit the single byte it is
        // reported in.
        const bool idOk = !it.key().empty() &&
                          it.key().find_first_not_of("0123456789") == std::string::npos &&
                          parseUnsigned(Json(it.key()), id) && id < 0xFFFF;
        if (!idOk || !parseUnsigned(it.value(), st) || st > 0xFF)
            throw ScenarioError(where + ".progress." + it.key() + ": not a device status");
    }
}

ControllerMember downloadStateMember{kState, checkDownloadState};

}  // namespace

bool firmwareRoad(Session& s, const Json& ctrl, U16 deviceId, const U8* cdb, size_t cdbLen,
                  const U8* data, size_t len, ScsiAnswer& a) {
    Device dev;
    if (!findDevice(ctrl, deviceId, dev))
        return false;
    if (dev.enclosure) {
        // An enclosure answers every command here, also with a refusal, so its commands never go
        // on to the drive code.
        a = enclosureAnswer(s, ctrl, dev, cdb, cdbLen, data, len);
        return true;
    }
    Transfer t;
    bool valid = true;
    // The answer has not been touched yet, so the caller can pass any other command to the drive's
    // own SCSI handling.
    if (!readTransfer(cdb, cdbLen, t, &valid))
        return false;
    a = ScsiAnswer{};
    if (!valid || (t.ata && !dev.sata)) {
        // ATA commands to a drive that is not SATA, or a subcommand it lacks.
        if (t.ata && !dev.sata)
            checkCondition(a, kIllegalRequest, 0x20, 0x00);
        else
            checkCondition(a, kAbortedCommand, 0x00, 0x00);
        return true;
    }
    transferToDevices(s, ctrl, dev, t, data, len, a);
    return true;
}

bool ataDownloadMicrocode(DriveContext& d, const AtaCommand& cmd, const U8* data, size_t len) {
    Piece piece;
    switch (cmd.features & 0xFF) {
        case 0x03: piece = Piece::Offsets; break;
        case 0x07: piece = Piece::Save; break;
        case 0x0E: piece = Piece::Defer; break;
        case 0x0F: piece = Piece::Activate; break;
        default: return false;
    }
    // The same register split as in ATA PASS-THROUGH. Count 0x40 with LBA 0x4000 gives 64 blocks,
    // or 0x8000 bytes, at block offset 0x40, which is byte 0x8000: the second 32 KiB piece of an
    // image.
    const U32 blocks = U32(cmd.count & 0xFF) | U32(cmd.lba & 0xFF) << 8;
    const U32 offset = piece == Piece::Save ? 0 : static_cast<U32>((cmd.lba >> 8) & 0xFFFF) * kBlock;
    const U32 length = blocks * kBlock;
    // Activate must come without data and every other subcommand with some, and the data must be
    // exactly the length the registers name.
    if ((piece == Piece::Activate) != (length == 0) || (length != 0 && (!data || len != length)))
        return false;
    Device dev;
    dev.doc = &d.doc;
    dev.id = d.info.ref.deviceId;
    dev.sata = true;
    // Without the controller's preparation the image's own header tells
    // when a download with offsets is whole.
    static const Json kNoController = {{"index", 0xFFFFFFFFu}};
    return deliver(d.session, kNoController, dev, piece, static_cast<U8>(cmd.features), offset,
                   data, length, 0)
        .ok;
}

void checkFirmwareMembers(const Json& device, const std::string& at) {
    checkUnsigned(device, "firmwareBufferBytes", 0xFFFFFFFFULL, at);
    checkArray(device, "refusedFirmwareModes", 8, at);
    const Json& modes = member(device, "refusedFirmwareModes");
    for (size_t i = 0; modes.is_array() && i < modes.size(); ++i) {
        U64 m = 0;
        // The list joins both numberings: 5 exists only as a WRITE BUFFER mode, 3 only as an ATA
        // subcommand, and 7, 14 and 15 in both.
        if (!parseUnsigned(modes[i], m) || (m != 3 && m != 5 && m != 7 && m != 14 && m != 15))
            throw ScenarioError(at + ".refusedFirmwareModes: not a list of 3, 5, 7, 14, 15");
    }
    const Json& deferred = member(device, "firmwareDeferred");
    Bytes bytes;
    // The type is tested before get, which throws on a value that is not a string.
    if (!deferred.is_null() && (!deferred.is_string() || !unhex(deferred.get<std::string>(), bytes)))
        throw ScenarioError(at + ".firmwareDeferred: not hex");
    checkUnsigned(device, "sesDownloadStatus", 0xFF, at);
}

}  // namespace corbelixsim
