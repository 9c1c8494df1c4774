// What the phy processor's two halves share: the configuration-page
// requests it builds itself, the pages it reads through the page helper, and
// the bounds that keep every walk inside the page as read.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;

namespace itphy {

struct FreeC {
    void operator()(void* p) const { std::free(p); }
};

// The message buffer every operation writes its failure text into.
constexpr size_t kMessageBytes = 50;
constexpr size_t kPhyRowTexts = 21;
// PCIe links probed for error counters, and the "no link yet" of the
// event report.
constexpr unsigned int kPcieLinkProbes = 256;
constexpr unsigned int kNoLinkYet = 99;
// Page address forms.
constexpr U32 kSasDeviceByHandle = 0x20000000;
constexpr U32 kPcieLinkAddress = 0x10000000;
// PhyFlags bit of SAS IO unit pages 0 and 1: the phy is disabled.
constexpr U8 kPhyFlagDisabled = 0x08;
// PCIe IO unit page 0, a lane's PhyFlags: its Link number is not valid.
constexpr U8 kLaneLinkNotValid = 0x08;

// Fields of the pages placed as the reports read them.
static_assert(offsetof(MPI2_SAS_IO_UNIT0_PHY_DATA, PhyFlags) == 2);
static_assert(offsetof(MPI2_SAS_IO_UNIT1_PHY_DATA, PhyFlags) == 2);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, InvalidDwordCount) == 12);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, RunningDisparityErrorCount) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, LossDwordSynchCount) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, PhyResetProblemCount) == 24);
static_assert(offsetof(MPI2_SASPHY2_PHY_EVENT, PhyEventCode) == 0);
static_assert(offsetof(MPI26_PCIE_IO_UNIT0_PHY_DATA, Link) == 0);
static_assert(offsetof(MPI26_PCIELINK2_LINK_EVENT, LinkEventCode) == 0);
static_assert(offsetof(MPI26_PCIELINK2_LINK_EVENT, LinkEventInfo) == 4);

// The PhyData entries SAS IO unit page 0 holds: its count, held to what its
// length carries.
U32 sasUnit0Entries(const MPI2_CONFIG_PAGE_SASIOUNIT_0& page);
// Of `count` entries of `entrySize` bytes from byte `first`, those that a
// page of `pageBytes` bytes holds.
U32 entriesIn(U32 pageBytes, U32 count, U32 first, U32 entrySize);

// "Invalid PHY Number %d. "
inline std::string invalidPhyText(long long phy) {
    return "Invalid PHY Number " + std::to_string(phy) + ". ";
}

// One extended page read through the page helper (its header, then the
// page); fields are read only inside the page as read.
class Page {
  public:
    // 0 when read and at least `least` bytes long; else the helper's status,
    // or -1 for a shorter page.
    int read(CpController* cpController, U8 extPageType, U8 number, U32 address, U32 least);
    U32 size() const { return size_; }
    template <class T>
    T field(U32 at) const {
        T value{};
        if (bytes_ && at + sizeof(T) <= size_)
            std::memcpy(&value, bytes_.get() + at, sizeof(T));
        return value;
    }

  private:
    std::unique_ptr<unsigned char, FreeC> bytes_;
    U32 size_ = 0;
};

// A zeroed configuration request of `size` bytes: the 31-byte head, then
// the page bytes.
class Record {
  public:
    explicit Record(U32 size)
        : size_(size), block_(static_cast<U8*>(std::calloc(size < 32 ? 32 : size, 1))) {}
    bool made() const { return block_ != nullptr; }
    U32 size() const { return size_; }
    U8* data() { return block_.get(); }
    U8* page() { return block_.get() + KX_SAS_CONFIG_PAGE_HEAD; }
    KX_SAS_CONFIG_PAGE& head() { return *reinterpret_cast<KX_SAS_CONFIG_PAGE*>(block_.get()); }

    // An extended page of the given type, number and address.
    void name(U8 action, U8 pageVersion, U8 extPageType, U8 pageNumber, U32 pageAddress) {
        KX_SAS_CONFIG_PAGE& h = head();
        h.action = action;
        h.mpiGenVersion = 1;
        h.pageVersion = pageVersion;
        h.pageLength = 4;
        h.pageNumber = pageNumber;
        h.pageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
        h.extPageType = extPageType;
        h.pageAddress = pageAddress;
        h.extPageLength = 0;
    }

  private:
    U32 size_;
    std::unique_ptr<U8, FreeC> block_;
};

}  // namespace itphy
