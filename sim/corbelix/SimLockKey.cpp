// The controller's drive-security key as the firmware keeps it: at most one
// key with its key id, a new key waiting for a key change to apply it, the
// drives secured with the key and the keys of foreign configurations that a
// recovery may unlock. Keys and pass phrases are never kept: the state holds
// a salted SHA-256 digest of each, and every copy the handlers make of a
// secret is wiped before it is released.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBiosData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLockKey.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimSha256.h"

namespace corbelixsim {

namespace {

constexpr const char* kLockKey = "lockKey";
constexpr size_t kSaltBytes = 16;
constexpr size_t kSuggestedKeyLength = 24;

const char* const kBindings[] = {"none", "controller", "user", "tpm", "ekm"};
constexpr size_t kBindingCount = sizeof(kBindings) / sizeof(kBindings[0]);

void wipe(void* bytes, size_t n) {
    volatile U8* p = static_cast<volatile U8*>(bytes);
    for (size_t i = 0; i < n; ++i)
        p[i] = 0;
}

int bindingCode(const std::string& name) {
    for (size_t i = 1; i < kBindingCount; ++i) {
        if (name == kBindings[i])
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Scenario member ----

void checkDigestPair(const Json& e, const std::string& where, bool required) {
    const bool hasSalt = !member(e, "salt").is_null();
    const bool hasDigest = !member(e, "digest").is_null();
    if (hasSalt != hasDigest || (required && !hasSalt))
        throw ScenarioError(where + ": salt and digest go together");
    if (!hasSalt)
        return;
    std::vector<U8> bytes;
    if (!member(e, "salt").is_string() || !unhex(text(e, "salt"), bytes) ||
        bytes.size() != kSaltBytes)
        throw ScenarioError(where + ".salt: not 16 bytes of hex");
    if (!member(e, "digest").is_string() || !unhex(text(e, "digest"), bytes) || bytes.size() != 32)
        throw ScenarioError(where + ".digest: not 32 bytes of hex");
}

void checkKey(const Json& k, const std::string& where) {
    if (!k.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(k, {"keyId", "salt", "digest", "passPhrase", "binding", "volatile"}, where);
    checkText(k, "keyId", KX_LOCK_KEY_ID_MAX, where);
    checkBool(k, "volatile", where);
    const std::string binding = text(k, "binding", "controller");
    if (bindingCode(binding) < 0)
        throw ScenarioError(where + ".binding: not controller, user, tpm or ekm");
    // A key from the key-management server never passes through the controller's host.
    checkDigestPair(k, where, binding != "ekm");
    if (binding == "ekm" && !member(k, "salt").is_null())
        throw ScenarioError(where + ": a key from the server has no digest");
    const Json& pp = member(k, "passPhrase");
    if (!pp.is_null()) {
        if (!pp.is_object())
            throw ScenarioError(where + ".passPhrase: not an object");
        checkKnownKeys(pp, {"salt", "digest"}, where + ".passPhrase");
        checkDigestPair(pp, where + ".passPhrase", true);
    }
}

void checkLockKey(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(
        v, {"key", "pending", "failed", "rebootRequired", "securedDrives", "foreignKeys"}, where);
    const bool held = !member(v, "key").is_null();
    if (held)
        checkKey(member(v, "key"), where + ".key");
    if (!member(v, "pending").is_null()) {
        if (!held)
            throw ScenarioError(where + ".pending: no key to change");
        checkKey(member(v, "pending"), where + ".pending");
    }
    checkBool(v, "failed", where);
    checkBool(v, "rebootRequired", where);
    if (flag(v, "failed") && !held)
        throw ScenarioError(where + ".failed: no key");
    checkArray(v, "securedDrives", 65535, where);
    const Json& secured = member(v, "securedDrives");
    if (secured.is_array() && !secured.empty() && !held)
        throw ScenarioError(where + ".securedDrives: no key secures them");
    for (size_t i = 0; secured.is_array() && i < secured.size(); ++i) {
        U64 id = 0;
        if (!parseUnsigned(secured[i], id) || id > 0xFFFE)
            throw ScenarioError(where + ".securedDrives[" + std::to_string(i) +
                                "]: not a device id");
    }
    checkArray(v, "foreignKeys", 64, where);
    const Json& foreign = member(v, "foreignKeys");
    for (size_t i = 0; foreign.is_array() && i < foreign.size(); ++i) {
        const std::string at = where + ".foreignKeys[" + std::to_string(i) + "]";
        const Json& f = foreign[i];
        if (!f.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(f, {"keyId", "salt", "digest"}, at);
        checkText(f, "keyId", KX_LOCK_KEY_ID_MAX, at);
        checkDigestPair(f, at, true);
    }
}

static ControllerMember lockKeyMember{kLockKey, checkLockKey};

// ---- Digests ----

Sha256::Digest digestOf(const std::vector<U8>& salt, const U8* secret, size_t n) {
    Sha256 h;
    h.update(salt.data(), salt.size());
    h.update(secret, n);
    return h.finish();
}

// A new salted digest of the secret.
Json digestEntry(const U8* secret, size_t n) {
    std::random_device random;
    std::vector<U8> salt(kSaltBytes);
    for (U8& b : salt)
        b = static_cast<U8>(random());
    Sha256::Digest d = digestOf(salt, secret, n);
    Json entry = {{"salt", hex(salt.data(), salt.size())}, {"digest", hex(d.data(), d.size())}};
    wipe(d.data(), d.size());
    return entry;
}

// Whether the secret is the one the entry's digest was made from; compared
// over every byte whatever the first difference.
bool matches(const Json& entry, const U8* secret, size_t n) {
    std::vector<U8> salt, stored;
    if (!unhex(text(entry, "salt"), salt) || !unhex(text(entry, "digest"), stored) ||
        stored.size() != 32)
        return false;
    Sha256::Digest d = digestOf(salt, secret, n);
    U8 diff = 0;
    for (size_t i = 0; i < d.size(); ++i)
        diff = static_cast<U8>(diff | (d[i] ^ stored[i]));
    wipe(d.data(), d.size());
    return diff == 0;
}

// ---- Request checks ----

bool allZero(const U8* bytes, size_t n) {
    return std::all_of(bytes, bytes + n, [](U8 b) { return b == 0; });
}

bool mailboxZeroFrom(const QJ_DCMD_INPUT_T& in, size_t first) {
    return allZero(in.mbox.b + first, sizeof(in.mbox.b) - first);
}

// The text of a NUL-terminated field that is zero after its text: its
// length, or -1 for a malformed field.
int fieldText(const U8* field, size_t size) {
    const U8* end = static_cast<const U8*>(std::memchr(field, 0, size));
    if (!end || !allZero(end, size - static_cast<size_t>(end - field)))
        return -1;
    return static_cast<int>(end - field);
}

int keyText(const KX_CTRL_LOCK_KEY_PASSPHRASE& f) {
    if (!allZero(f.pad, sizeof(f.pad)))
        return -1;
    return fieldText(f.passPhrase, sizeof(f.passPhrase));
}

bool escrowEmpty(const KX_CTRL_LOCK_KEY_FROM_ESCROW& r) {
    return allZero(reinterpret_cast<const U8*>(&r.escrow), sizeof(r.escrow));
}

// The BIOS data as the controller answers it, for the server's boot agent.
U8 biosEkmStatus(Session& s, const Json& ctrl) {
    const DcmdHandler read = dcmdHandler(KX_DCMD_CTRL_BIOS_DATA_GET);
    if (!read)
        return 0;
    KX_BIOS_DATA bios;
    std::memset(&bios, 0, sizeof(bios));
    QJ_DCMD_INPUT_T in;
    std::memset(&in, 0, sizeof(in));
    in.opCode = KX_DCMD_CTRL_BIOS_DATA_GET;
    in.dataTransferLength = sizeof(bios);
    in.flags = QJ_DIR_READ;
    in.pData = &bios;
    Call inner;
    if (read(s, inner, ctrl, in, reinterpret_cast<U8*>(&bios), true) != status::kOk)
        return 0;
    return bios.EKMStatus;
}

const Json& lockKeyOf(const Json& ctrl) {
    return member(ctrl, kLockKey);
}

Json& lockKeyDoc(Session& s, const Json& ctrl) {
    Json& v = controllerDoc(s, ctrl)[kLockKey];
    if (!v.is_object())
        v = Json::object();
    s.dirty = true;
    return v;
}

const Json* heldKey(const Json& ctrl) {
    const Json& k = member(lockKeyOf(ctrl), "key");
    return k.is_null() ? nullptr : &k;
}

bool securedDrivesPresent(const Json& ctrl) {
    const Json& secured = member(lockKeyOf(ctrl), "securedDrives");
    if (!secured.is_array())
        return false;
    for (const Json& id : secured) {
        U64 deviceId = 0;
        parseUnsigned(id, deviceId);
        if (!findDrive(ctrl, static_cast<U32>(deviceId)))
            throw ScenarioError("lockKey.securedDrives: no drive " + std::to_string(deviceId));
    }
    return !secured.empty();
}

// ---- Handlers ----

U32 securityRefusal(const Session& s, const Json& ctrl) {
    return identity(s, ctrl).adapterOperations.supportSecurity
               ? status::kOk
               : static_cast<U32>(OXU_STAT_FEATURE_SECURITY_NOT_ENABLED);
}

// Mailbox byte 0: bit 2 the first step of a key change, bit 4 a key from the
// key-management server, bit 5 a volatile key.
U32 createKey(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (const U32 refusal = securityRefusal(s, ctrl))
        return refusal;
    const U8 flags = in.mbox.b[0];
    const U8 known =
        KX_LOCK_KEY_CREATE_FOR_REKEY | KX_LOCK_KEY_CREATE_EKMS | KX_LOCK_KEY_CREATE_VOLATILE;
    if ((flags & ~known) != 0 || !mailboxZeroFrom(in, 1) ||
        !carries(in, sizeof(KX_CTRL_LOCK_KEY_PARAMS)))
        return status::kFwInvalidParameter;
    const KX_CTRL_INFO info = identity(s, ctrl);
    const bool fromServer = (flags & KX_LOCK_KEY_CREATE_EKMS) != 0;
    const bool isVolatile = (flags & KX_LOCK_KEY_CREATE_VOLATILE) != 0;
    if ((isVolatile && !info.adapterOperationExt.adapterOperations6.supportTemporaryKey) ||
        (fromServer && !info.adapterOperations.supportEKM))
        return status::kFwInvalidParameter;
    const auto& p = *reinterpret_cast<const KX_CTRL_LOCK_KEY_PARAMS*>(data);
    const int keyLen = keyText(p.lockKeyPassPhrase);
    const int phraseLen = keyText(p.secretKey);
    const int idLen = fieldText(p.keyId, sizeof(p.keyId));
    if (keyLen < 0 || phraseLen < 0 || idLen < 0 ||
        !allZero(reinterpret_cast<const U8*>(&p.backupPassPhrase), sizeof(p.backupPassPhrase)))
        return status::kFwInvalidParameter;

    Json entry = Json::object();
    entry["keyId"] =
        std::string(reinterpret_cast<const char*>(p.keyId), static_cast<size_t>(idLen));
    if (fromServer) {
        if (keyLen != 0 || phraseLen != 0)
            return status::kFwInvalidParameter;
        if ((biosEkmStatus(s, ctrl) & KX_BIOS_EKM_BOOT_AGENT_MASK) == 0)
            return OXU_STAT_LOCK_KEY_EKM_NO_BOOT_AGENT;
        entry["binding"] = "ekm";
    } else {
        if (keyLen == 0)
            return status::kFwInvalidParameter;
        const Json digest =
            digestEntry(p.lockKeyPassPhrase.passPhrase, static_cast<size_t>(keyLen));
        entry["salt"] = digest["salt"];
        entry["digest"] = digest["digest"];
        if (phraseLen > 0)
            entry["passPhrase"] =
                digestEntry(p.secretKey.passPhrase, static_cast<size_t>(phraseLen));
        // A pass phrase binds the key to what the user types at boot.
        entry["binding"] = phraseLen > 0 ? "user" : "controller";
    }
    if (isVolatile)
        entry["volatile"] = true;

    const bool held = heldKey(ctrl) != nullptr;
    if (flags & KX_LOCK_KEY_CREATE_FOR_REKEY) {
        if (!held)
            return OXU_STAT_LOCK_KEY_REKEY_NOT_ALLOWED;
        lockKeyDoc(s, ctrl)["pending"] = entry;
    } else {
        if (held)
            return OXU_STAT_LOCK_KEY_ALREADY_EXISTS;
        lockKeyDoc(s, ctrl)["key"] = entry;
    }
    return status::kOk;
}

// The rekey, verify and recovery requests: the record checked, the key's
// length handed back (-1 when the request is refused, *refusal set).
int fromEscrowRequest(const Session& s, const Json& ctrl, const QJ_DCMD_INPUT_T& in, const U8* data,
                      U32* refusal) {
    *refusal = securityRefusal(s, ctrl);
    if (*refusal != status::kOk)
        return -1;
    const auto& r = *reinterpret_cast<const KX_CTRL_LOCK_KEY_FROM_ESCROW*>(data);
    const int len = carries(in, sizeof(r)) && escrowEmpty(r) ? keyText(r.lockKeyPassPhrase) : -1;
    if (len < 0 || !mailboxZeroFrom(in, 0))
        *refusal = status::kFwInvalidParameter;
    return *refusal == status::kOk ? len : -1;
}

const U8* keyBytes(const U8* data) {
    return reinterpret_cast<const KX_CTRL_LOCK_KEY_FROM_ESCROW*>(data)
        ->lockKeyPassPhrase.passPhrase;
}

// Applies the key that the first step of a change created; a key the
// controller made or was given locally is changed only with it.
U32 rekey(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    U32 refusal = status::kOk;
    const int len = fromEscrowRequest(s, ctrl, in, data, &refusal);
    if (len < 0)
        return refusal;
    const Json* key = heldKey(ctrl);
    const Json& pending = member(lockKeyOf(ctrl), "pending");
    if (!key || pending.is_null())
        return OXU_STAT_LOCK_KEY_REKEY_NOT_ALLOWED;
    if (text(*key, "binding", "controller") != "ekm" &&
        !matches(*key, keyBytes(data), static_cast<size_t>(len))) {
        // The staged key goes with the failed change, which so ends as
        // though it had not begun: one key in force, none waiting.
        lockKeyDoc(s, ctrl).erase("pending");
        return OXU_STAT_LOCK_KEY_INVALID;
    }
    Json next = pending;
    if (text(next, "keyId").empty())
        next["keyId"] = text(*key, "keyId");
    Json& doc = lockKeyDoc(s, ctrl);
    doc["key"] = next;
    doc.erase("pending");
    doc.erase("failed");
    return status::kOk;
}

// Mailbox byte 0 = 0: the key given is checked against the key held.
U32 verifyKey(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    U32 refusal = status::kOk;
    const int len = fromEscrowRequest(s, ctrl, in, data, &refusal);
    if (len < 0)
        return refusal;
    const Json* key = heldKey(ctrl);
    if (!key || text(*key, "binding", "controller") == "ekm")
        return OXU_STAT_LOCK_KEY_VERIFY_NOT_ALLOWED;
    return matches(*key, keyBytes(data), static_cast<size_t>(len))
               ? status::kOk
               : static_cast<U32>(OXU_STAT_LOCK_KEY_VERIFY_FAILED);
}

// The key of a foreign configuration unlocks its drives for import.
U32 keyFromEscrow(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    U32 refusal = status::kOk;
    const int len = fromEscrowRequest(s, ctrl, in, data, &refusal);
    if (len < 0)
        return refusal;
    const Json& foreign = member(lockKeyOf(ctrl), "foreignKeys");
    if (!foreign.is_array() || foreign.empty())
        return OXU_STAT_LOCK_KEY_ESCROW_INVALID;
    for (size_t i = 0; i < foreign.size(); ++i) {
        if (matches(foreign[i], keyBytes(data), static_cast<size_t>(len))) {
            unlockForeign(controllerDoc(s, ctrl), text(foreign[i], "keyId"));
            lockKeyDoc(s, ctrl)["foreignKeys"].erase(i);
            return status::kOk;
        }
    }
    return OXU_STAT_LOCK_KEY_INVALID;
}

U32 destroyKey(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (const U32 refusal = securityRefusal(s, ctrl))
        return refusal;
    if (!mailboxZeroFrom(in, 0))
        return status::kFwInvalidParameter;
    if (!heldKey(ctrl))
        return OXU_STAT_WRONG_STATE;
    // Drives locked with the key would be lost with it.
    if (securedDrivesPresent(ctrl))
        return OXU_STAT_SECURE_LD_EXISTS;
    Json& doc = lockKeyDoc(s, ctrl);
    for (const char* k : {"key", "pending", "failed", "rebootRequired", "securedDrives"})
        doc.erase(k);
    return status::kOk;
}

bool keyIdMailbox(const QJ_DCMD_INPUT_T& in, bool allowSuggest) {
    return in.mbox.s[0] == KX_LOCK_KEY_ID_CONTROLLER && in.mbox.b[2] <= (allowSuggest ? 1 : 0) &&
           mailboxZeroFrom(in, 3);
}

U32 answerKeyId(Call& c, const QJ_DCMD_INPUT_T& in, U8* data, bool reads, const std::string& id) {
    U8 buffer[KX_LOCK_KEY_ID_BUFFER] = {};
    std::memcpy(buffer, id.data(), std::min(id.size(), KX_LOCK_KEY_ID_MAX));
    return answer(c, in, data, reads, buffer, sizeof(buffer));
}

// Half 0 a drive's device id, the other bytes zero: the id of the key that
// secures the drive. A drive the held key does not secure has none (50).
U32 driveKeyId(Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    if (!mailboxZeroFrom(in, 2))
        return status::kFwInvalidParameter;
    const U16 deviceId = in.mbox.s[0];
    if (!findDrive(ctrl, deviceId))
        return status::kFwDeviceNotFound;
    const Json* key = heldKey(ctrl);
    bool secured = false;
    for (const Json& id : member(lockKeyOf(ctrl), "securedDrives")) {
        U64 value = 0;
        secured = secured || (parseUnsigned(id, value) && value == deviceId);
    }
    if (!key || !secured)
        return OXU_STAT_WRONG_STATE;
    const std::string id = text(*key, "keyId");
    return answerKeyId(c, in, data, reads, id);
}

// Mailbox half 0 = 0xFFFF (the controller's key); byte 2 = 1 asks for a key
// id the controller suggests, made from its serial number and its clock.
U32 getKeyId(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
             bool reads) {
    if (const U32 refusal = securityRefusal(s, ctrl))
        return refusal;
    if (in.mbox.s[0] != KX_LOCK_KEY_ID_CONTROLLER)
        return driveKeyId(c, ctrl, in, data, reads);
    if (!keyIdMailbox(in, true))
        return status::kFwInvalidParameter;
    std::string id;
    if (in.mbox.b[2] == 1) {
        const std::string serial = text(ctrl, "serialNo");
        id = (serial.empty() ? std::string("KXCTRL") : serial) + "-" +
             hex32(firmwareTime(std::time(nullptr))).substr(2);
    } else {
        const Json* key = heldKey(ctrl);
        if (!key)
            return OXU_STAT_WRONG_STATE;
        id = text(*key, "keyId");
    }
    return answerKeyId(c, in, data, reads, id);
}

U32 setKeyId(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (const U32 refusal = securityRefusal(s, ctrl))
        return refusal;
    const int len =
        carries(in, KX_LOCK_KEY_ID_BUFFER) ? fieldText(data, KX_LOCK_KEY_ID_BUFFER) : -1;
    if (!keyIdMailbox(in, false) || len <= 0)
        return status::kFwInvalidParameter;
    if (!heldKey(ctrl))
        return OXU_STAT_WRONG_STATE;
    lockKeyDoc(s, ctrl)["key"]["keyId"] =
        std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
    return status::kOk;
}

// A fresh random key with capitals, small letters, digits and signs; the
// controller remembers none of it.
U32 suggestKey(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    if (const U32 refusal = securityRefusal(s, ctrl))
        return refusal;
    if (!mailboxZeroFrom(in, 0))
        return status::kFwInvalidParameter;
    static const char* const kClasses[] = {"ABCDEFGHJKLMNPQRSTUVWXYZ", "abcdefghijkmnopqrstuvwxyz",
                                           "23456789", "!#$%&*+-=?@^_"};
    std::random_device random;
    U8 buffer[KX_LOCK_KEY_ID_BUFFER] = {};
    for (size_t i = 0; i < kSuggestedKeyLength; ++i) {
        const char* set = kClasses[i < 4 ? i : random() % 4];
        buffer[i] = static_cast<U8>(set[random() % std::strlen(set)]);
    }
    // The classes of the first four characters must not give the key away.
    for (size_t i = kSuggestedKeyLength - 1; i > 0; --i)
        std::swap(buffer[i], buffer[random() % (i + 1)]);
    const U32 status = answer(c, in, data, reads, buffer, sizeof(buffer));
    wipe(buffer, sizeof(buffer));
    return status;
}

// The key state the controller information reports comes from this member,
// whatever the scenario's adapterStatus word says.
void fillKeyState(const Json& ctrl, KX_CTRL_INFO& info) {
    const Json& v = lockKeyOf(ctrl);
    const Json* key = heldKey(ctrl);
    info.adapterStatus.lockKeyAssigned = key ? 1 : 0;
    info.adapterStatus.lockKeyFailed = key && flag(v, "failed") ? 1 : 0;
    info.adapterStatus.lockKeyRebootRequired = flag(v, "rebootRequired") ? 1 : 0;
    info.lockKeyBinding = key ? static_cast<U8>(bindingCode(text(*key, "binding", "controller")))
                              : static_cast<U8>(KX_CTRL_LOCK_KEY_BINDING_NONE);
}

static CtrlInfoFiller keyState{fillKeyState};

static DcmdRegistration registration{
    {KX_DCMD_CTRL_LOCK_KEY_CREATE, createKey},
    {KX_DCMD_CTRL_LOCK_KEY_REKEY, rekey},
    {KX_DCMD_CTRL_LOCK_KEY_VERIFY_ESCROW, verifyKey},
    {KX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW, keyFromEscrow},
    {KX_DCMD_CTRL_LOCK_KEY_DESTROY, destroyKey},
    {KX_DCMD_CTRL_LOCK_KEY_KEYID_GET, getKeyId},
    {KX_DCMD_CTRL_LOCK_KEY_KEYID_SET, setKeyId},
    {KX_DCMD_CTRL_LOCK_KEY_SUGGEST_PASSPHRASE, suggestKey},
};

}  // namespace

}  // namespace corbelixsim
