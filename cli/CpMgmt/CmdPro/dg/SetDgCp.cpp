// The disk-group settings processor. Each addressed group's result is a row;
// one group's refusal never stops the others.
#include "cli/CpMgmt/CmdPro/dg/SetDgCp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/dg/DgNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Which dedicated hot spares go along with a transport-ready group.
constexpr U32 kWithAllSpares = 0;
// Given to TransportDG when neither exclusive nor shared spares are to go along.
constexpr U32 kWithNoSpares = 1;
// Given to TransportDG when exclusive spares go along and shared ones stay.
constexpr U32 kWithExclusiveSpares = 2;

Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

// The format must hold exactly one %s, which takes the word for a disk group. A text longer than
// 199 characters is cut.
std::string withDgWord(const char* format) {
    char text[200];
    std::snprintf(text, sizeof(text), format, words()->STR_DG_OBJ);
    return text;
}

// A missing attribute reads as 0, so callers that must tell it from a given value ask count()
// first.
U32 valueOf(KeyValueAdapter& attrs, int token) {
    KeyValue* kv = attrs.get(token, 0);
    return kv ? static_cast<U32>(*kv) : 0;
}

// A dedicated spare of the group's first array that serves this group alone.
bool hasExclusiveSpare(ReArrayList* arrays, U8 dg) {
    ArrayList<Spare*>* spares = nullptr;
    // When the spares cannot be read the answer is false, as if there were none.
    if (!arrays || arrays->getCount() == 0 || !arrays->get(0) ||
        arrays->get(0)->getSpareList(&spares) != 0 || !spares)
        return false;
    for (U16 i = 0; i < spares->getCount(); ++i) {
        PhysicalDevice* pd = nullptr;
        if (!spares->get(i) || spares->get(i)->getPd(&pd) != 0 || !pd)
            continue;
        // A new list for each drive, so that groups collected for one spare are not counted for
        // the next.
        ArrayList<unsigned char> served(4);
        pd->getDedicatedDGList(&served);
        // For group 2, a spare serving only group 2 matches; one serving groups 2 and 3 is shared
        // and does not.
        if (served.getCount() == 1 && served.get(0) == dg)
            return true;
    }
    return false;
}

}  // namespace

SetDgCp* SetDgCp::create(U16 ctlType) {
    return createForRaidController<SetDgCp>(ctlType);
}

ArrayList<unsigned short>* SetDgCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SET_DG_PROPERTY);
    return ids;
}

int SetDgCp::returnStatus(int retCode, std::string opStat) {
    DEBUG_LOG(3, "Entering SetDgCp::returnStatus");
    setError(retCode,
             settledDescription(retCode, opStat, "Set Security Succeeded", "Set Security Failed"));
    return retCode;
}

std::string SetDgCp::getLegends() {
    return isOEMzr ? "DG=Arrays\n" : "DG=Drive Group\n";
}

void SetDgCp::crtDtldStatus(U32 dg, std::string property, std::string value, int retVal,
                            std::string text, json::Object& row) {
    row.Clear();
    row["DG"] = json::Number(static_cast<long>(dg));
    // Empty texts are shown as "-", which also covers a command that names none of the three
    // settings.
    row["Property"] = json::String(property.empty() ? "-" : property);
    row["Value"] = json::String(value.empty() ? "-" : value);
    row["Status"] = json::String(retVal != 0 ? "Failed" : "Success");
    row["Description"] = json::String(text);
}

// Records the row and two marks for the end of process: rowsMade_ chooses the legend, and failed_,
// once set, decides the final status. It leaves text_ alone, so each caller has to set or clear
// that itself.
void SetDgCp::addRow(U32 dg, const std::string& property, const std::string& value, int retVal,
                     const std::string& text) {
    json::Object row;
    crtDtldStatus(dg, property, value, retVal, text, row);
    arrStat.Insert(row);
    rowsMade_ = true;
    if (retVal != 0)
        failed_ = true;
}

// Applies one setting to each addressed group through the group's first virtual drive. The apply
// methods send the command and add the rows; process then derives the overall status from the
// marks those rows left.
int SetDgCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SetDgCp::process");
    // Cleared for each run, since rows of an earlier one would otherwise decide this one's legend
    // and status.
    failed_ = rowsMade_ = false;
    text_.clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!cmd || !rm)
        return returnStatus(255, "");
    rmPtr_ = rm;
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    const std::vector<DiskGroup*> groups = dgnumbers::numberedGroupList(rm);
    KeyValue* first = attrs.get(TOKEN_OBJ_DG, 0);
    const bool all = first && first->getIntValue() == static_cast<int>(dgnumbers::kAllGroups);
    const U8 count = static_cast<U8>(all ? groups.size() : attrs.count(TOKEN_OBJ_DG));
    // Follows the same order of preference as the calls at the end of the loop: security, then
    // hide, then transport. The two must stay in step, or error rows would name a setting other
    // than the one applied.
    const char* property = attrs.count(TOKEN_SECURITY) ? "Security"
                           : attrs.count(TOKEN_HIDE)   ? "Hidden"
                           : attrs.count(TOKEN_TRANSPORT) ? "Transport"
                                                          : "";
    DEBUG_LOG(4, "SetDgCp groups=%zu count=%d property=%s", groups.size(), count, property);
    for (U8 i = 0; i < count; ++i) {
        // The number typed, whole: cut to its 8 bits, 256 would be group 0.
        U32 typed = i;
        if (!all) {
            KeyValue* given = attrs.get(TOKEN_OBJ_DG, i);
            typed = given ? given->getIntValue() : 0;
        }
        // The number is judged before it is cut to a U8 and used as an index: with three groups, 3
        // gets a failed row and the loop goes on.
        if (typed >= groups.size() || typed > 0xFF) {
            // Kept in text_ as well as in the row, so it reaches the final output unless a later
            // group replaces or clears it.
            text_ = withDgWord("%s does not exist");
            addRow(typed, property, "-", -1, text_);
            continue;
        }
        const U8 n = static_cast<U8>(typed);
        ReArrayList* arrays = dgnumbers::arraysOf(groups[n]);
        VirtualDisk* vd = dgnumbers::firstVdOf(arrays);
        // Every setting is sent through a virtual drive, so a group without one is passed over and
        // adds no row.
        if (!vd)
            continue;
        // Matters only to applyTransport, which refuses one choice of spares because of it.
        const bool exclusiveSpare = hasExclusiveSpare(arrays, n);
        Adapter* adapter = nullptr;
        if (rm->getAdapter(&adapter) != 0 || !adapter) {
            // Without the controller's facade no setting can be judged.
            addRow(n, property, "-", -1, "Failed to communicate with the Controller.");
            // The row already carries the message; clearing keeps a text from an earlier group out
            // of the final output.
            text_.clear();
            continue;
        }
        if (attrs.count(TOKEN_SECURITY))
            applySecurity(n, vd, valueOf(attrs, TOKEN_SECURITY));
        else if (attrs.count(TOKEN_HIDE))
            applyHidden(n, vd, adapter, valueOf(attrs, TOKEN_HIDE));
        else if (attrs.count(TOKEN_TRANSPORT))
            applyTransport(n, vd, adapter, valueOf(attrs, TOKEN_TRANSPORT), attrs, exclusiveSpare);
    }
    // When no group produced a row there is nothing for a legend to explain, and the legacy writer
    // gets a plain message instead.
    if (rowsMade_)
        objObj["Legacy Message"] = json::String(getLegends());
    else if (json::WriterFactory::getWriterType() == json::WriterFactory::LegacyWriter)
        objObj["Legacy Message"] = json::String("No diskgroups found");
    // text_ is whatever the last handled group left. With three groups and security on, the
    // numbers 9 and then 0 can end with "Success" here while failed_ is true from the first row.
    handleOuput(failed_ ? 1 : 0, text_);
    DEBUG_LOG(3, "Exiting SetDgCp::process failed=%d", failed_ ? 1 : 0);
    // A single failed row is enough for -1; settings already accepted by other groups are not
    // taken back.
    if (failed_)
        return returnStatus(-1, "Some of the mentioned drive groups doesn't support specified property");
    return returnStatus(0, "");
}

// Turning security on is the only request sent to the drive. Turning it off is answered with a
// failed row, and any other value leaves no row at all.
void SetDgCp::applySecurity(U8 dg, VirtualDisk* vd, U32 value) {
    if (value == TOKEN_ON) {
        const int status = vd->LdMakeSecure();
        DEBUG_LOG(4, "SetDgCp DG %d secure status=%d", dg, status);
        if (status != 0) {
            const std::string text = getfwerrordescription(status);
            addRow(dg, "Security", "On", status, text.empty() ? "Failed to enable security" : text);
            text_.clear();
        } else {
            // The one success text that process passes on; the hide and transport settings leave
            // text_ empty.
            text_ = "Success";
            addRow(dg, "Security", "On", 0, text_);
        }
    } else if (value == TOKEN_OFF) {
        addRow(dg, "Security", "Off", -1, "disabling security is not supported");
        text_.clear();
    }
}

void SetDgCp::applyHidden(U8 dg, VirtualDisk* vd, Adapter* adapter, U32 value) {
    const bool hide = value == TOKEN_ON;
    // A value that is neither on nor off ends here without a row.
    if (!hide && value != TOKEN_OFF)
        return;
    // Support is asked of the adapter first, so an unsupported request never reaches the drive.
    if (!adapter->isLDHideSupported()) {
        addRow(dg, "Hidden", hide ? "on" : "off", -1,
               withDgWord(hide ? "Hide %s not Supported" : "UnHide %s not Supported"));
        text_.clear();
        return;
    }
    const int status = hide ? vd->HideDG() : vd->UnHideDG();
    DEBUG_LOG(4, "SetDgCp DG %d %s status=%d", dg, hide ? "hide" : "unhide", status);
    const char* shown = hide ? "On" : "Off";
    if (status != 0) {
        const std::string text = getfwerrordescription(status);
        addRow(dg, "Hidden", shown, status,
               !text.empty() ? text : hide ? "Failed to hide" : "Failed to unhide");
    } else {
        addRow(dg, "Hidden", shown, 0, hide ? "hide success" : "unhide success");
        // Set only once the change was accepted; a refused request leaves it as it was.
        SplFlag = true;
    }
    text_.clear();
}

// Sends a group into or out of the transport-ready state. For the way in, the two spare attributes
// are reduced to one option for TransportDG; the way out ignores them.
void SetDgCp::applyTransport(U8 dg, VirtualDisk* vd, Adapter* adapter, U32 value,
                             KeyValueAdapter& attrs, bool exclusiveSpare) {
    if (value != TOKEN_ON && value != TOKEN_OFF)
        return;
    if (!adapter->isTransportReadySupported()) {
        addRow(dg, "Transport", "-", -1, withDgWord("Transport %s is not Supported"));
        text_.clear();
        return;
    }
    int status = 0;
    if (value == TOKEN_ON) {
        // With neither attribute given, both kinds of spares go along.
        bool exclusive = true, shared = true;
        const bool givenExclusive = attrs.count(TOKEN_EXCLUSIVE_DHSP) != 0;
        const bool givenShared = attrs.count(TOKEN_SHARED_DHSP) != 0;
        // Naming either attribute makes the choice explicit, and the one left out counts as off:
        // exclusive on by itself gives exclusive true and shared false, hence
        // kWithExclusiveSpares.
        if (givenExclusive || givenShared) {
            exclusive = givenExclusive && valueOf(attrs, TOKEN_EXCLUSIVE_DHSP) == TOKEN_ON;
            shared = givenShared && valueOf(attrs, TOKEN_SHARED_DHSP) == TOKEN_ON;
        }
        // Remains in force when both kinds are wanted, and also when only shared ones are and the
        // group has no exclusive spare, since leaving those out then makes no difference.
        U32 option = kWithAllSpares;
        if (!exclusive && !shared)
            option = kWithNoSpares;
        else if (exclusive && !shared)
            option = kWithExclusiveSpares;
        else if (!exclusive && shared && exclusiveSpare) {
            // None of the three options means shared spares alone, so with an exclusive spare
            // present the request is refused before anything is sent.
            addRow(dg, "Transport", "ON", -1, "Invalid option given, Exclusive hotspares present.");
            text_.clear();
            return;
        }
        status = vd->TransportDG(option);
        DEBUG_LOG(4, "SetDgCp DG %d transport option=%u status=%d", dg, option, status);
        if (status != 0) {
            const std::string text = getfwerrordescription(status);
            addRow(dg, "Transport", "ON", status,
                   text.empty() ? withDgWord("Failed to transport %s") : text);
        } else {
            addRow(dg, "Transport", "ON", 0, withDgWord("Transport %s success"));
            SplFlag = true;
        }
    } else {
        status = vd->TransportClearDG();
        DEBUG_LOG(4, "SetDgCp DG %d transport clear status=%d", dg, status);
        if (status != 0) {
            const std::string text = getfwerrordescription(status);
            addRow(dg, "Transport", "OFF", status,
                   text.empty() ? "Failed to clear Transport " : text);
        } else {
            addRow(dg, "Transport", "OFF", 0, "Transport Clear success");
            SplFlag = true;
        }
    }
    // Whatever the outcome, its text is in the row, so process gets none to pass on.
    text_.clear();
}
