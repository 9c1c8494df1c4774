// The drive information record's paths, link speeds and security, against
// small adapters made here: a dual-path drive in a dual-SEP enclosure (both
// connectors and ports), the link rate of the adapter's or the expander's
// phy with and without end-device frame buffering, an NVMe drive on PCIe,
// and the security question (each case in a process of its own).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPdInfo.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

// Returns the command's status, 0 on success. The size passed is always the whole record, so the
// cases here test contents and not short buffers.
U32 pdInfo(U16 deviceId, KX_PD_INFO* info) {
    return pdCmd(QJ_GET_PD_INFO, deviceId, info, sizeof *info);
}

// Manufacturing page 7 with connectors C0 (receptacle 1) and C1 (2).
std::vector<U8> man7() {
    // A 36-byte header, then one 28-byte entry per connector. Within an entry the name starts at
    // byte 4 and the receptacle id is byte 21, so C1's id lands at 36 + 28 + 21 = 85.
    std::vector<U8> b(36 + 2 * 28, 0);
    // The number of connector entries; it has to agree with the two the vector has room for.
    b[32] = 2;
    std::memcpy(b.data() + 36 + 4, "C0", 2);
    b[36 + 21] = 1;
    std::memcpy(b.data() + 36 + 28 + 4, "C1", 2);
    b[36 + 28 + 21] = 2;
    return b;
}

// Manufacturing page 5 of an adapter with `phys` phys.
std::vector<U8> man5(U8 phys) {
    // 16 bytes of header and 16 per phy: 24 phys make 400 bytes. Only the count at byte 4 is
    // filled in.
    std::vector<U8> b(16 + 16 * size_t(phys), 0);
    b[4] = phys;
    return b;
}

Json sasDrive() {
    return {{"kind", "sas"}, {"blocks", 1000}};
}

// ---- a dual-path drive in a dual-SEP enclosure -------------------------------

struct DualPathCase {
    const char* name;
    U8 phys;  // of the adapter
    // Either the bitmap carries both ports and the port numbers are 0, or the bitmap is 0 and each
    // path has its own number.
    U8 portBitmap, port0, port1;
};

// Pages and targets are set before startAndInit, because start-up already reads from them. The
// list holds two SEPs and one drive seen twice, under handles 0x13 and 0x21. The drive becomes id
// 1 with two paths, between the SEPs' ids 0 and 2.
void dualPathCase(const DualPathCase& c) {
    extraPages() = {{"9/7", {{"current", hex(man7())}}}, {"9/5", {{"current", hex(man5(c.phys))}}}};
    extraTargets() = {{"0x0013", sasDrive()}, {"0x0021", sasDrive()}};
    startAndInit({{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C1", 0},
                  {0x13, 0, 2, 0x5000C500A1B2C301ULL, kSsp, "C1", 0, 1},
                  {0x20, 8, 3, 0x500062B20A5C48BEULL, kSep, "C0", 0},
                  {0x21, 0, 3, 0x5000C500A1B2C302ULL, kSsp, "C0", 0, 2}},
                 0, 0x20);
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(1, &info), 0u);
    EXPECT_EQ(info.pathInfo.count, 2);
    EXPECT_EQ(info.pathInfo.connectorIndex[0], 1) << "the first path on C1";
    EXPECT_EQ(info.pathInfo.connectorIndex[1], 0) << "the second path on C0";
    // The ports are the last numbers of the drive's two entries, 1 and 2. With 16 phys they share
    // the bitmap as 2 << 4 | 1 = 0x21; with 24 the bitmap stays 0 and they are reported one by
    // one.
    EXPECT_EQ(info.connectedPortBitmap, c.portBitmap) << c.name;
    EXPECT_EQ(info.pathInfo.connectedPortNumbers[0], c.port0);
    EXPECT_EQ(info.pathInfo.connectedPortNumbers[1], c.port1);
    // The first path's SEP is the drive's enclosure and the second path's SEP is the partner.
    EXPECT_EQ(info.enclDeviceId, 0);
    EXPECT_EQ(info.enclPartnerDeviceId, 2);
    EXPECT_EQ(info.pathInfo.sasAddr[1], 0x5000C500A1B2C302ULL);
    endIsolatedCase();
}

TEST(PdPathsTest, DualPathDriveInADualSepEnclosure) {
    const DualPathCase cases[] = {
        {"at most 16 phys: the second path's port in the upper nibble", 16, 0x21, 0, 0},
        {"more than 16 phys: a port number for each path", 24, 0, 1, 2},
    };
    for (const DualPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(dualPathCase(c));
    }
}

// ---- link speeds: the adapter's phy or the parent expander's ----------------

enum class RateFrom { None, AdapterPhy, ExpanderPhy, ExpanderPhyOfAnother };

struct SpeedCase {
    const char* name;
    U16 enclFlags;  // management mode 1: the adapter's phy; else the expander's
    // In these cases 0 means frame buffering is on and 1 means it is off.
    U32 edfbFlags;  // manufacturing page 30
    // Chooses which phy page is served. ExpanderPhyOfAnother serves the same expander page, but
    // with another device's handle in it.
    RateFrom from;
    U8 linkSpeed, linkSpeedPhysical;
};

// The device list is the same in every case. Only the enclosure flags, the page 30 flags and the
// phy page served differ, so a changed speed can come from nothing else.
void speedCase(const SpeedCase& c) {
    // The low nibble, 0xA, is the physical rate and is reported as 3; the high nibble, 0xB, is the
    // rate the drive sees and is reported as 4. They differ so that a mix-up of the two shows.
    constexpr U8 kRate = 0xBA;  // physical 6 Gb/s (code 3), as the drive sees it 12 Gb/s (4)
    std::vector<U8> man30(40, 0);
    put<U32>(man30, 4, c.edfbFlags);
    // This assignment replaces the whole map, so the phy page has to be added after it.
    extraPages() = {{"9/30", {{"current", hex(man30)}}}};
    if (c.from == RateFrom::AdapterPhy) {
        std::vector<U8> phy0(32, 0);
        phy0[28] = kRate;
        // An adapter phy page is keyed by the phy number alone, here 5, the phy given in the
        // drive's entry below.
        extraPages()["15/0x13/0"] = {{"instances", {{"5", {{"current", hex(phy0)}}}}}};
    } else if (c.from != RateFrom::None) {
        // Phy 5 of the expander 0x11, keyed phy << 16 | handle.
        std::vector<U8> exp1(44, 0);
        exp1[13] = 5;
        // The handle of the device attached to the phy. The drive is 0x13; with 0x14 the page
        // still holds a valid rate, but it must not be taken for this drive's.
        put<U16>(exp1, 18, c.from == RateFrom::ExpanderPhy ? 0x13 : 0x14);
        exp1[31] = kRate;
        // The instance key is a decimal string: 5 << 16 | 0x11 is 327697.
        extraPages()["15/0x11/1"] = {
            {"instances", {{std::to_string(5 << 16 | 0x11), {{"current", hex(exp1)}}}}}};
    }
    extraTargets() = {{"0x0013", sasDrive()}};
    startAndInit({{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C0", 0},
                  {0x13, 0, 2, 0x5000C500A1B2C301ULL, kSsp, "C0", 0, 1, 0x11, 5}},
                 0, 0, c.enclFlags);
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(1, &info), 0u);
    EXPECT_EQ(info.linkSpeed, c.linkSpeed) << c.name;
    EXPECT_EQ(info.linkSpeedPhysical, c.linkSpeedPhysical);
    // Follows the rate as reported, not the physical one: 4 in a case that expects 4 and 3.
    EXPECT_EQ(info.linkSpeedOther, c.linkSpeed);
    endIsolatedCase();
}

TEST(PdPathsTest, LinkSpeeds) {
    const SpeedCase cases[] = {
        {"adapter phy, frame buffering on: the rate as the drive sees it", 0x0001, 0x0,
         RateFrom::AdapterPhy, 4, 3},
        {"adapter phy, frame buffering off: the physical rate", 0x0001, 0x1, RateFrom::AdapterPhy,
         3, 3},
        {"no phy page: no speeds", 0x0001, 0x0, RateFrom::None, 0, 0},
        {"the parent expander's phy", 0x0004, 0x0, RateFrom::ExpanderPhy, 4, 3},
        {"an expander phy attached to another device: no speeds", 0x0004, 0x0,
         RateFrom::ExpanderPhyOfAnother, 0, 0},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(speedCase(c));
    }
}

// ---- an NVMe drive on PCIe ---------------------------------------------------

void nvmeDrive() {
    Dev d{0x30, 3, 2, 0x0025385A1B2C3D01ULL, 0x0003, "C1", 0};
    // The fixture builds the page from the handle, slot and WWID in d; the link fields are then
    // written over it.
    std::vector<U8> dev0 = pcieDev0(d);
    dev0[0x1A] = 4;     // PhysicalPort
    // A bit mask: the highest bit set, bit 3, comes back as deviceSpeed 0x83, and the 4 at 0x27,
    // bit 2, as linkSpeed 0x82.
    dev0[0x24] = 0x0C;  // supports 8 and 16 GT/s
    dev0[0x25] = 4;     // x4
    dev0[0x26] = 2;     // running x2
    dev0[0x27] = 4;     // at 8 GT/s
    dev0[0x28] = 6;     // EnclosureLevel
    std::vector<U8> dev2(36, 0);
    put<U16>(dev2, 0x18, 0x144D);
    // Differs from the subsystem's device id below, so that swapped fields would be noticed.
    put<U16>(dev2, 0x1A, 0xA808);
    put<U16>(dev2, 0x1C, 0x144D);
    put<U16>(dev2, 0x1E, 0xA801);
    dev2[0x20] = 0x02;
    // Instance 48 is the drive's handle 0x30 in decimal; both device pages must use it.
    extraPages() = {{"15/0x1D/0", {{"instances", {{"48", {{"current", hex(dev0)}}}}}}},
                    {"15/0x1D/2", {{"instances", {{"48", {{"current", hex(dev2)}}}}}}},
                    {"9/7", {{"current", hex(man7())}}}};
    // The target itself is of kind sas, so the interface type 5 expected below cannot come from
    // it.
    extraTargets() = {{"0x0030", {{"kind", "sas"}, {"blocks", 8000}, {"rotationRate", 1}}}};
    // Only the SEP is listed. The drive is found through its PCIe pages and takes the next id, 1.
    startAndInit({{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C0", 0}});
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(1, &info), 0u);
    EXPECT_EQ(info.interfaceType, 5);
    EXPECT_EQ(unsigned(info.state.intf), 5u);
    EXPECT_EQ(info.linkSpeed, 0x82) << "8 GT/s";
    EXPECT_EQ(info.linkSpeedPhysical, 0x82);
    EXPECT_EQ(info.deviceSpeed, 0x83) << "the fastest it supports, 16 GT/s";
    // Widths are reported as codes, not lane counts: four lanes give 3 and two give 2.
    EXPECT_EQ(unsigned(info.maxWidth), 3u) << "x4";
    EXPECT_EQ(unsigned(info.negotiatedWidth), 2u) << "x2";
    EXPECT_EQ(info.nvmePciConfig.vendorId, 0x144D);
    EXPECT_EQ(info.nvmePciConfig.deviceId, 0xA808);
    EXPECT_EQ(info.nvmePciConfig.subSystemVendorId, 0x144D);
    EXPECT_EQ(info.nvmePciConfig.subSystemDeviceId, 0xA801);
    EXPECT_EQ(info.nvmePciConfig.revisionId, 0x02);
    EXPECT_EQ(info.pathInfo.connectorIndex[0], 1) << "on C1";
    // The PhysicalPort set above. With a single path the upper nibble stays 0.
    EXPECT_EQ(info.connectedPortBitmap, 4);
    EXPECT_EQ(info.rawSize, 8000u) << "one LUN for a drive not on SAS";
    EXPECT_EQ(info.mediaType, 1);
    EXPECT_EQ(info.pathInfo.sasAddr[0], 0x0025385A1B2C3D01ULL) << "the WWID";
    endIsolatedCase();
}
TEST(PdPathsTest, NvmeDriveOnPcie) {
    QJ_ISOLATED(nvmeDrive());
}

// ---- security ---------------------------------------------------------------------

struct SecurityCase {
    const char* name;
    // Bit 0 says security is supported and bit 1 adds key management, so 0x03 sets both.
    U8 ekmFlags;
    bool ekmPage;
    Json drive;         // members added to the drive's target
    // Tells a drive that answered from one that was never asked, since both leave validHba at 0.
    size_t securityIn;  // SECURITY PROTOCOL IN commands sent
    U8 validHba;
};

void securityCase(const SecurityCase& c) {
    std::vector<U8> ekm(16, 0);
    ekm[10] = c.ekmFlags;
    extraPages() = Json::object();
    // Without the page the flags never reach the library, whatever the case sets.
    if (c.ekmPage)
        extraPages()["15/0xE1/0"] = {{"current", hex(ekm)}};
    Json drive = sasDrive();
    // Merges the case's members into the plain drive; an empty object changes nothing.
    drive.update(c.drive);
    extraTargets() = {{"0x0013", drive}};
    startAndInit(baseDevices());
    // Taken after start-up, so that only commands sent for this request are counted.
    const size_t from = hvksim::transcript().size();
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(1, &info), 0u);
    EXPECT_EQ(lines({{"kind", "mpi"}, {"opcode", "0xA2"}}, from).size(), c.securityIn) << c.name;
    EXPECT_EQ(unsigned(info.security.securityInfoValidHBA), unsigned(c.validHba));
    endIsolatedCase();
}

TEST(PdPathsTest, SecurityQuestionOfADrive) {
    const SecurityCase cases[] = {
        {"security supported: an invalid-command answer marks the record", 0x01, true,
         Json::object(), 1, 1},
        {"a self-encrypting drive answers: not marked", 0x01, true, {{"sed", true}}, 1, 0},
        {"key management: a drive the driver maps to the host is asked", 0x03, true, Json::object(),
         1, 1},
        {"key management: a drive hidden from the host is not",
         0x03,
         true,
         {{"hidden", true}},
         0,
         0},
        {"security not supported: nothing asked", 0x00, true, Json::object(), 0, 0},
        {"no helper page: nothing asked", 0x01, false, Json::object(), 0, 0},
    };
    for (const SecurityCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(securityCase(c));
    }
}

}  // namespace
