// The destructive starts of StartDrvOps: sanitize (basic or extended), erase
// (of a drive or of the JBOD that exposes it) and instant secure erase, with
// the binary patterns they take.
#include <cstring>

#include "cli/CpMgmt/CmdPro/drive/StartDrvOps.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PdData.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

// The value type holds in sanitize while no method keyword has been matched.
constexpr U8 kNoType = 0xFF;
constexpr U8 kSanitizeOverwrite = 0x42;
constexpr U8 kSanitizeCrypto = 0x41;
constexpr U8 kSanitizeBlock = 0x44;
constexpr U8 kFlagAuse = 0x01;
constexpr U8 kFlagInvert = 0x40;
// The count shares the flag byte with two single bits, 0x01 and 0x40. Shifted left by one, 31
// becomes 0x3E and fits between them; 32 would become 0x40 and read as the invert flag.
constexpr U8 kMaxOverwriteCount = 31;
constexpr size_t kPatternDigits = 8;

// The sanitize overwrite patterns, with the texts of their refusals.
struct PatternEntry {
    int token;
    const char* tooLong;
    const char* notBinary;
};

// A row's position is also its index in patterns_, which sanitize passes on as its four pattern
// arguments, so the rows must stay in the order A to D.
const PatternEntry kSanitizePatterns[] = {
    {TOKEN_ERASEPATTERN_A, "Erase pattern-A exceeds 8 bits", "Invalid binary pattern A"},
    {TOKEN_ERASEPATTERN_B, "Erase pattern-B exceeds 8 bits", "Invalid binary pattern B"},
    {TOKEN_ERASEPATTERN_C, "Erase pattern-C exceeds 8 bits", "Invalid binary pattern C"},
    {TOKEN_ERASEPATTERN_D, "Erase pattern D exceeds 8 bits", "Invalid binary pattern D"},
};

// The erase type by its keyword, in the order the first present one is
// chosen by; crypto depends on the drive's media.
struct EraseType {
    int token;
    U8 code;
};

constexpr U8 kCryptoSsd = 0x82;
constexpr U8 kCryptoOther = 3;

// A command with both simple and crypto gets simple, whose row comes first. The crypto row holds
// the code for media other than SSD; erase swaps in kCryptoSsd for an SSD.
const EraseType kEraseTypes[] = {
    {TOKEN_SIMPLE, 0},      {TOKEN_NORMAL, 1},      {TOKEN_THOROUGH, 2},
    {TOKEN_STANDARD, 0x80}, {TOKEN_THREE_PASS, 0x81}, {TOKEN_CRYPTO, kCryptoOther},
};

// An absent attribute gives an empty text, which parsePattern would accept as 0. The callers test
// the attribute's count first, so a pattern that was not given is not parsed.
std::string valueOf(KeyValueAdapter& attrs, int token) {
    KeyValue* kv = attrs.get(token, 0);
    return kv ? kv->getValue() : std::string();
}

}  // namespace

// The length is tested before the digits, so nine characters are TooLong even if one of them is no
// binary digit. *value is written on Ok alone; otherwise the caller's earlier value stays. An
// empty text is Ok with 0.
StartDrvOps::Pattern StartDrvOps::parsePattern(const std::string& text, U8* value) {
    if (text.size() > kPatternDigits)
        return Pattern::TooLong;
    unsigned v = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            return Pattern::NotBinary;
        // Earlier digits move up one place per step: 101 runs through 1, 2 and 5, and 10100101
        // ends at 0xA5. Eight digits reach at most 255, so the cast to U8 loses nothing.
        v = v * 2 + static_cast<unsigned>(c - '0');
    }
    *value = static_cast<U8>(v);
    return Pattern::Ok;
}

// Runs once per command, before the drives are selected, and leaves its answers in extended_,
// overwriteCount_ and patterns_ for sanitize to use on each drive. process resets these members
// first, so nothing carries over from an earlier command. *result is written only where false is
// returned.
bool StartDrvOps::sanitizeChecks(Adapter* adapter, KeyValueAdapter& attrs, int* result) {
    U32 basic = 0, ext = 0;
    // A capability that cannot be read is not taken for one that is there.
    if (!adapter || adapter->IsSanitizeSupported(&basic) != 0)
        basic = 0;
    if (!adapter || adapter->isSanitizeExtSupported(&ext) != 0)
        ext = 0;
    DEBUG_LOG(4, "StartDrvOps::sanitizeChecks sanitize=%u extended=%u", basic, ext);
    if (basic == 0 && ext == 0) {
        *result = handleOuput(-1, "Sanitize is not supported on this controller.");
        return false;
    }
    // Where the controller reports both forms, the extended one is used, since sanitize looks at
    // this member alone.
    extended_ = ext == 1;
    // Count, inversion and patterns belong to overwrite; without that keyword they are neither
    // parsed nor refused.
    if (attrs.count(TOKEN_OVERWRITE) == 0)
        return true;
    if (!extended_ && (attrs.count(TOKEN_OVERWRITECOUNT) > 0 || attrs.count(TOKEN_INVERT) > 0 ||
                       attrs.count(TOKEN_ERASEPATTERN_A) > 0)) {
        *result = handleOuput(-1, "Sanitize overwrite with inputParams is not supported.");
        return false;
    }
    if (KeyValue* count = attrs.get(TOKEN_OVERWRITECOUNT, 0)) {
        // The whole number is judged: 256 is not a count of 0.
        const U32 typed = count->getIntValue();
        if (typed > kMaxOverwriteCount) {
            *result = handleOuput(-1, "Valid range for Sanitize overwrite count is from 0 to 31.");
            return false;
        }
        overwriteCount_ = static_cast<U8>(typed);
    }
    // A pattern that was not given keeps the 0 set by process. A bad one ends the whole command
    // here, before a drive is touched.
    for (size_t i = 0; i < 4; ++i) {
        const PatternEntry& entry = kSanitizePatterns[i];
        if (attrs.count(entry.token) == 0)
            continue;
        switch (parsePattern(valueOf(attrs, entry.token), &patterns_[i])) {
            case Pattern::TooLong:
                *result = handleOuput(-1, entry.tooLong);
                return false;
            case Pattern::NotBinary:
                *result = handleOuput(-1, entry.notBinary);
                return false;
            case Pattern::Ok:
                break;
        }
    }
    return true;
}

// False means that refuse has given the drive its row, and process goes on to the next drive
// without calling outcome. True means that a start was sent and *status holds its answer, which
// may still be a failure.
bool StartDrvOps::sanitize(PhysicalDevice* pd, const std::string& name, KeyValueAdapter& attrs,
                           int* status) {
    OprStr = "Start Drive Sanitize";
    U8 type = kNoType;
    U8 flags = 0;
    bool ause = attrs.count(TOKEN_AUSE) > 0;
    if (ause)
        flags |= kFlagAuse;
    PD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    *status = pd->getProgress(&progress);
    U8 media = 0;
    pd->getPhyDeviceType(&media);
    if (progress.active.sanitize != 0) {
        refuse(name, "Drive Sanitize is in progress.");
        return false;
    }
    if (attrs.count(TOKEN_OVERWRITE) > 0)
        type = kSanitizeOverwrite;
    else if (attrs.count(TOKEN_CRYPTOERASE) > 0)
        type = kSanitizeCrypto;
    else if (attrs.count(TOKEN_BLOCKERASE) > 0)
        type = kSanitizeBlock;
    // The extended start takes the flag byte and the four patterns. The basic start takes ause as
    // an argument of its own, so flags then serves just the log line.
    if (extended_) {
        if (type == kSanitizeOverwrite) {
            // With a count of 3 this adds 0x06; together with ause and invert the byte is 0x47.
            // The default count of 1 adds 0x02.
            flags |= static_cast<U8>(overwriteCount_ << 1);
            if (attrs.count(TOKEN_INVERT) > 0)
                flags |= kFlagInvert;
        }
        *status = pd->startSanitizeExt(type, flags, patterns_[0], patterns_[1], patterns_[2],
                                       patterns_[3]);
    } else {
        *status = pd->startSanitize(type, ause);
    }
    DEBUG_LOG(4, "StartDrvOps::sanitize type=0x%x flags=0x%x extended=%d status=%d", type, flags,
              extended_ ? 1 : 0, *status);
    return true;
}

// vd is null for a drive that is not exposed: process refuses an exposed drive whose virtual drive
// could not be found before it gets here. A non-null vd therefore decides both who is asked for
// permission and who runs the erase.
bool StartDrvOps::erase(PhysicalDevice* pd, VirtualDisk* vd, const std::string& name,
                        KeyValueAdapter& attrs, int* status) {
    OprStr = "Start Drive Erase";
    PD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    *status = pd->getProgress(&progress);
    U8 media = 0;
    pd->getPhyDeviceType(&media);
    if (progress.active.erase != 0) {
        refuse(name, "Drive erase is in progress.");
        return false;
    }
    const bool allowed = vd ? vd->isStartSecureEraseAllowed() : pd->isStartSecureEraseAllowed();
    if (!allowed) {
        refuse(name, "Start Drive erase is not allowed.");
        return false;
    }
    const EraseType* chosen = firstPresent(attrs, kEraseTypes);
    if (!chosen) {
        refuse(name, "Invalid erase option.");
        return false;
    }
    // Crypto sends 0x82 to an SSD and 3 to other media; the other keywords send their table code
    // whatever the media, such as 2 for thorough.
    const U8 type =
        chosen->token == TOKEN_CRYPTO && media == KX_PD_MEDIA_TYPE_SSD ? kCryptoSsd : chosen->code;
    // Erase takes two patterns, kept local and parsed anew for each drive, apart from the
    // patterns_ of sanitize. One that was not given is sent as 0.
    U8 pattern[2] = {0, 0};
    const struct {
        int token;
        const char* notBinary;
    } kPatterns[] = {{TOKEN_ERASEPATTERN_A, "Invalid binary pattern A"},
                     {TOKEN_ERASEPATTERN_B, "Invalid binary pattern B"}};
    // A bad pattern is refused per drive here, so each drive that gets this far has its own row,
    // whereas sanitizeChecks refuses the command as a whole.
    for (size_t i = 0; i < 2; ++i) {
        if (attrs.count(kPatterns[i].token) == 0)
            continue;
        switch (parsePattern(valueOf(attrs, kPatterns[i].token), &pattern[i])) {
            case Pattern::TooLong:
                refuse(name, "Erase pattern exceeds 8 bits.");
                return false;
            case Pattern::NotBinary:
                refuse(name, kPatterns[i].notBinary);
                return false;
            case Pattern::Ok:
                break;
        }
    }
    // The virtual drive that exposes the drive stays.
    *status = vd ? vd->startSecureErase(type, 0, pattern[0], pattern[1])
                 : pd->startSecureErase(type, pattern[0], pattern[1]);
    DEBUG_LOG(4, "StartDrvOps::erase type=0x%x patterns 0x%x 0x%x status=%d", type, pattern[0],
              pattern[1], *status);
    return true;
}

// There are two ways through: a drive that allows reprovisioning is reprovisioned, and another
// must be locked by a foreign key on a controller with security enabled. Both need force.
bool StartDrvOps::secureErase(PhysicalDevice* pd, Adapter* adapter, const std::string& name,
                              KeyValueAdapter& attrs, int* status) {
    OprStr = "Drive Secure Erase";
    const bool force = attrs.count(TOKEN_FORCE) > 0;
    bool reprovision = false;
    pd->isReprovisionAllowed(&reprovision);
    // Tested ahead of the security state, so a drive that can be reprovisioned needs neither
    // controller security nor a lock.
    if (reprovision) {
        if (!force) {
            refuse(name, "Causes data loss. Use 'force' option to confirm.");
            return false;
        }
        *status = pd->pdReprovision();
        return true;
    }
    // With no adapter, security stays false and the drive is refused by the combined test below.
    bool security = false, foreign = false, locked = false;
    if (adapter) {
        // An unread answer is no "security off": the erase is refused with
        // its reason, nothing sent.
        const int read = adapter->isSecurityEnabled(&security);
        // The code of the failed read goes into the overall status and the drive's row. False
        // keeps process from adding a second row through outcome.
        if (read != 0) {
            overall_.fail(read);
            row(name, readfailure::text("the controller's information", read), read);
            return false;
        }
    }
    pd->isLockedByForeignKey(&foreign);
    pd->isLocked(&locked);
    if (!(security && foreign && locked)) {
        refuse(name, "Secure erase is not allowed on this drive.");
        return false;
    }
    // Force is asked for after the lock test, so a user is not told to add it for a drive that
    // would be refused anyway.
    if (!force) {
        refuse(name, "Causes data loss. Use 'force' option to confirm.");
        return false;
    }
    *status = pd->RecoverLocked();
    return true;
}
