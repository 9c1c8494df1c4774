// The GUIDs a controller of a high-availability pair gives its virtual
// drives, so that both nodes name a shared drive alike.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimJson.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Two hex digits for each byte of the GUID.
constexpr size_t kGuidDigits = 2 * sizeof(KX_LD_GUID::guid);

// Returns -1 for anything but a hex digit, which checkVdGuids uses to refuse a text; either case
// is accepted.
int hexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// ldGetGuidList relies on what is checked here: it reads the digits without testing their number
// or their values again.
void checkVdGuids(const Json& value, const std::string& where) {
    if (!value.is_array())
        throw ScenarioError(where + ": a list of { targetId, guid }");
    for (size_t i = 0; i < value.size(); ++i) {
        const Json& entry = value[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!entry.is_object() || !entry.contains("targetId") || !entry.contains("guid"))
            throw ScenarioError(at + ": needs targetId and guid");
        // The id has to fit the U8 it is cast to in the list entry.
        if (num(entry, "targetId") > 0xFF)
            throw ScenarioError(at + ".targetId: 0 to 255");
        const Json& guid = entry["guid"];
        // The length is checked before the digits, so both faults give the same message.
        if (!guid.is_string() || guid.get<std::string>().size() != kGuidDigits)
            throw ScenarioError(at + ".guid: " + std::to_string(kGuidDigits) + " hex digits");
        for (char ch : guid.get<std::string>())
            if (hexValue(ch) < 0)
                throw ScenarioError(at + ".guid: " + std::to_string(kGuidDigits) + " hex digits");
    }
}

ControllerMember vdGuidsMember{"vdGuids", checkVdGuids};

// The list of the configured drives that have a GUID, cut to the transfer.
U32 ldGetGuidList(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                  bool reads) {
    std::vector<KX_LD_GUID> entries;
    if (ctrl.contains("vdGuids")) {
        for (const Json& e : ctrl["vdGuids"]) {
            const U32 targetId = static_cast<U32>(num(e, "targetId"));
            // A GUID may be given for a drive that isn't configured; it is left out and not
            // counted.
            if (!findVirtualDrive(ctrl, targetId))
                continue;
            KX_LD_GUID entry;
            std::memset(&entry, 0, sizeof(entry));
            entry.ref.targetId = static_cast<U8>(targetId);
            const std::string hex = e["guid"].get<std::string>();
            // Digits 2i and 2i + 1 form byte i, high half first: "3f" gives 3 << 4 | 15 = 63.
            for (size_t i = 0; i < sizeof(entry.guid); ++i)
                entry.guid[i] = static_cast<U8>(hexValue(hex[2 * i]) << 4 | hexValue(hex[2 * i + 1]));
            entries.push_back(entry);
        }
    }
    const size_t head = offsetof(KX_LD_GUID_LIST, guidList);
    std::vector<U8> bytes(head + entries.size() * sizeof(KX_LD_GUID), 0);
    // The list is never shorter than the declared record, even with no entries; the bytes added by
    // the resize are zero. This size, written at the front, is that of the whole list, while count
    // tells how many entries are real.
    const U32 size = static_cast<U32>(bytes.size() < sizeof(KX_LD_GUID_LIST) ? sizeof(KX_LD_GUID_LIST)
                                                                             : bytes.size());
    const U32 count = static_cast<U32>(entries.size());
    bytes.resize(size, 0);
    std::memcpy(bytes.data(), &size, sizeof(size));
    std::memcpy(bytes.data() + 4, &count, sizeof(count));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!entries.empty())
        std::memcpy(bytes.data() + head, entries.data(), entries.size() * sizeof(KX_LD_GUID));
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

DcmdRegistration registration{
    {KX_DCMD_LD_GET_GUID_LIST, ldGetGuidList},
};

}  // namespace

}  // namespace corbelixsim
