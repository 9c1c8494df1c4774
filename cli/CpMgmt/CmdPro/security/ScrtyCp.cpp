// The drive-security key processor: the verb picks create, change, key id,
// key-management server, delete or compare; every branch ends with one
// result row under "Controller Properties" (success) or as detailed status
// (failure). A run whose block says "Failure" never ends with status 0, and
// no key or pass phrase reaches the log, a row or the description.
#include "cli/CpMgmt/CmdPro/security/ScrtyCp.h"

#include <strings.h>

#include <string>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLockKey.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr int kOemFwb = 2;  // the OEM whose controllers take the pass phrase as the key
// The create modes are handed to the adapter as the last argument of createLockKey: kCreate for a
// first key, kCreateForRekey for a new key that a second call must still apply. kCreateFromServer
// goes to createLockKeyUseEKMS instead.
constexpr U8 kCreate = 0;
constexpr U8 kCreateForRekey = KX_LOCK_KEY_CREATE_FOR_REKEY;
constexpr int kCreateFromServer = KX_LOCK_KEY_CREATE_EKMS;
constexpr size_t kMinKeyText = 8;

const char kSetSecurity[] = "Set Security";
const char kSuccess[] = "Success";

// Statuses of the adapter's reads: a read that fails answers false. The
// answer is taken by reference, so it is read only after the call that
// fills it, whichever argument is evaluated first.
bool flag(int status, const bool& value) {
    return status == 0 && value;
}

// Null when there is no processor or no controller behind it; adapterOf accepts that null and
// turns it into status -1.
RaidManager* managerOf(CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    return controller ? RaidManager::getInstance(controller) : nullptr;
}

// Returns an adapter exactly when *status is 0. A missing manager, a failing read and a read that
// succeeds without an adapter all give null with a nonzero status, so callers may return *status
// as an error without testing it again.
Adapter* adapterOf(RaidManager* rm, bool initialize, int* status) {
    Adapter* adapter = nullptr;
    if (!rm) {
        *status = -1;
        return nullptr;
    }
    if (initialize)
        rm->initialize();
    *status = rm->getAdapter(&adapter);
    if (*status == 0 && !adapter)
        *status = -1;
    return *status == 0 ? adapter : nullptr;
}

}  // namespace

ScrtyCp::ScrtyCp() = default;

ScrtyCp* ScrtyCp::create(U16 ctlType) {
    return createForRaidController<ScrtyCp>(ctlType);
}

// The list is allocated here and handed to the caller; this class keeps no pointer to it.
ArrayList<unsigned short>* ScrtyCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_SCRTY);
    return ids;
}

// The shape of the row follows `status` alone. On 0 the message stands under "Result"; otherwise
// "Result" is "-" and the message and code go to "ErrMsg" and "ErrCd".
void ScrtyCp::formOpStat(U8 ctrl, int status, std::string method, std::string message,
                         json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(ctrl));
    row["Method"] = json::String(method);
    if (status == 0) {
        row["Result"] = json::String(message);
        return;
    }
    row["Result"] = json::String("-");
    row["ErrMsg"] = json::String(message);
    row["ErrCd"] = json::Number(static_cast<long>(status));
}

// `failure` picks the list and `status` picks the row's shape, and the two may differ: runDelete
// adds a failure with status 0 when no key exists, which gives a failure row with its text under
// "Result" and no error code. method_ must be set before the call, since it is copied into the
// row.
void ScrtyCp::addRow(bool failure, int status, const std::string& message) {
    json::Object row;
    formOpStat(getctrlId(), status, method_, message, row);
    if (failure) {
        failureRows_.Insert(row);
        failed_ = true;
    } else {
        successRows_.Insert(row);
    }
}

// Ends a run before the firmware has been asked to change anything. A refusal may carry status 0,
// when the read worked but its answer was no; it then returns -1, so the caller still sees a
// failure.
int ScrtyCp::refuse(int status, const std::string& message, const std::string& description) {
    addRow(true, status, message);
    arrStat = failureRows_;
    handleOuput(1, description);
    DEBUG_LOG(3, "Exiting ScrtyCp::process refused status=%d", status);
    return status != 0 ? status : -1;
}

// Both lists are handed over here, so rows have to be added before this call. The success member
// is left out when there is no success row.
int ScrtyCp::finish(int status) {
    arrStat = failureRows_;
    if (!successRows_.Empty())
        objObj["Controller Properties"] = successRows_;
    handleOuput(failed_ ? 1 : 0, "");
    // The firmware may have said 0 to a step whose answer still failed the
    // command (no key to delete, no boot agent): the status agrees with the
    // block.
    const int result = failed_ && status == 0 ? -1 : status;
    DEBUG_LOG(3, "Exiting ScrtyCp::process status=%d", result);
    return result;
}

// Needs a length from kMinKeyText to KX_LOCK_KEY_TEXT_MAX and one character from each of four
// classes. "Abcdef1!" has 8 characters and passes; "Abcdefg1" has the length but no special
// character and fails. `name` labels the log lines, so pass a field name and never the text
// itself.
bool ScrtyCp::validatePasswordStrength(const std::string& text, const char* name) {
    DEBUG_LOG(3, "Entering ScrtyCp::validatePasswordStrength %s", name);
    if (text.size() < kMinKeyText || text.size() > KX_LOCK_KEY_TEXT_MAX) {
        DEBUG_LOG(4, "ScrtyCp::validatePasswordStrength %s has a wrong length", name);
        return false;
    }
    bool digit = false, lower = false, upper = false, special = false;
    // The bytes are read as unsigned so that those from 0x80 up compare as 128 to 254 and count as
    // special; as signed values they could be negative and miss that range. A space, a control
    // character, 0x7F and 0xFF add to the length but belong to no class.
    for (unsigned char c : text) {
        if (c >= 0x30 && c <= 0x39)
            digit = true;
        else if (c >= 0x61 && c <= 0x7A)
            lower = true;
        else if (c >= 0x41 && c <= 0x5A)
            upper = true;
        else if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
                 (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E) || (c >= 0x80 && c <= 0xFE))
            special = true;
    }
    const bool strong = digit && lower && upper && special;
    DEBUG_LOG(4, "ScrtyCp::validatePasswordStrength %s strong=%d", name, strong ? 1 : 0);
    return strong;
}

// Checks the members gathered by process and sends nothing. The key id is limited in length only,
// while the key must also be strong, so an empty key fails here.
int ScrtyCp::commonCrtChgSecurityKey(ParsedObject*, int oem) {
    DEBUG_LOG(3, "Entering ScrtyCp::commonCrtChgSecurityKey oem=%d", oem);
    if (strKeyid.size() > KX_LOCK_KEY_ID_MAX)
        return -1;
    if (!validatePasswordStrength(securityKey.text(), "Security Key"))
        return -1;
    // For this OEM runSet has already copied a given pass phrase into securityKey, so the check
    // above has covered it.
    if (oem == kOemFwb)
        return 0;
    // A pass phrase is optional: an empty one is accepted, a given one must meet the same rule as
    // the key.
    if (!passPhraseTemp.empty() && !validatePasswordStrength(passPhraseTemp.text(), "Passphrase"))
        return -1;
    return 0;
}

int ScrtyCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ScrtyCp::process");
    // Results of an earlier run are dropped before the first exit, so old rows or a leftover
    // failure mark cannot colour this one.
    useEkms = false;
    failed_ = false;
    changeStep_ = 0;
    successRows_ = json::Array();
    failureRows_ = json::Array();

    int status = 0;
    // The pointer is kept for runSet, runDelete and runCompare, which use it without a null test.
    // They must therefore run only after this check.
    adapter_ = adapterOf(managerOf(cpControllerPtr), true, &status);
    if (!adapter_) {
        DEBUG_LOG(3, "Exiting ScrtyCp::process no adapter status=%d", status);
        return handleOuput(-1, "Failed to communicate with the Controller.");
    }
    // Must be read before the attribute loop, which refuses a volatile-key option on the strength
    // of it.
    isVolKeySupp = adapter_->isVolatileKeySupported();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    int oem = -1;
    // An unreadable OEM becomes -1, which differs from kOemFwb, so the general key rules apply.
    if (adapter_->getOem(&oem) != 0)
        oem = -1;
    DEBUG_LOG(4, "ScrtyCp::process verb=%d oem=%d volatileKeys=%d", verb, oem,
              isVolKeySupp ? 1 : 0);

    // Stands in when the object is not a command or has no attributes: the loop then runs zero
    // times. It is declared ahead of the adapter so that it outlives it.
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    // The loop gathers options and refuses bad ones; no key is set, deleted or compared until the
    // switch on the verb after it. A plain option given twice keeps its last value.
    for (int i = 0; i < attrs.count(); ++i) {
        KeyValue* kv = attrs[static_cast<unsigned>(i)];
        if (!kv)
            continue;
        switch (kv->getKey()) {
            case TOKEN_SECURITYKEY:
                securityKey.assign(kv->getstringref());
                break;
            case TOKEN_OLDSECURITYKEY:
                oldSecurityKey.assign(kv->getstringref());
                break;
            case TOKEN_PASSPHRASE:
                passPhraseTemp.assign(kv->getstringref());
                break;
            case TOKEN_KEYID:
                strKeyid = kv->getstringref();
                break;
            case TOKEN_VOLATILEKEY:
                if (!isVolKeySupp) {
                    DEBUG_LOG(3, "Exiting ScrtyCp::process volatile keys not supported");
                    return handleOuput(-1, "VolatileKey is not supported");
                }
                // The case of the letters does not matter. A value other than "ON" leaves the flag
                // as it was and is not reported.
                if (strcasecmp(kv->getstringref().c_str(), "ON") == 0)
                    isVolKey = true;
                break;
            case TOKEN_FILEPATH: {
                KeyValue* first = attrs.get(TOKEN_FILEPATH, 0);
                const std::string path = first ? first->getstringref() : std::string();
                if (path.empty()) {
                    DEBUG_LOG(3, "Exiting ScrtyCp::process no key file name");
                    return handleOuput(-1, "key file name is missing");
                }
                // The second argument tells the file reader whether the keys are meant for a
                // compare or for another verb. A refused file ends the run before the verb is
                // looked at.
                if (processTokenFile(path, verb == TOKEN_COMPARE) != 0) {
                    DEBUG_LOG(3, "Exiting ScrtyCp::process key file refused");
                    return -1;
                }
                break;
            }
            case TOKEN_USE_EKMS:
                useEkms = true;
                break;
            default:
                break;
        }
    }
    DEBUG_LOG(4, "ScrtyCp::process key=%d oldKey=%d passphrase=%d keyId=%d volatile=%d ekms=%d",
              securityKey.empty() ? 0 : 1, oldSecurityKey.empty() ? 0 : 1,
              passPhraseTemp.empty() ? 0 : 1, strKeyid.empty() ? 0 : 1, isVolKey ? 1 : 0,
              useEkms ? 1 : 0);

    switch (verb) {
        case TOKEN_SET:
            return runSet(cpControllerPtr, oem);
        case TOKEN_DELETE:
            return runDelete();
        case TOKEN_COMPARE:
            return runCompare();
        // A verb handled by none of the cases adds no row and ends with status 0.
        default:
            return finish(0);
    }
}

// The order of the tests decides what the command means: security state, key already present,
// server key, pass phrase as key, key id alone, key change, and last a first key. Each branch
// returns, so a test moved up or down changes which request wins.
int ScrtyCp::runSet(CpController* cpControllerPtr, int oem) {
    method_ = kSetSecurity;
    bool enabled = false;
    const int status = adapter_->isSecurityEnabled(&enabled);
    // `status` may be 0 here, when the read worked and security is off; refuse turns that into -1.
    // Past this point it is known to be 0.
    if (!flag(status, enabled))
        return refuse(status, "Security Not Enabled");
    bool assigned = false;
    // A controller that has a key accepts a further set only with the old key, to change it, or
    // with a key id. If the assigned state cannot be read, flag answers false and the run goes on,
    // leaving the decision to the firmware.
    if (flag(adapter_->isLockKeyAssigned(&assigned), assigned) && oldSecurityKey.empty() &&
        strKeyid.empty())
        return refuse(status, "FW Already Has Key");
    // Comes before the key checks because this path uses none of the typed key, pass phrase or key
    // id.
    if (useEkms)
        return setSecurityKeyUsingEkms(cpControllerPtr);

    if (oem == kOemFwb && !passPhraseTemp.empty()) {
        // This controller takes the pass phrase as the key; a different key
        // typed beside it would otherwise be dropped without a word.
        if (!securityKey.empty() && securityKey != passPhraseTemp) {
            const char text[] = "Security key and passphrase differ; this controller uses the "
                                "passphrase as the security key";
            return refuse(-1, text, text);
        }
        // Has to happen before the key-id test below: otherwise a pass phrase given with a key id
        // would leave securityKey empty, and the run would change just the id.
        securityKey.assign(passPhraseTemp);
    }

    // A key id without a key changes the id alone and skips the strength rules, as there is no key
    // to judge.
    if (securityKey.empty() && !strKeyid.empty()) {
        method_ = "set Keyid";
        if (strKeyid.size() > KX_LOCK_KEY_ID_MAX)
            return refuse(status, "KeyId Wrong Length");
        // The length was checked just above, so the id reaches the adapter whole.
        const int s = adapter_->setKeyID(strKeyid);
        DEBUG_LOG(4, "ScrtyCp::runSet setKeyID status=%d", s);
        addRow(s != 0, s, s != 0 ? getfwerrordescription(s) : kSuccess);
        return finish(s);
    }

    // A key, pass phrase or key id too long for its field fails these
    // checks too, so nothing is ever cut to fit.
    if (commonCrtChgSecurityKey(nullptr, oem) != 0)
        return refuse(-1, "Invalid Key", "Invalid Key");
    // The old key passes no strength rule; cut to its field it could still
    // match the key in force, so a longer one is refused here.
    if (oldSecurityKey.size() > KX_LOCK_KEY_TEXT_MAX) {
        const char text[] = "Old security key is longer than 32 characters";
        return refuse(-1, text, text);
    }

    // An old key turns the request into a change. It is tested after the new key has passed its
    // rules, so a weak new key never starts the two-step change.
    if (!oldSecurityKey.empty()) {
        method_ = "update Key";
        const int s = handleChangeSecurityKey(cpControllerPtr);
        // changeStep_ is set by the call above and tells the two failures apart: 2 means the new
        // key was created but not applied, so the user is told which key is still in force.
        DEBUG_LOG(4, "ScrtyCp::runSet change status=%d step=%d", s, changeStep_);
        if (s == 0)
            addRow(false, 0, kSuccess);
        else if (changeStep_ == 2)
            addRow(true, s,
                   "rekeyLock failed; the new security key was created but not applied, the "
                   "old security key stays in force");
        else
            addRow(true, s, "rekeyLock failed");
        return finish(s);
    }

    method_ = "set Key";
    // First key for this controller: one call with kCreate is enough, and no rekey follows. The
    // pass phrase and key id may be empty.
    const int s = adapter_->createLockKey(securityKey.text(), passPhraseTemp.text(), strKeyid,
                                          isVolKey ? 1 : 0, kCreate);
    DEBUG_LOG(4, "ScrtyCp::runSet createLockKey status=%d", s);
    addRow(s != 0, s, s != 0 ? "createLockKey failed" : kSuccess);
    return finish(s);
}

// Changes the key in two steps: create the new key in rekey mode, then apply it. changeStep_
// becomes 1 when the run stops before or at the create and 2 when the apply fails; on success it
// keeps the 0 set by process. runSet words its message from it, so a new exit here must set it
// too.
int ScrtyCp::handleChangeSecurityKey(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ScrtyCp::handleChangeSecurityKey");
    SecretText oldKey;
    oldKey.assign(oldSecurityKey);
    int status = 0;
    Adapter* adapter = adapterOf(managerOf(cpControllerPtr), true, &status);
    if (!adapter) {
        changeStep_ = 1;
        return status;
    }
    // The binding is read before the new key is created, so the choice below rests on the state of
    // the old key. An unreadable binding counts as none, which leads to the rekey with the typed
    // old key.
    U8 binding = KX_CTRL_LOCK_KEY_BINDING_NONE;
    if (adapter->getlockKeyBinding(&binding) != 0)
        binding = KX_CTRL_LOCK_KEY_BINDING_NONE;
    status = adapter->createLockKey(securityKey.text(), passPhraseTemp.text(), strKeyid,
                                    isVolKey ? 1 : 0, kCreateForRekey);
    if (status != 0) {
        changeStep_ = 1;
        DEBUG_LOG(3, "Exiting ScrtyCp::handleChangeSecurityKey create status=%d", status);
        return status;
    }
    // A key bound to the server is applied by a call that takes no old key, so the typed one is
    // not used there. With other bindings the old key is passed along.
    status = binding == KX_CTRL_LOCK_KEY_BINDING_EKMS ? adapter->RekeyLockKeyinEKMS()
                                                      : adapter->rekeyLock(oldKey.text());
    if (status != 0)
        changeStep_ = 2;
    DEBUG_LOG(3, "Exiting ScrtyCp::handleChangeSecurityKey binding=%d status=%d", binding,
              status);
    return status;
}

// Creates the key through the key-management server. Server support and the boot agent are both
// checked first, so the create call is sent only when both answers are good.
int ScrtyCp::setSecurityKeyUsingEkms(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ScrtyCp::setSecurityKeyUsingEkms");
    method_ = "Set Security using EKMS";
    int status = 0;
    // No second initialize: process has already done it for this controller in the same run.
    Adapter* adapter = adapterOf(managerOf(cpControllerPtr), false, &status);
    if (!adapter)
        return refuse(-1, "Failed to communicate with the Controller.");
    bool supported = false;
    // A failing read counts as not supported.
    if (!flag(adapter->isEKMSupported(&supported), supported))
        return refuse(-1, "External Key Management Server is not supported");
    status = 0;
    // Starts at 0 and returns to 0 when the read fails, so an unreadable BIOS state is handled as
    // no boot agent and the create is not sent.
    U8 bios = 0;
    if (adapter->getbiosEKMStatus(&bios) != 0)
        bios = 0;
    if ((bios & KX_BIOS_EKM_BOOT_AGENT_MASK) == 0) {
        addRow(true, -1, "Invalid BIOS EKM status");
        // `status` is 0 here, but the failure row just added makes finish return -1.
        return finish(status);
    }
    status = adapter->createLockKeyUseEKMS(kCreateFromServer);
    DEBUG_LOG(4, "ScrtyCp::setSecurityKeyUsingEkms create status=%d bios=%d", status, bios);
    if (status != 0) {
        // Not every status has to come with a description; the fallback keeps the row from
        // carrying an empty message.
        const std::string text = getfwerrordescription(status);
        addRow(true, status, text.empty() ? "Failed" : text);
        return finish(status);
    }
    // The key exists by now, so a failing reboot query does not fail the run: it only drops the
    // reboot notice and reports plain success.
    bool reboot = false;
    if (flag(adapter->islockKeyRebootRequired(&reboot), reboot))
        addRow(false, 0, "Please reboot the system for the changes to take effect");
    else
        addRow(false, 0, kSuccess);
    return finish(0);
}

int ScrtyCp::runDelete() {
    // Left empty for the first check, so a refusal for disabled security shows a blank method; the
    // name is set once there is something to delete.
    method_ = "";
    bool enabled = false;
    if (!flag(adapter_->isSecurityEnabled(&enabled), enabled))
        return refuse(0, "Security Not Enabled");
    method_ = "delete Key";
    bool assigned = false;
    // A failed read is reported the same way as a missing key, and destroyLockKey is not called in
    // either case.
    if (!flag(adapter_->isLockKeyAssigned(&assigned), assigned)) {
        addRow(true, 0, "There is no Security key");
        // The 0 becomes -1 in finish, because the row above is a failure.
        return finish(0);
    }
    const int s = adapter_->destroyLockKey();
    DEBUG_LOG(4, "ScrtyCp::runDelete destroyLockKey status=%d", s);
    if (s != 0) {
        const std::string text = getfwerrordescription(s);
        addRow(true, s, text.empty() ? "Delete security key failed" : text);
    } else {
        addRow(false, 0, kSuccess);
    }
    return finish(s);
}

// Changes nothing on the controller. The strength rules are left out, so a weak or empty key still
// goes to the firmware, whose status decides; only the upper length is checked here.
int ScrtyCp::runCompare() {
    method_ = "compare Key";
    // The firmware compares the field it is given; a longer key would be
    // compared cut and could match a key nobody typed.
    if (securityKey.size() > KX_LOCK_KEY_TEXT_MAX) {
        const char text[] = "Security key is longer than 32 characters";
        return refuse(-1, text, text);
    }
    const int s = adapter_->verifyLockKey(securityKey.text(), 0);
    DEBUG_LOG(4, "ScrtyCp::runCompare verifyLockKey status=%d", s);
    // One status sets the list, the code and the text, so a mismatch and any other firmware error
    // differ only by code and description.
    addRow(s != 0, s, s != 0 ? getfwerrordescription(s) : kSuccess);
    return finish(s);
}
