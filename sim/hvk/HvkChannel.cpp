// The adapter driver's two roads: the management channel (one instance per
// adapter, found by name, vendor and family word) with its numbered
// callbacks, and the control node /dev/quinto3ctl with its ioctls. Both
// judge the records they are given and refuse what the driver would.
#include <errno.h>
#include <sys/ioctl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "libmods/DataPro/KxMpiPages.h"
#include "platform/hvk/HvkPlatform.h"
#include "sim/hvk/HvkDiag.h"
#include "sim/hvk/HvkEvents.h"
#include "sim/hvk/HvkFwDownload.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkSim.h"
#include "sim/hvk/HvkSimFds.h"
#include "sim/hvk/HvkSimTest.h"

namespace hvksim {

using hvk::HVK_CALLBACK_IN_DRIVER;
using hvk::HVK_CALLBACK_IN_LIBRARY;
using hvk::HvkMgmtCallbackInfo;
using hvk::HvkMgmtSignature;

namespace {

// The adapter's minor follows this prefix in decimal, so "msgptIoctlInterface12" names minor 12.
constexpr const char* kInterfaceName = "msgptIoctlInterface";
// Used only when the adapter's description gives no vendor of its own; the signature's vendor must
// match whichever of the two applies.
constexpr const char* kVendor = "ZUQ";

// The parameter sizes the driver's callbacks take, by id.
const std::map<uint64_t, std::vector<uint32_t>>& driverCallbacks() {
    // Each inner list holds one size per parameter: callback 21 takes a single record of 40012
    // bytes, callback 28 takes two of 16 and 8. The list's length is therefore also the parameter
    // count that tableAccepted and the invoke call check. The map is allocated once and not freed,
    // so it stays usable while the process shuts down.
    static const auto* table = new std::map<uint64_t, std::vector<uint32_t>>{
        {16, {92}},    {17, {280}},   {18, {56}},    {19, {32}},    {20, {28}},
        {21, {40012}}, {22, {12}},    {23, {24}},    {26, {32}},    {27, {96}},
        {28, {16, 8}}, {30, {16, 8}}, {31, {16, 8}}, {32, {16, 8}}, {33, {16, 8}},
        {34, {16, 8}}, {35, {16, 8}},
    };
    return *table;
}
// Not in the table above because this entry runs the other way: the library supplies the function
// and the driver calls it.
constexpr uint64_t kNewEventsCallback = 24;

// Only the exact text "ir" selects the integrated-RAID family; a missing or different value counts
// as "it".
uint32_t familyWord(const Json& adapter) {
    return text(adapter, "family", "it") == "ir" ? kFamilyIr : kFamilyIt;
}

// The minor that an interface name names, or -1.
int minorOfName(const char* name) {
    const size_t prefix = std::strlen(kInterfaceName);
    if (std::strncmp(name, kInterfaceName, prefix) != 0)
        return -1;
    const char* digits = name + prefix;
    // A bare prefix names nothing, and leading zeros are refused so that each minor has a single
    // spelling: "0" is taken, "00" and "07" are not.
    if (*digits == '\0' || (digits[0] == '0' && digits[1] != '\0'))
        return -1;
    int minor = 0;
    for (const char* p = digits; *p; ++p) {
        // The range check comes before the multiplication, so minor is at most 1023 here and can
        // grow to no more than 10239 before it is checked again. However long the run of digits,
        // the int can't overflow.
        if (*p < '0' || *p > '9' || minor > 1023)
            return -1;
        minor = minor * 10 + (*p - '0');
    }
    return minor <= 1023 ? minor : -1;
}

// Reads a fixed-size name field without running past its end: a field with no terminator within
// `size` bytes is refused and `out` keeps its old value.
bool boundedText(const char* field, size_t size, std::string* out) {
    const void* end = std::memchr(field, '\0', size);
    if (!end)
        return false;
    *out = std::string(field, static_cast<const char*>(end));
    return true;
}

// Checks the callback table of a signature against the driver's callbacks.
bool tableAccepted(const HvkMgmtSignature& sig, Channel& ch, uint32_t family) {
    // The counts are exact. The table above has 17 driver ids, which with the library's callback
    // 24 make 18; without 28 and 30 to 35 there are 10, which makes 11. As unknown ids and
    // duplicates are refused below, a table of the right length has to declare the family's whole
    // set, in any order. A new id in driverCallbacks() needs these numbers changed too.
    const uint32_t expected = family == kFamilyIt ? 18 : 11;
    if (sig.numCallbacks != expected || sig.callbacks == 0)
        return false;
    const auto* table = reinterpret_cast<const HvkMgmtCallbackInfo*>(sig.callbacks);
    for (uint32_t i = 0; i < sig.numCallbacks; ++i) {
        const HvkMgmtCallbackInfo& e = table[i];
        if (e.location == HVK_CALLBACK_IN_LIBRARY) {
            // The library's entry must carry a function and may appear once; a second one finds
            // libraryCallback already set and is refused.
            if (e.callbackId != kNewEventsCallback || e.function == 0 || e.isDriverCallback != 0 ||
                ch.libraryCallback != 0)
                return false;
            ch.libraryCallback = e.function;
            continue;
        }
        // A driver entry carries no function address, since the driver is the one that implements
        // it; the caller only names the id and its sizes.
        if (e.location != HVK_CALLBACK_IN_DRIVER || e.isDriverCallback != 1 || e.function != 0)
            return false;
        // The integrated-RAID interface declares no diagnostic-buffer callbacks.
        if (family == kFamilyIr && (e.callbackId == 28 || e.callbackId >= 30))
            return false;
        auto known = driverCallbacks().find(e.callbackId);
        // A repeated id is refused here, because ch.params already holds it. The parameter count
        // must match before the sizes are compared one by one.
        if (known == driverCallbacks().end() || ch.params.count(e.callbackId) ||
            e.numParams != known->second.size())
            return false;
        for (size_t p = 0; p < known->second.size(); ++p) {
            if (e.paramSizes[p] != known->second[p])
                return false;
        }
        // What is recorded here decides what the channel may invoke later:
        // hvk_MgmtUserCallbackInvokeInt looks up ids in ch.params, not in the driver's full table.
        ch.params[e.callbackId] = known->second;
    }
    return ch.libraryCallback != 0;
}

// Call this last on a refusal, after the transcript line is finished, so that nothing done in
// between can change errno before the caller reads it.
int fail(int err) {
    errno = err;
    return -1;
}

// The PCI configuration space record (header, 12 bytes of ours, the space).
void fillPciConfig(const Json& adapter, bool hostile, uint8_t* record280) {
    uint8_t space[256];
    configSpace(adapter, hostile, space);
    // The layout is 12 bytes of header, 12 zeroed here and 256 of configuration space, 280 in all.
    // The header's bytes are left alone, and both callers deliver only from offset 12 on.
    std::memset(record280 + 12, 0, 12);
    std::memcpy(record280 + 24, space, sizeof space);
}

void fillDriverParameters(const Session& s, uint8_t* record32) {
    const Json& d = member(s.hvk, "driver");
    // Clears the 20 bytes after the header, so the fields not set below read as zero. The header
    // itself is not written.
    std::memset(record32 + 12, 0, 20);
    record32[12] = flag(d, "support64Bit", true) ? 1 : 0;
    record32[13] = static_cast<uint8_t>(num(d, "diagFlags", 0x02));
}

// Copies a record the driver filled into the caller's, at most `limit` bytes
// of it under a short-data fault.
void deliverRecord(void* to, const uint8_t* from, size_t size, const std::optional<FaultEffect>& f) {
    size_t n = size;
    // A short delivery still counts as a success, and the rest of the caller's record keeps what
    // it held before. The limit counts from `from`: with a limit of 20, a caller that passes the
    // record from offset 12 gets bytes 12 to 31 filled.
    if (f && f->shortData)
        n = std::min<size_t>(n, *f->shortData);
    std::memcpy(to, from, n);
}

// One MPI request from a native command record or a QUINTO3COMMAND.
int mpiFromRecord(Session& s, int adapter, const uint8_t* message, uint32_t messageSize,
                  uint64_t reply, uint32_t replySize, uint64_t dataRead, uint32_t dataReadSize,
                  uint64_t dataWrite, uint32_t dataWriteSize, uint64_t sense, uint32_t senseSize,
                  uint32_t timeout, TranscriptLine& line, int64_t callback, int64_t ioctl) {
    // Both roads meet here. The addresses arrive as 64-bit integers and are turned back into
    // pointers of the calling process; the road not taken passes -1 as its callback or ioctl
    // number.
    MpiExchange x;
    x.callback = callback;
    x.ioctl = ioctl;
    x.message = message;
    x.messageSize = messageSize;
    x.reply = reinterpret_cast<uint8_t*>(reply);
    x.replySize = replySize;
    x.dataIn = reinterpret_cast<uint8_t*>(dataRead);
    x.dataInSize = dataReadSize;
    x.dataOut = reinterpret_cast<const uint8_t*>(dataWrite);
    x.dataOutSize = dataWriteSize;
    x.sense = reinterpret_cast<uint8_t*>(sense);
    // Without a sense buffer the size is forced to zero, whatever the record claims.
    x.senseSize = sense ? senseSize : 0;
    x.timeout = timeout;
    int err = 0;
    const int rc = answerMpi(s, adapter, x, line, &err);
    // The transcript line is finished here for success and failure alike, so callers return this
    // result directly and must not finish the line again.
    finishLine(s, line, rc, err, std::nullopt);
    return rc == 0 ? 0 : fail(err);
}

}  // namespace

// ---------------------------------------------------------------------------
// Test control: the driver has new events.

void raiseNewEvents(int minor) {
    std::unique_lock<std::recursive_mutex> held(sessionMutex());
    Session& s = session();
    // The driver's notifier thread calls the library (HvkTimeline.cpp).
    notifyAdapter(minor < 0 ? -1 : adapterByMinor(s, minor));
}

// The control node's ioctls; `fd` is a node of the stand-in's.
int nodeIoctl(int fd, unsigned long request, void* argument) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    Session& s = session();
    auto* arg = static_cast<uint8_t*>(argument);
    // The adapter is picked by the number in the record's header and not by `fd`, so one open node
    // reaches every adapter. A null argument skips the read and is refused below with EFAULT,
    // ahead of the ENODEV check.
    const uint32_t instance = arg ? reinterpret_cast<const KX_DRV_IOCTL_HEADER*>(arg)->iocNumber : 0;
    const int adapter = arg ? adapterByMinor(s, static_cast<int>(instance)) : -1;
    const bool mpi = request == KX_DRV_IOCTL_MPI_COMMAND;
    TranscriptLine line = startLine(mpi ? "mpi" : "ioctl", adapter);
    line["ioctl"] = hex32(static_cast<uint32_t>(request));
    // Linux keeps an ioctl's argument size in bits 16 to 29 of the request: 0xC0101234 shifted
    // down is 0xC010, and the mask leaves 0x10, so 16 bytes.
    line["size"] = (request >> 16) & 0x3FFF;
    line["fd"] = fd;
    CallKey key;
    key.kind = mpi ? "mpi" : "ioctl";
    key.adapter = adapter;
    key.ioctl = static_cast<int64_t>(request);
    std::optional<FaultEffect> fault;
    // Captures `fault` by reference: a refusal before the rule is matched logs none, a later one
    // logs the rule that fired.
    auto refuse = [&](int err) {
        finishLine(s, line, -1, err, fault);
        return fail(err);
    };
    if (!arg)
        return refuse(EFAULT);
    if (adapter < 0)
        return refuse(ENODEV);
    Json& a = *adapterAt(s, adapter);
    // MPI commands are not matched against the fault rules here; their request goes on to
    // answerMpi through mpiFromRecord.
    if (!mpi) {
        fault = s.faults.match(key);
        if (fault && fault->err)
            return refuse(fault->err);
    }
    switch (request) {
        case KX_DRV_IOCTL_ADAPTER_INFO: {
            uint8_t info[92];
            fillIocInfo(s, a, instance, info);
            if (fault && fault->hostile)
                std::memset(info + 48, 'Z', 32);  // a driver text without its end, as callback 16
            // The header stays as the caller wrote it; 12 bytes of header and 80 of payload make
            // the 92-byte record.
            deliverRecord(arg + 12, info + 12, 80, fault);
            break;
        }
        case KX_DRV_IOCTL_PCI_CONFIG: {
            uint8_t rec[280];
            fillPciConfig(a, fault && fault->hostile, rec);
            deliverRecord(arg + 12, rec + 12, 268, fault);
            break;
        }
        case KX_DRV_IOCTL_HARD_RESET:
            // Both steps run on each reset, and either one marks the session as having changes to
            // save.
            if (resetAdapter(a))
                s.unsaved = true;
            if (fwDownloadOnReset(a))  // a downloaded firmware starts running
                s.unsaved = true;
            diagOnReset(s, a);
            break;
        case KX_DRV_IOCTL_EVENT_QUERY:
        case KX_DRV_IOCTL_EVENT_ENABLE:
        case KX_DRV_IOCTL_EVENT_PAGE:
            if (int e = nodeEventIoctl(s, a, request, arg, fault, line))
                return refuse(e);
            break;
        case KX_DRV_IOCTL_MPI_COMMAND: {
            KX_DRV_QUINTO3COMMAND cmd;
            // Only the fixed head is copied into cmd; the MPI message follows it directly in the
            // caller's buffer. dataSgeOffset counts 4-byte words, so an offset of 7 means a
            // message of 28 bytes.
            std::memcpy(&cmd, arg, KX_DRV_QUINTO3COMMAND_HEAD);
            return mpiFromRecord(s, adapter, arg + KX_DRV_QUINTO3COMMAND_HEAD, cmd.dataSgeOffset * 4,
                                 cmd.replyAddress, cmd.replySize, cmd.dataReadAddress,
                                 cmd.dataReadSize, cmd.dataWriteAddress, cmd.dataWriteSize,
                                 cmd.senseAddress, cmd.senseSize, cmd.timeout, line, -1,
                                 static_cast<int64_t>(request));
        }
        default:
            // Diagnostic requests are not taught on the node.
            return refuse(ENOTTY);
    }
    finishLine(s, line, 0, 0, fault);
    return 0;
}

}  // namespace hvksim

namespace hvk {

using hvksim::Channel;
using hvksim::fail;
using hvksim::Json;
using simcommon::flag;
using simcommon::num;
using simcommon::text;
using hvksim::finishLine;
using hvksim::Session;
using hvksim::startLine;
using hvksim::TranscriptLine;

int hvk_NameFormat(HvkName* name, const char* format, ...) {
    if (!name || !format)
        return fail(EINVAL);
    va_list ap;
    va_start(ap, format);
    // Text that doesn't fit is cut to the field and still terminated, and the call reports success
    // all the same.
    std::vsnprintf(name->string, sizeof name->string, format, ap);
    va_end(ap);
    return 0;
}

int hvk_NameInitialize(HvkName* name, const char* text) {
    if (!name)
        return fail(EINVAL);
    // The text goes through "%s", so a percent sign in it is copied as it stands. A null text
    // gives an empty name.
    std::snprintf(name->string, sizeof name->string, "%s", text ? text : "");
    return 0;
}

int hvk_MgmtUserInit(const HvkMgmtSignature* signature, uint64_t cookie, HvkMgmtHandle* handle) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    std::string name, vendor;
    // Both fields must be terminated within their size before anything uses them as strings. If
    // either isn't, the minor stays -1 and the transcript line carries no name or version.
    const bool named = signature && hvksim::boundedText(signature->name.string, sizeof(HvkName), &name) &&
                       hvksim::boundedText(signature->vendor.string, sizeof(HvkName), &vendor);
    const int minor = named ? hvksim::minorOfName(name.c_str()) : -1;
    const int adapter = minor >= 0 ? hvksim::adapterByMinor(s, minor) : -1;
    TranscriptLine line = startLine("mgmtInit", adapter);
    line["size"] = sizeof(HvkMgmtSignature);
    if (named) {
        line["name"] = name;
        line["version"] = hvksim::hex32(signature->version);
    }
    auto refuse = [&](int err, const std::optional<hvksim::FaultEffect>& f = std::nullopt) {
        finishLine(s, line, -1, err, f);
        // A refused open leaves a zero handle behind, so a caller can't go on with an old value.
        if (handle)
            *handle = 0;
        return fail(err);
    };
    if (!signature || !handle)
        return refuse(EINVAL);
    // Without the management library's channel, or without an instance of
    // that name, vendor and family, nothing opens.
    if (!flag(hvksim::platformFacts(s), "nativeChannel", true) || !named || minor < 0 || adapter < 0)
        return refuse(ENOENT);
    const Json& a = *hvksim::adapterAt(s, adapter);
    // The version word packs three things: the family in the top byte, the low byte of the minor
    // below it, and zeros in the lower 16 bits. For minor 258, which is 0x102, the second byte has
    // to be 02.
    const uint32_t family = signature->version >> 24;
    if (vendor != text(a, "vendor", hvksim::kVendor) || family != hvksim::familyWord(a) ||
        ((signature->version >> 16) & 0xFF) != (static_cast<uint32_t>(minor) & 0xFF) ||
        (signature->version & 0xFFFF) != 0)
        return refuse(ENOENT);
    // A failing open is one of an instance that is there: the rule fires
    // only on an open that names one of the library's family.
    hvksim::CallKey key;
    key.kind = "mgmtInit";
    key.adapter = adapter;
    std::optional<hvksim::FaultEffect> fault = s.faults.match(key);
    if (fault && fault->err)
        return refuse(fault->err, fault);
    // The channel is built locally because tableAccepted fills it while it checks; a table refused
    // halfway leaves nothing in the session and uses up no handle.
    Channel ch;
    ch.adapter = adapter;
    ch.minor = minor;
    ch.family = family;
    ch.cookie = cookie;
    if (!hvksim::tableAccepted(*signature, ch, family))
        return refuse(EINVAL);
    ch.handle = s.nextHandle++;
    s.channels[ch.handle] = ch;
    *handle = ch.handle;
    // The driver's thread that calls the library back starts with the first channel.
    hvksim::notifierAdopt(ch.handle);
    line["handle"] = hvksim::hex32(static_cast<uint32_t>(ch.handle));
    finishLine(s, line, 0, 0, fault);
    return 0;
}

namespace {

// The open channel of a handle, or null (EBADF).
Channel* liveChannel(Session& s, HvkMgmtHandle handle, int* err) {
    auto it = s.channels.find(handle);
    // A destroyed channel stays in the map with its flag set. Its handle thus fails with EBADF
    // like an unknown one, while channelLine can still name the adapter it belonged to.
    if (it == s.channels.end() || it->second.destroyed) {
        *err = EBADF;
        return nullptr;
    }
    return &it->second;
}

// A channel call's line: the adapter and minor of the handle, when it has one.
TranscriptLine channelLine(Session& s, const char* kind, HvkMgmtHandle handle) {
    auto it = s.channels.find(handle);
    TranscriptLine line = startLine(kind, it != s.channels.end() ? it->second.adapter : -1);
    return line;
}

// What a begin or destroy starts with: its line, the open channel and the
// fault rule that fires on it; err is EBADF without a channel, else the
// rule's errno.
struct HandleCall {
    TranscriptLine line;
    Channel* ch = nullptr;
    std::optional<hvksim::FaultEffect> fault;
    int err = 0;
};

HandleCall handleCall(Session& s, const char* kind, HvkMgmtHandle handle) {
    HandleCall c;
    c.line = channelLine(s, kind, handle);
    c.line["handle"] = hvksim::hex32(static_cast<uint32_t>(handle));
    c.ch = liveChannel(s, handle, &c.err);
    // Without an open channel there is no adapter to match, so no fault rule is looked up for a
    // dead handle.
    if (!c.ch)
        return c;
    hvksim::CallKey key;
    key.kind = kind;
    key.adapter = c.ch->adapter;
    c.fault = s.faults.match(key);
    if (c.fault && c.fault->err)
        c.err = c.fault->err;
    return c;
}

}  // namespace

int hvk_MgmtUserBegin(HvkMgmtHandle handle) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    HandleCall c = handleCall(s, "begin", handle);
    int err = c.err;
    // The order decides which error wins: a dead handle or the rule's own errno first, then a rule
    // that makes begin fail, and last a channel already begun. A failed begin leaves `begun` as it
    // was, so it can be tried again.
    if (!err && c.fault && c.fault->beginFails)
        err = EIO;
    if (!err && c.ch->begun)
        err = EALREADY;
    if (err) {
        finishLine(s, c.line, -1, err, c.fault);
        return fail(err);
    }
    c.ch->begun = true;
    finishLine(s, c.line, 0, 0, c.fault);
    return 0;
}

int hvk_MgmtUserCallbackInvokeInt(HvkMgmtHandle handle, uint64_t cookie, uint64_t callbackId,
                                  uint32_t paramCount, void* param1, void* param2) {
    (void)cookie;
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    const bool mpi = callbackId == KX_DRV_CB_MPI_COMMAND;
    TranscriptLine line = channelLine(s, mpi ? "mpi" : "invoke", handle);
    line["callback"] = callbackId;
    int err = 0;
    Channel* ch = liveChannel(s, handle, &err);
    // With no channel this is an empty iterator that must not be compared or read; each use below
    // comes after a check of `ch`.
    auto declared = ch ? ch->params.find(callbackId) : decltype(ch->params.end())();
    if (ch && declared != ch->params.end())
        line["size"] = declared->second[0];
    line["handle"] = hvksim::hex32(static_cast<uint32_t>(handle));
    std::optional<hvksim::FaultEffect> fault;
    auto refuse = [&](int e) {
        finishLine(s, line, -1, e, fault);
        return fail(e);
    };
    if (!ch)
        return refuse(err);
    // Only a begun channel's declared driver callbacks, with as many
    // parameters as declared, are taken.
    if (!ch->begun || declared == ch->params.end())
        return refuse(EINVAL);
    // Callbacks declared with two sizes, such as 28, need both pointers; for the others param2 may
    // be null.
    if (paramCount != declared->second.size() || !param1 || (paramCount > 1 && !param2))
        return refuse(EFAULT);
    Json& a = *hvksim::adapterAt(s, ch->adapter);
    auto* rec = static_cast<uint8_t*>(param1);
    if (mpi) {
        KX_DRV_NATIVE_MPI_CMD cmd;
        std::memcpy(&cmd, rec, sizeof cmd);
        // The native record holds its sizes as 64-bit values, but the exchange takes 32. Larger
        // ones are refused, since a cast would turn 0x100000010 into 0x10. The offset limit of 256
        // words caps the message at 1024 bytes.
        if (cmd.dataSgeOffset > 256 || cmd.replySize > 0xFFFFFFFFULL ||
            cmd.dataReadSize > 0xFFFFFFFFULL || cmd.dataWriteSize > 0xFFFFFFFFULL ||
            cmd.senseSize > 0xFFFFFFFFULL)
            return refuse(EINVAL);
        return hvksim::mpiFromRecord(
            s, ch->adapter, reinterpret_cast<const uint8_t*>(cmd.messageAddress),
            static_cast<uint32_t>(cmd.dataSgeOffset * 4), cmd.replyAddress,
            static_cast<uint32_t>(cmd.replySize), cmd.dataReadAddress,
            static_cast<uint32_t>(cmd.dataReadSize), cmd.dataWriteAddress,
            static_cast<uint32_t>(cmd.dataWriteSize), cmd.senseAddress,
            static_cast<uint32_t>(cmd.senseSize), cmd.timeout, line,
            static_cast<int64_t>(callbackId), -1);
    }
    hvksim::CallKey key;
    key.kind = "invoke";
    key.adapter = ch->adapter;
    key.callback = static_cast<int64_t>(callbackId);
    // Matched only after the handle, the declaration and the parameters have passed, so a
    // malformed call doesn't set off a fault rule.
    fault = s.faults.match(key);
    if (fault && fault->err)
        return refuse(fault->err);
    switch (callbackId) {
        case KX_DRV_CB_IOC_INFO: {
            uint8_t info[92];
            // The number comes from the adapter's own description here, where the node's ioctl
            // passes on the one in the caller's header.
            hvksim::fillIocInfo(s, a, static_cast<uint32_t>(num(a, "iocNumber")), info);
            if (fault && fault->hostile)
                std::memset(info + 48, 'Z', 32);  // a driver text without its end
            // Unlike the other records filled in this switch, this one is delivered from byte 0,
            // header included, so a short-data limit counts the header too.
            hvksim::deliverRecord(rec, info, sizeof info, fault);
            break;
        }
        case KX_DRV_CB_PCI_CONFIG: {
            uint8_t pci[280];
            std::memcpy(pci, rec, 12);
            hvksim::fillPciConfig(a, fault && fault->hostile, pci);
            hvksim::deliverRecord(rec + 12, pci + 12, 268, fault);
            break;
        }
        case KX_DRV_CB_HARD_RESET:
            if (hvksim::resetAdapter(a))
                s.unsaved = true;
            if (hvksim::fwDownloadOnReset(a))  // a downloaded firmware starts running
                s.unsaved = true;
            hvksim::diagOnReset(s, a);
            break;
        case KX_DRV_CB_DRV_PARAMETERS: {
            uint8_t params[32];
            std::memcpy(params, rec, 12);
            hvksim::fillDriverParameters(s, params);
            hvksim::deliverRecord(rec + 12, params + 12, 20, fault);
            break;
        }
        case KX_DRV_CB_DEVICE_MAP: {
            // The host's target id and bus of a device handle; a device the
            // driver keeps from the host stays unmapped.
            KX_DRV_DEVICE_MAP map;
            std::memcpy(&map, rec, sizeof map);
            uint32_t target = KX_DRV_DEVICE_NOT_MAPPED, bus = KX_DRV_DEVICE_NOT_MAPPED;
            // The plain device lookup goes first and the RAID volume lookup runs only if it fails.
            // When both fail the two outputs are set again, so nothing a lookup may have written
            // to them reaches the caller.
            if (!hvksim::hostTargetOf(a, map.devHandle, &target, &bus) &&
                !hvksim::irVolumeTarget(a, map.devHandle, &target, &bus))  // HvkIr.cpp
                target = bus = KX_DRV_DEVICE_NOT_MAPPED;
            line["devHandle"] = hvksim::hex16(map.devHandle);
            map.targetId = target;
            map.bus = bus;
            hvksim::deliverRecord(rec + 12, reinterpret_cast<uint8_t*>(&map) + 12, 12, fault);
            break;
        }
        case KX_DRV_CB_EVENT_QUERY:
        case KX_DRV_CB_EVENT_ENABLE:
        case KX_DRV_CB_EVENT_PAGE:
            if (int e = hvksim::eventCallback(s, *ch, a, callbackId, rec, param2, fault, line))
                return refuse(e);
            break;
        case KX_DRV_CB_DIAG_TRIGGER:
        case KX_DRV_CB_DIAG_FIRST:
        case KX_DRV_CB_DIAG_FIRST + 1:
        case KX_DRV_CB_DIAG_FIRST + 2:
        case KX_DRV_CB_DIAG_FIRST + 3:
        case KX_DRV_CB_DIAG_FIRST + 4:
        case KX_DRV_CB_DIAG_LAST:
            if (int e = hvksim::diagCallback(s, *ch, a, callbackId, rec, param2, fault, line))
                return refuse(e);
            break;
        // Reached by an id that the channel declared but that has no case here; an undeclared id
        // was already refused with EINVAL.
        default:
            return refuse(EOPNOTSUPP);
    }
    finishLine(s, line, 0, 0, fault);
    return 0;
}

int hvk_MgmtUserDestroy(HvkMgmtHandle handle) {
    bool last = true;
    {
        std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
        Session& s = hvksim::session();
        HandleCall c = handleCall(s, "destroy", handle);
        if (c.err) {
            finishLine(s, c.line, -1, c.err, c.fault);
            return fail(c.err);
        }
        // Marked while the lock is held, so from here on other calls on this handle get EBADF even
        // while a callback is still running.
        c.ch->destroyed = true;
        // The channel just marked is counted too. With two channels open, the first destroy finds
        // the other still live and passes false; the second passes true.
        for (const auto& entry : s.channels)
            last = last && entry.second.destroyed;
        finishLine(s, c.line, 0, 0, c.fault);
    }
    // Without the session lock: a callback in progress may still call the
    // driver. Once this returns the channel is never called back; the last
    // destroy stops and joins the driver's thread.
    hvksim::notifierForget(handle, last);
    return 0;
}

}  // namespace hvk
