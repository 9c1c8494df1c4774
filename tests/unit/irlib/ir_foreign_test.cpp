// The integrated-RAID foreign configurations through the library entry on
// the stand-in: the scan (importable volumes only, eight at most, in walk
// order), the read of one with its foreign spares, the preview beside the
// native configuration, import and delete, and the check that a stored
// index still names the inactive volume of the scan before anything is
// sent.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "tests/unit/irlib/ir_cache_fixture.h"
#include "tests/unit/irlib/ir_object_cmd.h"

namespace {

using namespace ircache;

// Every configuration command goes out through here, and the return value is the library's status.
// The index is a position in the list stored by the last scan, not a device handle. Import and
// delete carry no data, hence the null and zero defaults.
U32 cfgCmd(U32 ctrl, U8 cmd, U8 index, void* data = nullptr, U32 size = 0) {
    return irtest::objectCmd(QJ_CONFIG_CMD_TYPE, cmd, ctrl, index, data, size);
}

// The list is filled with 0xEE first, so bytes the command leaves unwritten can't pass for zeros.
// Each entry's 24-byte GUID must hold the volume's handle in its first two bytes and zeros in the
// other 22. The bound of eight stops the loop even if the count is still the fill pattern.
std::vector<U16> scan(U32 ctrl) {
    KX_FOREIGN_CFG_GUIDS list;
    std::memset(&list, 0xEE, sizeof list);
    EXPECT_EQ(0u, cfgCmd(ctrl, QJ_SCAN_FOR_FOREIGN_CONFIG, 0, &list, sizeof list));
    std::vector<U16> handles;
    for (U32 i = 0; i < list.count && i < 8; ++i) {
        U16 h = 0;
        std::memcpy(&h, list.ddf[i].headerGuid, 2);
        handles.push_back(h);
        for (int b = 2; b < 24; ++b)
            EXPECT_EQ(0, list.ddf[i].headerGuid[b]);
    }
    return handles;
}

// Counts the RAID ACTION requests logged so far, so a test takes the count before a command and
// compares it afterwards to show that nothing was sent.
size_t actionCount() { return irtest::lines({{"kind", "mpi"}, {"function", "0x15"}}).size(); }

// Volume i of a fixture without explicit handles.
U16 volumeHandle(U32 ctrl, int i) { return U16(qjir::GetCtrl(ctrl)->iocFacts.MaxDevHandle - i); }

// ir-foreign.json with a hot spare of the importable volume's configuration.
std::string foreignWithSpare() {
    Json hvk = fixtureHvk("ir-foreign.json");
    // The loop takes each adapter by reference so that the spare lands in the fixture itself. Its
    // configNum of 16 ties it to the foreign configuration, which is why it must show up in the
    // foreign read and not among the native spares.
    for (Json& a : hvk["adapters"])
        if (a.value("family", "") == "ir")
            a["hotSpares"].push_back({{"handle", "0x000D"}, {"pool", 1}, {"configNum", 16}});
    return Json{{"hvk", hvk}}.dump();
}

void scanKeepsEightOfTen() {
    const U32 ctrl = startIr(fixture("ir-foreign-ten.json"));
    ASSERT_NE(0u, ctrl);
    const size_t before = actionCount();
    // The walk runs by handle, lowest first: the last volumes come first.
    std::vector<U16> want;
    // Handles count down from MaxDevHandle, so i = 10 is the lowest handle and is met first. Ten
    // down to three gives eight entries; the volumes at i = 2 and i = 1 no longer fit.
    for (int i = 10; i >= 3; --i)
        want.push_back(volumeHandle(ctrl, i));
    EXPECT_EQ(want, scan(ctrl));
    EXPECT_EQ(before, actionCount()) << "a scan sends no RAID ACTION";

    KX_FOREIGN_CFG_GUIDS list;
    // One byte short of the list is refused as too small, and a null buffer has its own status
    // even when the size given is right.
    EXPECT_EQ(0x800Cu, cfgCmd(ctrl, QJ_SCAN_FOR_FOREIGN_CONFIG, 0, &list, sizeof list - 1));
    EXPECT_EQ(0x800Bu, cfgCmd(ctrl, QJ_SCAN_FOR_FOREIGN_CONFIG, 0, nullptr, sizeof list));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrForeign, ScanKeepsTheFirstEightInWalkOrder) { IR_ISOLATED(scanKeepsEightOfTen); }

void onlyImportableVolumesAreListed() {
    const U32 ctrl = startIr(fixture("ir-foreign.json"));
    ASSERT_NE(0u, ctrl);
    // fv0 is importable, fv1 has bad metadata.
    EXPECT_EQ(std::vector<U16>{volumeHandle(ctrl, 1)}, scan(ctrl));
    const size_t before = actionCount();
    // One volume is listed, so index 0 is the only valid one and 1 is the first past the end.
    EXPECT_EQ(0x8019u, cfgCmd(ctrl, QJ_IMPORT_FOREIGN_CONFIG, 1)) << "index past the list";
    EXPECT_EQ(before, actionCount());
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrForeign, OnlyImportableVolumesAreListed) { IR_ISOLATED(onlyImportableVolumesAreListed); }

void noForeignVolume() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_NE(0u, ctrl);
    EXPECT_TRUE(scan(ctrl).empty());
    const size_t before = actionCount();
    // 616 bytes hold a header (32), one array (288), one logical drive (256) and one spare (40).
    // With room enough, the reads below can only be refused for their index.
    std::vector<U8> buf(616, 0);
    for (U8 cmd : {QJ_IMPORT_FOREIGN_CONFIG, QJ_CLEAR_FOREIGN_CONFIG})
        EXPECT_EQ(0x8019u, cfgCmd(ctrl, cmd, 0)) << int(cmd);
    for (U8 cmd : {QJ_READ_FOREIGN_CONFIG, QJ_READ_CONFIG_AFTER_IMPORT})
        EXPECT_EQ(0x8019u, cfgCmd(ctrl, cmd, 0, buf.data(), U32(buf.size()))) << int(cmd);
    EXPECT_EQ(before, actionCount());
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrForeign, NoForeignVolumeRefusesEveryIndex) { IR_ISOLATED(noForeignVolume); }

void readAndPreview() {
    const U32 ctrl = startIr(foreignWithSpare());
    ASSERT_NE(0u, ctrl);
    // The scan must come first: the reads below pick their volume from the list it stores.
    ASSERT_EQ(1u, scan(ctrl).size());
    const U16 spareId = byHandle(snapshot(ctrl), kFreeSas)->deviceId;
    const U16 nativeSpareId = byHandle(snapshot(ctrl), kSpare)->deviceId;

    // The header alone tells the size.
    std::vector<U8> small(16, 0xEE);
    // Sixteen bytes are the least a read accepts; they bring the total size and the counts, from
    // which the caller sizes the full buffer. Fifteen are refused below.
    ASSERT_EQ(0u, cfgCmd(ctrl, QJ_READ_FOREIGN_CONFIG, 0, small.data(), 16));
    KX_CONFIG_DATA h{};
    std::memcpy(&h, small.data(), 16);
    EXPECT_EQ(576u + 40u, h.size);
    EXPECT_EQ(1, h.arrayCount);
    EXPECT_EQ(1, h.logDrvCount);
    EXPECT_EQ(1, h.sparesCount);
    EXPECT_EQ(0x800Cu, cfgCmd(ctrl, QJ_READ_FOREIGN_CONFIG, 0, small.data(), 15));
    EXPECT_EQ(0x800Bu, cfgCmd(ctrl, QJ_READ_FOREIGN_CONFIG, 0, nullptr, 616));

    std::vector<U8> one(h.size, 0xEE);
    ASSERT_EQ(0u, cfgCmd(ctrl, QJ_READ_FOREIGN_CONFIG, 0, one.data(), U32(one.size())));
    const auto* fa = reinterpret_cast<const KX_ARRAY*>(one.data() + 32);
    const auto* fl = reinterpret_cast<const KX_LD_CONFIG*>(one.data() + 320);
    const auto* fs = reinterpret_cast<const KX_SPARE*>(one.data() + 576);
    EXPECT_EQ(0, fa->arrayRef);
    EXPECT_EQ(2, fa->numDrives);
    EXPECT_EQ(1, fl->params.PRL) << "RAID 1";
    // The target id is the distance of the volume's handle from MaxDevHandle, cut to a byte: here
    // 1.
    EXPECT_EQ(U8(qjir::GetCtrl(ctrl)->iocFacts.MaxDevHandle - volumeHandle(ctrl, 1)), fl->properties.ldRef.targetId);
    EXPECT_EQ(spareId, fs->ref.deviceId);

    // The preview: the foreign array after the native one, its arrayRef the
    // native logical-drive count.
    std::fill(small.begin(), small.end(), 0xEE);
    ASSERT_EQ(0u, cfgCmd(ctrl, QJ_READ_CONFIG_AFTER_IMPORT, 0, small.data(), 16));
    std::memcpy(&h, small.data(), 16);
    // The native part is 616 bytes as well. The foreign part adds its 616 less its own 32-byte
    // header, since the preview has a single header: 1200 in all.
    const U32 native = 32 + 288 + 256 + 40;
    EXPECT_EQ(native + 616 - 32, h.size);
    EXPECT_EQ(2, h.arrayCount);
    EXPECT_EQ(2, h.logDrvCount);
    EXPECT_EQ(2, h.sparesCount);
    std::vector<U8> all(h.size, 0xEE);
    ASSERT_EQ(0u, cfgCmd(ctrl, QJ_READ_CONFIG_AFTER_IMPORT, 0, all.data(), U32(all.size())));
    // Records are grouped by kind, native before foreign: arrays at 32, logical drives at 608,
    // spares at 1120, ending at 1200.
    const auto* arrays = reinterpret_cast<const KX_ARRAY*>(all.data() + 32);
    const auto* lds = reinterpret_cast<const KX_LD_CONFIG*>(all.data() + 32 + 2 * 288);
    const auto* spares = reinterpret_cast<const KX_SPARE*>(all.data() + 32 + 2 * 288 + 2 * 256);
    EXPECT_EQ(0, arrays[0].arrayRef);
    EXPECT_EQ(1, arrays[1].arrayRef);
    // Only the drives are compared, because the foreign array's arrayRef changes from 0 in its own
    // read to 1 here.
    EXPECT_EQ(0, std::memcmp(&arrays[1].pd, &fa->pd, sizeof fa->pd)) << "the foreign array second";
    EXPECT_EQ(0, lds[0].span[0].arrayRef);
    // The foreign logical drive's span must follow that renumbering, or it would point at the
    // native array.
    EXPECT_EQ(1, lds[1].span[0].arrayRef);
    EXPECT_EQ(nativeSpareId, spares[0].ref.deviceId);
    EXPECT_EQ(spareId, spares[1].ref.deviceId);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrForeign, ReadAndPreview) { IR_ISOLATED(readAndPreview); }

// After the import the stored index names an active volume: read, import
// and delete are refused and send nothing.
void importThenTheRecheck() {
    const U32 ctrl = startIr(fixture("ir-foreign.json"));
    ASSERT_NE(0u, ctrl);
    ASSERT_EQ(1u, scan(ctrl).size());
    // Only action 0x11, the activation, is counted here, so the import must add exactly one.
    size_t before = irtest::lines({{"kind", "mpi"}, {"function", "0x15"}, {"raidAction", "0x11"}}).size();
    ASSERT_EQ(0u, cfgCmd(ctrl, QJ_IMPORT_FOREIGN_CONFIG, 0));
    const auto activated = irtest::lines({{"kind", "mpi"}, {"function", "0x15"}, {"raidAction", "0x11"}});
    ASSERT_EQ(before + 1, activated.size());
    char want[8];
    std::snprintf(want, sizeof want, "0x%04X", volumeHandle(ctrl, 1));
    EXPECT_EQ(want, activated.back()["volDevHandle"]);

    before = actionCount();
    std::vector<U8> buf(616, 0);
    // Index 0 is still in the stored list, so the status differs from the 0x8019 of an index
    // outside it: the entry is found, but its volume is no longer inactive.
    EXPECT_EQ(0x8232u, cfgCmd(ctrl, QJ_IMPORT_FOREIGN_CONFIG, 0));
    EXPECT_EQ(0x8232u, cfgCmd(ctrl, QJ_CLEAR_FOREIGN_CONFIG, 0));
    EXPECT_EQ(0x8232u, cfgCmd(ctrl, QJ_READ_FOREIGN_CONFIG, 0, buf.data(), U32(buf.size())));
    EXPECT_EQ(before, actionCount());
    EXPECT_TRUE(scan(ctrl).empty()) << "nothing importable is left";
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrForeign, ImportThenTheStoredIndexIsRechecked) { IR_ISOLATED(importThenTheRecheck); }

// A delete takes only the volume named; the stored list stays.
void deleteOne() {
    const U32 ctrl = startIr(fixture("ir-foreign-ten.json"));
    ASSERT_NE(0u, ctrl);
    const std::vector<U16> first = scan(ctrl);
    ASSERT_EQ(8u, first.size());
    // Index 2 is the third lowest handle, MaxDevHandle - 8. The request logged must name that
    // handle, which shows that the index was resolved through the stored list.
    ASSERT_EQ(0u, cfgCmd(ctrl, QJ_CLEAR_FOREIGN_CONFIG, 2));
    const auto deleted = irtest::lines({{"kind", "mpi"}, {"function", "0x15"}, {"raidAction", "0x03"}});
    ASSERT_EQ(1u, deleted.size());
    char want[8];
    std::snprintf(want, sizeof want, "0x%04X", first[2]);
    EXPECT_EQ(want, deleted.back()["volDevHandle"]);
    std::vector<U8> buf(616, 0);
    // Without a new scan, index 3 still finds its volume: entries don't move up after a delete.
    EXPECT_EQ(0u, cfgCmd(ctrl, QJ_READ_FOREIGN_CONFIG, 3, buf.data(), U32(buf.size()))) << "the list is kept";
    EXPECT_NE(0u, cfgCmd(ctrl, QJ_CLEAR_FOREIGN_CONFIG, 2)) << "the volume is gone";
    // Nine are left: the scan still keeps eight, without the deleted one.
    const std::vector<U16> again = scan(ctrl);
    // A volume that the first scan had no room for takes the free place.
    EXPECT_EQ(8u, again.size());
    EXPECT_EQ(again.end(), std::find(again.begin(), again.end(), first[2]));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrForeign, DeleteTakesOnlyTheVolumeNamed) { IR_ISOLATED(deleteOne); }

}  // namespace
