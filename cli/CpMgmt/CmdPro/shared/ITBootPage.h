// BIOS page 2 of an HBA as the boot-device settings read and write it: one
// 143-byte configuration request (the 31-byte head and the 112 page bytes)
// that reads the current page and is sent again, changed, as the NVRAM
// write. The page is handled by byte offsets: a naturally aligned record
// would put the alternate device at 64 instead of 60.
#pragma once

#include <cstddef>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

// Page bytes of BIOS page 2.
constexpr U32 kBios2PageBytes = 112;

// Byte offsets within the page.
constexpr size_t kBios2ReqForm = 28;
constexpr size_t kBios2ReqDevice = 32;  // SAS address (form 5) or enclosure logical id (form 6)
constexpr size_t kBios2ReqSlot = 48;
constexpr size_t kBios2AltForm = 56;
constexpr size_t kBios2AltDevice = 60;
constexpr size_t kBios2AltSlot = 76;
constexpr size_t kBios2CurForm = 84;
constexpr size_t kBios2CurDevice = 88;
constexpr size_t kBios2CurSlot = 104;

// Boot device forms.
constexpr U8 kBootFormNone = 0;
constexpr U8 kBootFormSasWwid = 5;
constexpr U8 kBootFormEnclosureSlot = 6;

class ItBios2Request {
  public:
    ItBios2Request();

    // Reads the current page (action 1) into the request; the library status.
    int read(int libKind, unsigned int ctrlId);
    // Sends the request's page to NVRAM (action 4); the library status.
    int write(int libKind, unsigned int ctrlId);

    U8 u8(size_t offset) const { return page()[offset]; }
    U16 u16(size_t offset) const;
    U64 u64(size_t offset) const;
    void setU8(size_t offset, U8 value) { page()[offset] = value; }
    void setU16(size_t offset, U16 value);
    void setU64(size_t offset, U64 value);

  private:
    int send(int libKind, unsigned int ctrlId, U8 action);
    U8* page();
    const U8* page() const;

    std::vector<U8> bytes_;
};

// The device mapping mode in IOC page 8's Flags: (flags >> (position - 1))
// masked to `bits` bits; the boot settings ask position 2, 3 bits.
U16 readMappingMode(U16 flags, int position, int bits);
