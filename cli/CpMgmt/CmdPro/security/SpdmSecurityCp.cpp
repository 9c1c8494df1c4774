// The SPDM certificate-slot processor. Every verb first checks that the
// controller has platform security and that the slot exists; show and get
// also read the slot's security page. Every failure ends the command with one
// result block.
#include "cli/CpMgmt/CmdPro/security/SpdmSecurityCp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/security/ITSecurity.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U16 kKindRaid = 7;
constexpr U16 kKindHba = 15;
constexpr U8 kLibKindIt = 15;
constexpr U8 kLibKindIr = 16;

constexpr int kStatusCertNotPresent = 170;  // OXU_STAT_OK_PSEC_CERT_NOT_PRESENT
constexpr int kHbaStatusInvalidState = 0x4008;  // the HBA library's: a slot without a chain
constexpr int kStatusResetRequired = 89;    // OXU_STAT_CTRL_RESET_REQUIRED
constexpr int kNoAdapterText = 61;

constexpr size_t kSubjectFileMax = 256;
// What one line-oriented read of the subject takes: 255 with its terminator.
constexpr size_t kSubjectLineMax = 254;
constexpr size_t kCsrDataMax = sizeof(KX_CTRL_PSEC_CSR_RES::csrData);
constexpr size_t kChainFileMax = sizeof(KX_CTRL_PSEC_CER_CHAIN_REQ::cerChainData);
// The algorithm-name buffer the names are written into.
constexpr size_t kAlgorithmText = 300;

Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

U8 libraryKindOf(CpController* cp) {
    Controller* controller = cp ? cp->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    return id ? id->getControllerType() : 0;
}

std::string algorithmNames(U32 mask, void (*name)(U32, char*)) {
    char text[kAlgorithmText];
    std::memset(text, 0, sizeof(text));
    name(mask, text);
    return text;
}

}  // namespace

json::Object spdmSlotStatusRow(U8 slotGroup, U8 slot, int secPageRetVal,
                               const CLI_MPI26_CONFIG_PAGE_SECURITY_0& page,
                               const CLI_CONFIG_PAGE_EXT_MFG_PAGE_50& page50) {
    json::Object row;
    row["SlotGroup"] = json::Number(static_cast<long>(slotGroup));
    row["Slot"] = json::Number(static_cast<long>(slot));
    if (secPageRetVal != 0) {
        row["IsEmpty"] = json::String("Yes");
        row["ContainsCertificate"] = json::String("No");
        return row;
    }
    const U8 flags = page.CertChainFlags;
    const bool holdsChain = (flags & KX_PSEC_CERT_CHAIN_PRESENT) != 0;
    row["IsEmpty"] = json::String((flags & KX_PSEC_CERT_CHAIN_IN_USE) != 0 ? "No" : "Yes");
    row["ContainsCertificate"] = json::String(holdsChain ? "Yes" : "No");
    if (!holdsChain)
        return row;
    row["Sealed"] = json::String((flags & KX_PSEC_CERT_CHAIN_SEALED) != 0 ? "Yes" : "No");
    // The page holds one record per slot group it can describe; a group past
    // them has none to name.
    CERTIFICATE_ALGORITHM_RECORD none;
    std::memset(&none, 0, sizeof(none));
    const CERTIFICATE_ALGORITHM_RECORD& algos =
        slotGroup < KX_PSEC_MAX_CERT_ALGO_RECORDS ? page50.CertAlgoRec[slotGroup] : none;
    row["Base Algorithm"] =
        json::String(algorithmNames(algos.BaseAsymAlgo, getAsymmetricAlgorithmName));
    row["Hash Algorithm"] = json::String(algorithmNames(algos.BaseHashAlgo, getHashAlgorithmName));
    return row;
}

std::string spdmSubjectOf(const std::string& fileBytes) {
    // The first line as one bounded line read yields it: up to its line feed
    // (kept) or the read's limit, and no further than a zero byte.
    std::string text = fileBytes.substr(0, kSubjectLineMax);
    const size_t lf = text.find('\n');
    if (lf != std::string::npos)
        text.erase(lf + 1);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.erase(nul);
    if (text.empty())
        return text;
    // The text ends at the first line break after its first character.
    const size_t cut = text.find_first_of("\r\n", 1);
    if (cut != std::string::npos)
        text.erase(cut);
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    size_t last = text.size();
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

SpdmSecurityCp::SpdmSecurityCp() {
    std::memset(&extMfgPage50, 0, sizeof(extMfgPage50));
    std::memset(&securityPage0, 0, sizeof(securityPage0));
}

SpdmSecurityCp* SpdmSecurityCp::create(U16 ctlType) {
    return ctlType == kKindRaid || ctlType == kKindHba ? new SpdmSecurityCp() : nullptr;
}

ArrayList<unsigned short>* SpdmSecurityCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SPDM_SECURITY);
    return ids;
}

const CERTIFICATE_ALGORITHM_RECORD& SpdmSecurityCp::algorithmsOfGroup() const {
    // getBasicSecurityInfo only lets through groups the page has records for.
    return extMfgPage50.CertAlgoRec[slotGroup < KX_PSEC_MAX_CERT_ALGO_RECORDS ? slotGroup : 0];
}

int SpdmSecurityCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SpdmSecurityCp::process");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    const U8 kind = libraryKindOf(cpControllerPtr);
    if (kind == kLibKindIr || !cmd)
        return handleOuput(-1, "Un-supported Command");

    int status = 0;
    onHba = kind == kLibKindIt;
    if (onHba) {
        // The HBA library's controller stands where the RAID road has its
        // adapter facade.
        if (!hbaControllerAddress(cpControllerPtr, hbaCtrlType, hbaCtrlId)) {
            std::snprintf(msgStr, sizeof(msgStr), "%s", words()->getCliMessage(kNoAdapterText));
            return handleOuput(-1, msgStr);
        }
    } else {
        Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
        RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
        status = rm ? rm->getAdapter(&adpPtr) : -1;
        if (status != 0 || !adpPtr) {
            std::snprintf(msgStr, sizeof(msgStr), "%s", words()->getCliMessage(kNoAdapterText));
            return handleOuput(status != 0 ? status : -1, msgStr);
        }
    }

    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    operation = cmd->getTokenId();
    KeyValue* group = attrs.get(TOKEN_SLOTGROUP, 0);
    KeyValue* slotValue = attrs.get(TOKEN_SLOT, 0);
    slotGroup = group ? static_cast<U8>(*group) : 0;
    slot = slotValue ? static_cast<U8>(*slotValue) : 0;
    optSeal = attrs.count(TOKEN_SEAL) > 0;
    optInavlidate = attrs.count(TOKEN_INVALIDATE) > 0;
    optForce = attrs.count(TOKEN_FORCE) > 0;

    status = getBasicSecurityInfo(cpControllerPtr, cmd);
    if (status != 0)
        return status;

    if (KeyValue* file = attrs.get(TOKEN_FILEPATH, 0)) {
        fileName = file->getValue();
        if (fileName.empty())
            return handleOuput(-1, "file name is missing");
    }
    if (KeyValue* subject = attrs.get(TOKEN_SUBJECT, 0)) {
        subjectFile = subject->getValue();
        if (subjectFile.empty())
            return handleOuput(-1, "Subject file is missing");
        if (validateAndReadSubject() != 0)
            return -1;
    }
    if (optInavlidate && !optForce)
        return handleOuput(
            -1,
            "This is a destructive command and invalidates the slot. Please use 'force' "
            "option to confirm.");

    switch (operation) {
        case TOKEN_SHOW:
            status = handleShowSlotStaus(cpControllerPtr);
            break;
        case TOKEN_SET:
            status = handleInvalidateSlot(cpControllerPtr);
            break;
        case TOKEN_GET:
            status = handleGetCSR(cpControllerPtr);
            break;
        case TOKEN_IMPORT:
            status = handleImportCSR(cpControllerPtr);
            break;
        case TOKEN_EXPORT:
            status = handleExportCSR(cpControllerPtr);
            break;
        default:
            status = handleOuput(-1, "Un-supported Command");
            break;
    }
    DEBUG_LOG(3, "Exiting SpdmSecurityCp::process - %s", opStat.c_str());
    return status;
}

int SpdmSecurityCp::getBasicSecurityInfo(CpController*, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(3, "Entering SpdmSecurityCp::getBasicSecurityInfo");
    const bool supported = onHba ? isPlatformSecSupported(hbaCtrlType, hbaCtrlId)
                                 : adpPtr->isPlatformSecSupported();
    if (!supported)
        return handleOuput(-1, "Platform security feature is not supported");
    int status = onHba ? GetMfgExtPage50(hbaCtrlType, hbaCtrlId, extMfgPage50)
                       : adpPtr->getMfgExtPage(reinterpret_cast<U8*>(&extMfgPage50),
                                               KX_MFG_EXT_PAGE_PSEC_SLOTS, sizeof(extMfgPage50));
    if (status != 0)
        return handleOuput(status, statusText(status));

    KeyValuePairList none;
    KeyValueAdapter attrs(cmdObjectPtr->getAttributeList() ? *cmdObjectPtr->getAttributeList()
                                                           : none);
    KeyValue* group = attrs.get(TOKEN_SLOTGROUP, 0);
    KeyValue* slotValue = attrs.get(TOKEN_SLOT, 0);
    const unsigned long long groupNumber = group ? static_cast<unsigned long long>(*group) : 0;
    const unsigned long long slotNumber =
        slotValue ? static_cast<unsigned long long>(*slotValue) : 0;
    // The page has algorithm records for eight groups at most; a larger
    // group count is held to them.
    const unsigned groups = extMfgPage50.NumSlotGroups < KX_PSEC_MAX_CERT_ALGO_RECORDS
                                ? extMfgPage50.NumSlotGroups
                                : KX_PSEC_MAX_CERT_ALGO_RECORDS;
    DEBUG_LOG(4, "SpdmSecurityCp slot groups %d (%d usable), slots %d; asked %llu.%llu",
              extMfgPage50.NumSlotGroups, groups, extMfgPage50.NumSlots, groupNumber, slotNumber);
    if (groupNumber >= groups)
        return handleOuput(-1, "Invalid Slotgroup");
    if (slotNumber >= extMfgPage50.NumSlots)
        return handleOuput(-1, "Invalid Slot");

    if (operation == TOKEN_SHOW || operation == TOKEN_GET) {
        // A slot without a certificate answers a status of its own; it is
        // kept for the verb to judge.
        secPageRetVal = onHba ? getSecurityPage0(hbaCtrlType, hbaCtrlId, slotGroup, slot,
                                                 securityPage0)
                              : adpPtr->getSecurityPage0(slotGroup, slot, sizeof(securityPage0),
                                                         reinterpret_cast<U8*>(&securityPage0));
        const int noCertificate = onHba ? kHbaStatusInvalidState : kStatusCertNotPresent;
        if (secPageRetVal != 0 && secPageRetVal != noCertificate)
            return handleOuput(secPageRetVal, statusText(secPageRetVal));
    }
    DEBUG_LOG(3, "Exiting SpdmSecurityCp::getBasicSecurityInfo - %d", 0);
    return 0;
}

int SpdmSecurityCp::handleShowSlotStaus(CpController*) {
    opStat = "Show Slot status";
    json::Array rows;
    rows.Insert(spdmSlotStatusRow(slotGroup, slot, secPageRetVal, securityPage0, extMfgPage50));
    objObj["Slot Status Details"] = rows;
    return handleOuput(0, opStat);
}

int SpdmSecurityCp::saveFile(ReplacingFile& file, const U8* bytes, size_t size,
                             const char* tooLongText, bool tooLong) {
    // The file is made beside its name and takes the name only once the
    // controller's answer has been judged whole and written out.
    if (!file.opened())
        return handleOuput(-1, file.error());
    if (tooLong)
        return handleOuput(-1, tooLongText);
    if (!file.commit(bytes, size))
        return handleOuput(-1, file.error());
    return 0;
}

int SpdmSecurityCp::handleExportCSR(CpController*) {
    opStat = "Export Certificate Signing Request";
    KX_CTRL_PSEC_CSR_REQ_RES csr;
    std::memset(&csr, 0, sizeof(csr));
    std::memcpy(csr.csrReq.rSubName, subjectName.data(),
                std::min(subjectName.size(), sizeof(csr.csrReq.rSubName) - 1));
    csr.csrReq.rSubNameLen = static_cast<U16>(subjectName.size() + 1);
    csr.slotGroup = slotGroup;
    csr.slot = slot;
    csr.csrReq.rBaseAsymAlgo = algorithmsOfGroup().BaseAsymAlgo;
    csr.csrReq.rBaseHashAlgo = algorithmsOfGroup().BaseHashAlgo;
    DEBUG_LOG(4, "SpdmSecurityCp::handleExportCSR subject length %d", csr.csrReq.rSubNameLen);

    // The name is judged and the new file made before the controller is
    // asked: a name the request could not be saved at changes nothing there.
    ReplacingFile file(fileName);
    if (!file.opened())
        return handleOuput(-1, file.error());
    int status = onHba ? exportCSR(hbaCtrlType, hbaCtrlId, csr) : adpPtr->exportCSR(csr);
    if (status != 0)
        opStat = statusText(status);
    // Only the RAID firmware asks for a reset after an export.
    if (status != 0 && (onHba || status != kStatusResetRequired))
        return handleOuput(status, opStat);

    const U16 length = csr.csrRes.csrDataLen;
    const int saved = saveFile(file, csr.csrRes.csrData, length,
                               "Controller reported invalid CSR data length", length > kCsrDataMax);
    if (saved != 0)
        return saved;
    if (status == kStatusResetRequired)
        status = 0;
    DEBUG_LOG(3, "Exiting SpdmSecurityCp::handleExportCSR - %d csrDataLen=%d", status, length);
    return handleOuput(status, opStat);
}

std::string SpdmSecurityCp::statusText(int status) {
    return onHba ? getQJErrorString(status) : std::string(getfwerrordescription(status));
}

int SpdmSecurityCp::finishChange(int status) {
    if (status != 0)
        opStat = statusText(status);
    // The change is made; the controller asks for a reset to use it.
    if (status == kStatusResetRequired)
        status = 0;
    return handleOuput(status, opStat);
}

int SpdmSecurityCp::handleImportCSR(CpController*) {
    opStat = "Import Certificate Chain";
    KX_CTRL_PSEC_CER_CHAIN_REQ chain;
    std::memset(&chain, 0, sizeof(chain));
    chain.slotGroup = slotGroup;
    chain.slot = slot;
    chain.flags.sealed = optSeal ? 1 : 0;

    std::vector<unsigned char> bytes;
    switch (readWholeFile(fileName, kChainFileMax, &bytes)) {
        case WholeFileRead::kRead:
            break;
        case WholeFileRead::kCannotOpen:
            return handleOuput(-1, withOpenReason("Failed to open the file"));
        case WholeFileRead::kTooLarge:
            return handleOuput(-1, "File size is more than 4096 bytes");
    }
    // An empty file sends an all-zero chain.
    if (!bytes.empty())
        std::memcpy(chain.cerChainData, bytes.data(), bytes.size());
    DEBUG_LOG(4, "SpdmSecurityCp::handleImportCSR %zu bytes, seal %d", bytes.size(),
              optSeal ? 1 : 0);

    return finishChange(onHba ? importCSR(hbaCtrlType, hbaCtrlId, chain) : adpPtr->importCSR(chain));
}

int SpdmSecurityCp::handleInvalidateSlot(CpController*) {
    opStat = "Invalidate Slot Certificate Chain";
    KX_CTRL_PSEC_SLOT_MGMT_REQ request;
    std::memset(&request, 0, sizeof(request));
    request.slotGroup = slotGroup;
    request.slot = slot;
    request.action = KX_PSEC_SLOT_INVALIDATE;
    return finishChange(onHba ? setInvalidateSlot(hbaCtrlType, hbaCtrlId, request)
                              : adpPtr->setInvalidateSlot(request));
}

int SpdmSecurityCp::handleGetCSR(CpController*) {
    opStat = "Get Certificate Chain";
    if (secPageRetVal != 0 || securityPage0.CertChainFlags == 0)
        return handleOuput(-1, "Security page is empty for this slot");
    const U16 length = securityPage0.CertChainLength;
    ReplacingFile file(fileName);
    const int saved = saveFile(file, securityPage0.CertificateChain, length,
                               "Controller reported invalid certificate chain length",
                               length > sizeof(securityPage0.CertificateChain));
    if (saved != 0)
        return saved;
    return handleOuput(0, opStat);
}

int SpdmSecurityCp::validateAndReadSubject() {
    std::vector<unsigned char> bytes;
    switch (readWholeFile(subjectFile, kSubjectFileMax, &bytes)) {
        case WholeFileRead::kRead:
            break;
        case WholeFileRead::kCannotOpen:
            handleOuput(-1, withOpenReason("Subject file not found"));
            return -1;
        case WholeFileRead::kTooLarge:
            handleOuput(-1, "File size is more than 256 bytes");
            return -1;
    }
    subjectName = spdmSubjectOf(std::string(bytes.begin(), bytes.end()));
    DEBUG_LOG(4, "SpdmSecurityCp subject name: %s", subjectName.c_str());
    return 0;
}
