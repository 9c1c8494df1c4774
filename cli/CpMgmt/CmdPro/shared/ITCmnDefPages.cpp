// MPI configuration pages of an HBA through the libraries' firmware-command
// pass-through (0x07040000): one configuration request per call, the MPI
// head and the page in one block. A page whose length is not known in
// advance is read in two steps, its header first; settings are changed by
// reading, modifying and writing the NVRAM copy. MPI counts page lengths in
// 32-bit words.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

// The read-or-modify selector of the integrated-RAID library's page path.
constexpr U8 kReadOrModify = 1;
// Page bytes of the header requests: room for a standard or an extended
// header and more.
constexpr U32 kStandardHeaderRoom = 32;
constexpr U32 kExtendedHeaderRoom = 36;
// The most bytes of a page handed over by the helpers that copy its head.
constexpr U32 kPageHeadBytes = 32;
// Manufacturing page 11 must hold the host trace buffer fields.
constexpr U32 kMan11Words = sizeof(TVCL_MPI2_CONFIG_PAGE_MAN_11) / KX_MPI2_PAGE_WORD;

U8 lowByte(U32 value) {
    return static_cast<U8>(value & 0xFF);
}

// One zeroed configuration request with room for pageBytes of page; the
// block is at least as large as `room` so that copies of a page's head never
// read past it, while the library is told only the request's own size.
class PageRequest {
  public:
    PageRequest(U32 pageBytes, U32 room = 0)
        : size_(KX_SAS_CONFIG_PAGE_HEAD + pageBytes),
          block_(static_cast<U8*>(
              std::calloc(KX_SAS_CONFIG_PAGE_HEAD + std::max(pageBytes, room), 1))) {}
    ~PageRequest() { std::free(block_); }
    PageRequest(const PageRequest&) = delete;
    PageRequest& operator=(const PageRequest&) = delete;

    bool made() const { return block_ != nullptr; }
    KX_SAS_CONFIG_PAGE& head() { return *reinterpret_cast<KX_SAS_CONFIG_PAGE*>(block_); }
    U8* page() { return block_ + KX_SAS_CONFIG_PAGE_HEAD; }
    U32 size() const { return size_; }

    // Names the page: the extended type is sent only for extended pages.
    void name(U8 action, U8 pageType, U8 pageNumber, U8 extPageType, U8 mpiGenVersion = 1) {
        KX_SAS_CONFIG_PAGE& h = head();
        h.action = action;
        h.mpiGenVersion = mpiGenVersion;
        h.pageType = pageType;
        h.pageNumber = pageNumber;
        if (pageType == KX_MPI2_CONFIG_PAGETYPE_EXTENDED)
            h.extPageType = extPageType;
    }

    int send(int ctrlType, unsigned int ctrlId, U8 flags = QJ_DIR_BOTH,
             U8 selector = kReadOrModify) {
        return sendItFirmwareCommand(ctrlType, ctrlId, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, flags,
                                     block_, size_, selector);
    }

  private:
    U32 size_;
    U8* block_;
};

// The page's length in words from a header request: the header's PageLength
// for a standard page, the extended length the library stored for an
// extended one. -1 when the header cannot be read.
int readPageWords(int ctrlType, unsigned int ctrlId, U8 pageType, U8 pageNumber, U8 extPageType,
                  U32 headerRoom, const char* helper, U32* words) {
    PageRequest header(headerRoom);
    if (!header.made())
        return -1;
    header.name(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, pageType, pageNumber, extPageType);
    header.head().pageLength = 4;
    const int status = header.send(ctrlType, ctrlId);
    if (status != 0) {
        DEBUG_LOG(CRITICAL, "ITUtils::%s failed in reading the header information retCode=%d",
                  helper, status);
        return -1;
    }
    *words = pageType == KX_MPI2_CONFIG_PAGETYPE_EXTENDED
                 ? header.head().extPageLength
                 : reinterpret_cast<const MPI2_CONFIG_PAGE_HEADER*>(header.page())->PageLength;
    return 0;
}

// A page of a known length in one read request; `out` receives `copy`
// bytes on success.
int readFixedPage(int ctrlType, unsigned int ctrlId, U8 action, U8 pageType, U8 pageNumber,
                  U32 bytes, void* out, const char* helper) {
    DEBUG_LOG(INFO, "Entering ITUtils::%s", helper);
    if (!out)
        return -1;
    PageRequest read(bytes);
    if (!read.made())
        return -1;
    read.name(action, pageType, pageNumber, 0);
    read.head().pageLength = lowByte(bytes);
    const int status = read.send(ctrlType, ctrlId);
    if (status == 0)
        std::memcpy(out, read.page(), bytes);
    else
        DEBUG_LOG(CRITICAL, "ITUtils::%s failed in reading the page retCode=%d", helper, status);
    DEBUG_LOG(INFO, "Exiting ITUtils::%s", helper);
    return status;
}

// The read of a page of `words` with `action`, handed back for the caller
// to take the page from (and to write it back). -1 for no memory, else the
// read's status.
int sendPageRead(int ctrlType, unsigned int ctrlId, U8 action, U8 pageType, U8 pageNumber,
                 U8 extPageType, U32 words, const char* helper,
                 std::unique_ptr<PageRequest>& read) {
    read = std::make_unique<PageRequest>(KX_MPI2_PAGE_WORD * words, kPageHeadBytes);
    if (!read->made())
        return -1;
    read->name(action, pageType, pageNumber, extPageType);
    // An extended read leaves extPageLength 0: the library takes the length
    // from the transfer size.
    read->head().pageLength = lowByte(words);
    const int status = read->send(ctrlType, ctrlId);
    if (status != 0)
        DEBUG_LOG(CRITICAL, "ITUtils::%s failed in reading the page retCode=%d", helper, status);
    return status;
}

// Header, then the page with `action`. -1 for an unreadable header or no
// memory, else the read's status.
int readPageAfterHeader(int ctrlType, unsigned int ctrlId, U8 action, U8 pageType, U8 pageNumber,
                        U8 extPageType, U32 headerRoom, const char* helper,
                        std::unique_ptr<PageRequest>& read, U32* words) {
    if (readPageWords(ctrlType, ctrlId, pageType, pageNumber, extPageType, headerRoom, helper,
                      words) != 0)
        return -1;
    return sendPageRead(ctrlType, ctrlId, action, pageType, pageNumber, extPageType, *words, helper,
                        read);
}

// The NVRAM copy of manufacturing page 11, refused before its read when its
// header reports too few words for the host trace buffer fields.
int readMan11(int ctrlType, unsigned int ctrlId, const char* helper,
              std::unique_ptr<PageRequest>& read, U32* words) {
    if (readPageWords(ctrlType, ctrlId, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 11, 0,
                      sizeof(TVCL_MPI2_CONFIG_PAGE_MAN_11), helper, words) != 0)
        return -1;
    if (*words < kMan11Words) {
        DEBUG_LOG(CRITICAL, "ITUtils::%s page length %u is too short", helper, *words);
        return -1;
    }
    return sendPageRead(ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_NVRAM,
                        KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 11, 0, *words, helper, read);
}

// The whole page of an IO unit page 0 in a new C block of 31 + its size.
int readWholeIoUnitPage0(CpController* cpController, U8 extPageType, void** out,
                         const char* helper) {
    DEBUG_LOG(INFO, "Entering ITUtils::%s", helper);
    if (!out)
        return -1;
    *out = nullptr;
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(cpController, ctrlType, ctrlId);
    std::unique_ptr<PageRequest> read;
    U32 words = 0;
    const int status = readPageAfterHeader(ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT,
                                           KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, extPageType,
                                           kExtendedHeaderRoom, helper, read, &words);
    if (status != 0)
        return status;
    const U32 bytes = KX_MPI2_PAGE_WORD * words;
    void* record = std::calloc(KX_SAS_CONFIG_PAGE_HEAD + bytes, 1);
    if (!record)
        return -1;
    std::memcpy(record, read->page(), bytes);
    *out = record;
    DEBUG_LOG(INFO, "Exiting ITUtils::%s", helper);
    return 0;
}

// A vendor page 250 in one read request of its known length.
int readPage250(int ctrlType, unsigned int ctrlId, U8 extPageType, U32 bytes, void* out,
                const char* helper) {
    DEBUG_LOG(INFO, "Entering %s", helper);
    if (!out)
        return -1;
    PageRequest read(bytes);
    if (!read.made())
        return -1;
    read.name(KX_MPI2_CONFIG_ACTION_READ_CURRENT, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 250,
              extPageType, 0);
    read.head().extPageLength = static_cast<U16>(bytes / KX_MPI2_PAGE_WORD);
    const int status = read.send(ctrlType, ctrlId, QJ_DIR_READ, 0);
    if (status == 0)
        std::memcpy(out, read.page(), bytes);
    DEBUG_LOG(INFO, "Exiting %s ret=%d", helper, status);
    return status;
}

}  // namespace

int GetManufacturingPage0(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_MAN_0* page) {
    return readFixedPage(ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_NVRAM,
                         KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 0, sizeof(MPI2_CONFIG_PAGE_MAN_0),
                         page, "GetManufacturingPage0");
}

int GetManufacturingPage5(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_MAN_5* page) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetManufacturingPage5");
    if (!page)
        return -1;
    std::unique_ptr<PageRequest> read;
    U32 words = 0;
    const int status = readPageAfterHeader(
        ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_NVRAM, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING,
        5, 0, kStandardHeaderRoom, "GetManufacturingPage5", read, &words);
    if (status != 0)
        return status;
    // Only the PHY count and the first PHY reach the caller.
    std::memcpy(page, read->page(), sizeof(MPI2_CONFIG_PAGE_MAN_5));
    DEBUG_LOG(INFO, "Exiting ITUtils::GetManufacturingPage5");
    return 0;
}

int getHTBInfo(int ctrlType, unsigned int ctrlId, int* maxSize, int* minSize, int* decSize) {
    DEBUG_LOG(INFO, "Entering ITUtils::getHTBInfo");
    if (!maxSize || !minSize || !decSize)
        return -1;
    std::unique_ptr<PageRequest> read;
    U32 words = 0;
    const int status = readMan11(ctrlType, ctrlId, "getHTBInfo", read, &words);
    if (status != 0)
        return status;
    TVCL_MPI2_CONFIG_PAGE_MAN_11 man11;
    std::memcpy(&man11, read->page(), sizeof(man11));
    *maxSize = man11.HostTraceBufferMaxSizeKB;
    *minSize = man11.HostTraceBufferMinSizeKB;
    *decSize = man11.HostTraceBufferDecrementSizeKB;
    DEBUG_LOG(INFO, "Exiting ITUtils::getHTBInfo maxSize=%d minSize=%d decSize=%d", *maxSize,
              *minSize, *decSize);
    return 0;
}

int SetHTBInfo(int ctrlType, unsigned int ctrlId, int maxSize, int minSize, int decSize) {
    DEBUG_LOG(INFO, "Entering ITUtils::SetHTBInfo");
    std::unique_ptr<PageRequest> request;
    U32 words = 0;
    const int status = readMan11(ctrlType, ctrlId, "SetHTBInfo", request, &words);
    if (status != 0)
        return status;
    // Every other byte of the page goes back as it was read.
    auto* man11 = reinterpret_cast<TVCL_MPI2_CONFIG_PAGE_MAN_11*>(request->page());
    man11->HostTraceBufferMaxSizeKB = static_cast<U16>(maxSize);
    man11->HostTraceBufferMinSizeKB = static_cast<U16>(minSize);
    man11->HostTraceBufferDecrementSizeKB = static_cast<U8>(decSize);
    request->head().action = KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    const int written = request->send(ctrlType, ctrlId);
    if (written != 0)
        DEBUG_LOG(CRITICAL, "ITUtils::SetHTBInfo failed in writing the page retCode=%d", written);
    return written;
}

int getConfigPageBios2(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_BIOS_2* page) {
    return readFixedPage(ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT,
                         KX_MPI2_CONFIG_PAGETYPE_BIOS, 2, sizeof(MPI2_CONFIG_PAGE_BIOS_2), page,
                         "getConfigPageBios2");
}

int getIOCPage8(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_IOC_8* page) {
    return readFixedPage(ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT,
                         KX_MPI2_CONFIG_PAGETYPE_IOC, 8, sizeof(MPI2_CONFIG_PAGE_IOC_8), page,
                         "getIOCPage8");
}

int GetSasIoUnitPage0(CpController* cpController, MPI2_CONFIG_PAGE_SASIOUNIT_0** page) {
    return readWholeIoUnitPage0(cpController, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT,
                                reinterpret_cast<void**>(page), "GetSasIoUnitPage0");
}

int GetPcieIoUnitPage0(CpController* cpController, MPI26_CONFIG_PAGE_PIOUNIT_0** page) {
    return readWholeIoUnitPage0(cpController, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT,
                                reinterpret_cast<void**>(page), "GetPcieIoUnitPage0");
}

int GetSasIoUnit1(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_SASIOUNIT_1* page) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetSasIoUnit1");
    if (!page)
        return -1;
    U32 words = 0;
    if (readPageWords(ctrlType, ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
                      KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, kStandardHeaderRoom, "GetSasIoUnit1",
                      &words) != 0)
        return -1;
    // The read asks for the low eight bits of the length only.
    std::unique_ptr<PageRequest> read;
    const int status = sendPageRead(
        ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_NVRAM, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
        KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, lowByte(words), "GetSasIoUnit1", read);
    if (status != 0)
        return status;
    std::memcpy(page, read->page(), sizeof(MPI2_CONFIG_PAGE_SASIOUNIT_1));
    DEBUG_LOG(INFO, "Exiting ITUtils::GetSasIoUnit1");
    return 0;
}

int getPcieIoUnitPage1(int ctrlType, unsigned int ctrlId, MPI26_CONFIG_PAGE_PIOUNIT_1** page) {
    DEBUG_LOG(INFO, "Entering ITUtils::getPcieIoUnitPage1");
    if (!page)
        return -1;
    U32 words = 0;
    if (readPageWords(ctrlType, ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
                      KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, kStandardHeaderRoom,
                      "getPcieIoUnitPage1", &words) != 0)
        return -1;
    const U32 bytes = KX_MPI2_PAGE_WORD * words;
    // The record is the caller's from here on, also when the read fails.
    void* record = std::calloc(KX_SAS_CONFIG_PAGE_HEAD + bytes, 1);
    if (!record)
        return -1;
    *page = static_cast<MPI26_CONFIG_PAGE_PIOUNIT_1*>(record);
    std::unique_ptr<PageRequest> read;
    const int status = sendPageRead(
        ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
        KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, words, "getPcieIoUnitPage1", read);
    if (status != 0)
        return status;
    // Its head goes back in setPcieIoUnitPage1: a page whose count disagrees
    // with the phys it holds is not read.
    if (!ioUnitPage1Whole(read->page(), bytes))
        return -1;
    std::memcpy(record, read->page(), std::min(kPageHeadBytes, bytes));
    DEBUG_LOG(INFO, "Exiting ITCtPhyCp::getPcieIoUnitPage1");
    return 0;
}

int setPcieIoUnitPage1(int ctrlType, unsigned int ctrlId, MPI26_CONFIG_PAGE_PIOUNIT_1** page) {
    DEBUG_LOG(INFO, "Entering ITUtils::setPcieIoUnitPage1");
    if (!page || !*page)
        return -1;
    std::unique_ptr<PageRequest> request;
    U32 words = 0;
    const int status = readPageAfterHeader(
        ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
        KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, kStandardHeaderRoom, "setPcieIoUnitPage1", request,
        &words);
    if (status != 0)
        return status;
    if (!ioUnitPage1Whole(request->page(), KX_MPI2_PAGE_WORD * words))
        return -1;
    // The caller's head of the page goes over the page as read; the rest
    // stays as the adapter has it.
    std::memcpy(request->page(), *page, std::min(kPageHeadBytes, KX_MPI2_PAGE_WORD * words));
    request->head().action = KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    const int written = request->send(ctrlType, ctrlId);
    if (written != 0)
        DEBUG_LOG(CRITICAL, "ITUtils::setPcieIoUnitPage1 failed in writing the page retCode=%d",
                  written);
    DEBUG_LOG(INFO, "Exiting ITCtPhyCp::setPcieIoUnitPage1");
    return written;
}

int readSasIoUnit1Current(int ctrlType, unsigned int ctrlId, std::vector<U8>* page) {
    if (!page)
        return -1;
    std::unique_ptr<PageRequest> read;
    U32 words = 0;
    const int status = readPageAfterHeader(
        ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
        KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, kStandardHeaderRoom, "readSasIoUnit1Current", read,
        &words);
    if (status != 0)
        return status;
    const U64 bytes = U64(KX_MPI2_PAGE_WORD) * words;
    // A copy whose count disagrees with the phys it holds could not be put
    // back whole: it is no copy.
    if (!ioUnitPage1Whole(read->page(), bytes)) {
        DEBUG_LOG(CRITICAL, "ITUtils::readSasIoUnit1Current page is not whole (%llu bytes)",
                  static_cast<unsigned long long>(bytes));
        return -1;
    }
    page->assign(read->page(), read->page() + bytes);
    return 0;
}

int restoreSasIoUnit1Current(int ctrlType, unsigned int ctrlId, const std::vector<U8>& page,
                             bool* written) {
    *written = false;
    std::unique_ptr<PageRequest> request;
    U32 words = 0;
    const int status = readPageAfterHeader(
        ctrlType, ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 1,
        KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, kStandardHeaderRoom, "restoreSasIoUnit1Current",
        request, &words);
    if (status != 0)
        return status;
    // A page of another length is not the page that was saved.
    if (KX_MPI2_PAGE_WORD * words != page.size())
        return -1;
    if (std::equal(page.begin(), page.end(), request->page()))
        return 0;
    std::copy(page.begin(), page.end(), request->page());
    request->head().action = KX_MPI2_CONFIG_ACTION_WRITE_CURRENT;
    const int sent = request->send(ctrlType, ctrlId);
    if (sent != 0)
        DEBUG_LOG(CRITICAL, "ITUtils::restoreSasIoUnit1Current failed in writing the page retCode=%d",
                  sent);
    *written = sent == 0;
    return sent;
}

int GetConfigSasIoUnitPage250(int ctrlType, unsigned int ctrlId, IOC_SAS_IO_UNIT_PAGE_250* page) {
    return readPage250(ctrlType, ctrlId, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT,
                       sizeof(IOC_SAS_IO_UNIT_PAGE_250), page, "GetConfigSasIoUnitPage250");
}

int GetConfigPcieIoUnitPage250(int ctrlType, unsigned int ctrlId, IOC_PCI_IO_UNIT_PAGE_250* page) {
    return readPage250(ctrlType, ctrlId, KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT,
                       sizeof(IOC_PCI_IO_UNIT_PAGE_250), page, "GetConfigPcieIoUnitPage250");
}

int GetConfigPageByPagenum(int ctrlType, unsigned int ctrlId, unsigned char pageType,
                           unsigned char extPageType, unsigned char pageNum, unsigned char** page,
                           unsigned short& pageSize, unsigned int pageAddress) {
    DEBUG_LOG(INFO,
              "Entering ITUtils::GetConfigPageByPagenum pageType=%d extPageType=%d pageNum=%d",
              pageType, extPageType, pageNum);
    if (!page)
        return -1;
    const bool extended = pageType == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    PageRequest header(kExtendedHeaderRoom);
    if (!header.made())
        return -1;
    header.name(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, pageType, pageNum, extPageType);
    header.head().pageLength = 4;
    header.head().pageAddress = pageAddress;
    int status = header.send(ctrlType, ctrlId, QJ_DIR_READ);
    if (status != 0) {
        DEBUG_LOG(CRITICAL,
                  "ITUtils::GetConfigPageByPagenum failed in reading the header information "
                  "retCode=%d",
                  status);
        return -1;
    }
    const U32 words =
        extended ? header.head().extPageLength
                 : reinterpret_cast<const MPI2_CONFIG_PAGE_HEADER*>(header.page())->PageLength;
    const U32 bytes = KX_MPI2_PAGE_WORD * words;
    // A size the caller cannot be told would hand over a buffer of another
    // length than the one reported.
    if (bytes == 0 || bytes > 0xFFFF) {
        DEBUG_LOG(CRITICAL, "ITUtils::GetConfigPageByPagenum page size %u refused", bytes);
        return -1;
    }
    PageRequest read(bytes);
    if (!read.made())
        return -1;
    read.name(KX_MPI2_CONFIG_ACTION_READ_CURRENT, pageType, pageNum, extPageType);
    read.head().pageAddress = pageAddress;
    if (extended)
        read.head().extPageLength = static_cast<U16>(words);
    else
        read.head().pageLength = lowByte(words);
    status = read.send(ctrlType, ctrlId, QJ_DIR_READ);
    if (status != 0) {
        DEBUG_LOG(CRITICAL, "ITUtils::GetConfigPageByPagenum failed in reading the page retCode=%d",
                  status);
        return status;
    }
    auto* out = static_cast<unsigned char*>(std::malloc(bytes));
    if (!out)
        return -1;
    std::memcpy(out, read.page(), bytes);
    *page = out;
    pageSize = static_cast<unsigned short>(bytes);
    DEBUG_LOG(INFO, "Exiting ITUtils::GetConfigPageByPagenum pageNum=%d, pageSize=%d", pageNum,
              pageSize);
    return 0;
}
