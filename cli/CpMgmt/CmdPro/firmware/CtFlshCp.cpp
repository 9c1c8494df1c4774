// The controller firmware flash command: options, the checks of the file and
// the controller, and the version comparison. The transfer is in
// CtFlshCpTransfer.cpp.
#include "cli/CpMgmt/CmdPro/firmware/CtFlshCp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Closes the image file on every way out of the command.
struct OpenFile {
    FileHandle* fp = nullptr;
    ~OpenFile() {
        if (fp)
            FileIO::getInstance()->fclose(fp);
    }
};

std::string fixedText(const void* field, size_t size) {
    const char* p = static_cast<const char*>(field);
    return std::string(p, strnlen(p, size));
}

std::string withPath(const char* format, const std::string& path) {
    std::string text(format);
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// The text before the first "-", and the text after it; false without one.
bool splitAtDash(const std::string& text, std::string* base, std::string* revision) {
    const auto dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    *base = text.substr(0, dash);
    *revision = text.substr(dash + 1);
    return true;
}

constexpr const char* kDamagedImage =
    "The image file is damaged: a component does not fit in the file";

}  // namespace

CtFlshCp::CtFlshCp() = default;

CtFlshCp::~CtFlshCp() {
    clearHeaderList();
}

void CtFlshCp::clearHeaderList() {
    if (!flashHdrList_)
        return;
    for (U16 i = 0; i < flashHdrList_->getCount(); ++i)
        delete flashHdrList_->get(i);
    delete flashHdrList_;
    flashHdrList_ = nullptr;
}

CtFlshCp* CtFlshCp::create(U16 ctlType) {
    return createForRaidController<CtFlshCp>(ctlType);
}

ArrayList<unsigned short>* CtFlshCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_FWFLASH);
    return ids;
}

int CtFlshCp::SendFlashCmd(U32 dcmd, U32 mboxW0, U8* data, CpController* cpControllerPtr,
                           U32 dataLen) {
    return imgHandler.SendFlashCmd(dcmd, mboxW0, data, cpControllerPtr, dataLen);
}

U32 CtFlshCp::getFileSize(const std::string& name) {
    FileIO* io = FileIO::getInstance();
    FileHandle* fp = io->fopen(name.c_str(), "r");
    if (!fp)
        return 0xFFFFFFFF;
    long length = -1;
    if (io->fseek(fp, 0, FILE_IO_SEEK_END) == 0)
        length = io->ftell(fp);
    io->fclose(fp);
    if (length < 0 || static_cast<unsigned long>(length) >= 0xFFFFFFFFUL)
        return 0xFFFFFFFF;
    return static_cast<U32>(length);
}

FLASH_HDR* CtFlshCp::findFlashHdr(FileHandle* fp, U32 flashStart, U32 flashSize,
                                  FLASH_COMP findWhat) {
    return flashimage::findFlashHdr(fp, fileLength_, flashStart, flashSize, findWhat);
}

int CtFlshCp::findFlashHdrList(FileHandle* fp, U32 flashSize) {
    if (fwType_ != FW_RKPC && flashSize % kFlashWindow != 0)
        return 1;
    if (!flashHdrList_)
        flashHdrList_ = new ArrayList<FLASH_HDR*>(4);
    std::vector<FLASH_HDR*> found;
    const flashimage::HeaderList result = flashimage::headerList(fp, flashSize, found);
    for (FLASH_HDR* hdr : found)
        flashHdrList_->add(hdr);
    DEBUG_LOG(4, "CtFlshCp::findFlashHdrList %zu headers, damaged=%d", found.size(),
              result == flashimage::HeaderList::Damaged ? 1 : 0);
    if (result == flashimage::HeaderList::Damaged)
        return 2;
    return flashHdrList_->getCount() == 0 ? 1 : 0;
}

char* CtFlshCp::readFlashImgEnvData(FileHandle* fp, U32 flashSize, FLASH_COMP findWhat,
                                    U32& dataSize) {
    bool damaged = false;
    return flashimage::readFlashImgEnvData(fp, flashSize, findWhat, dataSize, &damaged);
}

short CtFlshCp::CompareVersion(const char* ver1, const char* ver2) {
    return flashimage::compareVersion(ver1, ver2);
}

int CtFlshCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CtFlshCp::process");
    cp_ = cpControllerPtr;
    setctrlId(cpControllerPtr);
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    for (int token : {TOKEN_BIOS, TOKEN_EFIBIOS, TOKEN_FCODE, TOKEN_PSOC, TOKEN_CPLD,
                      TOKEN_FORCE_HCB}) {
        if (attrs.count(token))
            return handleOuput(-1, "Un-supported command");
    }

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return -1;
    rmPtr_ = rm;
    const int init = rm->initialize();
    if (init != 0) {
        DEBUG_LOG(3, "Exiting CtFlshCp::process initialize=%d", init);
        return init;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        Resource* words = gResStr ? gResStr : Resource::getInstance();
        return handleOuput(-1, words->getCliMessage(61));
    }

    KeyValue* file = attrs.get(TOKEN_FILEPATH, 0);
    if (!file)
        return handleOuput(-1, "File option is missing");
    Options o;
    o.path = file->getValue();
    if (o.path.empty())
        return handleOuput(-1, "source file name is missing");
    o.resetNow = attrs.count(TOKEN_RESETNOW) != 0;
    o.noSigChk = attrs.count(TOKEN_NOSIGCHK) != 0;
    o.noVerChk = attrs.count(TOKEN_NOVERCHK) != 0;
    o.force = attrs.count(TOKEN_FORCE) != 0;
    o.forceClose = attrs.count(TOKEN_FORCECLOSE) != 0;
    o.locale = attrs.count(TOKEN_DUAL) || attrs.count(TOKEN_ACTIVE) || attrs.count(TOKEN_BACKUP) ||
               attrs.count(TOKEN_LOCALE);
    fileLength_ = getFileSize(o.path);
    KeyValue* type = attrs.get(TOKEN_FWTYPE, 0);
    const int given = type ? static_cast<int>(type->getIntValue()) : 0;
    fwType_ = given == FW_APP || given == FW_RKPC || given == FW_MASTER_BOOT_BLOCK
                  ? static_cast<U8>(given)
                  : static_cast<U8>(FW_INVALID);
    DEBUG_LOG(4, "CtFlshCp file=%s length=%u fwtype=%d resetnow=%d nosigchk=%d noverchk=%d",
              o.path.c_str(), fileLength_, fwType_, o.resetNow, o.noSigChk, o.noVerChk);

    if (fwType_ == FW_INVALID)
        return handleOuput(-1, "Invalid FW Type");
    if (fwType_ != FW_RKPC && fwType_ != FW_MASTER_BOOT_BLOCK &&
        (fileLength_ == 0xFFFFFFFF || fileLength_ % kFlashWindow != 0))
        return handleOuput(static_cast<int>(OXU_STAT_FLASH_IMAGE_BAD),
                           withOpenReason(withPath("Failed to validate Image file %s", o.path)));
    if (fwType_ == FW_MASTER_BOOT_BLOCK)
        return handleOuput(-1, "Unsupported Command.");
    std::memset(&info_, 0, sizeof(info_));
    int status = SendFlashCmd(KX_DCMD_CTRL_GET_INFO, 0, reinterpret_cast<U8*>(&info_),
                              cpControllerPtr, sizeof(info_));
    if (status != 0)
        return handleOuput(status, "Failed to get controller information");
    if (o.locale && info_.adapterOperations4.supportDualFWUpdate)
        return handleOuput(-1, "Unsupported Command.");

    OpenFile image;
    image.fp = FileIO::getInstance()->fopen(o.path.c_str(), "rb");
    if (!image.fp)
        return handleOuput(-1, withOpenReason(withPath("Image file %s open failed", o.path)));
    if (o.locale)
        return handleOuput(-1, "Dual FW update not supported");
    if (o.resetNow && !info_.adapterOperations2.supportResetNow)
        return handleOuput(-1, "Online FW update not supported");
    int oem = 0;
    status = adapter->getOem(&oem);
    if (status != 0)
        return handleOuput(status, "Failed to get controller information");

    const int list = findFlashHdrList(image.fp, fileLength_);
    if (list == 2)
        return handleOuput(-1, kDamagedImage);
    if (list != 0)
        return handleOuput(-1, "The image file is invalid!!!");

    status = checkImage(image.fp, o, adapter, oem);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting CtFlshCp::process status=%d", status);
        return status;
    }
    if (o.forceClose)
        SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_CLOSE, 0, nullptr, cpControllerPtr, 0);
    U32 start = 0;
    U32 length = fileLength_;
    status = selectPsoc(o, &start, &length);
    if (status == 0)
        status = transfer(image.fp, o, start, length);
    DEBUG_LOG(3, "Exiting CtFlshCp::process status=%d", status);
    return status;
}

// The check word and the versions; 0 when the image may be flashed, else the
// status of the refusal, which has been printed.
int CtFlshCp::checkImage(FileHandle* fp, const Options& o, Adapter* adapter, int oem) {
    if (o.noSigChk && o.noVerChk)
        return 0;
    if (!o.noSigChk && flashHdrList_->get(0)->checkWord != info_.imageCheckWord)
        return handleOuput(-1, "checkword not matched. Image file is invalid!!!");
    if (o.noVerChk)
        return 0;
    bool tooOld = false;
    const int status = checkVersions(fp, o, adapter, oem, &tooOld);
    if (status != 0)
        return status;
    if (tooOld)
        return handleOuput(-1,
                           "The image file has older version than or same as that on the "
                           "controller. The controller is not flashed");
    return 0;
}

int CtFlshCp::checkVersions(FileHandle* fp, const Options& o, Adapter* adapter, int oem,
                            bool* tooOld) {
    const FLASH_HDR* app = nullptr;
    const FLASH_HDR* rkp = nullptr;
    const FLASH_HDR* cpld = nullptr;
    bool carriesCpld = false;
    for (U16 i = 0; i < flashHdrList_->getCount(); ++i) {
        const FLASH_HDR* hdr = flashHdrList_->get(i);
        const std::string name = flashimage::nameText(hdr->name);
        if (name == "APP ") {
            app = hdr;
            break;
        }
        if (name == "RkpC") {
            rkp = hdr;
            break;
        }
        if (name == "CPLD") {
            cpld = hdr;
            carriesCpld = true;
        } else {
            cpld = nullptr;
        }
    }
    // Boards of this OEM take their CPLD with the application image.
    if (oem == 2)
        cpld = nullptr;
    U32 upgradable = 0;
    bool cpldSupported = false;
    int read = adapter->isupgradableCPLD(&upgradable);
    if (read == 0)
        read = adapter->isCpldSupported(&cpldSupported);
    if (read != 0)
        return handleOuput(read, "Failed to get controller information");
    if (carriesCpld && cpldSupported && upgradable == 0)
        return handleOuput(-1, "UpgradableCPLD is not supported on this controller");

    if (app) {
        const KX_FLASH_COMP_INFO* running = nullptr;
        const U32 count = info_.imageComponentCount < 8 ? info_.imageComponentCount : 8;
        for (U32 i = 0; i < count && !running; ++i) {
            if (std::strncmp(info_.imageComponent[i].name, "APP", 3) == 0)
                running = &info_.imageComponent[i];
        }
        const std::string package = fixedText(info_.packageVersion, sizeof(info_.packageVersion));
        if (!package.empty() && app->environmentOffset < app->flashSize) {
            U32 size = 0;
            bool damaged = false;
            std::unique_ptr<char[]> entries(
                flashimage::readFlashImgEnvData(fp, fileLength_, FLASH_APP, size, &damaged));
            if (damaged)
                return handleOuput(-1, kDamagedImage);
            const char* imagePackage = flashimage::envGetIn("PACKAGE", entries.get(), size);
            if (imagePackage) {
                currentVersion_ = package.substr(0, 79);
                newVersion_ = std::string(imagePackage).substr(0, 79);
                compared_ = Compared::Package;
                *tooOld = CompareVersion(newVersion_.c_str(), currentVersion_.c_str()) <= 0;
                DEBUG_LOG(4, "CtFlshCp package %s against %s", newVersion_.c_str(),
                          currentVersion_.c_str());
                return 0;
            }
        }
        if (running) {
            currentVersion_ = fixedText(running->version, sizeof(running->version));
            newVersion_ = flashimage::versionText(*app).substr(0, 79);
            compared_ = Compared::Firmware;
            *tooOld = CompareVersion(newVersion_.c_str(), currentVersion_.c_str()) <= 0;
            DEBUG_LOG(4, "CtFlshCp firmware %s against %s", newVersion_.c_str(),
                      currentVersion_.c_str());
        }
        return 0;
    }
    if (cpld && cpldSupported && !info_.cpld.cpldInFlash && !o.force) {
        const std::string userCode =
            fixedText(info_.cpld.userCodeDefinition, sizeof(info_.cpld.userCodeDefinition));
        const std::string imageCode = flashimage::versionText(*cpld);
        std::string ctrlBase, ctrlRevision, imageBase, imageRevision;
        if (!splitAtDash(imageCode, &imageBase, &imageRevision) || imageBase.empty() ||
            imageRevision.empty())
            return handleOuput(-1, "The Image does not have basePart number revision number");
        // A user code without a base part matches no image.
        if (!splitAtDash(userCode, &ctrlBase, &ctrlRevision) || ctrlBase != imageBase)
            return handleOuput(-1,
                               "The Image basePart number and controller basePart are different");
        currentVersion_ = userCode.substr(0, 79);
        newVersion_ = imageCode.substr(0, 79);
        compared_ = Compared::Firmware;
        *tooOld = CompareVersion(ctrlRevision.c_str(), imageRevision.c_str()) >= 0;
        return 0;
    }
    if (rkp) {
        KX_BBU_DESIGN_INFO design;
        std::memset(&design, 0, sizeof(design));
        const int status = SendFlashCmd(KX_DCMD_BBU_GET_DESIGN_INFO, 0,
                                        reinterpret_cast<U8*>(&design), cp_, sizeof(design));
        if (status != 0)
            return handleOuput(status, "Get BBU Design Information Failed");
        currentVersion_ = fixedText(design.moduleVersion, sizeof(design.moduleVersion));
        newVersion_ = flashimage::versionText(*rkp).substr(0, 79);
        compared_ = Compared::Firmware;
        // Only an older module is refused; the same one may be flashed again.
        *tooOld = std::strncmp(newVersion_.c_str(), currentVersion_.c_str(), 6) < 0;
    }
    return 0;
}
