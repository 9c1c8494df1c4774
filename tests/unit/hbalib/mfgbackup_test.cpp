// The manufacturing-page backup of an NVDATA downgrade: the pages whose
// NVRAM copy differs from their default go into the backup and its file
// (its bytes, its name, its mode, a name already taken, a link at the name,
// a short write, a folder that takes no file), and back into NVRAM after a
// clean; each controller keeps its own. Each case runs in a process of its
// own (the library's exit is final).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItClearFlash.h"
#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItMfgBackup.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;
namespace fs = std::filesystem;

namespace {

constexpr U32 kCtrl0 = 0x05000000, kCtrl1 = 0x05000001;
constexpr U8 kStore = qjit::QJ_MFG_PAGES_STORE, kRestore = qjit::QJ_MFG_PAGES_RESTORE;

// A persistent page with its NVRAM copy and its default.
Json persistent(const std::vector<U8>& nvram, const std::vector<U8>& byDefault) {
    return {{"attribute", "persistent"}, {"current", hex(nvram)}, {"nvram", hex(nvram)}, {"default", hex(byDefault)}};
}

std::vector<U8> man5(U64 wwid) {
    std::vector<U8> b(32, 0);
    b[4] = 1;
    put<U64>(b, 16, wwid);
    return b;
}

// Page 3 (36 bytes) and page 7 (20 bytes) differ from their defaults; page 0
// and page 5 do not; page 12 differs but lies past the pages considered.
Json adapter(int minor, U64 wwid, U8 seed) {
    Json a = itAdapter(minor);
    for (int n = 0; n < 64; ++n)
        a["pages"].erase("9/" + std::to_string(n));
    a["pages"]["9/0"] = persistent(pageBytes(76), pageBytes(76));
    if (wwid != 0)
        a["pages"]["9/5"] = persistent(man5(wwid), man5(wwid));
    a["pages"]["9/3"] = persistent(pageBytes(36, seed), pageBytes(36, 0x90));
    a["pages"]["9/7"] = persistent(pageBytes(20, U8(seed + 1)), pageBytes(20, 0xA0));
    a["pages"]["9/12"] = persistent(pageBytes(16, seed), pageBytes(16, 0xB0));
    return a;
}

void start(const Json& adapters, int maxPages = -1) {
    startLibraryHost("mfgbackup", host(adapters));
    if (maxPages >= 0)
        std::ofstream("corbelixconfit.ini", std::ios::app) << "MAXMANPAGECOUNT=" << maxPages << "\n";
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, U32(adapters.size()));
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string record(U32 page, const std::vector<U8>& bytes) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%08u%08zu", page, bytes.size());
    return "<$#PS#$>" + std::string(digits) + std::string(bytes.begin(), bytes.end()) + "<$#PE#$>";
}

// The page bytes as the adapter answers them: the header it writes itself
// (length in words, number, type 9 with the persistent attribute).
std::vector<U8> asRead(std::vector<U8> b, U8 page) {
    b[0] = 0;
    b[1] = U8(b.size() / 4);
    b[2] = page;
    b[3] = 0x29;
    return b;
}

std::string expectedBackup(U8 seed) {
    return "<$#ST#$>" + record(3, asRead(pageBytes(36, seed), 3)) + record(7, asRead(pageBytes(20, U8(seed + 1)), 7)) +
           "<$#ED#$>";
}

// The body (past the 4-byte header) of a page copy the stand-in keeps.
std::string kept(size_t adapterIndex, const char* key, const char* which) {
    const Json page = Json::parse(hvksim::state())["adapters"][adapterIndex]["pages"][key];
    std::string text = page.contains(which) ? page[which].get<std::string>() : page["current"].get<std::string>();
    std::string squeezed;
    for (char c : text)
        if (c != ' ')
            squeezed += c;
    return squeezed.substr(8);
}
std::string bodyOf(const std::vector<U8>& b) { return hex(b).substr(8); }

void storeAndRestore() {
    start(Json::array({adapter(0, 0x5000C500A1B2C3D4ULL, 0x10)}));
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 1u);
    const std::string name = qjit::MfgPageBackupFile(kCtrl0);
    EXPECT_EQ(name, "5000c50001b2c3d4.dat");
    EXPECT_EQ(fileText(name), expectedBackup(0x10));
    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A second store keeps the first backup.
    EXPECT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 0u);
    EXPECT_EQ(fileText(name), expectedBackup(0x10));

    // The clean takes every manufacturing page to its default; the restore
    // writes the saved ones back and resets the adapter, so they are current.
    ASSERT_EQ(qjit::UseToolBoxToClean(kCtrl0, 0x04000000), 0u);
    EXPECT_EQ(kept(0, "9/3", "nvram"), bodyOf(pageBytes(36, 0x90)));
    const size_t from = hvksim::transcript().size();
    const uint64_t before = hvksim::clockMs();
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kRestore), 1u);
    EXPECT_GE(hvksim::clockMs() - before, 20000u) << "the adapter is given its time before the reset";
    EXPECT_EQ(lines({{"kind", "invoke"}, {"callback", 22}}, from).size(), 1u);
    const std::vector<Json> writes = lines({{"function", "0x04"}, {"action", 4}}, from);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0]["pageNumber"], 3);
    EXPECT_EQ(writes[1]["pageNumber"], 7);
    EXPECT_EQ(kept(0, "9/3", "current"), bodyOf(pageBytes(36, 0x10)));
    EXPECT_EQ(kept(0, "9/7", "current"), bodyOf(pageBytes(20, 0x11)));
    EXPECT_EQ(kept(0, "9/12", "nvram"), bodyOf(pageBytes(16, 0xB0))) << "past the pages considered";
    // The copy is gone once written back; a store may follow.
    EXPECT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kRestore), 1u);
    endIsolatedCase();
}
TEST(MfgBackup, StoreFileAndRestoreAfterClean) {
    QJ_ISOLATED(storeAndRestore());
}

// Nothing differs: the backup is the two tags alone; no page 5: the dummy
// name.
void emptyBackupAndDummyName() {
    Json a = adapter(0, 0, 0);
    a["pages"]["9/3"] = persistent(pageBytes(36), pageBytes(36));
    a["pages"]["9/7"] = persistent(pageBytes(20), pageBytes(20));
    start(Json::array({a}));
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 1u);
    EXPECT_EQ(qjit::MfgPageBackupFile(kCtrl0), "DmyName_SaveCnfig.dat");
    EXPECT_EQ(fileText("DmyName_SaveCnfig.dat"), "<$#ST#$><$#ED#$>");
    endIsolatedCase();
}
TEST(MfgBackup, NothingChangedAndNoAddress) {
    QJ_ISOLATED(emptyBackupAndDummyName());
}

// A name already taken, by a file or by a link, is left as it is: the
// backup goes to the next free numbered name.
void takenNames() {
    start(Json::array({adapter(0, 0x5000C500A1B2C3D4ULL, 0x10)}));
    std::ofstream("5000c50001b2c3d4.dat") << "someone's file";
    std::ofstream("elsewhere") << "the link's target";
    fs::create_symlink("elsewhere", "5000c50001b2c3d4_1.dat");
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 1u);
    EXPECT_EQ(qjit::MfgPageBackupFile(kCtrl0), "5000c50001b2c3d4_2.dat");
    EXPECT_EQ(fileText("5000c50001b2c3d4_2.dat"), expectedBackup(0x10));
    EXPECT_EQ(fileText("5000c50001b2c3d4.dat"), "someone's file");
    EXPECT_EQ(fileText("elsewhere"), "the link's target");
    EXPECT_TRUE(fs::is_symlink("5000c50001b2c3d4_1.dat"));
    endIsolatedCase();
}
TEST(MfgBackup, TakenNamesAndLinksAreLeftAlone) {
    QJ_ISOLATED(takenNames());
}

// A file that takes only part of the backup is removed and the store fails;
// nothing is held to restore.
void shortWrite() {
    start(Json::array({adapter(0, 0x5000C500A1B2C3D4ULL, 0x10)}));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{40, 40};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 0u);
    EXPECT_EQ(qjit::MfgPageBackupFile(kCtrl0), "");
    EXPECT_FALSE(fs::exists("5000c50001b2c3d4.dat"));
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kRestore), 1u) << "nothing was saved, nothing is owed";
    EXPECT_TRUE(lines({{"function", "0x04"}, {"action", 4}}, from).empty());
    endIsolatedCase();
}
TEST(MfgBackup, ShortWriteRemovesTheFileAndFailsTheStore) {
    QJ_ISOLATED(shortWrite());
}

// A folder that takes no file: the backup is held in memory and restored
// from there.
void noFolder() {
    start(Json::array({adapter(0, 0x5000C500A1B2C3D4ULL, 0x10)}));
    const fs::path gone = fs::current_path() / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 1u);
    EXPECT_EQ(qjit::MfgPageBackupFile(kCtrl0), "");
    ASSERT_EQ(qjit::UseToolBoxToClean(kCtrl0, 0x04000000), 0u);
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kRestore), 1u);
    EXPECT_EQ(kept(0, "9/3", "nvram"), bodyOf(pageBytes(36, 0x10)));
    endIsolatedCase();
}
TEST(MfgBackup, UnopenableFileKeepsTheBackupInMemory) {
    QJ_ISOLATED(noFolder());
}

// A page the adapter will not take back fails the restore (the others still
// go back), so the caller keeps the file.
void refusedPage() {
    start(Json::array({adapter(0, 0x5000C500A1B2C3D4ULL, 0x10)}));
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 1u);
    ASSERT_EQ(qjit::UseToolBoxToClean(kCtrl0, 0x04000000), 0u);
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"9/3","action":4,"iocStatus":"0x0023"})");
    EXPECT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kRestore), 0u);
    EXPECT_EQ(kept(0, "9/7", "nvram"), bodyOf(pageBytes(20, 0x11)));
    EXPECT_EQ(kept(0, "9/3", "nvram"), bodyOf(pageBytes(36, 0x90)));
    EXPECT_TRUE(fs::exists(qjit::MfgPageBackupFile(kCtrl0)));
    endIsolatedCase();
}
TEST(MfgBackup, RefusedPageFailsTheRestore) {
    QJ_ISOLATED(refusedPage());
}

// One saved page against the page the adapter has now: a longer copy goes
// back cut to the page's length; a shorter one is written with its own
// length, which the adapter refuses, so the restore reports it.
void savedLengths() {
    start(Json::array({adapter(0, 0x5000C500A1B2C3D4ULL, 0x10)}));
    struct Case {
        const char* name;
        size_t length;
        U32 result;
    } const cases[] = {{"ten bytes longer", 46, 1}, {"as long", 36, 1}, {"shorter", 28, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<U8> saved = asRead(pageBytes(c.length, 0x60), 3);
        EXPECT_EQ(qjcore::QJCheckIfPageExistsAndRestore(qjit::MfgBackups(), kCtrl0, saved.data(), 3, U32(saved.size())),
                  c.result);
        const std::string now = kept(0, "9/3", "nvram");
        if (c.result == 1) {
            EXPECT_EQ(now, bodyOf(std::vector<U8>(saved.begin(), saved.begin() + 36)));
        } else {
            EXPECT_EQ(now, bodyOf(asRead(pageBytes(36, 0x60), 3))) << "the page keeps what it had";
        }
    }
    // A page the adapter does not have is not written.
    const std::vector<U8> saved = pageBytes(16);
    EXPECT_EQ(qjcore::QJCheckIfPageExistsAndRestore(qjit::MfgBackups(), kCtrl0, saved.data(), 20, 16), 0u);
    endIsolatedCase();
}
TEST(MfgBackup, SavedPageLengthsAgainstThePageNow) {
    QJ_ISOLATED(savedLengths());
}

// Two adapters: each backup holds its own pages under its own name, and a
// restore or a clear of one leaves the other's alone.
void twoControllers() {
    start(Json::array({adapter(0, 0x5000C500A1B2C3D4ULL, 0x10), adapter(1, 0x5000C500A1B2C3E0ULL, 0x40)}));
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl0, kStore), 1u);
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl1, kStore), 1u);
    EXPECT_EQ(fileText(qjit::MfgPageBackupFile(kCtrl0)), expectedBackup(0x10));
    EXPECT_EQ(qjit::MfgPageBackupFile(kCtrl1), "5000c50001b2c3e0.dat");
    EXPECT_EQ(fileText(qjit::MfgPageBackupFile(kCtrl1)), expectedBackup(0x40));
    qjcore::QJClearMfgPageBackup(qjit::MfgBackups(), kCtrl0);
    EXPECT_EQ(qjit::MfgPageBackupFile(kCtrl0), "");
    ASSERT_EQ(qjit::UseToolBoxToClean(kCtrl1, 0x04000000), 0u);
    ASSERT_EQ(qjit::StoreOrRestoreConfigPage(kCtrl1, kRestore), 1u);
    EXPECT_EQ(kept(1, "9/3", "nvram"), bodyOf(pageBytes(36, 0x40)));
    endIsolatedCase();
}
TEST(MfgBackup, EachControllerKeepsItsOwn) {
    QJ_ISOLATED(twoControllers());
}

}  // namespace
