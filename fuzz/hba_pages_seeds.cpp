// hba_pages_seeds DIR: writes the seeds of hba_pages_fuzz into DIR: an
// adapter of eight SAS phys and four PCIe lanes whose pages are whole and
// agree, for each phy, lane and slot command (all objects and named ones),
// and one run whose third library call fails.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSecurityPage0.h"

namespace {

using Bytes = std::vector<U8>;

// Writes the low width bytes of value at offset at, least significant first, growing the page with
// zeros if it is too short. For example, 0x0102 with width 2 at offset 4 gives p[4] = 0x02 and
// p[5] = 0x01. The width must not exceed 8, the size of a U64.
void put(Bytes& p, size_t at, U64 value, int width) {
    if (p.size() < at + width)
        p.resize(at + width);
    for (int i = 0; i < width; ++i)
        p[at + i] = static_cast<U8>(value >> (8 * i));
}

// Makes a zeroed extended page with its header filled in. The length counts 4-byte words and
// includes the header, so 40 bytes are stored as 10. It is set only here: a later put() past the
// end would grow the page without updating it. bytes must be a multiple of 4 and cover the 8-byte
// header.
Bytes ext(U8 type, U8 number, size_t bytes) {
    Bytes p(bytes, 0);
    p[2] = number;
    p[3] = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    put(p, 4, bytes / 4, 2);
    p[6] = type;
    return p;
}

// These counts set both the NumPhys fields and the number of records behind them, which keeps each
// page's count and length in agreement.
constexpr U8 kPhys = 8, kLanes = 4;

// The fuzz target's slots, in its order.
std::vector<Bytes> adapterPages() {
    // Nothing in the input names a slot: the target takes them one after another, so a page left
    // out or moved here would put every later one in the wrong slot.
    std::vector<Bytes> s;
    Bytes unit0 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0,
                      offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_0, PhyData) +
                          kPhys * sizeof(MPI2_SAS_IO_UNIT0_PHY_DATA));
    put(unit0, offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_0, NumPhys), kPhys, 1);
    for (size_t i = 0; i < kPhys; ++i)
        put(unit0, offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_0, PhyData) + i * sizeof(MPI2_SAS_IO_UNIT0_PHY_DATA) +
                       offsetof(MPI2_SAS_IO_UNIT0_PHY_DATA, NegotiatedLinkRate),
            0xB0, 1);
    s.push_back(unit0);

    Bytes unit1 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 1,
                      offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, PhyData) +
                          kPhys * sizeof(MPI2_SAS_IO_UNIT1_PHY_DATA));
    put(unit1, offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, NumPhys), kPhys, 1);
    s.push_back(unit1);

    // One page serves all phys, because the target picks a slot by page type and number and
    // ignores which phy was asked for. The same holds for phy pages 1 and 2.
    Bytes phy0 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 0, sizeof(MPI2_CONFIG_PAGE_SAS_PHY_0));
    put(phy0, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, AttachedDevHandle), 9, 2);
    put(phy0, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_0, AttachedPhyIdentifier), 1, 1);
    s.push_back(phy0);

    Bytes phy1 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 1, sizeof(MPI2_CONFIG_PAGE_SAS_PHY_1));
    put(phy1, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_1, InvalidDwordCount), 3, 4);
    s.push_back(phy1);

    Bytes phy2 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 2,
                     offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, PhyEvent) + 3 * sizeof(MPI2_SASPHY2_PHY_EVENT));
    put(phy2, offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, NumPhyEvents), 3, 1);
    // Codes 1 to 3 go with infos 0x100 to 0x102, so no two event records are alike.
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = offsetof(MPI2_CONFIG_PAGE_SAS_PHY_2, PhyEvent) + i * sizeof(MPI2_SASPHY2_PHY_EVENT);
        put(phy2, at + offsetof(MPI2_SASPHY2_PHY_EVENT, PhyEventCode), 1 + i, 1);
        put(phy2, at + offsetof(MPI2_SASPHY2_PHY_EVENT, PhyEventInfo), 0x100 + i, 4);
    }
    s.push_back(phy2);

    // A manufacturing page has the plain header, whose length is the single byte 1, again in
    // words: 8 words are the 32 bytes.
    Bytes man5(32, 0);
    man5[1] = 8;
    man5[2] = 5;
    man5[3] = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
    put(man5, offsetof(MPI2_CONFIG_PAGE_MAN_5, NumPhys), kPhys, 1);
    s.push_back(man5);

    Bytes pcie0 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT, 0,
                      offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, PhyData) +
                          kLanes * sizeof(MPI26_PCIE_IO_UNIT0_PHY_DATA));
    put(pcie0, offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, NumPhys), kLanes, 1);
    for (size_t i = 0; i < kLanes; ++i) {
        const size_t at = offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, PhyData) + i * sizeof(MPI26_PCIE_IO_UNIT0_PHY_DATA);
        // Two lanes share a link: lanes 0 and 1 are on link 0, lanes 2 and 3 on link 1.
        put(pcie0, at + offsetof(MPI26_PCIE_IO_UNIT0_PHY_DATA, Link), i / 2, 1);
        put(pcie0, at + offsetof(MPI26_PCIE_IO_UNIT0_PHY_DATA, AttachedDevHandle), 0x20 + i, 2);
    }
    s.push_back(pcie0);

    Bytes device = ext(KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_DEVICE, 0, 40);
    device[22] = 1;       // port
    device[23] = 7;       // access status: blocked
    device[26] = 2;       // physical port
    put(device, 28, 0x13, 4);  // direct attached NVMe
    s.push_back(device);

    // The lane table is a command's answer and not a configuration page, so it goes in as the bare
    // structure without a page header.
    KX_PCIE_LANE_CONNECTIONS lanes{};
    lanes.count = kLanes;
    for (U8 i = 0; i < kLanes; ++i) {
        lanes.lane[i].deviceType = i % 2 ? KX_PCIE_DEVICE_NVME : KX_PCIE_DEVICE_SWITCH;
        lanes.lane[i].laneIdentifier = i;
        lanes.lane[i].supportedLaneSpeed = 0xF;
        lanes.lane[i].currentSpeed = 4;
    }
    const U8* l = reinterpret_cast<const U8*>(&lanes);
    s.emplace_back(l, l + sizeof(lanes));

    CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 p50{};
    p50.NumSlotGroups = 2;
    p50.NumSlots = 4;
    p50.NumCertAlgoRecords = 2;
    // Record 0 stays all zero while the count says 2, so only the second record names algorithms.
    p50.CertAlgoRec[1].BaseAsymAlgo = 0x10;
    p50.CertAlgoRec[1].BaseHashAlgo = 0x2;
    const U8* m = reinterpret_cast<const U8*>(&p50);
    s.emplace_back(m, m + sizeof(p50));

    Bytes security(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertificateChain) + 16, 0);
    security[offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertChainFlags)] =
        KX_PSEC_CERT_CHAIN_PRESENT | KX_PSEC_CERT_CHAIN_SEALED | 0x2;
    s.push_back(security);

    s.push_back(Bytes());  // the controller record: the flags byte says the rest

    Bytes sasDevice = ext(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0, sizeof(MPI2_CONFIG_PAGE_SAS_DEV_0));
    put(sasDevice, offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, SASAddress), 0x5000000000000001ull, 8);
    put(sasDevice, offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, DeviceInfo), 0x4F1, 4);
    put(sasDevice, offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, PhysicalPort), 1, 1);
    s.push_back(sasDevice);

    Bytes link1 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_LINK, 1, sizeof(MPI26_CONFIG_PAGE_PCIELINK_1));
    put(link1, offsetof(MPI26_CONFIG_PAGE_PCIELINK_1, CorrectableErrorCount), 5, 4);
    s.push_back(link1);

    Bytes link2 = ext(KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_LINK, 2,
                      offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, LinkEvent) + 2 * sizeof(MPI26_PCIELINK2_LINK_EVENT));
    // Both events are counted, but only the first gets a code; the second stays zero.
    put(link2, offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, NumLinkEvents), 2, 1);
    put(link2, offsetof(MPI26_CONFIG_PAGE_PCIELINK_2, LinkEvent) +
                   offsetof(MPI26_PCIELINK2_LINK_EVENT, LinkEventCode), 1, 1);
    s.push_back(link2);
    return s;
}

// The target's slot length byte: below 128 the bytes, else 16 per step.
void addSlot(Bytes& input, Bytes page) {
    // A 36-byte page gets length byte 36. A 200-byte page takes 13 steps, so its byte is 140 and
    // it is padded to 208 bytes, just what the target computes as 16 * (140 - 127). Without the
    // padding the target would take the start of the next slot as the end of this one. The byte
    // can express at most 128 steps, or 2048 bytes. An empty page is a lone 0.
    if (page.size() < 128) {
        input.push_back(static_cast<U8>(page.size()));
    } else {
        const size_t steps = (page.size() + 15) / 16;
        input.push_back(static_cast<U8>(127 + steps));
        page.resize(16 * steps, 0);
    }
    input.insert(input.end(), page.begin(), page.end());
}

// The head must be exactly the ten bytes the target strips off before it reads the slots.
void write(const std::string& dir, const std::string& name, const Bytes& head) {
    Bytes input = head;
    for (const Bytes& page : adapterPages())
        addSlot(input, page);
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // The folder must already exist, as opening a file does not create it.
    const std::string dir = argv[1];
    // command, three object numbers, controller flags (PCIe, NVMe speeds,
    // platform security), failure mask, status choice.
    const char* names[] = {"phy-show", "phy-counters", "phy-events", "phy-off", "lanes", "", "spdm"};
    // The command number indexes names. Number 5 is left out because the target runs the same lane
    // command for 4 and 5. In the named seeds 0xC0 sets bit 7 for named objects and puts 2 in bits
    // 5-6, which the target turns into 1 + 2 = 3 objects. The slot command ignores these bits and
    // takes its group and slot from the first two numbers in both seeds.
    for (U8 which : {0, 1, 2, 3, 4, 6}) {
        write(dir, std::string(names[which]) + "-all", {which, 1, 2, 3, 7, 0, 0, 0, 0, 0});
        // Named: three objects, one past the adapter's.
        write(dir, std::string(names[which]) + "-named",
              {static_cast<U8>(0xC0 | which), 1, 3, 40, 7, 0, 0, 0, 0, 0});
    }
    // Mask 4 has only bit 2 set, and calls count from 0, so the third call fails. Status choice 0
    // picks the missing-page status, with the caller's buffer left unfilled.
    write(dir, "phy-show-third-call-fails", {0, 0, 0, 0, 7, 4, 0, 0, 0, 0});
    return 0;
}
