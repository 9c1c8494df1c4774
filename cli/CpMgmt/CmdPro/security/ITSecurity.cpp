// Platform security of an IT controller through the firmware-command
// pass-through: pages are asked with KX_DCMD_CTRL_CONFIG_PAGE_GET, the
// request head and the page in one block, and the slot requests travel as
// the controller's own records.
#include "cli/CpMgmt/CmdPro/security/ITSecurity.h"

#include <cstdlib>
#include <cstring>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

// Reads one extended page of `pageBytes` bytes into `out`.
int readExtendedPage(int ctrlType, unsigned int ctrlId, U8 action, U8 extPageType, U8 pageNumber,
                     U32 pageAddress, void* out, U32 pageBytes) {
    // The head and the page share one block: the request is written at its start, and the page is
    // taken from the bytes right after the head.
    const U32 size = KX_SAS_CONFIG_PAGE_HEAD + pageBytes;
    // Zeroed memory, so head fields that are not set below go out as 0.
    U8* block = static_cast<U8*>(std::calloc(size, 1));
    if (block == nullptr)
        return -1;
    auto* head = reinterpret_cast<KX_SAS_CONFIG_PAGE*>(block);
    head->action = action;
    // The head gives the page length in units of KX_MPI2_PAGE_WORD, not in bytes. The division
    // drops a remainder, so a page type's size should be a whole number of those units.
    head->extPageLength = static_cast<U16>(pageBytes / KX_MPI2_PAGE_WORD);
    head->extPageType = extPageType;
    head->pageNumber = pageNumber;
    head->pageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    head->pageAddress = pageAddress;
    const int status = sendItFirmwareCommand(ctrlType, ctrlId, KX_DCMD_CTRL_CONFIG_PAGE_GET,
                                             QJ_DIR_READ, block, size);
    // The page is copied out only on status 0. After a failure `out` keeps what the caller put
    // there, which is why callers start from zeroed pages.
    if (status == 0)
        std::memcpy(out, block + KX_SAS_CONFIG_PAGE_HEAD, pageBytes);
    std::free(block);
    return status;
}

// The page type sets the number of bytes asked for and copied, so the record passed in must be the
// one that belongs to `pageNumber`. The wrappers below keep each pair together; call those rather
// than this template.
template <class Page>
int readMfgExtPage(int ctrlType, unsigned int ctrlId, U8 pageNumber, Page& page) {
    // Asks for the current values at page address 0, unlike getSecurityPage0, which reads the
    // NVRAM copy at an address made for one slot.
    const int status = readExtendedPage(ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT,
                                        KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING, pageNumber,
                                        0, &page, sizeof(Page));
    DEBUG_LOG(3, "Extended manufacturing page %u read, status 0x%x", pageNumber, status);
    return status;
}

json::String yesNo(bool set) {
    return json::String(set ? "Yes" : "No");
}

}  // namespace

int GetMfgExtPage49(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_49& page) {
    return readMfgExtPage(ctrlType, ctrlId, KX_MFG_EXT_PAGE_PSEC_PROTOCOL, page);
}

int GetMfgExtPage50(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_50& page) {
    return readMfgExtPage(ctrlType, ctrlId, KX_MFG_EXT_PAGE_PSEC_SLOTS, page);
}

int GetMfgExtPage51(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_51& page) {
    return readMfgExtPage(ctrlType, ctrlId, KX_MFG_EXT_PAGE_PSEC_MEASUREMENT, page);
}

int GetMfgExtPage52(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_52& page) {
    return readMfgExtPage(ctrlType, ctrlId, KX_MFG_EXT_PAGE_PSEC_VERSIONS, page);
}

// The page number is 0 for every slot; the slot is picked by the page address, which
// kxSecurityPageAddress makes from the group and slot numbers. Neither number is range-checked
// here.
int getSecurityPage0(int ctrlType, unsigned int ctrlId, unsigned char slotGroupNo,
                     unsigned char slotNo, CLI_MPI26_CONFIG_PAGE_SECURITY_0& page) {
    return readExtendedPage(ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_NVRAM,
                            KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY, 0,
                            kxSecurityPageAddress(slotGroupNo, slotNo), &page, sizeof(page));
}

// A failed read and a controller without the feature both answer false, so a caller that must tell
// them apart has to read the controller record itself.
bool isPlatformSecSupported(int ctrlType, unsigned int ctrlId) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    if (getQjCtrlInfo(ctrlType, ctrlId, &info, false) != 0)
        return false;
    return info.adapterOperationExt.adapterOperations5.supportPlatformSec != 0;
}

// The record is read in full before the first member is added, so on a nonzero status `objResp` is
// unchanged.
int getSecureBootDetails(int ctrlType, unsigned int ctrlId, json::Object& objResp) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status = getQjCtrlInfo(ctrlType, ctrlId, &info, false);
    if (status != 0)
        return status;
    objResp["Secure Boot Enabled"] = yesNo(info.secureBootDetails.secureBootEnabled);
    objResp["Controller in Soft Secure Mode"] = yesNo(info.secureBootDetails.softSecure);
    objResp["Controller in Hard Secure Mode"] = yesNo(info.secureBootDetails.hardSecure);
    objResp["Key Update Pending"] = yesNo(info.secureBootDetails.keyUpdatePending);
    objResp["Remaining Secure Boot Key Slots"] = json::Number(info.secureBootHashSlotsRemaining);
    return 0;
}

// Does no controller access: it turns pages already in memory into members, so its result depends
// on its arguments alone. The first three pages must have been read, since a zeroed page would be
// shown as real counts of 0.
void addPlatformSecurityMembers(const CLI_CONFIG_PAGE_EXT_MFG_PAGE_49& page49,
                                const CLI_CONFIG_PAGE_EXT_MFG_PAGE_50& page50,
                                const CLI_CONFIG_PAGE_EXT_MFG_PAGE_51& page51,
                                const CLI_CONFIG_PAGE_EXT_MFG_PAGE_52* page52,
                                json::Object& objResp) {
    // A missing page 52 is passed on as a null pointer with size 0, so the size never promises
    // bytes that are not there.
    objResp["Security Protocol"] = json::String(kxPlatformSecurityProtocol(
        page49, reinterpret_cast<const U8*>(page52), page52 ? sizeof(*page52) : 0));
    objResp["Slot Group count"] = json::Number(page50.NumSlotGroups);
    objResp["Slot count"] = json::Number(page50.NumSlots);
    objResp["Number of Measurement Algorithm Records"] = json::Number(page51.NumMeasAlgoRecords);

    // A page may count more records than it has room for: the count is
    // shown as read, the list holds only the records the page carries.
    char names[300];
    json::Array measurements;
    // The room is worked out from the array in the page type, so the limit follows if that record
    // changes size. With room for 4 records and a count of 6, the number shown is 6 and the list
    // has 4 rows.
    const size_t measHeld = sizeof(page51.MeasAlgoRecords) / sizeof(page51.MeasAlgoRecords[0]);
    for (size_t i = 0; i < measHeld && i < page51.NumMeasAlgoRecords; ++i) {
        const MEASUREMENT_ALGORITHM_RECORD& rec = page51.MeasAlgoRecords[i];
        json::Object row;
        // The ID is the record's position in the page, counted from 0; it is not a field of the
        // record.
        row["ID"] = json::Number(static_cast<long>(i));
        row["Specification"] =
            json::String(rec.MeasSpecification == KX_PSEC_MEAS_SPEC_DMTF ? "DMTF" : "-");
        // The buffer is shared by all rows of both lists. It is cleared before each lookup so that
        // text left by the previous record cannot show up in this row.
        std::memset(names, 0, sizeof(names));
        // Only the low byte of the hash field selects the name: 0x0102 would be looked up as 0x02.
        getMeasurementAlgorithmName(static_cast<U8>(rec.MeasurementHashAlgo & 0xFF), names);
        row["Algorithm"] = json::String(names);
        measurements.Insert(row);
    }
    objResp["Measurement Algorithms"] = measurements;

    objResp["Number of Certificate algorithm records"] = json::Number(page50.NumCertAlgoRecords);
    json::Array certificates;
    // Limited by the record count of the page layout as well as by the count the page reports, for
    // the same reason as the measurement list.
    for (size_t i = 0; i < KX_PSEC_MAX_CERT_ALGO_RECORDS && i < page50.NumCertAlgoRecords; ++i) {
        const CERTIFICATE_ALGORITHM_RECORD& rec = page50.CertAlgoRec[i];
        json::Object row;
        // Certificate records are held one per slot group, so the index is shown as the group
        // number, counted from 0.
        row["SlotGroup No"] = json::Number(static_cast<long>(i));
        std::memset(names, 0, sizeof(names));
        getAsymmetricAlgorithmName(rec.BaseAsymAlgo, names);
        row["Base Algorithm"] = json::String(names);
        std::memset(names, 0, sizeof(names));
        getHashAlgorithmName(rec.BaseHashAlgo, names);
        row["Hash Algorithm"] = json::String(names);
        certificates.Insert(row);
    }
    objResp["Certificate Algorithms"] = certificates;
}

// The pages are read into local records and the members are added at the end, so a failure among
// the needed pages cannot leave `objResp` half filled.
int getPlatformSecurityDetails(int ctrlType, unsigned int ctrlId, json::Object& objResp) {
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 page49{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 page50{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_51 page51{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_52 page52{};
    // Each later read runs only while the status is still 0, so the status returned is that of the
    // first page that failed.
    int status = GetMfgExtPage49(ctrlType, ctrlId, page49);
    if (status == 0)
        status = GetMfgExtPage50(ctrlType, ctrlId, page50);
    if (status == 0)
        status = GetMfgExtPage51(ctrlType, ctrlId, page51);
    if (status != 0)
        return status;
    // This status is kept out of `status` on purpose: page 52 is optional, and its failure must
    // not turn the whole answer into an error. The null pointer passed below marks it as not read.
    const bool versionsRead = GetMfgExtPage52(ctrlType, ctrlId, page52) == 0;
    addPlatformSecurityMembers(page49, page50, page51, versionsRead ? &page52 : nullptr, objResp);
    return 0;
}

// The request is taken by value, so the block handed to the library is a local copy and the
// caller's record stays unchanged.
int setInvalidateSlot(int ctrlType, unsigned int ctrlId, KX_CTRL_PSEC_SLOT_MGMT_REQ request) {
    return sendItFirmwareCommand(ctrlType, ctrlId, KX_DCMD_CTRL_PSEC_SLOT_MGMT, QJ_DIR_WRITE,
                                 &request, sizeof(request));
}

// Data travels both ways through the one record, so the request fields may no longer hold what was
// sent once the call returns. Keep the reference: with a by-value parameter the answer would be
// lost.
int exportCSR(int ctrlType, unsigned int ctrlId, KX_CTRL_PSEC_CSR_REQ_RES& request) {
    return sendItFirmwareCommand(ctrlType, ctrlId, KX_DCMD_CTRL_PSEC_EXPORT_CSR, QJ_DIR_BOTH,
                                 &request, sizeof(request));
}

// The chain record is sent from the caller's own storage without a copy, and the direction is
// write: the result is the status alone.
int importCSR(int ctrlType, unsigned int ctrlId, KX_CTRL_PSEC_CER_CHAIN_REQ& request) {
    return sendItFirmwareCommand(ctrlType, ctrlId, KX_DCMD_CTRL_PSEC_IMPORT_CER, QJ_DIR_WRITE,
                                 &request, sizeof(request));
}
