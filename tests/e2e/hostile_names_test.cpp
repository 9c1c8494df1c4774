// Every command that reads or writes a file by a name the user typed, run as
// root with that name standing in a folder that others may write (sticky,
// as /tmp, and not) where another user placed something hostile: a link of
// theirs to a root secret, a file of theirs, a hard link to the secret, a
// FIFO, a device or a directory of theirs. Whatever the command, the secret
// never shows in its output, its files, the stand-in's state or transcript;
// what the other user placed stays as it was (content, owner, mode); and
// nothing but another user's plain file is ever read or written.
//
// A name they plant while a file is being written (between its temporary
// file and the commit) is neither written through nor replaced; a settings
// file in a folder they own or may write is ignored with its reason.
//
// And each log of the tool and of both adapter libraries with its name taken
// beforehand by the same: the run goes on as usual without that log and says
// so in one line on standard error; the file of logfile= fails its command
// instead, with the reason.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/support/FwImageBuilder.h"
#include "tests/support/MpiImageBuilder.h"
#include "tests/support/PsocImageBuilder.h"
#include "tests/support/RomImageBuilder.h"
#include "tests/support/TestFwImage.h"

namespace {

constexpr uid_t kOtherUser = 12345;
constexpr int kHangGuardSeconds = 120;
const char kSecret[] = "TOPSECRET-5f1c9a-root-only";
const char kTheirs[] = "their own words\n";

std::string textOf(const std::string& path) {
    return e2e::fileText(path);
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A secret of root's alone, in a folder of root's alone; its text.
std::string makeSecret(std::string* path) {
    *path = e2e::makeTempDir() + "/secret";
    const std::string text = std::string(kSecret) + "\nsecond line\n";
    std::ofstream(*path, std::ios::binary) << text;
    EXPECT_EQ(::chmod(path->c_str(), 0600), 0);
    return text;
}

// Every regular file under `dir` that holds `needle`, but `except`.
std::vector<std::string> filesHolding(const std::string& dir, const std::string& needle,
                                      const std::string& except) {
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return found;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        if (path == except || ::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            for (const std::string& inner : filesHolding(path, needle, except))
                found.push_back(inner);
        } else if (S_ISREG(st.st_mode) && textOf(path).find(needle) != std::string::npos) {
            found.push_back(path);
        }
    }
    ::closedir(d);
    return found;
}

// What another user placed at the name, and how to tell it was left alone.
struct Hostile {
    const char* name;
    // Makes the entry at `path`, the secret being at `secret`.
    void (*make)(const std::string& path, const std::string& secret);
    // Readers refuse it (another user's plain file may be read: it is theirs to give).
    bool readersRefuse;
    // Readers refuse it by the rule of folders others may write (not as no
    // regular file), and say so.
    bool readersTellWhy;
    // Why a log refuses it, and why a setting naming it is ignored.
    const char* logWhy;
    const char* settingWhy;
};

void own(const std::string& path) {
    ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

const Hostile kHostiles[] = {
    {"another user's link to a secret",
     [](const std::string& p, const std::string& secret) {
         ASSERT_EQ(::symlink(secret.c_str(), p.c_str()), 0);
         own(p);
     },
     true, true, "it is a symbolic link", "a symbolic link"},
    {"another user's file",
     [](const std::string& p, const std::string&) {
         std::ofstream(p, std::ios::binary) << kTheirs;
         ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         own(p);
     },
     false, false, "it is owned by another user (uid 12345)", ""},
    {"a hard link to a secret",
     [](const std::string& p, const std::string& secret) {
         ASSERT_EQ(::link(secret.c_str(), p.c_str()), 0);
     },
     true, true, "it has 2 names (hard links)", ""},
    {"another user's FIFO",
     [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         own(p);
     },
     true, false, "it is a FIFO", "not a regular file"},
    {"another user's device",
     [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
         ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         own(p);
     },
     true, false, "it is a character device", "not a regular file"},
    {"another user's directory",
     [](const std::string& p, const std::string&) {
         ASSERT_EQ(::mkdir(p.c_str(), 0777), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0777), 0);
         own(p);
     },
     true, false, "it is a directory", "not a regular file"},
};

// A command naming a file: {F} in its words stands for the hostile name.
struct NamedFileCommand {
    const char* name;
    // The alternative of the grammar it is a case of ("Rule: its symbols"),
    // so that every alternative that takes a file has its row (below).
    const char* form;
    std::vector<std::string> args;
    bool writes;
    // Its failure tells the reason when the rules refuse the name.
    bool tellsWhy;
    // Run first on the host (registering a buffer, say); empty for none.
    std::vector<std::string> setup = {};
    // The command takes the option and, as it should, never opens the file.
    bool ignoresFile = false;
    // The name is the command's own, in the working folder (logfile alone
    // names Velsas.log there); {F} is unused then.
    const char* fixedName = "";
};

const char kSpdmExport[] =
    "spdmSecurityCmd: CtrlNum TOKEN_EXPORT TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL "
    "TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER TOKEN_SUBJECT TOKEN_EQUAL "
    "TOKEN_ALPHANUM_CONSTANT fileName";
const char kSpdmImport[] =
    "spdmSecurityCmd: CtrlNum TOKEN_IMPORT TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL "
    "TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER fileName SpdmSeal";
const char kSpdmGet[] =
    "spdmSecurityCmd: CtrlNum TOKEN_GET TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL "
    "TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER fileName";
const char kFlashImage[] = "fwFlashImage: pathNameFwType fwFlashChecks";
const char kDriveDownload[] = "drvFwDownloadForm: pathName modeOption drvFwParallel chunkOption";

const std::vector<NamedFileCommand>& commands() {
    // clang-format off
    static const std::vector<NamedFileCommand> table = {
        // Readers.
        {"set_config", "SetGetConfig: CtrlNum TOKEN_SET TOKEN_CONFIG fileName",
         {"/c0", "set", "config", "file={F}"}, false, true},
        {"set_securitykey", "CtrlSecurity: CtrlNum TOKEN_SET TOKEN_SECURITYKEY fileName",
         {"/c0", "set", "securitykey", "file={F}"}, false, true},
        {"compare_securitykey", "CtrlSecurity: CtrlNum TOKEN_COMPARE TOKEN_SECURITYKEY fileName",
         {"/c0", "compare", "securitykey", "file={F}"}, false, true},
        {"raid_download", kFlashImage,
         {"/c0", "download", "file={F}"}, false, true},
        {"it_download", kFlashImage,
         {"/c2", "download", "file={F}"}, false, true},
        {"it_download_bios", "fwFlashImage: TOKEN_BIOS pathNameFwType",
         {"/c2", "download", "bios", "file={F}"}, false, true},
        {"it_download_psoc", "fwFlashImage: TOKEN_PSOC pathNameFwType",
         {"/c2", "download", "psoc", "file={F}"}, false, true},
        {"it_download_cpld", "fwFlashImage: TOKEN_CPLD pathNameFwType",
         {"/c2", "download", "cpld", "file={F}"}, false, true},
        {"ir_download", kFlashImage,
         {"/c3", "download", "file={F}"}, false, true},
        {"ir_download_bios", "fwFlashImage: TOKEN_BIOS pathNameFwType",
         {"/c3", "download", "bios", "file={F}"}, false, true},
        {"ir_download_cpld", "fwFlashImage: TOKEN_CPLD pathNameFwType",
         {"/c3", "download", "cpld", "file={F}"}, false, true},
        {"drive_download", kDriveDownload,
         {"/c0/e252/s9", "download", "src={F}"}, false, true},
        {"enclosure_download", "enclDownloadOptions: pathName modeOption enclBufferId chunkOption",
         {"/c0/e252", "download", "src={F}"}, false, true},
        {"it_drive_download", kDriveDownload,
         {"/c2/e0/s0", "download", "src={F}"}, false, true},
        {"it_set_updatevpd", "StSetVpd: CtrlNum TOKEN_SET TOKEN_UPDATE_VPD pathNameFwType",
         {"/c2", "set", "updatevpd", "file={F}"}, false, true},
        {"show_file", "SystemShow: TOKEN_SHOW fileName",
         {"show", "file={F}"}, false, true},
        {"spdm_export_subject", kSpdmExport,
         {"/c2", "export", "security", "spdm", "slotgroup=0", "slot=1",
          "subject={F}", "file=out.csr"},
         false, true},
        {"spdm_import", kSpdmImport,
         {"/c2", "import", "security", "spdm", "slotgroup=0", "slot=1", "file={F}"}, false, true},
        {"raid_spdm_export_subject", kSpdmExport,
         {"/c0", "export", "security", "spdm", "slotgroup=0", "slot=0",
          "subject={F}", "file=out.csr"},
         false, true},
        {"raid_spdm_import", kSpdmImport,
         {"/c0", "import", "security", "spdm", "slotgroup=0", "slot=0", "file={F}"}, false, true},
        {"it_download_bios_noreset", "fwFlashImage: TOKEN_BIOS pathNameFwType TOKEN_NORESET",
         {"/c2", "download", "bios", "file={F}", "noreset"}, false, true},
        {"it_download_efibios", "fwFlashImage: TOKEN_EFIBIOS pathNameFwType",
         {"/c2", "download", "efibios", "file={F}"}, false, true},
        {"it_download_efibios_noreset", "fwFlashImage: TOKEN_EFIBIOS pathNameFwType TOKEN_NORESET",
         {"/c2", "download", "efibios", "file={F}", "noreset"}, false, true},
        {"it_download_fcode", "fwFlashImage: TOKEN_FCODE pathNameFwType",
         {"/c2", "download", "fcode", "file={F}"}, false, true},
        {"it_download_fcode_noreset", "fwFlashImage: TOKEN_FCODE pathNameFwType TOKEN_NORESET",
         {"/c2", "download", "fcode", "file={F}", "noreset"}, false, true},
        {"it_download_cpld_noreset", "fwFlashImage: TOKEN_CPLD pathNameFwType TOKEN_NORESET",
         {"/c2", "download", "cpld", "file={F}", "noreset"}, false, true},
        // fwtype=2 makes any download the energy pack's flash.
        {"raid_download_energy_pack", kFlashImage,
         {"/c0", "download", "file={F}", "fwtype=2"}, false, true},
        {"drive_download_satabridge",
         "drvFwDownloadForm: pathName TOKEN_SATA_BRIDGE modeOption "
         "drvFwParallel chunkOption",
         {"/c0/e252/s9", "download", "src={F}", "satabridge"}, false, true},
        {"it_drive_download_mode_e",
         "drvFwDownloadForm: pathName TOKEN_MODE TOKEN_EQUAL "
         "TOKEN_OBJ_ENCLOSURE offlineOption drvFwActivateNow chunkOption",
         {"/c2/e0/s0", "download", "src={F}", "mode=E"}, false, true},
        {"enclosure_download_forceactivate",
         "enclDownloadOptions: pathName enclForceActivate "
         "modeOption enclBufferId chunkOption",
         {"/c0/e252", "download", "src={F}", "forceactivate", "mode=7"}, false, true},
        {"it_enclosure_download_mode_e",
         "enclDownloadOptions: pathName enclModeE enclBufferId "
         "chunkOption",
         {"/c2/e0", "download", "src={F}", "mode=E"}, false, true},
        // The serial boot ROM is rebuilt from the adapter's own pages: the
        // file it is given is never opened.
        {"it_set_sbr", "StSetSbr: CtrlNum TOKEN_SET TOKEN_SBR pathNameFwType",
         {"/c2", "set", "sbr", "file={F}"}, false, false, {}, true},
        // Writers.
        {"show_events",
         "EvtShow: CtrlNum TOKEN_SHOW TOKEN_EVENTS evtShowStart evtSelection "
         "evtFilter evtFile",
         {"/c0", "show", "events", "file={F}"}, true, true},
        {"show_events_latest",
         "EvtShow: CtrlNum TOKEN_SHOW TOKEN_EVENTS evtShowStart evtSelection "
         "evtFilter evtFile",
         {"/c0", "show", "events", "type=latest=20", "file={F}"}, true, true},
        {"get_config", "SetGetConfig: CtrlNum TOKEN_GET TOKEN_CONFIG fileName",
         {"/c0", "get", "config", "file={F}"}, true, true},
        {"get_vpd", "SetGetVPD: CtrlNum TOKEN_GET TOKEN_VPD fileName",
         {"/c0", "get", "vpd", "file={F}"}, true, true},
        {"show_dequeuelog", "DequeueLgShow: CtrlNum TOKEN_SHOW TOKEN_DEQUEUELOG fileName",
         {"/c0", "show", "dequeuelog", "file={F}"}, true, true},
        {"show_pdfailevents", "EvtShow: CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart evtFile",
         {"/c0", "show", "pdfailevents", "file={F}"}, true, true},
        {"show_pdfailevents_day",
         "EvtShow: CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart "
         "TOKEN_LASTONEDAY evtFile",
         {"/c0", "show", "pdfailevents", "lastoneday", "file={F}"}, true, true},
        {"get_snapdump",
         "CtrlDump: CtrlNum TOKEN_GET TOKEN_SNAPDUMP TOKEN_ID TOKEN_EQUAL "
         "TOKEN_NUMBER fileName evtNoRttDump",
         {"/c0", "get", "snapdump", "id=1", "file={F}"}, true, true},
        {"it_get_firmware", "GetImage: CtrlNum TOKEN_GET TOKEN_FIRMWARE fileName",
         {"/c2", "get", "firmware", "file={F}"}, true, true},
        {"it_get_bios", "GetImage: CtrlNum TOKEN_GET TOKEN_BIOS fileName",
         {"/c2", "get", "bios", "file={F}"}, true, true},
        {"it_get_nvdata", "GetImage: CtrlNum TOKEN_GET TOKEN_NVDATA fileName",
         {"/c2", "get", "nvdata", "file={F}"}, true, true},
        {"it_get_mpb", "GetImage: CtrlNum TOKEN_GET TOKEN_MPB fileName",
         {"/c2", "get", "mpb", "file={F}"}, true, true},
        {"it_get_fwbackup", "GetImage: CtrlNum TOKEN_GET TOKEN_FWBACKUP fileName",
         {"/c2", "get", "fwbackup", "file={F}"}, true, true},
        {"it_get_flash", "GetImage: CtrlNum TOKEN_GET TOKEN_FLASH fileName",
         {"/c2", "get", "flash", "file={F}"}, true, true},
        {"ir_get_firmware", "GetImage: CtrlNum TOKEN_GET TOKEN_FIRMWARE fileName",
         {"/c3", "get", "firmware", "file={F}"}, true, true},
        {"ir_get_nvdata", "GetImage: CtrlNum TOKEN_GET TOKEN_NVDATA fileName",
         {"/c3", "get", "nvdata", "file={F}"}, true, true},
        {"ir_get_mpb", "GetImage: CtrlNum TOKEN_GET TOKEN_MPB fileName",
         {"/c3", "get", "mpb", "file={F}"}, true, true},
        {"ir_get_fwbackup", "GetImage: CtrlNum TOKEN_GET TOKEN_FWBACKUP fileName",
         {"/c3", "get", "fwbackup", "file={F}"}, true, true},
        {"ir_get_flash", "GetImage: CtrlNum TOKEN_GET TOKEN_FLASH fileName",
         {"/c3", "get", "flash", "file={F}"}, true, true},
        {"it_db_read", "DiagBuffer: CtrlNum TOKEN_DB TOKEN_DB_READ evtDbType fileName",
         {"/c2", "db", "read", "type=trace", "file={F}"},
         true, true, {"/c2", "db", "register", "type=trace", "size=262144"}},
        {"spdm_get", kSpdmGet,
         {"/c2", "get", "security", "spdm", "slotgroup=0", "slot=0", "file={F}"}, true, true},
        {"spdm_export_file", kSpdmExport,
         {"/c2", "export", "security", "spdm", "slotgroup=0", "slot=1",
          "subject=subject.txt", "file={F}"},
         true, true},
        {"raid_spdm_get", kSpdmGet,
         {"/c0", "get", "security", "spdm", "slotgroup=0", "slot=0", "file={F}"}, true, true},
        {"raid_spdm_export_file", kSpdmExport,
         {"/c0", "export", "security", "spdm", "slotgroup=0", "slot=0",
          "subject=subject.txt", "file={F}"},
         true, true},
        {"show_pdfailevents_seq",
         "EvtShow: CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart "
         "TOKEN_LASTSEQNUM TOKEN_EQUAL TOKEN_NUMBER evtFile",
         {"/c0", "show", "pdfailevents", "lastseqnum=1", "file={F}"}, true, true},
        {"show_pdfailevents_day_seq",
         "EvtShow: CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart "
         "TOKEN_LASTONEDAY TOKEN_LASTSEQNUM TOKEN_EQUAL TOKEN_NUMBER evtFile",
         {"/c0", "show", "pdfailevents", "lastoneday", "lastseqnum=1", "file={F}"}, true, true},
        {"get_vpd_region",
         "SetGetVPD: CtrlNum TOKEN_GET TOKEN_VPD TOKEN_REGION TOKEN_EQUAL "
         "TOKEN_NUMBER fileName",
         {"/c0", "get", "vpd", "region=1", "file={F}"}, true, true},
        // Its reasons are the logs' own (HostileLogs below).
        {"logfile", "printerop: TOKEN_SET_LOG_FILE_NAME TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT",
         {"/c0", "show", "logfile={F}"}, true, false},
        {"logfile_default", "printerop: TOKEN_SET_LOG_FILE_NAME",
         {"/c0", "show", "logfile"}, true, false, {}, false, "Velsas.log"},
    };
    // clang-format on
    return table;
}

void expectLeftAlone(const std::string& path, const struct stat& before) {
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(after.st_size, before.st_size);
    }
    if (S_ISREG(after.st_mode) && after.st_uid == kOtherUser) {
        EXPECT_EQ(textOf(path), kTheirs);
    }
}

// The ordinary file each reader takes in its clean run, which must say
// Success before any hostile name is judged; readers without one say why
// the host cannot take the file whole (the hostile runs are then judged
// against a clean run that reached the file and changed nothing).
struct OrdinaryInput {
    std::string (*bytes)();      // null when `prepare` makes the file
    const char* noCleanSuccess;  // why there is no Success, or ""
    // Run first, {F} the ordinary name (the file saved, the key set).
    std::vector<std::vector<std::string>> prepare = {};
    // Its Success changes the host (a compare or an export does not).
    bool changesHost = true;
};

// Writers whose clean run on the built-in host rightly makes no file.
const std::map<std::string, const char*> kWritesNoFileHere = {
    {"show_pdfailevents", "the built-in host logged no drive failure to write"},
    {"show_pdfailevents_day", "the built-in host logged no drive failure to write"},
    {"show_pdfailevents_seq", "the built-in host logged no drive failure to write"},
    {"show_pdfailevents_day_seq", "the built-in host logged no drive failure to write"},
};

const std::map<std::string, OrdinaryInput>& ordinaryInputs() {
    auto drive = [] { return testfw::image("99.00Z01", 3000); };
    auto enclosure = [] { return testfw::image("0400", 3000); };
    auto key = [] { return std::string("securitykey Zq8!Head Tail#77\n"); };
    auto subject = [] { return std::string("CN=tovrane test\n"); };
    auto junk = [] { return std::string("not what any command takes\n"); };
    const char* noCpld = "the built-in host's adapters have no CPLD to download to";
    auto itFw = [] {
        mpibuild::ItFirmware fw;
        fw.firmware = {25, 0, 0, 0};
        fw.package = {25, 0, 0, 0};
        fw.nvdata[0].version = 0x0A000200;
        const std::vector<U8> bytes = mpibuild::itFirmware(fw);
        return std::string(bytes.begin(), bytes.end());
    };
    auto irFw = [] {
        mpibuild::IrFirmware fw;
        fw.firmware = {25, 0, 0, 0};
        const std::vector<U8> bytes = mpibuild::irFirmware(fw);
        return std::string(bytes.begin(), bytes.end());
    };
    auto x86 = [] {
        const std::vector<U8> bytes = rombuild::rom(rombuild::x86Rom());
        return std::string(bytes.begin(), bytes.end());
    };
    auto efi = [] {
        const std::vector<U8> bytes = rombuild::rom(rombuild::efiRom());
        return std::string(bytes.begin(), bytes.end());
    };
    auto fcode = [] {
        const std::vector<U8> bytes = rombuild::rom(rombuild::fcodeRom());
        return std::string(bytes.begin(), bytes.end());
    };
    // A controller image of the built-in host's first family, newer than
    // what it runs.
    auto raidFw = [] {
        const std::vector<U8> bytes = fwimage::build(
            {0x6B3E9D12,
             {fwimage::app("5.310.00-4200", "52.31.0-5300"),
              fwimage::component("BIOS", "7.31.00.0_0x071F0000")}});
        return std::string(bytes.begin(), bytes.end());
    };
    auto pack = [] {
        const std::vector<U8> bytes = fwimage::build(
            {0x6B3E9D12,
             {fwimage::gasGauge("6635-03A", {0x82, 0x10, 0x00, 'K', 'X', ' ', 'C', 'P', 'M', 0x78})},
             0});
        return std::string(bytes.begin(), bytes.end());
    };
    auto psoc = [] {
        const std::vector<uint8_t> bytes = psocbuild::defaultDualImage();
        return std::string(bytes.begin(), bytes.end());
    };
    static const std::map<std::string, OrdinaryInput> inputs = {
        {"set_config",
         {nullptr, "",
          {{"/c0", "get", "config", "file={F}"}, {"/c0", "delete", "config", "force"}}}},
        {"set_securitykey", {key, ""}},
        {"compare_securitykey", {key, "", {{"/c0", "set", "securitykey", "file={F}"}}, false}},
        {"raid_download", {raidFw, ""}},
        {"it_download", {itFw, ""}},
        {"it_download_bios", {x86, ""}},
        {"it_download_psoc", {psoc, ""}},
        {"it_download_cpld", {junk, noCpld}},
        {"ir_download", {irFw, ""}},
        {"ir_download_bios", {x86, ""}},
        {"ir_download_cpld", {junk, noCpld}},
        {"drive_download", {drive, ""}},
        {"enclosure_download", {enclosure, ""}},
        {"it_drive_download",
         {drive, "the built-in host's drive takes its firmware only in mode E (the next row)"}},
        {"it_set_updatevpd",
         {[] { return textOf(std::string(TOVRANE_FIXTURES) + "/vpd-it/canonical.txt"); }, ""}},
        {"show_file", {raidFw, "", {}, false}},
        {"spdm_export_subject", {subject, ""}},
        // The adapter takes back the signing request it made as the chain.
        {"spdm_import",
         {subject, "",
          {{"/c2", "export", "security", "spdm", "slotgroup=0", "slot=1", "subject={F}",
            "file={F}"}}}},
        {"raid_spdm_export_subject", {subject, "", {}, false}},
        {"raid_spdm_import",
         {junk, "the built-in host's controller is in no state that takes a certificate chain"}},
        {"it_download_bios_noreset", {x86, ""}},
        {"it_download_efibios", {efi, ""}},
        {"it_download_efibios_noreset", {efi, ""}},
        {"it_download_fcode", {fcode, ""}},
        {"it_download_fcode_noreset", {fcode, ""}},
        {"it_download_cpld_noreset", {junk, noCpld}},
        {"raid_download_energy_pack", {pack, ""}},
        {"drive_download_satabridge", {drive, ""}},
        {"it_drive_download_mode_e", {drive, ""}},
        {"enclosure_download_forceactivate", {enclosure, ""}},
        {"it_enclosure_download_mode_e", {enclosure, ""}},
        // Rebuilt from the adapter's own pages; the file is never opened.
        {"it_set_sbr", {junk, "", {}, false}},
    };
    return inputs;
}

// Both stand-ins' state files, as they stand.
std::string statesOf(const e2e::SimHost& host) {
    return textOf(host.dir() + "/state.json") + "\n--\n" + textOf(host.dir() + "/hvk-state.json");
}

class HostileNames : public ::testing::TestWithParam<NamedFileCommand> {};

TEST_P(HostileNames, NothingAnotherUserPlacedIsReadThroughOrWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    const NamedFileCommand& c = GetParam();
    const e2e::SimHost host;
    if (!c.setup.empty()) {
        const e2e::RunResult r = host.run(c.setup);
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    std::string secret;
    const std::string secretText = makeSecret(&secret);
    const bool ownName = *c.fixedName != '\0';

    // First the command on an ordinary name, in a folder of root's alone:
    // it must say Success and read or write its file, so that a hostile
    // run that fails is the name's doing, not the command's.
    {
        const std::string folder = e2e::makeTempDir();
        const std::string name = folder + "/" + (ownName ? c.fixedName : "named");
        const auto input = ordinaryInputs().find(c.name);
        const bool reader = !c.writes;
        ASSERT_TRUE(!reader || input != ordinaryInputs().end())
            << c.name << " has no ordinary input for its clean run";
        // The stand-ins' state files are made by a run that changes nothing.
        ASSERT_EQ(host.run({"show"}).exitCode, 0);
        if (reader && input->second.bytes) {
            std::ofstream(name, std::ios::binary) << input->second.bytes();
        }
        for (const std::vector<std::string>& step : reader ? input->second.prepare
                                                           : std::vector<std::vector<std::string>>{}) {
            const e2e::RunResult r = host.run(e2e::withFileName(step, name));
            ASSERT_EQ(r.exitCode, 0) << r.out;
        }
        e2e::RunOptions options;
        options.workDir = ownName ? folder : e2e::makeTempDir();
        if (!ownName)
            options.files["subject.txt"] = "CN=tovrane test\n";
        options.timeoutSeconds = kHangGuardSeconds;
        const std::string before = statesOf(host);
        const e2e::RunResult r = host.runWith(e2e::withFileName(c.args, name), options);
        EXPECT_XML_OK(r);
        const bool success = !reader || *input->second.noCleanSuccess == '\0';
        const bool changes = reader && success && input->second.changesHost;
        if (changes) {
            EXPECT_NE(statesOf(host), before) << "the clean run changed nothing";
        }
        if (success) {
            EXPECT_EQ(r.exitCode, 0) << "the clean run failed\n" << r.out << r.err;
            // logfile= takes the whole output into its file.
            EXPECT_NE((r.out + textOf(name)).find("Status = Success"), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.exitCode, 0) << r.out;
            EXPECT_EQ(statesOf(host), before) << "a failed clean run changed the host";
        }
        struct stat st {};
        if (c.writes && !kWritesNoFileHere.count(c.name)) {
            ASSERT_EQ(::lstat(name.c_str(), &st), 0) << "the clean run wrote no file\n" << r.out;
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_GT(st.st_size, 0);
        }
        std::printf("[ sweep    ] %s: clean run %s%s\n", c.name,
                    r.exitCode == 0 ? "Success" : "Failure: ",
                    r.exitCode == 0 ? "" : input->second.noCleanSuccess);
    }

    int judged = 0;
    // The folders the name stands in: shared as /tmp is and not, and a
    // folder of the other user's own, where only what could hold the run (a
    // FIFO, a device) is planted: no read may wait on it.
    struct Folder {
        mode_t mode;
        bool theirs;
        const char* label;
    };
    const Folder folders[] = {{01777, false, "folder mode 1777"},
                              {0777, false, "folder mode 0777"},
                              {0755, true, "a folder of the other user's"}};
    for (const Folder& folder : folders) {
        for (const Hostile& hostile : kHostiles) {
            const std::string kind = hostile.name;
            if (folder.theirs && kind.find("FIFO") == std::string::npos &&
                kind.find("device") == std::string::npos)
                continue;
            SCOPED_TRACE(kind + ", " + folder.label);
            const std::string shared = e2e::makeTempDir();
            ASSERT_EQ(::chmod(shared.c_str(), folder.mode), 0);
            const std::string name = shared + "/" + (ownName ? c.fixedName : "named");
            hostile.make(name, secret);
            if (folder.theirs)
                own(shared);
            struct stat before {};
            ASSERT_EQ(::lstat(name.c_str(), &before), 0);

            e2e::RunOptions options;
            // A name of the command's own is taken in the working folder,
            // which is then the shared one.
            options.workDir = ownName ? shared : e2e::makeTempDir();
            if (!ownName)
                options.files["subject.txt"] = "CN=tovrane test\n";
            options.timeoutSeconds = kHangGuardSeconds;
            const std::string statesBefore = statesOf(host);
            const e2e::RunResult r = host.runWith(e2e::withFileName(c.args, name), options);
            ++judged;

            EXPECT_XML_OK(r);
            // A run that failed left both stand-ins as they were.
            if (r.exitCode != 0) {
                EXPECT_TRUE(statesOf(host) == statesBefore) << "a failed run changed the host";
            }
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.signal, 0);
            // In the other user's own folder a writer may write their
            // device where it stands (it is no other user's file to replace).
            if (!c.ignoresFile && (folder.theirs ? !c.writes : c.writes || hostile.readersRefuse)) {
                EXPECT_NE(r.exitCode, 0) << r.out << r.err;
            }
            if (!folder.theirs && c.tellsWhy && (c.writes || hostile.readersTellWhy)) {
                EXPECT_NE(r.out.find("in a folder others may write"), std::string::npos)
                    << "the failure does not say why\n"
                    << r.out;
            }
            EXPECT_EQ(r.out.find(kSecret), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find(kSecret), std::string::npos) << r.err;
            for (const std::string& dir : {options.workDir, host.dir(), shared})
                EXPECT_EQ(filesHolding(dir, kSecret, name), std::vector<std::string>{}) << dir;

            // What was placed is as it was.
            expectLeftAlone(name, before);
            // Nothing was made beside it either (no temporary file left); in a
            // working folder that is the shared one, the tool's own debug log
            // and the adapter library's settings that the harness writes are.
            std::vector<std::string> beside = filesHolding(shared, "", name);
            if (ownName) {
                for (const char* own : {"/tovrane.log", "/corbelixconfit.ini"})
                    beside.erase(std::remove(beside.begin(), beside.end(), shared + own),
                                 beside.end());
            }
            EXPECT_EQ(beside, std::vector<std::string>{});
        }
    }
    EXPECT_EQ(textOf(secret), secretText);
    EXPECT_EQ(judged, 2 * static_cast<int>(sizeof kHostiles / sizeof kHostiles[0]) + 2);
    std::printf("[ sweep    ] %s: %d hostile runs judged\n", c.name, judged);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostileNames, ::testing::ValuesIn(commands()),
                         [](const ::testing::TestParamInfo<NamedFileCommand>& info) {
                             return std::string(info.param.name);
                         });

// --- A name planted while the file is written

// What another user puts at the name while a writer holds its temporary
// file: the stand-in plants it as it serves the request named (plants.json),
// so the plant falls between the temporary file and its commit every time.
struct WhileWriting {
    const char* name;
    mode_t folderMode;
    bool rootsFileStood;  // a file of root's stood at the name at the start
    const char* kind;     // "file", "link" (to the secret) or "fifo"
    mode_t planted;       // the type that must stand there afterwards
};

const WhileWriting kWhileWriting[] = {
    {"their link to a secret where nothing stood", 01777, false, "link", S_IFLNK},
    {"their FIFO where nothing stood", 01777, false, "fifo", S_IFIFO},
    {"their file where nothing stood", 01777, false, "file", S_IFREG},
    // A folder without the sticky bit lets them put theirs over root's file.
    {"their file put over root's", 0777, true, "file", S_IFREG},
    {"their link to a secret put over root's", 0777, true, "link", S_IFLNK},
};

// A writer with the request it makes between its temporary file and the
// commit: a replacing writer (the file made anew) and an appending one.
struct PlantedWriter {
    const char* name;
    std::vector<std::string> args;
    const char* opcode;
    const char* mbox;
};

const PlantedWriter kPlantedWriters[] = {
    {"get snapdump", {"/c0", "get", "snapdump", "id=1", "file={F}"}, "0x01200300", "02"},
    {"show events", {"/c0", "show", "events", "file={F}"}, "0x01040300", ""},
};

std::string linkTarget(const std::string& path) {
    std::vector<char> text(4096);
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    return n < 0 ? std::string() : std::string(text.data(), static_cast<size_t>(n));
}

TEST(HostileNames, ANamePlantedWhileTheFileIsWrittenIsNeitherWrittenThroughNorReplaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    int judged = 0;
    for (const PlantedWriter& writer : kPlantedWriters) {
        for (const WhileWriting& c : kWhileWriting) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            std::string secret;
            const std::string secretText = makeSecret(&secret);
            const std::string shared = e2e::makeTempDir();
            ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
            const std::string name = shared + "/named";
            const std::string rootsText = "root's own words\n";
            if (c.rootsFileStood) {
                std::ofstream(name, std::ios::binary) << rootsText;
                ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
            }
            const e2e::SimHost host;
            nlohmann::json plant = {{"opcode", writer.opcode}, {"call", 1},  {"path", name},
                                    {"uid", kOtherUser},       {"kind", c.kind},
                                    {"replace", c.rootsFileStood}};
            if (*writer.mbox)
                plant["mbox"] = writer.mbox;
            if (std::string(c.kind) == "link")
                plant["target"] = secret;
            std::ofstream(host.dir() + "/plants.json") << nlohmann::json::array({plant}).dump();
            e2e::RunOptions options;
            options.timeoutSeconds = kHangGuardSeconds;
            const e2e::RunResult r = host.runWith(e2e::withFileName(writer.args, name), options);
            ++judged;

            EXPECT_XML_OK(r);
            EXPECT_FALSE(r.timedOut);
            EXPECT_NE(r.exitCode, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("Status = Failure"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("cannot write " + name +
                                 ": the name changed while the file was written"),
                      std::string::npos)
                << "the failure does not say why\n"
                << r.out << r.err;
            // What they planted stands as they planted it.
            struct stat st {};
            ASSERT_EQ(::lstat(name.c_str(), &st), 0) << "the planted name was removed";
            EXPECT_EQ(st.st_uid, kOtherUser) << "the planted name was replaced";
            EXPECT_EQ(st.st_mode & S_IFMT, c.planted);
            if (S_ISREG(st.st_mode)) {
                EXPECT_TRUE(textOf(name) == "planted while the request ran\n")
                    << "the planted file was written";
            }
            if (S_ISLNK(st.st_mode)) {
                EXPECT_EQ(linkTarget(name), secret);
            }
            // Nothing went through it, nothing was left beside it.
            EXPECT_EQ(textOf(secret), secretText);
            EXPECT_EQ(r.out.find(kSecret), std::string::npos);
            EXPECT_EQ(filesHolding(shared, "", name), std::vector<std::string>{});
            for (const std::string& dir : {r.workDir, host.dir()})
                EXPECT_EQ(filesHolding(dir, kSecret, ""), std::vector<std::string>{}) << dir;
        }
    }
    EXPECT_EQ(judged, static_cast<int>((sizeof kPlantedWriters / sizeof kPlantedWriters[0]) *
                                       (sizeof kWhileWriting / sizeof kWhileWriting[0])));
}

// The names of a writer's new file beside its name: another user who may
// write the folder can take beforehand any name a run could foresee (the
// name with the run's process number was one), and then stop every save
// there with "File exists". What they took is left as it stands and the
// save is made under a name of its own.
TEST(HostileNames, ATemporaryNameAnotherUserForesawNeverStopsTheSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    const std::string kPart = ".part";
    for (const PlantedWriter& writer : kPlantedWriters) {
        SCOPED_TRACE(writer.name);
        const std::string shared = e2e::makeTempDir();
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string name = shared + "/named";
        const e2e::SimHost host;
        // Taken as the run asks for the controller's information, before
        // any file is made.
        const nlohmann::json plant = {
            {"opcode", "0x01010000"}, {"call", 1}, {"path", name + ".{pid}" + kPart}, {"uid", kOtherUser}};
        std::ofstream(host.dir() + "/plants.json") << nlohmann::json::array({plant}).dump();
        e2e::RunOptions options;
        options.timeoutSeconds = kHangGuardSeconds;
        const e2e::RunResult r = host.runWith(e2e::withFileName(writer.args, name), options);

        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Status = Success"), std::string::npos) << r.out;
        struct stat st {};
        ASSERT_EQ(::lstat(name.c_str(), &st), 0) << "nothing was saved\n" << r.out;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_GT(st.st_size, 0);
        // Their name was taken as planned, and stands as they made it.
        std::vector<std::string> theirs;
        DIR* d = ::opendir(shared.c_str());
        ASSERT_NE(d, nullptr);
        while (const dirent* e = ::readdir(d)) {
            const std::string leaf = e->d_name;
            if (leaf == "." || leaf == ".." || leaf == "named")
                continue;
            theirs.push_back(leaf);
            struct stat at {};
            ASSERT_EQ(::lstat((shared + "/" + leaf).c_str(), &at), 0);
            EXPECT_EQ(at.st_uid, kOtherUser) << leaf << " is not theirs";
            EXPECT_TRUE(textOf(shared + "/" + leaf) == "planted while the request ran\n") << leaf;
        }
        ::closedir(d);
        ASSERT_EQ(theirs.size(), 1u) << "the stand-in took no name, or the save left one";
        const std::string digits = theirs[0].substr(std::string("named.").size(),
                                                    theirs[0].size() - std::string("named.").size() - kPart.size());
        EXPECT_TRUE(theirs[0].rfind("named.", 0) == 0 && !digits.empty() &&
                    std::all_of(digits.begin(), digits.end(), ::isdigit))
            << theirs[0];
    }
}

// --- Settings files judged by the folder they stand in

// A settings file of the tool or of an adapter library where the run looks
// for it: its name there and what it says, which sends a log (`log`, from
// the working folder or from the folder `planted`) where it is read only.
struct SettingsPlace {
    const char* name;
    const char* file;
    bool inVarLog;  // the HBA library's second place; else the working folder
    std::string (*text)(const std::string& planted);
    std::string (*log)(const std::string& work, const std::string& planted);
};

const SettingsPlace kSettingsPlaces[] = {
    {"the tool's own", "tovraneconf.ini", false,
     [](const std::string&) { return std::string("DEBUGLEVEL=2\nLOGFILENAME=mine.log\n"); },
     [](const std::string& w, const std::string&) { return w + "/mine.log"; }},
    {"the HBA library's", "corbelixconfit.ini", false,
     [](const std::string& f) { return "DEBUGLEVEL=2\nDEBUGDIR=" + f + "\n"; },
     [](const std::string&, const std::string& f) { return f + "/corbelixdebugit.txt"; }},
    {"the IR library's", "corbelixconf.ini", false,
     [](const std::string& f) { return "DEBUGLEVEL=1\nDEBUGDIR=" + f + "\n"; },
     [](const std::string&, const std::string& f) { return f + "/corbelixdebugir-3.txt"; }},
    {"the HBA library's in /var/log", "corbelixconfit.ini", true,
     [](const std::string& f) { return "DEBUGLEVEL=2\nDEBUGDIR=" + f + "\n"; },
     [](const std::string&, const std::string& f) { return f + "/corbelixdebugit.txt"; }},
};

// How the folder holding a good settings file of root's (0644) stands; an
// empty reason: the file is read. {D} stands for the folder as the run
// names it, {P} for the folder above it.
struct SettingsFolder {
    const char* name;
    mode_t mode;
    bool theirs;        // the folder is the other user's
    bool parentTheirs;  // the folder above it is
    bool theirLink;     // the settings name is their link to root's good file elsewhere
    const char* why;
};

const SettingsFolder kSettingsFolders[] = {
    {"sticky and open to all, the file root's", 01777, false, false, false, ""},
    {"another user's", 0755, true, false, false,
     "the folder {D} is owned by another user (uid 12345)"},
    {"open to all without the sticky bit", 0777, false, false, false,
     "the folder {D} is writable by group and others"},
    {"root's, below another user's", 0755, false, true, false,
     "the folder {P} is owned by another user (uid 12345)"},
    {"sticky, the file their link to a good one", 01777, false, false, true, "a symbolic link"},
};

void writeRootsSettings(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
}

// The folder `dir` (below `top`) as `folder` says, the settings file `file`
// in it holding `text`.
void makeSettingsFolder(const SettingsFolder& folder, const std::string& top,
                        const std::string& dir, const std::string& file, const std::string& text) {
    ASSERT_EQ(::chmod(dir.c_str(), folder.mode), 0);
    if (folder.theirLink) {
        const std::string good = e2e::makeTempDir() + "/good.ini";
        writeRootsSettings(good, text);
        ASSERT_EQ(::symlink(good.c_str(), file.c_str()), 0);
        own(file);
    } else {
        writeRootsSettings(file, text);
    }
    if (folder.theirs)
        own(dir);
    if (folder.parentTheirs)
        own(top);
}

std::string withFolders(std::string text, const std::string& folder, const std::string& parent) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{D}", folder},
                                      std::pair<std::string, std::string>{"{P}", parent}}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), value);
    }
    return text;
}

// A settings file another user could have written, or put in place by a
// folder of theirs on its way, decides nothing: it is ignored with its
// reason in one line, and what it says (a log elsewhere) does not happen.
TEST(HostileNames, ASettingsFileInAFolderAnotherUserCouldWriteIsIgnoredWithItsReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folders are made with chown, which needs root";
    int judged = 0;
    for (const SettingsPlace& place : kSettingsPlaces) {
        if (place.inVarLog && !e2e::ownVarLogPossible()) {
            std::printf("[ skipped  ] %s: no /var/log of a run's own here\n", place.name);
            continue;
        }
        for (const SettingsFolder& folder : kSettingsFolders) {
            SCOPED_TRACE(std::string(place.name) + ", the folder " + folder.name);
            const std::string top = e2e::makeTempDir();
            const std::string dir = top + "/d";
            ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
            const std::string planted = e2e::makeTempDir();
            e2e::RunOptions options;
            options.timeoutSeconds = kHangGuardSeconds;
            options.workDir = place.inVarLog ? e2e::makeTempDir() : dir;
            if (place.inVarLog) {
                options.varLog = dir;
                options.noHbaSettings = true;
            }
            ASSERT_NO_FATAL_FAILURE(
                makeSettingsFolder(folder, top, dir, dir + "/" + place.file, place.text(planted)));
            const e2e::RunResult r = e2e::run({"show"}, options);
            ++judged;
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            const std::string shown = place.inVarLog ? "/var/log/" + std::string(place.file)
                                                     : std::string(place.file);
            const std::string log = place.log(options.workDir, planted);
            struct stat st {};
            // /var/log is reached from "/": what stands above the folder bound
            // there is on no way to it.
            const bool read = *folder.why == '\0' ||
                              (place.inVarLog && std::strstr(folder.why, "{P}") != nullptr);
            if (read) {
                EXPECT_EQ(::lstat(log.c_str(), &st), 0) << "the trusted file was not read\n"
                                                        << r.err;
                EXPECT_EQ(r.err.find("tovrane: ignoring " + shown), std::string::npos) << r.err;
                continue;
            }
            const std::string why = withFolders(folder.why, place.inVarLog ? "/var/log" : dir,
                                                place.inVarLog ? "/var" : top);
            EXPECT_EQ(countOf(r.err, "tovrane: ignoring " + shown + ": " + why + "\n"), 1u)
                << r.err;
            EXPECT_EQ(countOf(r.err, "tovrane: ignoring " + shown + ":"), 1u) << r.err;
            EXPECT_NE(::lstat(log.c_str(), &st), 0) << "the ignored file was read";
        }
    }
    EXPECT_GE(judged, 3 * static_cast<int>(sizeof kSettingsFolders / sizeof kSettingsFolders[0]));
}

// The names of the entries of a folder that were opened, made or moved in
// while it was watched (the folder's own events are not counted).
class FolderWatch {
  public:
    explicit FolderWatch(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CREATE | IN_MOVED_TO), 0);
    }
    ~FolderWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The names touched since the watch began (or the last look), and how
    // often each was opened.
    std::set<std::string> touched() {
        take();
        std::set<std::string> names;
        for (const auto& [name, count] : seen_)
            names.insert(name);
        return names;
    }
    int opens(const std::string& name) {
        take();
        const auto at = opens_.find(name);
        return at == opens_.end() ? 0 : at->second;
    }

  private:
    void take() {
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
                if (e->len > 0 && !(e->mask & IN_ISDIR)) {
                    ++seen_[e->name];
                    if (e->mask & IN_OPEN)
                        ++opens_[e->name];
                }
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            }
        }
    }

    int fd_;
    std::map<std::string, int> seen_;
    std::map<std::string, int> opens_;
};

// Each row is judged where it matters: on its host the command gets as far
// as opening its file (reading it, or making the file that replaces it), so
// that a row the host answers "Un-supported command" or refuses before the
// file is reached cannot pass the sweep unseen. A row whose command rightly
// never opens the file is held to that instead.
TEST(HostileNamesRows, EachCommandReachesItsFileOnItsHost) {
    for (const NamedFileCommand& c : commands()) {
        SCOPED_TRACE(c.name);
        const e2e::SimHost host;
        if (!c.setup.empty()) {
            const e2e::RunResult r = host.run(c.setup);
            ASSERT_EQ(r.exitCode, 0) << r.out;
        }
        const std::string dir = e2e::makeTempDir();
        const bool ownName = *c.fixedName != '\0';
        const std::string leaf = ownName ? c.fixedName : "named";
        const std::string name = dir + "/" + leaf;
        std::ofstream(name, std::ios::binary) << "not what any command takes\n";
        ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
        e2e::RunOptions options;
        options.workDir = ownName ? dir : e2e::makeTempDir();
        if (!ownName)
            options.files["subject.txt"] = "CN=tovrane test\n";
        options.timeoutSeconds = kHangGuardSeconds;
        FolderWatch watch(dir);
        const e2e::RunResult r = host.runWith(e2e::withFileName(c.args, name), options);
        EXPECT_FALSE(r.timedOut);
        std::set<std::string> touched = watch.touched();
        touched.erase("tovrane.log");
        if (c.ignoresFile) {
            EXPECT_EQ(touched, std::set<std::string>{}) << r.out;
        } else {
            EXPECT_NE(touched, std::set<std::string>{}) << "the file was never reached\n" << r.out;
        }
    }
}

// An image is opened once for its command: the length judged and every
// byte sent come from the one file the opener let through, however the
// name changes meanwhile.
TEST(TypedFiles, AnImageIsOpenedOnceForItsCommand) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"adapter firmware", {"/c2", "download", "file={F}"}},
        {"boot image", {"/c2", "download", "bios", "file={F}"}},
        {"drive firmware", {"/c2/e0/s0", "download", "src={F}"}},
        {"drive firmware, mode E", {"/c2/e0/s0", "download", "src={F}", "mode=E"}},
        {"enclosure firmware", {"/c2/e0", "download", "src={F}"}},
        {"RAID drive firmware", {"/c0/e252/s9", "download", "src={F}"}},
        {"RAID enclosure firmware", {"/c0/e252", "download", "src={F}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::SimHost host;
        const std::string dir = e2e::makeTempDir();
        const std::string name = dir + "/image.bin";
        std::ofstream(name, std::ios::binary) << std::string(4096, 'i');
        e2e::RunOptions options;
        options.timeoutSeconds = kHangGuardSeconds;
        FolderWatch watch(dir);
        const e2e::RunResult r = host.runWith(e2e::withFileName(c.args, name), options);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(watch.opens("image.bin"), 1) << r.out;
    }
}

// --- Every alternative of the grammar that takes a file has its row

// An alternative of a rule of the grammar: "Rule: its symbols", and the
// text of its actions.
struct Alternative {
    std::string form;
    std::string actions;
};

// The alternatives of the grammar's rules, comments left out.
std::vector<Alternative> grammarAlternatives(const std::string& text) {
    std::string bare;
    std::vector<std::string> actions;  // each stands in `bare` as a word "@<n>"
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (text.compare(i, 2, "//") == 0) {
            const size_t end = text.find('\n', i);
            i = end == std::string::npos ? text.size() : end;
        } else if (text[i] == '{') {
            const size_t from = i;
            int depth = 1;
            while (depth > 0 && ++i < text.size()) {
                const char q = text[i];
                if (q == '"' || q == '\'') {
                    while (++i < text.size() && text[i] != q)
                        if (text[i] == '\\')
                            ++i;
                } else if (q == '{') {
                    ++depth;
                } else if (q == '}') {
                    --depth;
                }
            }
            actions.push_back(text.substr(from, i - from + 1));
            bare += " @" + std::to_string(actions.size() - 1) + " ";
        } else {
            bare += text[i];
        }
    }
    std::vector<Alternative> alternatives;
    std::istringstream words(bare);
    std::string rule, previous, word, current, done;
    bool inRule = false;
    auto close = [&] {
        alternatives.push_back({rule + ":" + current, done});
        current.clear();
        done.clear();
    };
    while (words >> word) {
        if (!inRule) {
            if (word == ":" || word.back() == ':') {
                rule = word == ":" ? previous : word.substr(0, word.size() - 1);
                inRule = true;
            }
            previous = word;
            continue;
        }
        if (word[0] == '@') {
            done += actions[std::stoul(word.substr(1))];
        } else if (word == "|") {
            close();
        } else if (word == ";") {
            close();
            inRule = false;
        } else {
            current += " " + word;
        }
    }
    return alternatives;
}

// What takes a file in the grammar: its file options, and the words of a
// name given whole (subject=, logfile, a folder=).
const std::set<std::string> kFileSymbols = {
    "fileName",          "fileNameOne",
    "fileNameTwo",       "pathName",
    "pathNameFwType",    "pathNameOneFwType",
    "pathNameTwoFwType", "evtFile",
    "TOKEN_FILEPATH",    "TOKEN_FILEPATHONE",
    "TOKEN_FILEPATHTWO", "TOKEN_SOURCE_PATH",
    "TOKEN_SUBJECT",     "TOKEN_SET_LOG_FILE_NAME",
    "TOKEN_FOLDER",
};
// The file options themselves: their alternatives are counted where they are used.
const std::set<std::string> kFileOptionRules = {
    "fileName",       "fileNameOne",       "fileNameTwo",       "pathName",
    "pathNameFwType", "pathNameOneFwType", "pathNameTwoFwType", "evtFile",
};

// Alternatives that name a file but whose command no family runs: no
// processor takes their id (the table of ids says "-" for both families), so
// every host answers "Un-supported command" before any file is named to the
// system. A family that comes to take one needs its row above.
struct NeverRun {
    const char* form;
    const char* id;
};
const NeverRun kNeverRun[] = {
    {"CtrlBBUMfg: CtrlNumBbu TOKEN_SET TOKEN_MFG fileName", "TOKEN_CPID_CTRL_BBUMFG"},
    {"fwFlashImage: fileName TOKEN_PACKAGE", "TOKEN_CPID_CTRL_FWPAKFLASH"},
    {"FlashCompleteCtrlFw: CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameOneFwType "
     "pathNameTwoFwType",
     "TOKEN_CPID_COMPLETE_CTRL_FWFLASH"},
    {"FlashCompleteCtrlFw: CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameOneFwType "
     "pathNameTwoFwType TOKEN_FORCE_HCB",
     "TOKEN_CPID_COMPLETE_CTRL_FWFLASH"},
    {"FlashCompleteCtrlFw: CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameFwType",
     "TOKEN_CPID_COMPLETE_CTRL_FWFLASH"},
    {"FlashCompleteCtrlFw: CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameFwType "
     "TOKEN_FORCE_HCB",
     "TOKEN_CPID_COMPLETE_CTRL_FWFLASH"},
    {"FlashCompleteCtrlFw: CtrlNum TOKEN_DOWNLOAD TOKEN_COMPONENT pathNameOneFwType "
     "pathNameTwoFwType",
     "TOKEN_CPID_COMPONENT_CTRL_FWFLASH"},
    {"GetImage: CtrlNum TOKEN_GET TOKEN_FLASH pathNameOneFwType pathNameTwoFwType",
     "TOKEN_CPID_GET_NON_OP_IMAGE"},
    {"SetGetVPD: CtrlNum TOKEN_SET TOKEN_VPD fileName", "TOKEN_CPID_SET_VPD"},
    {"SetGetVPD: CtrlNum TOKEN_SET TOKEN_VPD TOKEN_REGION TOKEN_EQUAL TOKEN_NUMBER fileName",
     "TOKEN_CPID_SET_VPD"},
    {"setFactorySettings: CtrlNum TOKEN_SET TOKEN_FACTORY_SETTINGS fileName",
     "TOKEN_CPID_CTRL_SET_FACTORY_SETTINGS"},
    {"getFactorySettings: CtrlNum TOKEN_GET TOKEN_FACTORY_SETTINGS fileName",
     "TOKEN_CPID_CTRL_GET_FACTORY_SETTINGS"},
    {"compareFactorySettings: CtrlNum TOKEN_COMPARE TOKEN_FACTORY_SETTINGS fileName",
     "TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS"},
    {"compareRawFactorySettings: CtrlNum TOKEN_COMPARE TOKEN_FACTORY_SETTINGS TOKEN_RAW fileName",
     "TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS"},
    {"CtrlFac: CtrlNum TOKEN_SET TOKEN_FACTORY fwFactoryStart fwFactoryData fileName",
     "TOKEN_CPID_SET_FACTORY_SETTINGS"},
    {"CtrlFac: CtrlNum TOKEN_COMPARE TOKEN_FACTORY fileName", "TOKEN_CPID_SET_FACTORY_SETTINGS"},
    {"FactoryConfigPage: CtrlNum TOKEN_GET TOKEN_CONFIG_PAGE fwConfigPageSelect fileName",
     "TOKEN_CPID_FACTORY_CONFIG_PAGE"},
    {"FactoryConfigPage: CtrlNum TOKEN_SET TOKEN_CONFIG_PAGE fwConfigPageSelect fileName",
     "TOKEN_CPID_FACTORY_CONFIG_PAGE"},
    {"fwHwDeviceFiles: fwHwDeviceBus fwHwDeviceRange fileName", "TOKEN_CPID_FACTORY_HWDEVICE_PAGE"},
    {"fwHwDeviceFiles: pathNameOneFwType pathNameTwoFwType", "TOKEN_CPID_FACTORY_HWDEVICE_PAGE"},
    {"SetMFG: CtrlNum TOKEN_SET TOKEN_MFG fileName", "TOKEN_CPID_MFGSETTINGS"},
    {"SetPNPID: CtrlNum TOKEN_SET TOKEN_PNPID fileName", "TOKEN_CPID_PNPID_SETTINGS"},
    {"PersistentPageUpdate: CtrlNum TOKEN_SET TOKEN_PERSISTENTPAGE fileName",
     "TOKEN_CPID_SET_PERSISTENTPAGE"},
    {"GetSBR: CtrlNum TOKEN_GET TOKEN_SBR TOKEN_PRIMARY fileName", "TOKEN_CPID_GET_SBR"},
    {"GetSBR: CtrlNum TOKEN_GET TOKEN_SBR TOKEN_SECONDARY fileName", "TOKEN_CPID_GET_SBR"},
    {"CtrlErase: CtrlNum TOKEN_ERASE TOKEN_ALL fileName", "TOKEN_CPID_KX_CTRL_ERASE"},
    {"CtrlErase: CtrlNum TOKEN_ERASE TOKEN_ALL TOKEN_EXCLUDEMFG fileName",
     "TOKEN_CPID_KX_CTRL_ERASE"},
    {"GetOtc: TOKEN_GET TOKEN_OTC TOKEN_FOLDER TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT",
     "TOKEN_CPID_SYSTEM_GET"},
};

// Alternatives with a word of the file options that name no file.
const char* const kNoFile[] = {
    "DgMirrorSource: TOKEN_SOURCE_PATH TOKEN_EQUAL TOKEN_NUMBER",  // a drive group's number
    "SystemShow: TOKEN_SHOW TOKEN_FILEPATH hlpOpt",                // help
    "SystemShow: TOKEN_SHOW TOKEN_FILEPATH TOKEN_TAG_DETAILED hlpOpt",
    "showHelp: TOKEN_SET_LOG_FILE_NAME",
};

// The rows of the table of processor ids whose family lists are both "-".
std::set<std::string> idsNoFamilyRuns(const std::string& table) {
    std::set<std::string> ids;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() >= 4 && cells[2] == "-" && cells[3] == "-" && cells[1].size() > 2)
            ids.insert(cells[1].substr(1, cells[1].size() - 2));  // `TOKEN_CPID_...`
    }
    return ids;
}

TEST(HostileNamesRows, EveryAlternativeOfTheGrammarThatTakesAFileHasARow) {
    const std::string tknzer = std::string(TOVRANE_FIXTURES) + "/../../cli/TknZer";
    std::set<std::string> takesAFile;
    std::map<std::string, std::string> actionsOf;
    size_t files = 0;
    DIR* d = ::opendir((tknzer + "/grammar").c_str());
    ASSERT_NE(d, nullptr) << tknzer;
    while (dirent* e = ::readdir(d)) {
        const std::string leaf = e->d_name;
        if (leaf.size() < 3 || leaf.compare(leaf.size() - 2, 2, ".y") != 0)
            continue;
        ++files;
        for (const Alternative& alternative :
             grammarAlternatives(textOf(tknzer + "/grammar/" + leaf))) {
            const std::string& form = alternative.form;
            const std::string rule = form.substr(0, form.find(':'));
            std::istringstream symbols(form.substr(rule.size() + 1));
            bool file = false;
            for (std::string symbol; symbols >> symbol;)
                file = file || kFileSymbols.count(symbol) != 0;
            if (file && !kFileOptionRules.count(rule)) {
                takesAFile.insert(form);
                actionsOf[form] += alternative.actions;
            }
        }
    }
    ::closedir(d);
    ASSERT_GT(files, 10u);

    std::set<std::string> claimed;
    for (const NamedFileCommand& c : commands())
        claimed.insert(c.form);
    const std::set<std::string> noFamily = idsNoFamilyRuns(textOf(tknzer + "/cpids.tsv"));
    for (const NeverRun& n : kNeverRun) {
        EXPECT_TRUE(noFamily.count(n.id))
            << n.id << " is taken by a family now: " << n.form << " needs its row in the sweep";
        // Where the alternative's own action sets its processor id, it is
        // the one listed.
        const std::string& actions = actionsOf[n.form];
        if (actions.find("TOKEN_CPID_") != std::string::npos) {
            const size_t at = actions.find(n.id);
            const size_t end = at + std::strlen(n.id);
            EXPECT_TRUE(at != std::string::npos && end < actions.size() &&
                        !std::isalnum(static_cast<unsigned char>(actions[end])) &&
                        actions[end] != '_')
                << n.form << " sets another id: " << actions;
        }
        claimed.insert(n.form);
    }
    for (const char* form : kNoFile)
        claimed.insert(form);

    for (const std::string& form : takesAFile)
        EXPECT_TRUE(claimed.count(form)) << "no row of the sweep takes " << form;
    for (const std::string& form : claimed)
        EXPECT_TRUE(takesAFile.count(form)) << "the grammar has no longer " << form;
}

// One log: the settings that make it in the working folder and where it
// goes (`shared` is a sticky folder others may write, for the libraries'
// DEBUGDIR).
struct LogKind {
    const char* name;
    std::vector<std::string> args;
    const char* settingsFile;  // "" for none
    std::string (*settings)(const std::string& shared);
    // The log's path as the line on standard error gives it, from the
    // working folder and the shared folder; and its path from the test.
    std::string (*shown)(const std::string& shared);
    std::string (*path)(const std::string& work, const std::string& shared);
    // A name given by a setting: a link or anything but a regular file there
    // is told as the setting ignored (and the default log kept).
    const char* setting;
};

const LogKind kLogs[] = {
    {"tovrane.log",
     {"/c0", "show"},
     "",
     nullptr,
     [](const std::string&) { return std::string("tovrane.log"); },
     [](const std::string& w, const std::string&) { return w + "/tovrane.log"; },
     ""},
    {"LOGFILENAME",
     {"/c0", "show"},
     "tovraneconf.ini",
     [](const std::string&) { return std::string("DEBUGLEVEL=2\nLOGFILENAME=mine.log\n"); },
     [](const std::string&) { return std::string("mine.log"); },
     [](const std::string& w, const std::string&) { return w + "/mine.log"; },
     "LOGFILENAME=mine.log in tovraneconf.ini"},
    {"corbelixdebugit.txt",
     {"show"},
     "corbelixconfit.ini",
     [](const std::string& f) { return "DEBUGLEVEL=2\nDEBUGDIR=" + f + "\n"; },
     [](const std::string& f) { return f + "/corbelixdebugit.txt"; },
     [](const std::string&, const std::string& f) { return f + "/corbelixdebugit.txt"; },
     ""},
    {"corbelixdebugir-3.txt",
     {"show"},
     "corbelixconf.ini",
     [](const std::string& f) { return "DEBUGLEVEL=1\nDEBUGDIR=" + f + "\n"; },
     [](const std::string& f) { return f + "/corbelixdebugir-3.txt"; },
     [](const std::string&, const std::string& f) { return f + "/corbelixdebugir-3.txt"; },
     ""},
};

// A run of `log`'s: its working folder with the log's settings, and the
// sticky folder its library's DEBUGDIR names.
void prepareLog(const LogKind& log, e2e::RunOptions* options, std::string* shared) {
    options->workDir = e2e::makeTempDir();
    options->timeoutSeconds = kHangGuardSeconds;
    *shared = e2e::makeTempDir();
    ASSERT_EQ(::chmod(shared->c_str(), 01777), 0);
    if (*log.settingsFile) {
        const std::string file = options->workDir + "/" + log.settingsFile;
        std::ofstream(file, std::ios::binary) << log.settings(*shared);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
}

TEST(HostileLogs, EachLogRefusesWhatItMayNotAppendToWithOneLine) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    int judged = 0;
    for (const LogKind& log : kLogs) {
        // First with nothing at the log's name: the run says Success and
        // the log is written, so that a missing log below is the hostile
        // name's doing.
        {
            SCOPED_TRACE(std::string(log.name) + ", clean");
            e2e::RunOptions options;
            std::string shared;
            ASSERT_NO_FATAL_FAILURE(prepareLog(log, &options, &shared));
            const e2e::RunResult r = e2e::run(log.args, options);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(r.err.find("tovrane: ignoring"), std::string::npos) << r.err;
            struct stat st {};
            const std::string path = log.path(options.workDir, shared);
            ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "the clean run wrote no " << path;
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_GT(st.st_size, 0);
        }
        for (const Hostile& hostile : kHostiles) {
            SCOPED_TRACE(std::string(log.name) + ", " + hostile.name);
            std::string secret;
            const std::string secretText = makeSecret(&secret);
            e2e::RunOptions options;
            std::string shared;
            ASSERT_NO_FATAL_FAILURE(prepareLog(log, &options, &shared));
            const std::string path = log.path(options.workDir, shared);
            hostile.make(path, secret);
            struct stat before {};
            ASSERT_EQ(::lstat(path.c_str(), &before), 0);

            const e2e::RunResult r = e2e::run(log.args, options);
            ++judged;
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            const std::string line =
                *log.setting && *hostile.settingWhy
                    ? std::string("tovrane: ignoring ") + log.setting + ": " + hostile.settingWhy
                    : "tovrane: ignoring the log " + log.shown(shared) + ": " + hostile.logWhy;
            EXPECT_EQ(countOf(r.err, line + "\n"), 1u) << r.err;
            EXPECT_EQ(countOf(r.err, "tovrane: ignoring"), 1u) << r.err;
            expectLeftAlone(path, before);
            EXPECT_EQ(r.out.find(kSecret), std::string::npos);
            EXPECT_EQ(textOf(secret), secretText);
            // Nothing was made beside the hostile name for the log either.
            const std::string folder = path.substr(0, path.rfind('/'));
            std::vector<std::string> beside = filesHolding(folder, "", path);
            for (const char* own : {"/tovrane.log", "/corbelixconfit.ini", "/tovraneconf.ini",
                                    "/corbelixconf.ini"})
                beside.erase(std::remove(beside.begin(), beside.end(), folder + own), beside.end());
            EXPECT_EQ(beside, std::vector<std::string>{});
        }
    }
    EXPECT_EQ(judged, static_cast<int>((sizeof kLogs / sizeof kLogs[0]) *
                                       (sizeof kHostiles / sizeof kHostiles[0])));
    std::printf("[ sweep    ] HostileLogs: %zu logs clean, %d hostile runs judged\n",
                sizeof kLogs / sizeof kLogs[0], judged);
}

// logfile= is the user's own output: a name it may not be written at fails
// the command with the reason, and nothing reaches what stands there. In a
// folder of root's alone, so that the log's own rule is what refuses.
TEST(HostileLogs, LogfileFailsTheCommandWithTheReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    for (const Hostile& hostile : kHostiles) {
        SCOPED_TRACE(hostile.name);
        std::string secret;
        makeSecret(&secret);
        const std::string path = e2e::makeTempDir() + "/out.txt";
        hostile.make(path, secret);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        e2e::RunOptions options;
        options.timeoutSeconds = kHangGuardSeconds;
        const e2e::RunResult r = e2e::run({"/c0", "show", "logfile=" + path}, options);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0);
        // The user's output may be a FIFO or device, only not another user's.
        const bool stream = S_ISFIFO(before.st_mode) || S_ISCHR(before.st_mode);
        const std::string why =
            stream ? std::string("it is owned by another user (uid 12345)") : hostile.logWhy;
        EXPECT_NE((r.out + r.err).find("cannot open " + path + ": " + why), std::string::npos)
            << r.out << r.err;
        expectLeftAlone(path, before);
    }
}

// Runs that share a log folder rotate the log under each other: a log that
// another run just moved away is opened again by its name, never refused
// ("it has 0 names"), and every run keeps logging. Runs at once, the log
// rotated at every KiB.
TEST(HostileLogs, RunsSharingALogFolderKeepTheirLogThroughEachOthersRotations) {
    const std::string shared = e2e::makeTempDir();
    constexpr int kRunners = 6;
    constexpr int kRunsEach = 4;
    std::vector<e2e::RunResult> results(kRunners * kRunsEach);
    std::vector<std::thread> runners;
    for (int t = 0; t < kRunners; ++t) {
        runners.emplace_back([&, t] {
            for (int i = 0; i < kRunsEach; ++i) {
                e2e::RunOptions options;
                options.timeoutSeconds = kHangGuardSeconds;
                options.files["corbelixconfit.ini"] =
                    "DEBUGLEVEL=2\nROTATELOGSIZE=1\nDEBUGDIR=" + shared + "\n";
                results[static_cast<size_t>(t * kRunsEach + i)] = e2e::run({"show"}, options);
            }
        });
    }
    for (std::thread& runner : runners)
        runner.join();
    for (const e2e::RunResult& r : results) {
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("tovrane: ignoring"), std::string::npos) << r.err;
    }
    struct stat st {};
    EXPECT_EQ(::lstat((shared + "/corbelixdebugit.txt").c_str(), &st), 0);
    EXPECT_EQ(::lstat((shared + "/corbelixdebugit.txt.1").c_str(), &st), 0) << "never rotated";
}

// A rotation renames and removes the old logs by name: with another user's
// file, a hard link, a link, a FIFO, a device or a directory among them it
// is not made (nothing is followed, opened or moved), the log grows on, and
// the run says so in one line on standard error. Both the tool's log and
// the adapter library's.
TEST(HostileLogs, ARotationNeverMovesWhatAnotherUserPlacedAndSaysSo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made with chown, which needs root";
    struct Rotated {
        const char* log;       // in the working folder
        const char* settings;  // its settings file there
        std::string (*text)(const std::string& work);
        const char* shown;  // the log's name as the line gives it ("" for its path)
    };
    const Rotated rotated[] = {
        {"tovrane.log", "tovraneconf.ini",
         [](const std::string&) { return std::string("ROTATELOGSIZE=1\nROTATELOGCOUNT=3\n"); },
         "tovrane.log"},
        {"corbelixdebugit.txt", "corbelixconfit.ini",
         [](const std::string& work) {
             return "DEBUGLEVEL=2\nROTATELOGSIZE=1\nDEBUGDIR=" + work + "\n";
         },
         ""},
    };
    int runs = 0;
    for (const Rotated& kind : rotated) {
        for (const Hostile& hostile : kHostiles) {
            SCOPED_TRACE(std::string(kind.log) + ", " + hostile.name);
            std::string secret;
            makeSecret(&secret);
            e2e::RunOptions options;
            options.workDir = e2e::makeTempDir();
            options.files[kind.settings] = kind.text(options.workDir);
            const std::string log = options.workDir + "/" + kind.log;
            std::ofstream(log, std::ios::binary) << std::string(4096, 'x') << "\n";
            ASSERT_EQ(::chmod(log.c_str(), 0600), 0);
            const std::string old = log + ".2";
            hostile.make(old, secret);
            struct stat logBefore {
            }, oldBefore{};
            ASSERT_EQ(::lstat(log.c_str(), &logBefore), 0);
            ASSERT_EQ(::lstat(old.c_str(), &oldBefore), 0);
            const e2e::RunResult r = e2e::run({"/c0", "show"}, options);
            ++runs;
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            expectLeftAlone(old, oldBefore);
            struct stat logAfter {};
            ASSERT_EQ(::lstat(log.c_str(), &logAfter), 0);
            EXPECT_EQ(logAfter.st_ino, logBefore.st_ino) << "the log was moved aside";
            EXPECT_GT(logAfter.st_size, logBefore.st_size);
            EXPECT_EQ(textOf(log).find(kSecret), std::string::npos);
            const std::string shown = *kind.shown ? std::string(kind.shown) : log;
            EXPECT_EQ(countOf(r.err, "tovrane: not rotating the log " + shown + ": " + shown +
                                         ".2: " + hostile.logWhy + "\n"),
                      1u)
                << r.err;
            EXPECT_EQ(countOf(r.err, "not rotating"), 1u) << r.err;
        }
    }
    EXPECT_EQ(runs, static_cast<int>(2 * (sizeof kHostiles / sizeof kHostiles[0])));
}

}  // namespace
