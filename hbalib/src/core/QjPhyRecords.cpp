#include "hbalib/src/core/QjPhyRecords.h"

#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"

namespace qjcore {

namespace {

constexpr U32 kMan7Name = 4, kMan7Location = 20, kMan7Receptacle = 21;
constexpr U32 kUnit0Port = 0, kUnit0PortFlags = 1;
constexpr U32 kPhy0Attached = 12, kPhy0AttachedPhy = 14;
constexpr U32 kDevAddress = 12, kDevInfo = 28;
constexpr U8 kNoPortFlag = 0x08;  // PortFlags bit 3

// Device types of the PHY record: end device, expander (either kind).
U8 phyDeviceType(U32 deviceInfo) {
    switch (deviceInfo & 0x7) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        default: return 0xFF;  // 0: nothing attached; others: unknown
    }
}

struct Page {
    U8* p;
    explicit Page(U32 size) : p(static_cast<U8*>(qjcore::QJZeroAlloc(size))) {}
    ~Page() { std::free(p); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
};

}  // namespace

void QJFillSasPhyEntries(U32 ctrlId, KX_SAS_PHY_CONNECTION* entries, U32 count, const U8* unit, const U8* man7,
                         const QJPhyWalkHooks& hooks) {
    U8 remembered = 0xFF;
    for (U32 n = 0; n < count; ++n) {
        Page phy0(32);
        if (phy0.p == nullptr || hooks.readPhyPage0(ctrlId, U8(n), &phy0.p) != 0)
            continue;
        Page dev(56);
        if (dev.p == nullptr || hooks.readDevicePage0ByHandle(ctrlId, GetField<U16>(phy0.p, kPhy0Attached), &dev.p) != 0)
            continue;
        const U32 info = GetField<U32>(dev.p, kDevInfo);
        U8 type = phyDeviceType(info);
        if ((info & 0x7) == 0) {
            remembered = 0xFF;
            continue;
        }
        if (type == 0xFF)
            type = remembered;
        if (type == 0xFF)
            continue;
        remembered = type;
        KX_SAS_PHY_CONNECTION& e = entries[n];
        e.sasAddr = GetField<U64>(dev.p, kDevAddress);
        e.phyIdentifier = phy0.p[kPhy0AttachedPhy];
        e.attached.deviceType = type;
        e.attached.deviceIsSata = (info >> 7) & 1;
        e.attached.smpInitiator = (info >> 4) & 1;
        e.attached.stpInitiator = (info >> 5) & 1;
        e.attached.sspInitiator = (info >> 6) & 1;
        e.attached.smpTarget = (info >> 8) & 1;
        e.attached.stpTarget = (info >> 9) & 1;
        e.attached.sspTarget = (info >> 10) & 1;
        if (man7 != nullptr) {
            const U8* unitPhy = unit + QJ_SAS_UNIT0_ENTRIES + QJ_SAS_UNIT0_ENTRY_SIZE * n;
            e.connectorIndex = U8(man7[QJ_MAN7_ENTRIES + QJ_MAN7_ENTRY_SIZE * n + kMan7Receptacle] - 1);
            e.attached.sasPortNumber = unitPhy[kUnit0Port] & 0x3F;
            e.attached.sasPortNumberValid = (unitPhy[kUnit0PortFlags] & kNoPortFlag) == 0;
        }
        if (hooks.entryFilled != nullptr)
            hooks.entryFilled(n, e);
    }
}

void QJBuildSasConnectors(const U8* man7, U32 entries, KX_SAS_CONNECTORS* record,
                          void (*invalid)(U8 receptacle, U32 phy),
                          void (*slotSeen)(U32 receptacle, const KX_SAS_CONNECTOR_INFO& connector)) {
    std::memset(record, 0, sizeof *record);
    for (U32 i = 0; i < entries; ++i) {
        const U8* e = man7 + QJ_MAN7_ENTRIES + QJ_MAN7_ENTRY_SIZE * i;
        const U8 receptacle = e[kMan7Receptacle];
        if (receptacle < 1 || receptacle > QJ_MAX_CONNECTORS) {
            if (invalid != nullptr)
                invalid(receptacle, i);
            continue;
        }
        KX_SAS_CONNECTOR_INFO& c = record->connectors[receptacle - 1];
        c.location = e[kMan7Location] == 0x02 ? 2 : e[kMan7Location] == 0x04 ? 3 : 0;
        std::memcpy(c.name, e + kMan7Name, sizeof c.name);
        // The two bytes map 16 phys; a phy beyond them has no bit to set.
        if (i < 16)
            c.quadPhyMap[i / 8] |= U8(1u << (i % 8));
    }
    // Used connectors first, in receptacle order.
    for (U32 slot = 0; slot < QJ_MAX_CONNECTORS; ++slot) {
        KX_SAS_CONNECTOR_INFO& c = record->connectors[slot];
        if (slotSeen != nullptr)
            slotSeen(slot, c);
        if (c.quadPhyMap[0] == 0 && c.quadPhyMap[1] == 0)
            continue;
        if (slot != record->count) {
            record->connectors[record->count] = c;
            std::memset(&c, 0, sizeof c);
        }
        ++record->count;
    }
}

}  // namespace qjcore
