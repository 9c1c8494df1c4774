// The flash firmware commands of the simulated controller, as the firmware
// runs them: open (one session at a time holds the flash), downloads that
// arrive contiguously and within the size given at the open, flash (the
// image is judged again: check word, component sizes, the energy pack's CRC
// and the minimum download version) and close. Until the flash the old
// firmware stays in place, so an interrupted download changes nothing.
#include "sim/corbelix/SimFlashUpdate.h"

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Takes a firmware image in pieces and turns it into changes of the controller's document. The
// open command leaves a marker in the document and a buffer in a table of this process, tied
// together by a random owner text. Downloads append to the buffer, and the flash command reads it
// as components, chooses what to do by the name of the first one and ends the session on success.
// An application image is only stored as pending; activatePendingFirmware later moves it into the
// active lists, or at once when the flash command asks for a reset. The gas gauge's VPD write
// stands apart and needs no open flash.
constexpr const char* kFlashSession = "flashSession";
// Package version of the pending image, kept at the top of the controller's document until
// activation moves it to firmware.package.
constexpr const char* kPendingPackage = "pendingPackage";
constexpr const char* kGasGaugeVpd = "gasGaugeVpd";
constexpr U32 kGasGaugeVpdWrite = 0x010EE101;
constexpr U32 kLargestVpd = 0xFFFF;
// Limits of the two component lists: 8 entries under "firmware", 64 in each image of "flashLists".
constexpr size_t kCtrlInfoComponents = 8;
constexpr size_t kListComponents = 64;

// The bytes of the download under way, held by the session that opened the
// flash; the state only tells other sessions that the flash is taken.
struct Staged {
    // Must equal the owner in the document's marker, or the buffer does not belong to the session
    // now open.
    std::string owner;
    // Size announced at the open; downloads may not go past it and the flash command wants exactly
    // this many bytes.
    U32 size = 0;
    // Its current size is also the only offset the next download may start at.
    std::vector<U8> bytes;
};

// One entry for each controller index, kept as long as the process runs. A std::map leaves its
// other elements in place on insert and erase, so a Staged pointer holds until its own entry is
// erased.
std::map<U64, Staged>& staged() {
    static std::map<U64, Staged> table;
    return table;
}

// Joins two 32-bit draws into one 64-bit value, so that sessions sharing a stored document can be
// told apart by their markers.
std::string newOwner() {
    std::random_device rd;
    const U64 v = (static_cast<U64>(rd()) << 32) ^ rd();
    return hex(reinterpret_cast<const U8*>(&v), sizeof(v));
}

// The staged download of this session, or null when the flash is not open
// or another session holds it (*busy then).
Staged* ownDownload(const Json& ctrl, bool* open) {
    // The marker decides whether the flash is open, not the table: a buffer without a marker
    // counts as closed.
    const Json& held = member(ctrl, kFlashSession);
    *open = !held.is_null();
    if (!*open)
        return nullptr;
    auto it = staged().find(num(ctrl, "index"));
    // Both tests are needed. Another process's session has no entry here, and an entry left from
    // an earlier session of this process carries a different owner. In both cases *open stays
    // true, which the callers turn into busy.
    if (it == staged().end() || it->second.owner != text(held, "owner"))
        return nullptr;
    return &it->second;
}

// Frees the buffer, so Staged pointers and Component::bytes taken from it are dead afterwards;
// callers do this last. It does not ask who owns the marker. The session is marked dirty only if
// there was a marker to remove, so closing a closed flash changes nothing.
void endDownload(Session& s, const Json& ctrl) {
    staged().erase(num(ctrl, "index"));
    Json& doc = controllerDoc(s, ctrl);
    if (doc.contains(kFlashSession)) {
        doc.erase(kFlashSession);
        s.dirty = true;
    }
}

void checkFlashSession(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"size", "owner"}, where);
    checkUnsigned(value, "size", 0xFFFFFFFF, where);
    checkText(value, "owner", 32, where);
}

void checkPendingPackage(const Json& value, const std::string& where) {
    // The type is tested first because get throws on anything but a string. storePending cuts the
    // text to 95 bytes, within this limit.
    if (!value.is_string() || value.get<std::string>().size() > 96)
        throw ScenarioError(where + ": not a text of at most 96 bytes");
}

void checkGasGaugeVpd(const Json& value, const std::string& where) {
    std::vector<U8> bytes;
    // The size limit counts decoded bytes, not hex digits, so unhex has to run before it.
    if (!value.is_string() || !unhex(value.get<std::string>(), bytes) ||
        bytes.size() > kLargestVpd)
        throw ScenarioError(where + ": not a hex text of at most 65535 bytes");
}

// --- The image as the firmware reads it ---------------------------------

struct Component {
    std::string name;  // four characters, as in the header
    std::string version, date, time;
    std::string package;  // PACKAGE of the environment block, when there is one
    std::string psocFw;   // FW of a PSoC component's environment block
    // Points into the staged image and owns nothing; valid only until endDownload.
    const U8* bytes = nullptr;
    FLASH_HDR hdr{};
};

// A text of the header at `offset` (NUL-terminated inside it).
std::string headerText(const FLASH_HDR& hdr, U32 offset) {
    // Offset 0 stands for an absent text, and an offset past the header is treated the same way. A
    // text with no NUL ends at the header's end.
    if (offset == 0 || offset >= FLASH_HDR_SIZE)
        return "";
    const char* p = reinterpret_cast<const char*>(&hdr) + offset;
    return std::string(p, strnlen(p, FLASH_HDR_SIZE - offset));
}

// The block is a 4-byte length followed by NUL-terminated KEY=value entries. A missing key and a
// malformed block both give an empty text, so callers can't tell them apart.
std::string envValue(const U8* component, U32 size, U32 envOffset, const std::string& key) {
    // The test for 4 comes first: size is unsigned and size - 4 would wrap for a smaller
    // component.
    if (size < 4 || envOffset > size - 4)
        return "";
    U32 length = 0;
    std::memcpy(&length, component + envOffset, sizeof(length));
    // Written as a subtraction so that a huge length can't overflow a sum; the test above keeps
    // the right side from going below zero.
    if (length > size - envOffset - 4)
        return "";
    const char* entries = reinterpret_cast<const char*>(component + envOffset + 4);
    U32 pos = 0;
    // An empty entry ends the list even when the length would allow more.
    while (pos < length && entries[pos] != '\0') {
        const void* end = std::memchr(entries + pos, '\0', length - pos);
        if (!end)
            return "";
        const std::string entry(entries + pos, static_cast<const char*>(end) - (entries + pos));
        // The "=" is part of the comparison, so looking for FW does not match an entry such as
        // FWX=1.
        if (entry.compare(0, key.size() + 1, key + "=") == 0)
            return entry.substr(key.size() + 1);
        // Steps over the entry and its NUL: "FW=12" has 5 characters and moves the position by 6.
        pos += static_cast<U32>(entry.size()) + 1;
    }
    return "";
}

// The components of a downloaded image, laid back to back from its start;
// false when the image is not one for this controller or a component does
// not fit.
bool readImage(const std::vector<U8>& image, U32 checkWord, std::vector<Component>& out) {
    // 64 bits wide, so that adding the header size can't wrap.
    U64 at = 0;
    while (at + FLASH_HDR_SIZE <= image.size()) {
        FLASH_HDR hdr;
        std::memcpy(&hdr, image.data() + at, sizeof(hdr));
        // A foreign check word ends the walk without failing it, so bytes after the last component
        // are tolerated. If the very first header differs, nothing was collected and the result is
        // false.
        if (hdr.checkWord != checkWord)
            break;
        // The lower bound makes each round move forward; the upper one keeps the component inside
        // the image. With 3000 bytes and a component at 2000, at most 1000 may be claimed.
        if (hdr.flashSize < FLASH_HDR_SIZE || hdr.flashSize > image.size() - at)
            return false;
        Component c;
        c.hdr = hdr;
        c.bytes = image.data() + at;
        char name[4];
        std::memcpy(name, &hdr.name, sizeof(name));
        // Takes all four characters, trailing blanks included, which is why flashFlash compares
        // with "APP ".
        c.name.assign(name, sizeof(name));
        c.version = headerText(hdr, hdr.versionOffset);
        c.date = headerText(hdr, hdr.buildDataOffset);
        c.time = headerText(hdr, hdr.buildTimeOffset);
        c.package = envValue(c.bytes, hdr.flashSize, hdr.environmentOffset, "PACKAGE");
        c.psocFw = envValue(c.bytes, hdr.flashSize, hdr.environmentOffset, "FW");
        out.push_back(c);
        at += hdr.flashSize;
    }
    return !out.empty();
}

// The firmware's own version number of an application: major * 1000 + minor.
U64 downloadVersion(const std::string& version) {
    // "5.260.00-3812" gives 5 * 1000 + 260 = 5260, the form minDownloadVersion uses; what follows
    // the second dot is ignored. Without a dot the minor number is 0, so "7" gives 7000.
    char* end = nullptr;
    const U64 major = std::strtoull(version.c_str(), &end, 10);
    U64 minor = 0;
    if (end && *end == '.')
        minor = std::strtoull(end + 1, nullptr, 10);
    return major * 1000 + minor;
}

// Lets the blank-padded "APP " of the flash lists match the "APP" of the controller information.
std::string trimmed(const std::string& name) {
    std::string n = name;
    while (!n.empty() && (n.back() == ' ' || n.back() == '\0'))
        n.pop_back();
    return n;
}

// With `padded` the trailing blanks stay, as the flash lists want them; trailing NULs are dropped
// in both forms.
Json componentJson(const Component& c, bool padded) {
    std::string name = padded ? c.name : trimmed(c.name);
    while (!name.empty() && name.back() == '\0')
        name.pop_back();
    return Json{{"name", name},
                {"version", c.version.substr(0, 31)},
                {"date", c.date.substr(0, 15)},
                {"time", c.time.substr(0, 15)}};
}

// `base` with each entry of `update` put in place of the entry of the same
// name, or added at the end; at most `limit` entries.
Json mergeByName(const Json& base, const Json& update, size_t limit) {
    Json out = base.is_array() ? base : Json::array();
    if (!update.is_array())
        return out;
    for (const Json& u : update) {
        bool replaced = false;
        for (Json& e : out) {
            // There is no break after a match, so if `base` has the name twice both entries are
            // replaced, each in its old position.
            if (trimmed(text(e, "name")) == trimmed(text(u, "name"))) {
                e = u;
                replaced = true;
            }
        }
        // The limit holds back additions only; a replacement still works in a full list.
        if (!replaced && out.size() < limit)
            out.push_back(u);
    }
    return out;
}

bool hasDualImage(const Session& s, const Json& ctrl) {
    return identity(s, ctrl).adapterOperations4.supportDualFWUpdate;
}

// The flashed application image waits for the next start.
void storePending(Session& s, const Json& ctrl, const std::vector<Component>& image) {
    Json& doc = controllerDoc(s, ctrl);
    Json info = Json::array();
    Json listed = Json::array();
    std::string package;
    for (const Component& c : image) {
        if (info.size() < kCtrlInfoComponents)
            info.push_back(componentJson(c, false));
        // One place is kept for the PACKAGE entry put in front below: 63 components and the
        // package make 64.
        if (listed.size() + 1 < kListComponents)
            listed.push_back(componentJson(c, true));
        // The first component that names a package speaks for the whole image.
        if (package.empty())
            package = c.package.substr(0, 95);
    }
    // Replaces what an earlier flash left pending; two flashed images are not merged.
    doc["firmware"]["pendingComponents"] = info;
    // Without a package text the old one has to go, or it would be reported for this image at
    // activation.
    if (!package.empty())
        doc[kPendingPackage] = package;
    else
        doc.erase(kPendingPackage);
    // A controller without flashLists needs no entry here: its pending image is then answered from
    // firmware.pendingComponents.
    if (doc.contains("flashLists")) {
        Json pending = Json::array();
        if (!package.empty())
            pending.push_back(Json{{"name", "PACKAGE"}, {"version", package.substr(0, 31)}});
        for (const Json& e : listed)
            pending.push_back(e);
        doc["flashLists"]["pending"] = pending;
    }
    s.dirty = true;
}

U32 flashGasGauge(Session& s, const Json& ctrl, const Component& c) {
    const Json& packs = member(ctrl, "energyPacks");
    if (!packs.is_array() || packs.empty())
        return OXU_STAT_NO_HW_PRESENT;
    // The CRC is compared before anything is changed, so a damaged image leaves the pack's module
    // version as it was.
    if (c.hdr.crc != kxflash::componentCrc(c.bytes, c.hdr.flashSize))
        return OXU_STAT_FLASH_IMAGE_BAD;
    // Only an image with this expanded check word has its module version read; another one
    // succeeds and changes nothing.
    if (c.hdr.expandedCheckWord == FLASH_HDR_EXPANDED_FEXP) {
        BQMI_DATA bqmi;
        std::memcpy(&bqmi, c.bytes + BQMI_DATA_OFFSET, sizeof(bqmi));
        const char* module = reinterpret_cast<const char*>(bqmi.moduleVersion);
        // The version goes to the first pack. The field may fill its whole width without a NUL,
        // hence strnlen.
        controllerDoc(s, ctrl)["energyPacks"][0]["moduleVersion"] =
            std::string(module, strnlen(module, sizeof(bqmi.moduleVersion)));
        s.dirty = true;
    }
    return status::kOk;
}

U32 flashPsoc(Session& s, const Json& ctrl, const Component& c) {
    if (c.psocFw.empty())
        return OXU_STAT_FLASH_IMAGE_BAD;
    Json& psoc = controllerDoc(s, ctrl)["psoc"];
    // Read as decimal and cut to 16 bits: 70000 would be stored as 4464.
    psoc["firmwareVersion"] = std::strtoul(c.psocFw.c_str(), nullptr, 10) & 0xFFFF;
    s.dirty = true;
    return status::kOk;
}

// --- The commands ---------------------------------------------------------

U32 flashOpen(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    bool open = false;
    // Only `open` matters here: a second open is busy even for the session that holds the flash.
    ownDownload(ctrl, &open);
    if (open)
        return OXU_STAT_FLASH_BUSY;
    const U32 size = in.mbox.w[0];
    if (size == 0 || in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    // Without a flashSizeMB the limit is 16 * 1024 * 1024 = 16777216 bytes; exactly that size is
    // still accepted.
    if (size > num(ctrl, "flashSizeMB", 16) * 1024 * 1024)
        return OXU_STAT_FLASH_ALLOC_FAIL;
    // May return an entry left behind by a session whose marker is gone, so each field is set
    // anew.
    Staged& d = staged()[num(ctrl, "index")];
    d.owner = newOwner();
    d.size = size;
    d.bytes.clear();
    d.bytes.reserve(size);
    // Only size and owner go into the document; the downloaded bytes stay in this process.
    controllerDoc(s, ctrl)[kFlashSession] = Json{{"size", size}, {"owner", d.owner}};
    s.dirty = true;
    return status::kOk;
}

// The download of this session, or null with *status the refusal.
Staged* heldDownload(const Json& ctrl, U32* status) {
    // A null download has two causes: no marker means not open, a marker without a matching buffer
    // means another session holds the flash.
    bool open = false;
    Staged* d = ownDownload(ctrl, &open);
    *status = status::kOk;
    if (!open)
        *status = OXU_STAT_FLASH_NOT_OPEN;
    else if (!d)
        *status = OXU_STAT_FLASH_BUSY;
    return d;
}

U32 flashDownload(Session&, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    U32 refusal = status::kOk;
    Staged* d = heldDownload(ctrl, &refusal);
    if (!d)
        return refusal;
    const U32 offset = in.mbox.w[0];
    const U32 length = in.dataTransferLength;
    // Blocks must follow each other without gap or overlap. With a size of 100000 and 65536 bytes
    // received, the next offset is 65536 and the length at most 34464. The buffer never exceeds
    // the size, so the subtraction can't wrap. A refused block leaves the buffer as it was and can
    // be sent again.
    if (offset != d->bytes.size() || length == 0 || length > d->size - d->bytes.size())
        return status::kFwInvalidParameter;
    d->bytes.insert(d->bytes.end(), data, data + length);
    return status::kOk;
}

// The refusals come before the document is changed, and they keep the session open with its bytes,
// so the caller can flash again or close.
U32 flashFlash(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    U32 refusal = status::kOk;
    Staged* d = heldDownload(ctrl, &refusal);
    if (!d)
        return refusal;
    const KX_CTRL_INFO info = identity(s, ctrl);
    const bool resetNow = in.mbox.b[0] != 0;
    const bool force = in.mbox.b[1] != 0;
    // Bytes 0 and 1 are switches that may only be 0 or 1; the rest of the mailbox must be zero.
    if (in.mbox.b[0] > 1 || in.mbox.b[1] > 1 || in.mbox.s[1] != 0 || in.mbox.w[1] != 0 ||
        in.mbox.w[2] != 0 || (force && !info.adapterOperations3.supportForceFlash))
        return status::kFwInvalidParameter;
    if (resetNow && !info.adapterOperations2.supportResetNow)
        return OXU_STAT_RESETNOW_NOT_ALLOWED;
    if (d->bytes.size() != d->size)
        return OXU_STAT_FLASH_IMAGE_INCOMPLETE;
    std::vector<Component> image;
    if (!readImage(d->bytes, info.imageCheckWord, image))
        return OXU_STAT_FLASH_IMAGE_BAD;

    U32 answer = status::kOk;
    // There is a first component, because readImage fails on an empty result.
    const std::string first = image.front().name;
    if (first == "BQMI") {
        answer = flashGasGauge(s, ctrl, image.front());
    } else if (first == "PBLP") {
        answer = flashPsoc(s, ctrl, image.front());
    } else if (first != "RkpC") {
        // An image that starts with RkpC is accepted and changes nothing but the session, which
        // ends. Any other name not handled above is taken as an application image.
        for (const Component& c : image) {
            // A minimum of 0 turns the test off. With 5260, version 5.260 passes and 5.250 is
            // refused. The loop ends before storePending, so a refused image never becomes
            // pending.
            if (c.name == "APP " && info.minDownloadVersion != 0 &&
                downloadVersion(c.version) < info.minDownloadVersion)
                return OXU_STAT_FW_DOWNGRADE_NOT_ALLOWED;
        }
        storePending(s, ctrl, image);
        // Pending and active change within this one command; the other kinds of image ignore the
        // reset switch.
        if (resetNow)
            activatePendingFirmware(s, ctrl);
    }
    // Comes last because it frees the bytes the components point to.
    if (answer == status::kOk)
        endDownload(s, ctrl);
    return answer;
}

U32 flashClose(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (in.mbox.w[0] != 0 || in.mbox.w[1] != 0 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    // Succeeds when nothing is open too, and drops a marker whose owner is another session.
    endDownload(s, ctrl);
    return status::kOk;
}

// Mailbox bytes 0-3: the gas gauge's VPD area (5, 0x52, 1, 0); word 2 the
// length. The data is the raw data record: its size, three zero bytes, the VPD.
U32 gasGaugeVpd(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    const U32 length = in.mbox.w[2];
    // The transfer length is tied to the VPD length before the data is touched, so the reads below
    // stay inside the transfer.
    if (in.mbox.b[0] != 5 || in.mbox.b[1] != 0x52 || in.mbox.b[2] != 1 || in.mbox.b[3] != 0 ||
        in.mbox.w[1] != 0 || length == 0 || length > kLargestVpd ||
        in.dataTransferLength != length + KX_RAW_DATA_HEAD_SIZE)
        return status::kFwInvalidParameter;
    const Json& packs = member(ctrl, "energyPacks");
    if (!packs.is_array() || packs.empty())
        return OXU_STAT_NO_HW_PRESENT;
    U32 size = 0;
    std::memcpy(&size, data, sizeof(size));
    // The record states its own size, which has to agree with the mailbox.
    if (size != length + KX_RAW_DATA_HEAD_SIZE)
        return status::kFwInvalidParameter;
    // Replaces an earlier VPD; the hex text is the form checkGasGaugeVpd accepts.
    controllerDoc(s, ctrl)[kGasGaugeVpd] = hex(data + KX_RAW_DATA_HEAD_SIZE, length);
    s.dirty = true;
    return status::kOk;
}

// The members this code adds to a controller's document, each with the check for its stored form.
static ControllerMember flashSessionMember{kFlashSession, checkFlashSession};
static ControllerMember pendingPackageMember{kPendingPackage, checkPendingPackage};
static ControllerMember gasGaugeVpdMember{kGasGaugeVpd, checkGasGaugeVpd};

static DcmdRegistration registration{
    {KX_DCMD_CTRL_FLASH_FW_OPEN, flashOpen},
    {KX_DCMD_CTRL_FLASH_FW_DOWNLOAD, flashDownload},
    {KX_DCMD_CTRL_FLASH_FW_FLASH, flashFlash},
    {KX_DCMD_CTRL_FLASH_FW_CLOSE, flashClose},
    {kGasGaugeVpdWrite, gasGaugeVpd},
};

}  // namespace

void activatePendingFirmware(Session& s, const Json& ctrl) {
    Json& doc = controllerDoc(s, ctrl);
    // Copies, not references, because the lists they come from are overwritten below.
    const Json pending = member(member(doc, "firmware"), "pendingComponents");
    const Json listed = member(member(doc, "flashLists"), "pending");
    std::string package = text(doc, kPendingPackage);
    // A scenario may give the package only as an entry of the pending list; for the first board's
    // default that is "52.30.0-5201".
    if (package.empty() && listed.is_array()) {
        for (const Json& e : listed) {
            if (text(e, "name") == "PACKAGE")
                package = text(e, "version");
        }
    }
    const bool anything = (pending.is_array() && !pending.empty()) ||
                          (listed.is_array() && !listed.empty()) || !package.empty();
    if (!anything)
        return;
    if (doc.contains("flashLists")) {
        Json& lists = doc["flashLists"];
        const Json active = member(lists, "active");
        // The backup takes the active list before the merge changes it.
        if (hasDualImage(s, ctrl) && active.is_array())
            lists["backup"] = active;
        // Components the pending image lacks stay active: with the default lists PACKAGE, APP and
        // BIOS are replaced and the other five entries remain.
        lists["active"] = mergeByName(active, listed, kListComponents);
        // An empty list rather than none: flashComponents then reports an empty pending image and
        // does not fall back to the firmware member.
        lists["pending"] = Json::array();
    }
    Json& fw = doc["firmware"];
    fw["components"] = mergeByName(member(fw, "components"), pending, kCtrlInfoComponents);
    fw["pendingComponents"] = Json::array();
    if (!package.empty())
        fw["package"] = package;
    // Left in place, it would count as a pending image again at the next start.
    doc.erase(kPendingPackage);
    s.dirty = true;
}

}  // namespace corbelixsim
