// The host side of the stand-in: the disks the host presents for the
// adapters' drives and volumes, their identification pages and paths, the
// by-id links, the disk images (judged by sfdisk and sgdisk where they are
// installed), rescans and the storage library's faults.
#include <errno.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "libmods/DataPro/KxMpiRaid.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// Status the calls give for a PCI location, adapter name or UID the host does not have; an
// injected storage fault gives kFailed instead, so the tests can tell the two apart.
constexpr hvk::HvkStatus kNotFound = 0xBAD0004;
constexpr hvk::HvkStatus kFailed = 0xBAD0001;
constexpr uint16_t kVolumeHandle = 0x0452;  // /c3/v0 of the default host

// Parsed anew on each call, so a test may edit its document and hand it to start() without
// touching another test's.
Json defaultDoc() {
    std::ifstream in(fixture("default-host.json"));
    return Json::parse(in);
}
// Refers into the caller's document, so edits land there; the document must outlive the reference.
Json& hvkOf(Json& doc) { return doc[0]["value"]; }

// The texts the storage library hands out, freed as a caller must.
struct Texts {
    // One slot per text the call may write, null until then: freeing an untouched slot does
    // nothing. Pass a Texts by reference, since a copy would free the same texts again.
    std::vector<char*> p;
    explicit Texts(size_t n) : p(n, nullptr) {}
    ~Texts() {
        for (char* t : p)
            std::free(t);
    }
    // Bounded by the slots as well as by count, because a faulty call may claim more than it
    // wrote: count 9 over 4 slots gives 4 strings. A null slot reads as an empty string.
    std::vector<std::string> strings(uint32_t count) const {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < count && i < p.size(); ++i)
            out.emplace_back(p[i] ? p[i] : "");
        return out;
    }
};

// Lists an adapter's disks in the host's order, which the tests index into. Eight slots lie beyond
// the max the call is told, so an answer that claims too many shows as a longer list: with max 3,
// a claimed 4 gives 4 strings and fails a size check of 3.
std::vector<std::string> uidsOf(const char* adapter, hvk::HvkStatus* status = nullptr,
                                uint32_t max = 1000) {
    Texts t(max + 8);
    uint32_t count = 0;
    const hvk::HvkStatus rc =
        hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier(adapter, t.p.data(), max, &count);
    if (status)
        *status = rc;
    return t.strings(count);
}

// The answer as the call left it. The vectors hold one entry more than the call was allowed, so a
// test can look at what lies just past the end; count is the call's own claim and may disagree
// with them.
struct Paths {
    hvk::HvkStatus status = 0;
    uint32_t count = 0;
    std::vector<std::string> texts;
    std::vector<uint32_t> channels, targets, luns;
};
// Asks for at most max paths with room for max + 1. The fill 0xEEEEEEEE marks numbers the call
// never wrote: for a disk with one path, channels[1] must still hold it.
Paths pathsOf(const std::string& uid, uint32_t max = 16) {
    Paths out;
    Texts t(max + 1);
    out.channels.assign(max + 1, 0xEEEEEEEE);
    out.targets = out.luns = out.channels;
    out.status = hvk::HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID(
        uid.c_str(), t.p.data(), out.channels.data(), out.targets.data(), out.luns.data(), max,
        &out.count);
    // All max + 1 slots are taken, not count of them, so the entry past the limit can be seen too;
    // unwritten it reads as an empty string.
    out.texts = t.strings(max + 1);
    return out;
}

// Returns the buffer with its 16 guard bytes, so index size is the first byte the call must not
// touch: with size 64 that is b[64], still 0xCC.
std::vector<uint8_t> vpdOf(const std::string& uid, size_t size = 256, hvk::HvkStatus* status = nullptr) {
    std::vector<uint8_t> b(size + 16, 0xCC);  // what follows the buffer must stay as it was
    const hvk::HvkStatus rc = hvk::HvkuserStorage_GetVPD83ForHvkernelDeviceUID(uid.c_str(), b.data(), size);
    if (status)
        *status = rc;
    return b;
}

// Looks the adapter up by bus alone, with slot and function 0; the bus is decimal here. An empty
// result means the call failed, and an "x" that it claimed success without writing a name.
std::string adapterName(uint32_t bus) {
    char name[32] = "x";
    if (hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(bus, 0, 0, name, sizeof name) != 0)
        return "";
    return name;
}

// Takes over the array and each name in it, and frees both. A negative result skips the loop and
// gives an empty list.
std::vector<std::string> byId() {
    char** names = nullptr;
    const int n = hvk::hvkScanDir("/dev/disk/by-id", &names);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(names[i]);
        std::free(names[i]);
    }
    std::free(names);
    return out;
}

// The text is built from the returned length, as a link read need not end in a zero. An empty
// result stands for a link that cannot be read, which is how the tests check that a partition has
// none.
std::string linkOf(const std::string& name) {
    char buf[64];
    const ssize_t n = hvk::hvkReadLink(("/dev/disk/by-id/" + name).c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// What a program prints, and its exit status.
std::pair<std::string, int> run(const std::string& command) {
    std::string out;
    // Error output joins the normal output, so a failed expectation can print what the tool
    // complained about.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return {"", -1};
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    const int status = ::pclose(p);
    // A program ended by a signal has no exit status and gives -1, the same as one that could not
    // be started.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool haveTool(const char* path) { return ::access(path, X_OK) == 0; }

// Each test begins with a session on the default host; one that needs another host edits
// defaultDoc() and calls start() again.
class HostStorage : public SimTest {
  protected:
    void SetUp() override { start(fixture("default-host.json")); }
    // The host disk's whole image as a sparse file: its table at the start
    // and (for a GPT) its backup at the end.
    std::string imageFile(const std::string& uid) {
        uint64_t sectors = 0;
        // The first read also reports the disk's size in sectors, which places the tail, so it has
        // to come before the second.
        const std::vector<uint8_t> head = hvksim::hostDiskImage(uid, 0, 64, &sectors);
        const std::string path = dir_ + "/" + uid + ".img";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // An EXPECT with an early return, because gtest's ASSERT macros only work in functions
        // that return void.
        EXPECT_NE(f, nullptr);
        if (!f)
            return path;
        std::fwrite(head.data(), 1, head.size(), f);
        // A disk of 64 sectors or fewer has its tail start at 0 and simply written over the head.
        // With 1000 sectors the tail starts at sector 936, byte 479232.
        const uint64_t tailFrom = sectors > 64 ? sectors - 64 : 0;
        const std::vector<uint8_t> tail = hvksim::hostDiskImage(uid, tailFrom, 64);
        // Seeking past what was written leaves a hole, so a large disk takes little real space.
        std::fseek(f, static_cast<long>(tailFrom * 512), SEEK_SET);
        std::fwrite(tail.data(), 1, tail.size(), f);
        std::fclose(f);
        // After fclose, so that the buffered sectors are in the file before its length is set. The
        // full length matters because a GPT's backup is looked for at the disk's last sector.
        EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(sectors * 512)), 0);
        return path;
    }
};

TEST_F(HostStorage, AdaptersAreNamedByTheirPciLocation) {
    EXPECT_EQ(adapterName(59), "vmhba1");  // /c2, minor 0
    EXPECT_EQ(adapterName(94), "vmhba2");  // /c3, minor 1
    char name[32] = "x";
    // No adapter sits on bus 7. The name starts as "x" to show that a failed call empties it.
    EXPECT_EQ(hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(7, 0, 0, name, sizeof name),
              kNotFound);
    EXPECT_STREQ(name, "");
    // A small buffer gets what fits and its zero.
    char small[4];
    EXPECT_EQ(hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(94, 0, 0, small, sizeof small), 0);
    EXPECT_STREQ(small, "vmh");
    // The last line logged belongs to the small-buffer call: a shortened name still counts as
    // success.
    const Json line = linesOf("storage").back();
    EXPECT_EQ(line["call"], "mapBusSlotFunc");
    EXPECT_EQ(line["status"], 0);
}

TEST_F(HostStorage, TheHostListsDrivesOutsideVolumesThenTheVolumes) {
    const std::vector<std::string> it = uidsOf("vmhba1");
    ASSERT_EQ(it.size(), 8u);  // 7 enclosure drives and the direct SATA drive; not the SEP
    EXPECT_EQ(it[0], "naa.5000c500a1b2c300");  // 0x0013's SAS drive: its NAA designator
    // Volumes follow the drives, which is why the tests take v0 as element 2 of this list.
    const std::vector<std::string> ir = uidsOf("vmhba2");
    // 0x000D and 0x000E are free; 0x000A/B are v0's members, 0x000C the spare.
    ASSERT_EQ(ir.size(), 3u);
    // "naa." and the 32 hex digits of a 16-byte designator.
    EXPECT_EQ(ir[2].size(), 36u);
    EXPECT_EQ(ir[2].rfind("naa.6", 0), 0u);
    hvk::HvkStatus st = 0;
    EXPECT_TRUE(uidsOf("vmhba9", &st).empty());
    EXPECT_EQ(st, kNotFound);
    // At most what the caller has room for.
    EXPECT_EQ(uidsOf("vmhba1", nullptr, 3).size(), 3u);
}

TEST_F(HostStorage, AVolumesPageCarriesTheWwidOfItsRaidVolumePage1) {
    const std::string uid = uidsOf("vmhba2")[2];
    const std::vector<uint8_t> page = vpdOf(uid);
    EXPECT_EQ(page[1], 0x83);
    // The length leaves out the page's own 4-byte header: 4 bytes of designator header and 16 of
    // designator make 20, so the page ends at byte 24.
    EXPECT_EQ(page[3], 20);
    EXPECT_EQ(page[5] & 0x0F, 3);    // NAA first
    EXPECT_EQ(page[8] >> 4, 6);      // IEEE registered extended
    EXPECT_EQ(page[24], 0xCC);       // nothing past the page's 24 bytes... (buffer kept)
    Library lib(true);
    const hvk::HvkMgmtHandle h = lib.open(1);
    ASSERT_NE(h, 0u);
    // The address names the volume by handle: form 0x10000000 with handle 0x0452 gives 0x10000452.
    const Mpi vol1 = readPage(h, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 1, 0, 0x10000000u | kVolumeHandle);
    ASSERT_EQ(vol1.iocStatus(), 0);
    // The designator fills bytes 8-23; its second half, 16-23, must be the eight bytes at offset
    // 48 of the volume page, in the same order.
    EXPECT_TRUE(std::equal(page.begin() + 16, page.begin() + 24, vol1.dataIn.begin() + 48));
    hvk::hvk_MgmtUserDestroy(h);
    // The UID is the designator's 32 digits.
    char digits[3];
    std::string hexed;
    for (int i = 8; i < 24; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", page[static_cast<size_t>(i)]);
        hexed += digits;
    }
    EXPECT_EQ(uid, "naa." + hexed);
}

TEST_F(HostStorage, ADrivesPageIsTheOneItsTargetAnswers) {
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    // INQUIRY with the vital product data bit set, page 0x83 and room for 255 bytes, sent to the
    // drive that uidsOf lists first.
    Mpi inq = scsiRead(0x0013, {0x12, 0x01, 0x83, 0x00, 0xFF, 0x00}, 255);
    inq.send(h);
    ASSERT_EQ(inq.rc, 0);
    hvk::hvk_MgmtUserDestroy(h);
    // Big-endian length in bytes 2 and 3, plus the 4 header bytes it does not count. Only this
    // much is compared, since the rest of vpdOf's buffer keeps its 0xCC fill.
    const size_t length = 4 + (inq.dataIn[2] << 8 | inq.dataIn[3]);
    const std::vector<uint8_t> page = vpdOf(uidsOf("vmhba1")[0]);
    EXPECT_TRUE(std::equal(inq.dataIn.begin(), inq.dataIn.begin() + static_cast<long>(length), page.begin()));
    hvk::HvkStatus st = 0;
    vpdOf("naa.0000", 256, &st);
    EXPECT_EQ(st, kNotFound);
}

TEST_F(HostStorage, PathsNameTheHostsChannelTargetAndLun) {
    const Paths volume = pathsOf(uidsOf("vmhba2")[2]);
    ASSERT_EQ(volume.status, 0);
    ASSERT_EQ(volume.count, 1u);
    EXPECT_EQ(volume.texts[0], "vmhba2:C0:T0:L0");  // MaxDevHandle - handle
    EXPECT_EQ(volume.targets[0], 0u);
    EXPECT_EQ(volume.channels[1], 0xEEEEEEEEu);     // one path written, no more
    const Paths drive = pathsOf(uidsOf("vmhba1")[0]);
    ASSERT_EQ(drive.count, 1u);
    // Handle 0x0013 is 19, hence T19; a volume's target is counted down from the highest handle
    // instead.
    EXPECT_EQ(drive.texts[0], "vmhba1:C0:T19:L0");  // callback 23's target: the handle
    EXPECT_EQ(pathsOf("naa.0000").status, kNotFound);
}

TEST_F(HostStorage, DiskDescriptionsGiveUidsNodesPathsAndPresence) {
    Json doc = defaultDoc();
    // Disks are keyed by adapter minor and device handle, adapters by minor alone.
    hvkOf(doc)["host"]["disks"]["0/0x0015"] = {{"uid", "mpx.vmhba1:C0:9"}, {"paths", 3}};
    hvkOf(doc)["host"]["disks"]["0/0x0016"] = {{"presented", false}};
    hvkOf(doc)["host"]["disks"]["0/0x0017"] = {{"node", "sdzz"}};
    hvkOf(doc)["host"]["adapters"]["1"] = {{"name", "vmhba40"}};
    start(doc.dump());
    const std::vector<std::string> it = uidsOf("vmhba1");
    // One fewer than the default eight, as 0x0016 is no longer presented. 0x0015 keeps its place
    // as the third disk, index 2.
    ASSERT_EQ(it.size(), 7u);
    EXPECT_EQ(it[2], "mpx.vmhba1:C0:9");  // 15 characters, kept whole
    const Paths three = pathsOf(it[2]);
    EXPECT_EQ(three.count, 3u);
    // Several paths to one disk differ by channel, counted from 0, so the third is on channel 2.
    EXPECT_EQ(three.channels[2], 2u);
    EXPECT_EQ(pathsOf(it[2], 2).count, 2u);  // bounded by the caller's room
    // A UID that is not an NAA name gets a "scsi-" link with the whole UID, where the others get
    // "wwn-0x" and the digits.
    EXPECT_EQ(linkOf("scsi-mpx.vmhba1:C0:9"), "../../sdc");
    const std::vector<std::string> links = byId();
    // Exactly one link leads to the node given by hand: the disk's own.
    EXPECT_EQ(std::count_if(links.begin(), links.end(),
                            [](const std::string& l) { return linkOf(l) == "../../sdzz"; }),
              1);
    EXPECT_EQ(adapterName(94), "vmhba40");
    EXPECT_EQ(uidsOf("vmhba40").size(), 3u);
}

TEST_F(HostStorage, ByIdLinksNameEachDiskAndItsPartitions) {
    const std::vector<std::string> links = byId();
    EXPECT_TRUE(std::is_sorted(links.begin(), links.end()));
    const std::string volume = uidsOf("vmhba2")[2];
    // Dropping the first four characters, "naa.", leaves the digits the link name is made of.
    const std::string name = "wwn-0x" + volume.substr(4);
    // The library matches an entry holding the UID from its ninth character.
    EXPECT_NE(name.find(volume.substr(8)), std::string::npos);
    const std::string node = linkOf(name);
    ASSERT_EQ(node.rfind("../../sd", 0), 0u);
    EXPECT_EQ(linkOf(name + "-part1"), node + "1");
    EXPECT_EQ(linkOf(name + "-part2"), node + "2");
    EXPECT_EQ(linkOf(name + "-part3"), "");
    // 0x0014's MBR uses its second entry only: the link is part2.
    const std::string second = "wwn-0x" + uidsOf("vmhba1")[1].substr(4);
    EXPECT_EQ(linkOf(second + "-part1"), "");
    EXPECT_NE(linkOf(second + "-part2"), "");
    hvk::HvkFileStat st;
    // hvkLstat looks at the link itself; the directory below is looked at with hvkStat.
    ASSERT_EQ(hvk::hvkLstat(("/dev/disk/by-id/" + name).c_str(), &st), 0);
    EXPECT_TRUE(st.isSymlink);
    ASSERT_EQ(hvk::hvkStat("/dev/disk/by-id", &st), 0);
    EXPECT_TRUE(st.isDirectory);
}

TEST_F(HostStorage, DisksOpenReadOnlyByNodeOrUidAndReadTheirImage) {
    const std::string volume = uidsOf("vmhba2")[2];
    // The link's text begins with "../../", six characters; what remains is the bare node name.
    const std::string node = linkOf("wwn-0x" + volume.substr(4)).substr(6);
    const std::string link = "/dev/disk/by-id/wwn-0x" + volume.substr(4);
    for (const std::string& path : {"/dev/" + node, "/dev/disks/" + volume, link}) {
        SCOPED_TRACE(path);
        const int fd = hvk::hvkOpen(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // Sectors 0 and 1, read one after the other through the same descriptor.
        std::vector<uint8_t> mbr(512), header(512);
        ASSERT_EQ(hvk::hvkRead(fd, mbr.data(), 512), 512);
        ASSERT_EQ(hvk::hvkRead(fd, header.data(), 512), 512);  // reads go on from where they were
        // Byte 450 is the type of the first MBR entry (446 + 4); 0xEE marks the protective entry
        // of a GPT disk, whose header follows in sector 1.
        EXPECT_EQ(mbr[450], 0xEE);
        EXPECT_EQ(str(header, 0, 8), "EFI PART");
        EXPECT_EQ(hvk::hvkClose(fd), 0);
    }
    // Cleared so that the EACCES below can only come from this open.
    errno = 0;
    EXPECT_LT(hvk::hvkOpen(("/dev/" + node).c_str(), O_RDWR), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_LT(hvk::hvkOpen("/dev/sdqq", O_RDONLY), 0);  // never the build machine's own disks
    EXPECT_EQ(errno, ENOENT);
    // The same link opened above for reading is refused once following links is forbidden.
    EXPECT_LT(hvk::hvkOpen(link.c_str(), O_RDONLY | O_NOFOLLOW), 0);
    EXPECT_EQ(errno, ELOOP);
}

// Every image as sfdisk and sgdisk read it: the layout the host describes.
TEST_F(HostStorage, PartitionToolsReadEveryImageAsDescribed) {
    if (!haveTool("/usr/sbin/sfdisk") || !haveTool("/usr/sbin/sgdisk"))
        GTEST_SKIP() << "sfdisk or sgdisk is not installed (Debian fdisk, gdisk: tools/ensure-deps.sh)";
    const std::string volume = uidsOf("vmhba2")[2];
    const std::vector<std::string> it = uidsOf("vmhba1");
    struct Case {
        std::string uid;
        std::vector<std::string> sfdisk;  // lines the dump must hold; empty: no table
        std::vector<std::string> sgdisk;
    };
    // The numbers must agree with one another: 2048 + 204800 = 206848, where the second partition
    // starts, and 206848 + 8179712 - 1 = 8386559, its last sector. 204800 sectors of 512 bytes are
    // the 100 MiB sgdisk prints.
    const std::vector<Case> cases = {
        {volume,
         {"label: gpt", "1 : start=        2048, size=      204800, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B",
          "name=\"EFI system partition\"",
          "2 : start=      206848, size=     8179712, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},
         {"1            2048          206847   100.0 MiB   EF00  EFI system partition",
          "2          206848         8386559   3.9 GiB     0700  Basic data partition"}},
        {it[0], {"label: dos", "1 : start=        2048, size=      409600, type=7, bootable"}, {}},
        {it[1], {"label: dos", "2 : start=        2048, size=     1048576, type=83, bootable"}, {}},
        {it[2], {}, {}},
        {uidsOf("vmhba2")[0], {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        const std::string file = imageFile(c.uid);
        const auto dump = run("/usr/sbin/sfdisk --dump '" + file + "'");
        if (c.sfdisk.empty()) {
            EXPECT_NE(dump.second, 0) << dump.first;  // a raw disk has no table
            continue;
        }
        EXPECT_EQ(dump.second, 0) << dump.first;
        for (const std::string& want : c.sfdisk)
            EXPECT_NE(dump.first.find(want), std::string::npos) << want << "\n" << dump.first;
        if (!c.sgdisk.empty()) {
            // Verification covers the backup table as well, so it relies on the tail and the full
            // length that imageFile gives the file.
            const auto gpt = run("/usr/sbin/sgdisk -v '" + file + "'");
            EXPECT_NE(gpt.first.find("No problems found"), std::string::npos) << gpt.first;
            const auto print = run("/usr/sbin/sgdisk -p '" + file + "'");
            EXPECT_EQ(print.second, 0) << print.first;
            for (const std::string& want : c.sgdisk)
                EXPECT_NE(print.first.find(want), std::string::npos) << want << "\n" << print.first;
        }
        std::remove(file.c_str());
    }
}

TEST_F(HostStorage, ARescanPresentsNewVolumesAndDropsDeletedOnes) {
    Json doc = defaultDoc();
    Json& ir = hvkOf(doc)["adapters"][1];
    // A second volume the host has not noticed yet: its members leave the drive list at once, but
    // the volume itself is not listed.
    ir["volumes"].push_back({{"raidLevel", "raid1"}, {"members", {"0x000D", "0x000E"}},
                             {"name", "new"}, {"hostPresented", false}});
    // Without the spare role 0x000C becomes an ordinary drive and is listed.
    ir["hotSpares"] = Json::array();
    start(doc.dump());
    ASSERT_EQ(uidsOf("vmhba2").size(), 2u);  // 0x000C (no spare now) and v0: v1 waits for a rescan
    Library lib(true);
    const hvk::HvkMgmtHandle h = lib.open(1);
    ASSERT_NE(h, 0u);
    // Action 0x03 deletes the volume on the adapter; the host is not told until the rescan.
    Mpi del = raidAction(0x03, kVolumeHandle, 0, 0);
    del.send(h);
    ASSERT_EQ(del.iocStatus(), 0);
    const std::vector<std::string> before = uidsOf("vmhba2");
    ASSERT_EQ(before.size(), 4u);  // v0's drives, free now, 0x000C and v0, stale until the rescan
    const std::string v0 = before.back();
    // The stale disk still answers for its page, as the host goes by what it last saw.
    EXPECT_EQ(vpdOf(v0)[1], 0x83);
    EXPECT_EQ(hvk::HvkuserCompat_RescanHvkernelHba("vmhba2"), 0);
    const std::vector<std::string> after = uidsOf("vmhba2");
    // Four before and four after: one volume went and one came, so the size alone proves nothing
    // and the UIDs are compared as well.
    ASSERT_EQ(after.size(), 4u);  // 0x000A-0x000C and the new volume
    EXPECT_EQ(std::count(after.begin(), after.end(), v0), 0);
    EXPECT_EQ(after[3].size(), 36u);
    EXPECT_NE(after[3], v0);
    EXPECT_EQ(hvk::HvkuserCompat_RescanHvkernelHba("vmhba7"), kNotFound);
    hvk::hvk_MgmtUserDestroy(h);
    hvksim::endSession();
    const Json kept = stateFile();
    // With v0 gone the new volume is element 0. The rescan has dropped its "hostPresented" mark
    // and emptied the stale list.
    EXPECT_FALSE(kept["adapters"][1]["volumes"][0].contains("hostPresented"));
    EXPECT_TRUE(kept["host"]["stale"].empty());
}

TEST_F(HostStorage, StorageFaultsFailTheCallOrAnswerHostileCounts) {
    const std::string volume = uidsOf("vmhba2")[2];
    // The names a fault's "program" selects a storage call by.
    for (const char* call : {"mapBusSlotFunc", "activeDeviceUIDs", "vpd83", "channelsTargetsLuns", "rescan"}) {
        SCOPED_TRACE(call);
        // Leaves each round with its own fault only.
        hvksim::clearFaults();
        hvksim::injectFault(std::string(R"({"kind":"storage","program":")") + call +
                            R"(","errno":"EIO","times":1})");
        char name[32];
        // One slot more than the 16 the calls are told of.
        Texts t(17);
        uint32_t c32[17], count = 0;
        uint8_t page[256];
        const std::string what = call;
        const hvk::HvkStatus rc =
            what == "mapBusSlotFunc" ? hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(94, 0, 0, name, 32)
            : what == "activeDeviceUIDs"
                ? hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier("vmhba2", t.p.data(), 16, &count)
            : what == "vpd83" ? hvk::HvkuserStorage_GetVPD83ForHvkernelDeviceUID(volume.c_str(), page, 256)
            : what == "rescan"
                ? hvk::HvkuserCompat_RescanHvkernelHba("vmhba2")
                : hvk::HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID(volume.c_str(), t.p.data(), c32,
                                                                                  c32, c32, 16, &count);
        EXPECT_EQ(rc, kFailed);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(linesOf("storage").back()["fault"].is_string(), true);
        EXPECT_STREQ(hvk::HvkuserStatus_CodeToString(rc), "Failure");
    }
    hvksim::clearFaults();
    // Twenty failing rescans, then one that works.
    hvksim::injectFault(R"({"kind":"storage","program":"rescan","errno":"EIO","times":20})");
    int failed = 0;
    // The bound of 30 ends the loop if the fault never runs out; the call that succeeds is not
    // counted.
    while (hvk::HvkuserCompat_RescanHvkernelHba("vmhba2") != 0 && failed < 30)
        ++failed;
    EXPECT_EQ(failed, 20);
    hvksim::clearFaults();
    // The order of the two vpd83 faults matters: the short one applies once, to the first page
    // read below, and the hostile one answers the next.
    hvksim::injectFault(R"([{"kind":"storage","program":"activeDeviceUIDs","hostile":true},
                            {"kind":"storage","program":"channelsTargetsLuns","hostile":true},
                            {"kind":"storage","program":"vpd83","shortData":6,"times":1},
                            {"kind":"storage","program":"vpd83","hostile":true}])");
    {
        // Raw slots rather than uidsOf, which would turn the null in slot 2 into an empty string.
        // Room for 2 is offered out of 4, so a write past it would land in memory the test owns.
        Texts t(4);
        uint32_t count = 0;
        ASSERT_EQ(hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier("vmhba1", t.p.data(), 2, &count), 0);
        EXPECT_EQ(count, 9u);         // claims more than it was asked for
        EXPECT_EQ(t.p[2], nullptr);   // writes no more than the room
        EXPECT_EQ(std::strlen(t.p[0]), 300u);
    }
    {
        const Paths p = pathsOf(volume, 2);
        // The claim is one more than was asked for, while the third entry's text and channel stay
        // unwritten.
        EXPECT_EQ(p.count, 3u);
        EXPECT_EQ(p.texts[0].size(), 300u);
        EXPECT_EQ(p.texts[2], "");
        EXPECT_EQ(p.channels[2], 0xEEEEEEEEu);
    }
    const std::vector<uint8_t> cut = vpdOf(volume, 256);
    // Bytes 0-5 arrive, so index 5 is the last delivered and index 6 still has the fill.
    EXPECT_EQ(cut[5], 0x03);
    EXPECT_EQ(cut[6], 0xCC);  // at most 6 bytes delivered
    const std::vector<uint8_t> hostile = vpdOf(volume, 64);
    // A claimed length of 255, far beyond the 64 bytes offered; the buffer is filled to its last
    // byte, 63, and no further.
    EXPECT_EQ(hostile[3], 0xFF);
    EXPECT_EQ(hostile[63], 0xA5);
    EXPECT_EQ(hostile[64], 0xCC);  // never past the buffer
    // A hostile link: a target longer than any buffer, cut to the caller's.
    const std::string link = "/dev/disk/by-id/wwn-0x" + volume.substr(4);
    // For a file system fault, "program" holds the path it applies to.
    hvksim::injectFault(R"({"kind":"fs","program":")" + link + R"(","hostile":true})");
    char buf[32];
    // 31 of the buffer's 32 bytes are used, however long the target is.
    EXPECT_EQ(hvk::hvkReadLink(link.c_str(), buf, sizeof buf), 31);
    EXPECT_EQ(std::string(buf, 6), "../../");
}

// A plain TEST without the fixture, because each case starts a session of its own that must be
// refused.
TEST(HostStorageScenario, RefusesWhatAHostCannotBe) {
    // Each message is the path of the member at fault, down to the index in a list, and need only
    // occur somewhere in the error. The description also goes into the folder's name, so keep
    // slashes out of it.
    const struct {
        const char* what;
        const char* patch;  // JSON merged into hvk.host
        const char* message;
    } cases[] = {
        {"an unknown member", R"({"drives": {}})", "hvk.host.drives"},
        {"an empty adapter name", R"({"adapters": {"1": {"name": ""}}})", "hvk.host.adapters.1.name"},
        {"a minor that is none", R"({"adapters": {"x": {}}})", "hvk.host.adapters.x"},
        {"no path", R"({"disks": {"1/0x0452": {"paths": 0}}})", "hvk.host.disks.1/0x0452.paths"},
        {"17 paths", R"({"disks": {"1/0x0452": {"paths": 17}}})", "hvk.host.disks.1/0x0452.paths"},
        {"a node that is not sd...", R"({"disks": {"1/0x0452": {"node": "../x"}}})", "hvk.host.disks.1/0x0452.node"},
        {"an MBR of 5 entries", R"({"disks": {"1/0x0452": {"partitions": {"mbr": [{},{},{},{},{}]}}}})",
         "hvk.host.disks.1/0x0452.partitions.mbr"},
        {"a GPT type unknown", R"({"disks": {"1/0x0452": {"partitions": {"gpt": [{"type": "swap"}]}}}})",
         "hvk.host.disks.1/0x0452.partitions.gpt[0].type"},
        {"a stale disk without its UID", R"({"stale": [{"minor": 1, "handle": "0x0452"}]})",
         "hvk.host.stale[0].uid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json doc = defaultDoc();
        // The patch takes the place of the whole host section, so nothing but the member under
        // test can cause the refusal there.
        hvkOf(doc)["host"] = Json::parse(c.patch);
        const std::string dir = hvksim::freshFolder("hvksim", std::string("host-refuses-") + c.what);
        try {
            hvksim::startSession(dir, doc.dump());
            // Reached only if startSession did not throw. An exception that is not a runtime_error
            // is not caught here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Runs after a refused start too, so the next case begins without a session.
        hvksim::endSession();
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace hvksimtest
