// The firmware images in the controller's flash, as component lists: the
// active image, the backup image of a controller with dual firmware update,
// and the image pending activation at the next start.
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashCompInfoList.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr U32 kMaxFlashComponents = 64;
constexpr const char* kFlashLists = "flashLists";
// Mailbox byte 0 names the image.
constexpr const char* const kImages[] = {"active", "pending", "backup"};
constexpr U8 kImageBackup = 2;

void checkFlashLists(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"active", "pending", "backup"}, where);
    for (const char* image : kImages)
        checkComponentList(value, image, kMaxFlashComponents, where);
}

std::vector<U8> componentList(const Json& components) {
    std::vector<KX_FLASH_COMP_INFO> entries;
    if (components.is_array()) {
        for (const Json& comp : components) {
            KX_FLASH_COMP_INFO e;
            fillComponent(comp, e);
            entries.push_back(e);
        }
    }
    const U32 count = static_cast<U32>(entries.size());
    std::vector<U8> bytes(kxFlashCompInfoListSize(count), 0);
    const U32 size = static_cast<U32>(bytes.size());
    std::memcpy(bytes.data(), &size, sizeof(size));
    std::memcpy(bytes.data() + sizeof(size), &count, sizeof(count));
    if (count != 0)
        std::memcpy(bytes.data() + offsetof(KX_FLASH_COMP_INFO_LIST, components), entries.data(),
                    count * sizeof(KX_FLASH_COMP_INFO));
    return bytes;
}

// A stored list wins, then the controller's flashLists; without either the
// active and pending images are the components of the controller
// information and there is no backup image.
U32 flashComponents(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    const KX_CTRL_INFO info = identity(s, ctrl);
    if (!info.adapterOperations4.supportFlashCompInfo)
        return status::kFwInvalidDcmd;
    const U8 image = in.mbox.b[0];
    if (image > kImageBackup ||
        (image == kImageBackup && !info.adapterOperations4.supportDualFWUpdate))
        return status::kFwInvalidParameter;
    std::vector<U8> bytes;
    const std::string name = std::string("KX_FLASH_COMP_INFO_LIST.") + kImages[image];
    if (!storedRecordBytes(ctrl, name, kxFlashCompInfoListSize(kMaxFlashComponents), bytes)) {
        const Json& lists = member(ctrl, kFlashLists);
        const Json& fw = member(ctrl, "firmware");
        const Json& listed = member(lists, kImages[image]);
        bytes = componentList(!listed.is_null() ? listed
                              : image == 0      ? member(fw, "components")
                              : image == 1      ? member(fw, "pendingComponents")
                                                : Json());
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

static ControllerMember flashListsMember{kFlashLists, checkFlashLists};

static DcmdRegistration registration{
    {KX_DCMD_CTRL_FLASH_COMP_INFO_GET, flashComponents},
};

// The first board keeps a backup image beside the running one and has an
// update waiting for the next start. Component names are blank-padded, as
// the firmware writes them in these lists.
static DefaultCapabilityBits dualImage{0, "adapterOperations4", 0x0200};  // supportDualFWUpdate
static DefaultControllerPatch flashImages{0, R"JSON({
  "firmware": {
    "checkWord": "0x6B3E9D12",
    "minDownloadVersion": 5260,
    "pendingComponents": [
      { "name": "APP", "version": "5.300.01-4102", "date": "May 13 2024", "time": "08:51:47" },
      { "name": "BIOS", "version": "7.30.00.0_0x071E0000", "date": "Apr 29 2024", "time": "13:02:19" }
    ]
  },
  "flashLists": {
    "active": [
      { "name": "PACKAGE", "version": "52.29.0-5124" },
      { "name": "APP ", "version": "5.290.02-3997", "date": "Mar 04 2024", "time": "10:12:33" },
      { "name": "BIOS", "version": "7.29.00.0_0x071D0000", "date": "Feb 20 2024", "time": "09:01:10" },
      { "name": "BTBL", "version": "1.16.00.0", "date": "Jan 11 2024", "time": "14:40:02" },
      { "name": "NVDT", "version": "5.2900.00-0075", "date": "Mar 04 2024", "time": "10:12:40" },
      { "name": "HIIM", "version": "07.29.04.00", "date": "Feb 20 2024", "time": "09:04:55" },
      { "name": "PCLI", "version": "07.29.00.00", "date": "Feb 20 2024", "time": "09:03:12" },
      { "name": "CBB ", "version": "25.29.00.00", "date": "Jan 11 2024", "time": "14:41:20" }
    ],
    "backup": [
      { "name": "PACKAGE", "version": "52.26.0-4932" },
      { "name": "APP ", "version": "5.260.00-3812", "date": "Nov 14 2023", "time": "16:45:20" },
      { "name": "BIOS", "version": "7.26.00.0_0x071A0000", "date": "Oct 30 2023", "time": "11:20:51" },
      { "name": "BTBL", "version": "1.15.00.0", "date": "Sep 05 2023", "time": "10:02:44" },
      { "name": "NVDT", "version": "5.2600.00-0068", "date": "Nov 14 2023", "time": "16:45:31" },
      { "name": "HIIM", "version": "07.26.02.00", "date": "Oct 30 2023", "time": "11:24:03" },
      { "name": "PCLI", "version": "07.26.00.00", "date": "Oct 30 2023", "time": "11:22:40" },
      { "name": "CBB ", "version": "25.26.00.00", "date": "Sep 05 2023", "time": "10:03:58" }
    ],
    "pending": [
      { "name": "PACKAGE", "version": "52.30.0-5201" },
      { "name": "APP ", "version": "5.300.01-4102", "date": "May 13 2024", "time": "08:51:47" },
      { "name": "BIOS", "version": "7.30.00.0_0x071E0000", "date": "Apr 29 2024", "time": "13:02:19" }
    ]
  }
})JSON"};

// The two boards belong to two controller families, each with its own image
// check word and minimum download version; the first announces its downgrade
// gate (adapterOperations7 bit 5).
static DefaultCapabilityBits downgradeGate{0, "adapterOperations7", 0x20};
static DefaultControllerPatch secondFamily{3, R"JSON({
  "firmware": { "checkWord": "0x6B3E8A27", "minDownloadVersion": 5200 }
})JSON"};

}  // namespace

}  // namespace corbelixsim
