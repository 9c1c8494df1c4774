// The energy-pack firmware flash command and the component CRC.
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/CtGGFlashCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The gas gauge's VPD write: a private controller command.
constexpr U32 kGasGaugeVpdWrite = 0x010EE101;
constexpr U32 kLargestVpd = 0xFFFF;
constexpr U32 kModuleVersionLength = 8;
// The controller memory above which retired pack modules must be replaced.
constexpr U16 kLargeCacheMB = 1024;

void copyVersion(char (&out)[10], const void* field) {
    std::memset(out, 0, sizeof(out));
    std::memcpy(out, field, kModuleVersionLength);
}

}  // namespace

U32 genCrc32Seed(void* buff, U32 len, U32 crc) {
    return buff ? kxflash::crc32Seed(static_cast<const U8*>(buff), len, crc) : crc;
}

U32 genCrc32(void* buff, U32 len) {
    return genCrc32Seed(buff, len, 0);
}

U32 getFlashImageCrc(void* buff, U32 size) {
    if (!buff || size < FLASH_HDR_SIZE)
        return 0;
    auto* hdr = static_cast<FLASH_HDR*>(buff);
    if (hdr->flashSize < FLASH_HDR_SIZE || hdr->flashSize > size)
        return 0;
    const U32 crc = kxflash::componentCrc(static_cast<const U8*>(buff), hdr->flashSize);
    hdr->crc = crc;
    return crc;
}

CtGGFlashCp::CtGGFlashCp() {
    std::memset(GGVersion, 0, sizeof(GGVersion));
    std::memset(GGModuleVersion, 0, sizeof(GGModuleVersion));
    std::memset(GGRevision, 0, sizeof(GGRevision));
    std::memset(FileVersion, 0, sizeof(FileVersion));
    std::memset(FileModuleVersion, 0, sizeof(FileModuleVersion));
    std::memset(FileRevision, 0, sizeof(FileRevision));
}

CtGGFlashCp* CtGGFlashCp::create(U16 ctlType) {
    return createForRaidController<CtGGFlashCp>(ctlType);
}

ArrayList<unsigned short>* CtGGFlashCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_GG_FLASH);
    return ids;
}

void CtGGFlashCp::formOpStat(std::string Name, std::string status, int ErrCd,
                             json::Object& objStat, std::string imageVer, std::string moduleVer) {
    objStat.Clear();
    objStat["Image_Name"] = json::String(Name);
    objStat["Status"] = json::String(status);
    objStat["ImageVersion"] = json::String(imageVer);
    objStat["ModuleVersion"] = json::String(moduleVer);
    objStat["ErrCd"] = json::Number(static_cast<long>(ErrCd));
}

void CtGGFlashCp::addRow(const std::string& status, int errCd, const std::string& imageVer,
                         const std::string& moduleVer) {
    json::Object row;
    formOpStat(imageName_, status, errCd, row, imageVer, moduleVer);
    rows_.Insert(row);
}

void CtGGFlashCp::extractModuleVersion(char* verStr, char* ModuleVer, char* Revision) {
    U32 i = 0;
    U32 m = 0;
    for (; i < kModuleVersionLength; ++i) {
        const char c = verStr[i];
        if (c == '\0' || c == '.' || c == '-' || c == '_')
            break;
        ModuleVer[m++] = c;
    }
    ModuleVer[m] = '\0';
    U32 r = 0;
    if (i < kModuleVersionLength && verStr[i] != '\0') {
        for (++i; i < kModuleVersionLength && verStr[i] != '\0'; ++i)
            Revision[r++] = verStr[i];
    }
    Revision[r < 2 ? r : 2] = '\0';
}

int CtGGFlashCp::getGGDesign(CpController* cpControllerPtr) {
    KX_BBU_DESIGN_INFO design;
    std::memset(&design, 0, sizeof(design));
    const int status = imgHandler.SendFlashCmd(KX_DCMD_BBU_GET_DESIGN_INFO, 0,
                                               reinterpret_cast<U8*>(&design), cpControllerPtr,
                                               sizeof(design));
    if (status != 0)
        return status;
    copyVersion(GGVersion, design.moduleVersion);
    std::memset(GGModuleVersion, 0, sizeof(GGModuleVersion));
    std::memset(GGRevision, 0, sizeof(GGRevision));
    extractModuleVersion(GGVersion, GGModuleVersion, GGRevision);
    DEBUG_LOG(4, "CtGGFlashCp pack module %s revision %s", GGModuleVersion, GGRevision);
    return 0;
}

int CtGGFlashCp::updateGGvpd(U8* buffer, U32 size, CpController* cpControllerPtr) {
    if (!buffer || size == 0 || size > 0xFFFFFFF8 || size > kLargestVpd)
        return -1;
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    std::vector<U8> record(KX_RAW_DATA_HEAD_SIZE + size, 0);
    const U32 recordSize = size + KX_RAW_DATA_HEAD_SIZE;
    std::memcpy(record.data(), &recordSize, sizeof(recordSize));
    std::memcpy(record.data() + KX_RAW_DATA_HEAD_SIZE, buffer, size);
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = 5;
    mbox.b[1] = 0x52;
    mbox.b[2] = 1;
    mbox.w[2] = size;
    DcmdOxuDpParams request(kGasGaugeVpdWrite, mbox, record.data(), recordSize, 0, 0);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "CtGGFlashCp VPD write of %u bytes status=%d", size, status);
    return status;
}

int CtGGFlashCp::finish(int status, const std::string& text) {
    if (!rows_.Empty())
        objObj["Flash Details"] = rows_;
    DEBUG_LOG(3, "Exiting CtGGFlashCp::process status=%d", status);
    return handleOuput(status, text);
}

int CtGGFlashCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CtGGFlashCp::process");
    setctrlId(cpControllerPtr);
    rows_.Clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return -1;
    rmPtr_ = rm;
    const int init = rm->initialize();
    if (init != 0)
        return init;
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to communicate with the adapter.");

    KeyValue* file = attrs.get(TOKEN_FILEPATH, 0);
    if (!file)
        return handleOuput(-1, "File option is missing");
    const std::string path = file->getValue();
    if (path.empty())
        return handleOuput(-1, "source file name is missing");
    const bool resetNow = attrs.count(TOKEN_RESETNOW) != 0;
    const bool noSigChk = attrs.count(TOKEN_NOSIGCHK) != 0;
    const bool noVerChk = attrs.count(TOKEN_NOVERCHK) != 0;

    if (!imgHandler.readFile2Buffer(path.c_str()))
        return handleOuput(-1, "Read File failed");
    const U32 count = imgHandler.getFlashHeadersInMem();
    DEBUG_LOG(4, "CtGGFlashCp %s: %u components damaged=%d", path.c_str(), count,
              imgHandler.scanDamaged() ? 1 : 0);
    if (count == 0)
        return handleOuput(-1, imgHandler.scanDamaged()
                                   ? "Invalid file: a component does not fit in the file"
                                   : "Invalid file");
    FlashHdrInfo& comp = imgHandler.FlashHeader[0];
    imageName_ = flashimage::nameText(comp.hdr.name);

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    int status = imgHandler.SendFlashCmd(KX_DCMD_CTRL_GET_INFO, 0, reinterpret_cast<U8*>(&info),
                                         cpControllerPtr, sizeof(info));
    if (status != 0) {
        const std::string text = getfwerrordescription(status);
        addRow(text, status, "-", "-");
        return finish(status, text);
    }
    if (resetNow && !info.adapterOperations2.supportResetNow)
        return handleOuput(-1, "Reset now is not supported\n");
    if (count != 1 || imageName_ != "BQMI" || imgHandler.scanDamaged()) {
        addRow("Invalid Image", -1, "-", "-");
        return finish(-1, "");
    }
    // The file's own CRC first: a damaged image is never sent, and only an
    // image that passes is re-stamped below.
    const U32 carried = comp.hdr.crc;
    const U32 computed = kxflash::componentCrc(comp.mem_location, comp.hdr.flashSize);
    if (carried != computed) {
        DEBUG_LOG(4, "CtGGFlashCp CRC 0x%08X, computed 0x%08X", carried, computed);
        addRow("Invalid Image CRC", -1, "-", "-");
        return finish(-1, "");
    }

    const bool extended = comp.hdr.expandedCheckWord == FLASH_HDR_EXPANDED_FEXP;
    BQMI_DATA bqmi;
    std::memset(&bqmi, 0, sizeof(bqmi));
    U32 vpdOffset = 0;
    U32 vpdSize = 0;
    if (extended) {
        std::memcpy(&bqmi, reinterpret_cast<U8*>(comp.phdr) + BQMI_DATA_OFFSET, sizeof(bqmi));
        vpdOffset = bqmi.vpd_offset;
        vpdSize = bqmi.vpd_size;
        BQMI_DATA cleared = bqmi;
        cleared.vpd_offset = 0;
        cleared.vpd_size = 0;
        std::memcpy(reinterpret_cast<U8*>(comp.phdr) + BQMI_DATA_OFFSET, &cleared,
                    sizeof(cleared));
        std::memcpy(reinterpret_cast<U8*>(&comp.hdr) + BQMI_DATA_OFFSET, &cleared,
                    sizeof(cleared));
        // The VPD must lie inside the component, after the whole header.
        if (vpdOffset != 0 && !flashimage::vpdInside(comp.hdr.flashSize, vpdOffset, vpdSize)) {
            DEBUG_LOG(4, "CtGGFlashCp VPD at 0x%X, %u bytes, outside the component", vpdOffset,
                      vpdSize);
            addRow("Invalid VPD offset or size", -1, "-", "-");
            return finish(-1, "");
        }
    }
    if (!noSigChk && comp.hdr.checkWord != info.imageCheckWord) {
        addRow("Invalid Check Word", -1, "-", "-");
        return finish(-1, "");
    }

    if (extended) {
        copyVersion(FileVersion, bqmi.moduleVersion);
        extractModuleVersion(FileVersion, FileModuleVersion, FileRevision);
        status = getGGDesign(cpControllerPtr);
        if (status != 0) {
            addRow(getfwerrordescription(-1), -1, "-", "-");
            return finish(-1, "");
        }
        if (!noVerChk) {
            const size_t packLength = std::strlen(GGModuleVersion);
            if (packLength <= 3) {
                addRow("Empty ModuleVersion", -1, FileVersion, "-");
                return finish(-1, "Update adapter firmware (or) try fwtype=0");
            }
            const std::string fileModule = FileModuleVersion;
            const std::string compared = fileModule.size() > packLength
                                             ? fileModule.substr(fileModule.size() - packLength)
                                             : fileModule;
            DEBUG_LOG(4, "CtGGFlashCp image module %s (%s) revision %s", FileModuleVersion,
                      compared.c_str(), FileRevision);
            if (info.memorySize > kLargeCacheMB && flashimage::isLegacyModule(GGModuleVersion)) {
                if (!flashimage::isReplacementModule(compared)) {
                    addRow("Module version mismatch", -1, FileVersion, GGVersion);
                    return finish(-1, "");
                }
            } else if (compared != GGModuleVersion) {
                addRow("Module version doesn't match", -1, FileVersion, GGVersion);
                return finish(-1, "");
            } else if (std::strcmp(FileRevision, GGRevision) <= 0) {
                addRow("Doesn't need update", -1, FileVersion, GGVersion);
                return finish(-1, "");
            }
        }
    }

    // Only the firmware part goes to the gauge, with a CRC over that part.
    if (vpdOffset != 0) {
        comp.hdr.flashSize = vpdOffset;
        comp.phdr->flashSize = vpdOffset;
        comp.hdr.crc = getFlashImageCrc(comp.mem_location, vpdOffset);
    }
    status = imgHandler.FlashImage(comp, cpControllerPtr);
    if (status != 0) {
        const std::string text = getfwerrordescription(status);
        addRow("Firmware update failed", status, FileVersion, GGVersion);
        return finish(status, text);
    }
    addRow(resetNow ? "Firmware updated" : "Firmware updated, reboot required", 0, FileVersion,
           GGVersion);

    if (extended && vpdOffset != 0) {
        status = updateGGvpd(comp.mem_location + vpdOffset, vpdSize, cpControllerPtr);
        if (status != 0) {
            addRow("VPD update failed", status, "-", "-");
            return finish(status, getfwerrordescription(status));
        }
        addRow("VPD updated", 0, "-", "-");
    }
    if (resetNow)
        adapter->adpRestart(true);
    return finish(0, "");
}
