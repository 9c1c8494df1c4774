// MPI configuration pages through the firmware's page pass-through: SAS PHY
// page 1, the extended manufacturing pages, security page 0 of a certificate
// slot, any page after its header, and manufacturing page 8. Each request is
// the MPI head and the page in one buffer made for the call; what reaches the
// caller is a copy. MPI counts page lengths in 32-bit words, so every length
// the requests carry is in words.
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/DataPro/KxMpiPages.h"

namespace {

// The header read asks with the length the firmware ignores for it.
constexpr U16 kHeaderReadExtLength = 28;

// A zeroed request with room for a page of pageBytes.
struct PageRequest {
    explicit PageRequest(U32 pageBytes)
        : size(KX_SAS_CONFIG_PAGE_HEAD + pageBytes),
          bytes(new (std::nothrow) U8[KX_SAS_CONFIG_PAGE_HEAD + pageBytes]()) {}

    bool made() const { return bytes != nullptr; }
    KX_SAS_CONFIG_PAGE& head() { return *reinterpret_cast<KX_SAS_CONFIG_PAGE*>(bytes.get()); }
    // The MPI 2 form of a request for the page the arguments name.
    KX_SAS_CONFIG_PAGE& mpi2(U8 action, U32 type, U32 extType, U32 number, U32 address) {
        KX_SAS_CONFIG_PAGE& h = head();
        h.action = action;
        h.mpiGenVersion = 1;
        h.pageNumber = static_cast<U8>(number);
        h.extPageType = static_cast<U8>(extType);
        h.pageType = static_cast<U8>(type);
        h.pageAddress = address;
        return h;
    }
    U8* page() { return bytes.get() + KX_SAS_CONFIG_PAGE_HEAD; }

    U32 size;
    std::unique_ptr<U8[]> bytes;
};

U8 words(U32 bytes) {
    return static_cast<U8>(bytes / KX_MPI2_PAGE_WORD);
}

// A page handed to the caller, who frees it with delete[].
U8* copyOut(const U8* page, U32 bytes) {
    U8* out = new U8[bytes ? bytes : 1]();
    std::memcpy(out, page, bytes);
    return out;
}

}  // namespace

int AdapterDataOxu::sendConfigPage(U32 opcode, U8* request, U32 length) {
    // The pass-through goes to the firmware interface; without its provider
    // there is no one to carry it.
    if (opcode == KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH && !OxuDataProvider::getInstance(255)) {
        DEBUG_LOG(WARNING, "AdapterDataOxu - no firmware-interface provider for the page request");
        return -1;
    }
    return sendDcmd(opcode, mailbox(), request, length, length);
}

int AdapterDataOxu::readSasPhyPage1(U32 phyNum, MPI2_CONFIG_PAGE_SAS_PHY_1* page, bool mpi2,
                                    const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    if (!page)
        return -1;
    U32 phyCount = 0;
    const int countStatus = getPhyCount(&phyCount);
    if (countStatus != 0)
        return countStatus;
    if (phyCount == 0 || phyNum >= phyCount)
        return -1;
    PageRequest req(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_1));
    if (!req.made())
        return -1;
    KX_SAS_CONFIG_PAGE& h = req.head();
    h.action = KX_MPI2_CONFIG_ACTION_READ_CURRENT;
    h.mpiGenVersion = mpi2 ? 1 : 0;
    h.extPageLength = words(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_1));
    h.pageNumber = 1;
    h.extPageType = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY;
    h.pageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    // The older form addresses the PHYs of the second chip from 0.
    if (!mpi2 && phyNum > 7) {
        h.chipIndex = 1;
        phyNum -= 8;
    }
    h.pageAddress = phyNum;
    const int status = sendConfigPage(KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, req.bytes.get(), req.size);
    if (status == 0)
        std::memcpy(page, req.page(), sizeof(*page));
    return status;
}

int AdapterDataOxu::getConfigPageInfo(U32 phyNum, MPI2_CONFIG_PAGE_SAS_PHY_1* CfgPgPhy1Ptr) {
    const int status = readSasPhyPage1(phyNum, CfgPgPhy1Ptr, false, "getConfigPageInfo");
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConfigPageInfo retCode = %d", status);
    return status;
}

int AdapterDataOxu::getConfigPageInfoMPI2(U32 phyNum, MPI2_CONFIG_PAGE_SAS_PHY_1* CfgPgPhy1Ptr) {
    return readSasPhyPage1(phyNum, CfgPgPhy1Ptr, true, "getConfigPageInfoMPI2");
}

int AdapterDataOxu::readExtendedPage(U8* out, U8 action, U8 pageNo, U8 extType, U32 address,
                                     int pageLength) {
    if (!out || pageLength < 0)
        return -1;
    PageRequest req(static_cast<U32>(pageLength));
    if (!req.made())
        return -1;
    KX_SAS_CONFIG_PAGE& h = req.head();
    h.action = action;
    h.extPageLength = static_cast<U16>(static_cast<U32>(pageLength) / KX_MPI2_PAGE_WORD);
    h.pageNumber = pageNo;
    h.extPageType = extType;
    h.pageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    h.pageAddress = address;
    const int status = sendConfigPage(KX_DCMD_CTRL_CONFIG_PAGE_GET, req.bytes.get(), req.size);
    if (status == 0)
        std::memcpy(out, req.page(), static_cast<size_t>(pageLength));
    return status;
}

int AdapterDataOxu::getMfgExtPage(U8* ptrMfgExtPage, U8 pageNo, int pageLength) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMfgExtPage -%d", pageNo);
    const int status =
        readExtendedPage(ptrMfgExtPage, KX_MPI2_CONFIG_ACTION_READ_CURRENT, pageNo,
                         KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING, 0, pageLength);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMfgExtPage with retCode %d", status);
    return status;
}

int AdapterDataOxu::getSecurityPage0(U8 slotGroup, U8 slot, int pageLength, U8* securityPage0) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSecurityPage0 slotgroup=%d slot=%d", slotGroup,
              slot);
    const int status = readExtendedPage(securityPage0, KX_MPI2_CONFIG_ACTION_READ_NVRAM, 0,
                                        KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY,
                                        kxSecurityPageAddress(slotGroup, slot), pageLength);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSecurityPage0 with retCode %d", status);
    return status;
}

int AdapterDataOxu::readPageHeader(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress,
                                   MPI2_CONFIG_PAGE_HEADER* Hdr, U16* extPageLength) {
    if (!Hdr)
        return -1;
    PageRequest req(sizeof(MPI2_CONFIG_PAGE_HEADER));
    if (!req.made())
        return -1;
    KX_SAS_CONFIG_PAGE& h =
        req.mpi2(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, Page, Extended, PageNo, PageAddress);
    h.extPageLength = kHeaderReadExtLength;
    const int status = sendConfigPage(KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, req.bytes.get(), req.size);
    if (status == 0) {
        std::memcpy(Hdr, req.page(), sizeof(*Hdr));
        // An extended page gives its length in the reply's head only.
        if (extPageLength)
            *extPageLength = h.extPageLength;
    }
    return status;
}

int AdapterDataOxu::getConfigPageHeader(U32 Page, U32 Extnded, U32 PageNo, U32 PageAddress,
                                        MPI2_CONFIG_PAGE_HEADER* Hdr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConfigPageHeader");
    return readPageHeader(Page, Extnded, PageNo, PageAddress, Hdr, nullptr);
}

int AdapterDataOxu::getConfigPageGeneric(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress,
                                         bool persistent, U8** Pagebuffer, int* size) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConfigPageGeneric");
    if (!Pagebuffer || !size)
        return -1;
    MPI2_CONFIG_PAGE_HEADER hdr;
    std::memset(&hdr, 0, sizeof(hdr));
    U16 extLength = 0;
    if (readPageHeader(Page, Extended, PageNo, PageAddress, &hdr, &extLength) != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getConfigPageGeneric - header read failed");
        return -1;
    }
    const bool extended =
        (hdr.PageType & KX_MPI2_CONFIG_PAGETYPE_MASK) == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    const U32 bytes = (extended ? U32(extLength) : U32(hdr.PageLength)) * KX_MPI2_PAGE_WORD;
    PageRequest req(bytes);
    if (!req.made())
        return -1;
    KX_SAS_CONFIG_PAGE& h = req.mpi2(
        persistent ? KX_MPI2_CONFIG_ACTION_READ_NVRAM : KX_MPI2_CONFIG_ACTION_READ_CURRENT, Page,
        Extended, PageNo, PageAddress);
    h.extPageLength = extended ? extLength : 0;
    h.pageVersion = hdr.PageVersion;
    h.pageLength = extended ? 0 : hdr.PageLength;
    const int status = sendConfigPage(KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, req.bytes.get(), req.size);
    if (status == 0) {
        *size = static_cast<int>(bytes);
        *Pagebuffer = copyOut(req.page(), bytes);
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConfigPageGeneric retCode = %d", status);
    return status;
}

int AdapterDataOxu::readManufacturingPage(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress,
                                          bool persistent, U8** Pagebuffer, int* size) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::readManufacturingPage");
    (void)Extended;
    if (!Pagebuffer || !size)
        return -1;
    if (Page != KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING || PageNo != 8)
        return -1;
    auto read = [&](U32 bytes, PageRequest& req) {
        if (!req.made())
            return -1;
        req.mpi2(persistent ? KX_MPI2_CONFIG_ACTION_READ_NVRAM : KX_MPI2_CONFIG_ACTION_READ_CURRENT,
                 Page, 0, PageNo, PageAddress)
            .pageLength = words(bytes);
        return sendConfigPage(KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, req.bytes.get(), req.size);
    };
    const U32 firstBytes = kxMfgPage8Size(1);
    PageRequest first(firstBytes);
    int status = read(firstBytes, first);
    if (status != 0)
        return status;
    U32 devices = first.page()[offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices)];
    if (devices <= 1) {
        *size = static_cast<int>(firstBytes);
        *Pagebuffer = copyOut(first.page(), firstBytes);
        return 0;
    }
    // A page's length is a byte of words: no page holds more devices than
    // that allows, and the copy handed out never claims more than it holds.
    if (devices > KX_MFG_PAGE_8_MAX_DEVICES) {
        DEBUG_LOG(WARNING,
                  "AdapterDataOxu::readManufacturingPage - %u devices reported, %u fit the page",
                  devices, KX_MFG_PAGE_8_MAX_DEVICES);
        devices = KX_MFG_PAGE_8_MAX_DEVICES;
    }
    const U32 bytes = kxMfgPage8Size(devices);
    PageRequest whole(bytes);
    status = read(bytes, whole);
    if (status != 0)
        return status;
    U8* page = whole.page();
    if (page[offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices)] > devices)
        page[offsetof(IOC_CONFIG_PAGE_MFG_PAGE_8, NumIstwiDevices)] = static_cast<U8>(devices);
    *size = static_cast<int>(bytes);
    *Pagebuffer = copyOut(page, bytes);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::readManufacturingPage retCode = 0");
    return 0;
}

int AdapterDataOxu::writeManufacturingPage(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress,
                                           bool persistent, U8** Pagebuffer, int* size) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::writeManufacturingPage");
    if (!Pagebuffer || !*Pagebuffer || !size)
        return -1;
    if (Page != KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING || PageNo != 8)
        return -1;
    // The page's length travels in words in one byte.
    if (*size <= 0 || *size % KX_MPI2_PAGE_WORD != 0 || *size > 255 * int(KX_MPI2_PAGE_WORD)) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::writeManufacturingPage - page of %d bytes refused",
                  *size);
        return -1;
    }
    const U32 bytes = static_cast<U32>(*size);
    PageRequest req(bytes);
    if (!req.made())
        return -1;
    req.mpi2(persistent ? KX_MPI2_CONFIG_ACTION_WRITE_NVRAM : KX_MPI2_CONFIG_ACTION_WRITE_CURRENT,
             Page, Extended, PageNo, PageAddress)
        .pageLength = words(bytes);
    std::memcpy(req.page(), *Pagebuffer, bytes);
    const int status = sendConfigPage(KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, req.bytes.get(), req.size);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::writeManufacturingPage retCode = %d", status);
    return status;
}
