// The controller's drive-security key: the requests that create, change,
// verify, recover and destroy it and read or set its key id, the security
// state and capability answers, and the Enterprise Key management section.
//
// Key material (security keys, pass phrases, suggested keys) lives only in
// the caller's string and in the request record on this frame's stack; the
// record is wiped before it goes out of scope and none of it is ever logged.
#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/SecretText.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuPropAccess.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLockKey.h"

namespace {

// A request record that starts as zeros and is wiped however the call ends.
template <typename Record>
struct WipedRecord {
    Record record;
    WipedRecord() { std::memset(&record, 0, sizeof(record)); }
    ~WipedRecord() { secureWipe(&record, sizeof(record)); }
    WipedRecord(const WipedRecord&) = delete;
    WipedRecord& operator=(const WipedRecord&) = delete;
};

struct TextBuffer {
    U8 bytes[KX_LOCK_KEY_ID_BUFFER];
};

// Copies `text` into a zeroed field of maxText + 1 bytes. Text the field
// cannot hold whole is refused rather than cut: a cut key (or one that an
// embedded NUL ends early) would lock drives with a key nobody typed.
bool putText(U8* field, size_t maxText, const std::string& text, const char* what,
             const char* name) {
    if (text.size() > maxText || text.find('\0') != std::string::npos) {
        DEBUG_LOG(WARNING,
                  "AdapterDataOxu::%s - the %s is longer than %u characters or holds a NUL: "
                  "refused, nothing sent",
                  name, what, static_cast<unsigned>(maxText));
        return false;
    }
    std::memcpy(field, text.data(), text.size());
    field[maxText] = 0;
    return true;
}

bool putKeyText(KX_CTRL_LOCK_KEY_PASSPHRASE& field, const std::string& text, const char* what,
                const char* name) {
    return putText(field.passPhrase, KX_LOCK_KEY_TEXT_MAX, text, what, name);
}

DCMD_MBOX keyIdMailbox(U8 byte2 = 0) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.s[0] = KX_LOCK_KEY_ID_CONTROLLER;
    mbox.b[2] = byte2;
    return mbox;
}

}  // namespace

int AdapterDataOxu::lockKeyCommand(const char* name, U32 opcode, const DCMD_MBOX& mbox,
                                   void* record, U32 size, bool filled) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int status = filled ? sendDcmd(opcode, mbox, record, 0, size) : -1;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

int AdapterDataOxu::readKeyText(const char* name, U32 opcode, const DCMD_MBOX& mbox,
                                std::string& out) {
    WipedRecord<TextBuffer> buffer;
    const int status =
        lockKeyCommand(name, opcode, mbox, &buffer.record, sizeof(buffer.record), true);
    if (status == 0) {
        const char* text = reinterpret_cast<const char*>(buffer.record.bytes);
        out.assign(text, strnlen(text, sizeof(buffer.record.bytes)));
    }
    return status;
}

// ---- Key requests ----

int AdapterDataOxu::createLockKey(std::string& securityKey, std::string& passPhrase,
                                  std::string& keyID, U8 isVolKey, int keySetting) {
    const char* name = "createLockKey";
    WipedRecord<KX_CTRL_LOCK_KEY_PARAMS> params;
    KX_CTRL_LOCK_KEY_PARAMS& p = params.record;
    const bool filled = putKeyText(p.lockKeyPassPhrase, securityKey, "security key", name) &&
                        putKeyText(p.secretKey, passPhrase, "pass phrase", name) &&
                        putText(p.keyId, KX_LOCK_KEY_ID_MAX, keyID, "key id", name);
    const U8 byte0 =
        static_cast<U8>((static_cast<unsigned>(isVolKey) << KX_LOCK_KEY_CREATE_VOLATILE_SHIFT) |
                        static_cast<unsigned>(keySetting));
    return lockKeyCommand(name, KX_DCMD_CTRL_LOCK_KEY_CREATE, mailbox(byte0), &p, sizeof(p),
                          filled);
}

int AdapterDataOxu::createLockKeyUseEKMS(int keySettings) {
    WipedRecord<KX_CTRL_LOCK_KEY_PARAMS> params;
    return lockKeyCommand("createLockKeyUseEKMS", KX_DCMD_CTRL_LOCK_KEY_CREATE,
                          mailbox(static_cast<U8>(keySettings)), &params.record,
                          sizeof(params.record), true);
}

int AdapterDataOxu::rekeyLock(std::string& oldpassPhrase) {
    const char* name = "rekeyLock";
    WipedRecord<KX_CTRL_LOCK_KEY_FROM_ESCROW> request;
    const bool filled =
        putKeyText(request.record.lockKeyPassPhrase, oldpassPhrase, "security key", name);
    return lockKeyCommand(name, KX_DCMD_CTRL_LOCK_KEY_REKEY, mailbox(), &request.record,
                          sizeof(request.record), filled);
}

int AdapterDataOxu::RekeyLockKeyinEKMS() {
    WipedRecord<KX_CTRL_LOCK_KEY_FROM_ESCROW> request;
    return lockKeyCommand("RekeyLockKeyinEKMS", KX_DCMD_CTRL_LOCK_KEY_REKEY, mailbox(),
                          &request.record, sizeof(request.record), true);
}

int AdapterDataOxu::verifyLockKey(std::string& securityKey, int keySetting) {
    const char* name = "verifyLockKey";
    WipedRecord<KX_CTRL_LOCK_KEY_FROM_ESCROW> request;
    const bool filled =
        putKeyText(request.record.lockKeyPassPhrase, securityKey, "security key", name);
    return lockKeyCommand(name, KX_DCMD_CTRL_LOCK_KEY_VERIFY_ESCROW,
                          mailbox(static_cast<U8>(keySetting)), &request.record,
                          sizeof(request.record), filled);
}

int AdapterDataOxu::lockKeyFromEscrow(std::string& passPhrase) {
    const char* name = "lockKeyFromEscrow";
    WipedRecord<KX_CTRL_LOCK_KEY_FROM_ESCROW> request;
    const bool filled =
        putKeyText(request.record.lockKeyPassPhrase, passPhrase, "security key", name);
    return lockKeyCommand(name, KX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW, mailbox(), &request.record,
                          sizeof(request.record), filled);
}

int AdapterDataOxu::destroyLockKey() {
    return lockKeyCommand("destroyLockKey", KX_DCMD_CTRL_LOCK_KEY_DESTROY, mailbox(), nullptr, 0,
                          true);
}

int AdapterDataOxu::getKeyID(std::string& keyID, U8 suggestKeyId) {
    return readKeyText("getKeyID", KX_DCMD_CTRL_LOCK_KEY_KEYID_GET, keyIdMailbox(suggestKeyId),
                       keyID);
}

int AdapterDataOxu::setKeyID(std::string& keyID) {
    const char* name = "setKeyID";
    WipedRecord<TextBuffer> buffer;
    const bool filled = putText(buffer.record.bytes, KX_LOCK_KEY_ID_MAX, keyID, "key id", name);
    return lockKeyCommand(name, KX_DCMD_CTRL_LOCK_KEY_KEYID_SET, keyIdMailbox(), &buffer.record,
                          sizeof(buffer.record), filled);
}

// The controller answers with a key it suggests; the argument's name is the
// interface's.
int AdapterDataOxu::getSuggestedSecurityKey(std::string& keyID) {
    return readKeyText("getSuggestedSecurityKey", KX_DCMD_CTRL_LOCK_KEY_SUGGEST_PASSPHRASE,
                       mailbox(), keyID);
}

// ---- Security state and capabilities ----

int AdapterDataOxu::isSecurityEnabled(bool* suportSecurity) {
    return infoAnswer("isSecurityEnabled", suportSecurity,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations.supportSecurity; });
}

int AdapterDataOxu::isEKMSupported(bool* suportEKM) {
    return infoAnswer("isEKMSupported", suportEKM,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations.supportEKM; });
}

int AdapterDataOxu::isLockKeyAssigned(bool* lockKeyStatus) {
    return infoAnswer("isLockKeyAssigned", lockKeyStatus,
                      [](const KX_CTRL_INFO& i) { return i.adapterStatus.lockKeyAssigned; });
}

int AdapterDataOxu::isLockKeyFailed(bool* lockKeyStatus) {
    return infoAnswer("isLockKeyFailed", lockKeyStatus,
                      [](const KX_CTRL_INFO& i) { return i.adapterStatus.lockKeyFailed; });
}

int AdapterDataOxu::isPassPhraseError(bool* Error) {
    return infoAnswer("isPassPhraseError", Error, [](const KX_CTRL_INFO& i) {
        return !i.adapterStatus.lockKeyAssigned || i.adapterStatus.lockKeyFailed;
    });
}

// The flag changes while the controller runs, so the held copy is read anew.
int AdapterDataOxu::islockKeyRebootRequired(bool* lockKeyReboot) {
    kxCtrlInfoPtr_.reset();
    return infoAnswer("islockKeyRebootRequired", lockKeyReboot,
                      [](const KX_CTRL_INFO& i) { return i.adapterStatus.lockKeyRebootRequired; });
}

int AdapterDataOxu::getlockKeyBinding(U8* lockKeyBinding) {
    return infoAnswer("getlockKeyBinding", lockKeyBinding,
                      [](const KX_CTRL_INFO& i) { return i.lockKeyBinding; });
}

int AdapterDataOxu::isSecurityOnJBODSupported(U32* SecurityOnJBODSupported) {
    return infoAnswer(
        "isSecurityOnJBODSupported", SecurityOnJBODSupported,
        [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportSecurityonJBOD; });
}

bool AdapterDataOxu::isVolatileKeySupported() {
    return infoFlag("isVolatileKeySupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportTemporaryKey;
    });
}

bool AdapterDataOxu::isMakersAuthoritysupported() {
    const bool answer = infoFlag("isMakersAuthoritysupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportMakersAuthority;
    });
    DEBUG_LOG(EVERYTHING, "AdapterDataOxu::isMakersAuthoritysupported = %d", answer ? 1 : 0);
    return answer;
}

bool AdapterDataOxu::isThirdPartyDriveLockSupported() {
    const bool answer =
        infoFlag("isThirdPartyDriveLockSupported", false,
                 [](const KX_CTRL_INFO& i) { return i.pdOperations.supportThirdPartyLockStatus; });
    DEBUG_LOG(EVERYTHING, "AdapterDataOxu::isThirdPartyDriveLockSupported = %d", answer ? 1 : 0);
    return answer;
}

bool AdapterDataOxu::isEncryptAlgorithmAES() {
    return infoFlag("isEncryptAlgorithmAES", false,
                    [](const KX_CTRL_INFO& i) { return i.adapterOperations4.supportedEncAlgo; });
}

// ---- BIOS data and controller properties ----

int AdapterDataOxu::getbiosEKMStatus(U8* EKMStatus) {
    return biosRead("getbiosEKMStatus", EKMStatus,
                    [](const KX_BIOS_DATA& b) { return b.EKMStatus; });
}

int AdapterDataOxu::getUseFDEOnlyEncrypt(U32* useFDEOnlyEncrypt) {
    return getProp("getUseFDEOnlyEncrypt", PropLog::Plain, useFDEOnlyEncrypt,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.useFdeOnly; });
}

int AdapterDataOxu::setUseFDEOnlyEncrypt(U32* useFDEOnlyEncrypt) {
    return setProp("setUseFDEOnlyEncrypt", PropLog::Plain, useFDEOnlyEncrypt,
                   [useFDEOnlyEncrypt](KX_CTRL_PROP& p) {
                       p.OnOffProperties.useFdeOnly = *useFDEOnlyEncrypt & 1;
                   });
}

// These settings have no field in the property record; the answer is only
// whether the properties can be read.
int AdapterDataOxu::propertiesReadable(const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int status = getKxCtlrProp();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

int AdapterDataOxu::getSecurityKeyPerPD(U32*) {
    return propertiesReadable("getSecurityKeyPerPD");
}

int AdapterDataOxu::setSecurityKeyPerPD(U32*) {
    return propertiesReadable("setSecurityKeyPerPD");
}

int AdapterDataOxu::getSecureAllPDs(U32*) {
    return propertiesReadable("getSecureAllPDs");
}

int AdapterDataOxu::setSecureAllPDs(U32*) {
    return propertiesReadable("setSecureAllPDs");
}

// ---- Enterprise Key management section ----

int AdapterDataOxu::getSecureEKMSDetails(json::Object& objResp) {
    using adapterreport::text;
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    const bool ekm = kxCtrlInfoPtr_->adapterOperations.supportEKM != 0;
    objResp["Capability"] = text(ekm ? "Supported" : "Not Supported");
    if (!ekm)
        return 0;
    status = getBIOSData();
    if (status != 0)
        return status;
    const U8 ekmStatus = kxBiosDataPtr_->EKMStatus;
    objResp["Boot Agent"] =
        text((ekmStatus & KX_BIOS_EKM_BOOT_AGENT_MASK) != 0 ? "Available" : "Not Available");
    objResp["Configured"] =
        text(kxCtrlInfoPtr_->lockKeyBinding == KX_CTRL_LOCK_KEY_BINDING_EKMS ? "Yes" : "No");
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSecureEKMSDetails retcode = %d %d", status,
              ekmStatus);
    return 0;
}
