// The order of the HBA drive tables, the requested boot device and the drive
// table. (The controller record is held for the whole run: the first test
// of helpers_test.cpp must read it first, so this file sorts after it.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "JsonFlat.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/drive/ITDriveOrder.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

// A zeroed 6152-byte list as the library fills it.
struct List {
    std::vector<U8> bytes = std::vector<U8>(6152, 0);
    KX_PD_LIST& list() { return *reinterpret_cast<KX_PD_LIST*>(bytes.data()); }
    void add(U16 deviceId, U16 encl, U8 slot, U64 sas = 0) {
        KX_PD_LIST& l = list();
        KX_PD_ADDRESS& a = l.addr[l.count++];
        a.deviceId = deviceId;
        a.enclDeviceId = encl;
        a.slotNumber = slot;
        a.sasAddr[0] = sas;
    }
};

std::string order(const ShowPdDataInfo* drives, U32 count) {
    std::string text;
    for (U32 i = 0; i < count; ++i)
        text += std::to_string(drives[i].deviceId) + " ";
    return text;
}

TEST(HbaDriveOrder, ByEnclosureThenSlotWithDirectDrivesLast) {
    List l;
    l.add(10, 2, 5);
    l.add(11, 1, 3);
    l.add(12, 0xFFFF, 0);
    l.add(13, 1, 1);
    l.add(14, 1, 3);  // the same place as 11: list order kept
    U32 count = 0;
    auto drives = createSortedPdData(l.list(), count);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(order(drives.get(), count), "13 11 14 10 12 ");
    EXPECT_EQ(drives[4].enclDevID, 0xFFFF);
    EXPECT_EQ(hbaDrivePath(2, drives[0]), "/c2/e1/s1");
    EXPECT_EQ(hbaDrivePath(2, drives[4]), "/c2/s0");
}

// A list may count more drives than its 256 entries hold: only those are
// taken.
TEST(HbaDriveOrder, AtMostTheEntriesTheListHolds) {
    List l;
    for (U16 i = 0; i < 256; ++i)
        l.add(i, 1, static_cast<U8>(255 - i));
    l.list().count = 300;
    U32 count = 0;
    auto drives = createSortedPdData(l.list(), count);
    ASSERT_EQ(count, 256u);
    EXPECT_EQ(drives[0].deviceId, 255);
    EXPECT_EQ(drives[255].deviceId, 0);

    List empty;
    EXPECT_NE(createSortedPdData(empty.list(), count), nullptr);
    EXPECT_EQ(count, 0u);
}

MPI2_CONFIG_PAGE_BIOS_2 bios2(U8 form, U64 first, U16 slot) {
    MPI2_CONFIG_PAGE_BIOS_2 page;
    std::memset(&page, 0, sizeof(page));
    U8* b = reinterpret_cast<U8*>(&page);
    b[28] = form;
    std::memcpy(b + 32, &first, 8);
    std::memcpy(b + 48, &slot, 2);
    return page;
}

TEST(HbaDriveOrder, RequestedBootDeviceByAddressOrByEnclosureAndSlot) {
    ShowPdDataInfo drive{{1, 4, 9, 0x5000C500AABBCCDDULL, 1}, 0x500605B000001234ULL};
    ShowPdDataInfo otherSlot = drive;
    otherSlot.slotId = 5;
    ShowPdDataInfo otherEncl = drive;
    otherEncl.enclLogicalID = 0x500605B000009999ULL;

    const BootRequest wwid = readBootRequest(bios2(5, 0x5000C500AABBCCDDULL, 0));
    EXPECT_TRUE(isRequestedBootDrive(wwid, drive));
    EXPECT_FALSE(isRequestedBootDrive(wwid, ShowPdDataInfo{{1, 4, 9, 1, 1}, 0}));

    const BootRequest slot = readBootRequest(bios2(6, 0x500605B000001234ULL, 4));
    EXPECT_TRUE(isRequestedBootDrive(slot, drive));
    EXPECT_FALSE(isRequestedBootDrive(slot, otherSlot));
    EXPECT_FALSE(isRequestedBootDrive(slot, otherEncl));

    for (U8 form : {0, 7}) {
        const BootRequest none = readBootRequest(bios2(form, 0x5000C500AABBCCDDULL, 4));
        EXPECT_FALSE(isRequestedBootDrive(none, drive)) << int(form);
    }
}

// A controller of drives: the list, each drive's record and BIOS page 2.
struct TableHost {
    List list;
    std::vector<KX_PD_INFO> records;
    MPI2_CONFIG_PAGE_BIOS_2 bios{};
    U32 biosStatus = 0;
    std::vector<U16> failing;  // device ids whose record read fails

    void drive(U16 id, U16 encl, U8 slot, U8 devType = 0, U64 logicalId = 0x5000AAAA) {
        list.add(id, encl, slot, 0x5000C50000000000ULL + id);
        KX_PD_INFO pd;
        std::memset(&pd, 0, sizeof(pd));
        pd.ref.deviceId = id;
        pd.enclDeviceId = encl;
        pd.slotNumber = slot;
        pd.scsiDevType = devType;
        pd.state.intf = 2;
        pd.coercedSize = 2097152;
        pd.pathInfo.enclLogicalID = logicalId;
        std::memcpy(pd.inquiryData + 16, "DISK            ", 16);
        records.push_back(pd);
    }
    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_PD_LIST) {
                std::memcpy(p->pData, list.bytes.data(), list.bytes.size());
                return 0;
            }
            if (p->cmdType == QJ_PD_CMD_TYPE && p->cmd == QJ_GET_PD_INFO) {
                for (U16 f : failing)
                    if (f == p->pdRef.deviceId)
                        return 0x820C;
                for (const KX_PD_INFO& pd : records)
                    if (pd.ref.deviceId == p->pdRef.deviceId)
                        std::memcpy(p->pData, &pd, sizeof(pd));
                return 0;
            }
            if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU) {
                auto* page = reinterpret_cast<U8*>(fakehba::pageRequest(p)) + 31;
                std::memcpy(page, &bios, sizeof(bios));
                return biosStatus;
            }
            return 0;  // controller record: no security
        });
        KX_CTRL_INFO info;
        getQjCtrlInfo(15, 0, &info, true);
    }
};

std::string rowPlaces(const json::Object& table) {
    std::string text = hbaclitest::flat(table);
    std::string places;
    for (size_t at = text.find("EID:Slt='"); at != std::string::npos;
         at = text.find("EID:Slt='", at + 1))
        places += text.substr(at + 9, text.find('\'', at + 9) - at - 9) + " ";
    return places;
}

TEST(HbaDriveTable, ListsDrivesInOrderWithTheRequestedBootDrive) {
    TableHost host;
    host.drive(10, 2, 5);
    host.drive(11, 1, 3, 0, 0x5000BBBB);
    host.drive(12, 0xFFFF, 0);
    host.drive(13, 1, 1);
    host.bios = bios2(6, 0x5000BBBB, 3);
    host.install();
    json::Object out;
    bool biosFailed = true;
    EXPECT_EQ(addHbaDriveTable(15, 0, 2, out, biosFailed), 0);
    EXPECT_FALSE(biosFailed);
    EXPECT_EQ(rowPlaces(out), "1:1 1:3 2:5  :0 ");
    const std::string text = hbaclitest::flat(out);
    EXPECT_EQ(text.find("{Physical Drives=4;PD LIST=["), 0u) << text;
    EXPECT_NE(text.find("Legacy Message='EID-Enclosure Device ID|"), std::string::npos);
    EXPECT_NE(text.find("Requested Boot Drive='/c2/e1/s3'}"), std::string::npos) << text;
}

TEST(HbaDriveTable, OwnEnclosureCountsRowsAndFailedDrivesAreLeftOut) {
    TableHost host;
    host.drive(3, 3, 0, 0x0D);  // the enclosure device itself
    host.drive(20, 3, 1);
    host.drive(21, 3, 2);
    host.drive(22, 3, 4);
    host.failing = {21};
    host.install();
    json::Object out;
    bool biosFailed = false;
    EXPECT_EQ(addHbaDriveTable(15, 0, 0, out, biosFailed), 0x820C);
    EXPECT_EQ(rowPlaces(out), "3:1 3:4 ");
    const std::string text = hbaclitest::flat(out);
    EXPECT_EQ(text.find("{Physical Drives=2;"), 0u) << text;
    EXPECT_NE(text.find("Requested Boot Drive='Not Set'}"), std::string::npos);
}

TEST(HbaDriveTable, NoDrivesOrNoBiosPageAddNothing) {
    TableHost empty;
    empty.install();
    json::Object out;
    bool biosFailed = false;
    EXPECT_EQ(addHbaDriveTable(15, 0, 0, out, biosFailed), 0);
    EXPECT_EQ(out.Size(), 0u);

    TableHost host;
    host.drive(10, 2, 5);
    host.biosStatus = 0x4022;
    host.install();
    EXPECT_EQ(addHbaDriveTable(15, 0, 0, out, biosFailed), 0x4022);
    EXPECT_TRUE(biosFailed);
    EXPECT_EQ(out.Size(), 0u);
}

}  // namespace
