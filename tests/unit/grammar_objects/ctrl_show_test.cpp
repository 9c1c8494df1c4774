// The controller show family: /cx show with and without property words, and
// /cx show all [noforeign].
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "tests/support/GrammarCorpus.h"
#include "tests/support/ParseCommand.h"

namespace {

using namespace grammarcorpus;
using testsupport::parseCommand;

// One accepted show line. No field has a default, so each row must state all four, the writer
// included.
struct ShowCase {
    std::vector<std::string> args;
    // Separates the two processors of this family: TOKEN_CPID_CTRL_INFO for show with or without
    // property words, TOKEN_CPID_CTRL_SWALL for show all.
    int cpid;
    // Expected writer number: 1 in the rows with j, 2 in the others.
    int writer;
    // The complete list, controllers first, compared entry by entry; an extra attribute fails the
    // row just as a missing one does.
    Attrs attrs;
};

// A property word appends its key with an empty value, in typed order and without merging repeats:
// time time gives two TOKEN_TIME entries. gf and noforeign are different, their value is the word
// as typed. Words match in any case, yet the value keeps the typed case, so NoForeign stays
// "NoForeign". An option such as logfile=out.txt comes after the properties, and j adds no
// attribute.
TEST(CtrlShow, FormsGiveVerbProcessorAndAttributes) {
    const std::vector<ShowCase> cases = {
        {{"/c0", "show"}, TOKEN_CPID_CTRL_INFO, 2, kC0},
        {{"/c0", "show", "j"}, TOKEN_CPID_CTRL_INFO, 1, kC0},
        {{"/c0", "show", "rebuildrate", "bgirate"},
         TOKEN_CPID_CTRL_INFO,
         2,
         c0({{TOKEN_REBUILDRATE, ""}, {TOKEN_BGIRATE, ""}})},
        {{"/c0", "show", "gf"}, TOKEN_CPID_CTRL_INFO, 2, c0({{TOKEN_GF, "gf"}})},
        {{"/c0", "show", "GlowFade"}, TOKEN_CPID_CTRL_INFO, 2, c0({{TOKEN_GF, "GlowFade"}})},
        {{"/c0", "show", "securitykey", "keyid"}, TOKEN_CPID_CTRL_INFO, 2, c0({{TOKEN_KEYID, ""}})},
        {{"/c0", "show", "pr", "cc"},
         TOKEN_CPID_CTRL_INFO,
         2,
         c0({{TOKEN_PATROLREAD, ""}, {TOKEN_CC, ""}})},
        {{"/c0", "show", "time", "time"},
         TOKEN_CPID_CTRL_INFO,
         2,
         c0({{TOKEN_TIME, ""}, {TOKEN_TIME, ""}})},
        {{"/call", "show", "time", "alarm"},
         TOKEN_CPID_CTRL_INFO,
         2,
         {{TOKEN_OBJ_CONTROLLER, "499"}, {TOKEN_TIME, ""}, {TOKEN_CTRL_ALARM, ""}}},
        {{"/c0", "show", "bios", "logfile=out.txt"},
         TOKEN_CPID_CTRL_INFO,
         2,
         c0({{TOKEN_BIOS, ""}, {TOKEN_LOG_FILE, "out.txt"}})},
        {{"/c0", "show", "all"}, TOKEN_CPID_CTRL_SWALL, 2, kC0},
        {{"/c0", "show", "all", "noforeign", "j"},
         TOKEN_CPID_CTRL_SWALL,
         1,
         c0({{TOKEN_NO_FOREIGN, "noforeign"}})},
        {{"/c0", "show", "ALL", "NoForeign"},
         TOKEN_CPID_CTRL_SWALL,
         2,
         c0({{TOKEN_NO_FOREIGN, "NoForeign"}})},
    };
    // EXPECT throughout, so one bad row does not hide the rows after it. Verb and object type are
    // the same for the whole family and are therefore written here, not in the rows.
    for (const auto& c : cases) {
        auto p = parseCommand(c.args);
        const std::string name = joined(c.args);
        EXPECT_TRUE(p.ok) << name << p.messages;
        EXPECT_FALSE(p.dummy) << name;
        EXPECT_EQ(p.verb, TOKEN_SHOW) << name;
        EXPECT_EQ(p.cpid, c.cpid) << name;
        EXPECT_EQ(p.objType, 1) << name;
        EXPECT_EQ(p.writer, c.writer) << name;
        EXPECT_EQ(p.attrs, c.attrs) << name << ": " << describe(p.attrs);
    }
}

// One spelling of one property. words is a list because securitykey keyid takes two words to name
// a single key; the other rows hold one word.
struct ItemCase {
    std::vector<std::string> words;
    // The attribute key the words must produce; two spellings of a property carry the same key.
    int key;
};

// Every property word, under each of its spellings.
TEST(CtrlShow, EveryItemAppendsItsKey) {
    // The token names cannot be derived from the words: backplane gives TOKEN_AUTOBACKPLANE,
    // ldlimit gives TOKEN_LDRESTRICT, iov gives TOKEN_CTRL_IOV. The doubled spellings are gf and
    // glowfade, cc and consistencycheck, patrolread and pr, reconrate and migraterate.
    const std::vector<ItemCase> items = {
        {{"gf"}, TOKEN_GF},
        {{"glowfade"}, TOKEN_GF},
        {{"flushwriteverify"}, TOKEN_ENABLEFLUSHWRITEVERIFY},
        {{"ocr"}, TOKEN_OCR},
        {{"sesmultipathcfg"}, TOKEN_SESMULTIPATHCFG},
        {{"bootwithpinnedcache"}, TOKEN_ALLOWBOOTWITHPINNEDCACHE},
        {{"activityforlocate"}, TOKEN_ACTIVITYFORLOCATE},
        {{"foreignautoimport"}, TOKEN_FOREIGNAUTOIMPORT},
        {{"spindownhsp"}, TOKEN_SPINDOWNHSP},
        {{"perfmode"}, TOKEN_PERFMODE},
        {{"perfmodevalues"}, TOKEN_PERFMODEVALUES},
        {{"pci"}, TOKEN_PCI},
        {{"backplane"}, TOKEN_AUTOBACKPLANE},
        {{"copyback"}, TOKEN_COPYBACK},
        {{"sasadd"}, TOKEN_SASADD},
        {{"sasaddhi"}, TOKEN_SASADDHI},
        {{"tracernumber"}, TOKEN_TRACERNUMBER},
        {{"boardname"}, TOKEN_BOARDNAME},
        {{"assemblynumber"}, TOKEN_ASSEMBLYNUMBER},
        {{"jbod"}, TOKEN_JBOD},
        {{"unmap"}, TOKEN_UNMAP},
        {{"largeiosupport"}, TOKEN_LARGEIOSUPPORT},
        {{"autorebuild"}, TOKEN_AUTOREBUILD},
        {{"autopdcache"}, TOKEN_AUTOPDCACHE},
        {{"autoconfig"}, TOKEN_AUTOCONFIG},
        {{"cachebypass"}, TOKEN_CACHEBYPASS},
        {{"usefdeonlyencrypt"}, TOKEN_USEFDEONLYENCRYPT},
        {{"prcorrectunconfiguredareas"}, TOKEN_PRCORRECTCONFGUREDAREAS},
        {{"eghs"}, TOKEN_ENBL_GHSP},
        {{"smartpollinterval"}, TOKEN_SMARTPOLLINTERVAL},
        {{"ncq"}, TOKEN_MNCQ},
        {{"maintainpdfailhistory"}, TOKEN_MAINTAINPDFAILHISTORY},
        {{"restorehotspare"}, TOKEN_RESTOREHOTSPAREONINSERTION},
        {{"batterywarning"}, TOKEN_BATTERYWARNING},
        {{"abortcconerror"}, TOKEN_ABORTCCONERROR},
        {{"eccbucketsize"}, TOKEN_ECCBUCKETSIZE},
        {{"eccbucketleakrate"}, TOKEN_ECCBUCKETLEAKRATE},
        {{"cacheflushint"}, TOKEN_CACHEFLUSH_INTERVAL},
        {{"prrate"}, TOKEN_PATROLREADRATE},
        {{"bgirate"}, TOKEN_BGIRATE},
        {{"dpm"}, TOKEN_DPM},
        {{"sgpioforce"}, TOKEN_SGPIOFORCE},
        {{"ccrate"}, TOKEN_CCRATE},
        {{"cc"}, TOKEN_CC},
        {{"consistencycheck"}, TOKEN_CC},
        {{"patrolread"}, TOKEN_PATROLREAD},
        {{"pr"}, TOKEN_PATROLREAD},
        {{"reconrate"}, TOKEN_RECONRATE},
        {{"migraterate"}, TOKEN_RECONRATE},
        {{"spinupdrivecount"}, TOKEN_SPINUPDRVCNT},
        {{"spinupdelay"}, TOKEN_SPINUPDELAY},
        {{"coercion"}, TOKEN_MCOERCIONMODE},
        {{"rebuildrate"}, TOKEN_REBUILDRATE},
        {{"bios"}, TOKEN_BIOS},
        {{"bootdrive"}, TOKEN_BOOTDRIVE},
        {{"time"}, TOKEN_TIME},
        {{"alarm"}, TOKEN_CTRL_ALARM},
        {{"deviceorderbyfirmware"}, TOKEN_FIRMWAREDEVICEORDER},
        {{"directpdmapping"}, TOKEN_DIRECTPDMAPPING},
        {{"sbr"}, TOKEN_SBR},
        {{"securitykey", "keyid"}, TOKEN_KEYID},
        {{"badblocks"}, TOKEN_BADBLOCKS},
        {{"wbsupport"}, TOKEN_WBSUPPORT},
        {{"pi"}, TOKEN_PI},
        {{"powermonitoringinfo"}, TOKEN_POWER_MONITORING},
        {{"sesmonitoring"}, TOKEN_SESMONITORING},
        {{"failpdonsmarterror"}, TOKEN_SMARTERROR},
        {{"ldlimit"}, TOKEN_LDRESTRICT},
        {{"maintenance"}, TOKEN_MAINTENANCE},
        {{"personality"}, TOKEN_PERSONALITY},
        {{"iov"}, TOKEN_CTRL_IOV},
        {{"immediateio"}, TOKEN_IMMEDIATE_IO},
        {{"driveactivityled"}, TOKEN_DRIVEACTIVITY_LED},
        {{"jbodwritecache"}, TOKEN_JBODWRITECACHE},
        {{"pdfaileventoptions"}, TOKEN_PDFAILEVENT_OPT},
        {{"largeqd"}, TOKEN_LARGEQDEPTH},
        {{"linkconfig"}, TOKEN_LINK_INFO},
        {{"htbparams"}, TOKEN_HTB},
        {{"jbodhostledmgmt"}, TOKEN_JBODHOSTLEDMGMT},
        {{"parityreadcachebypass"}, TOKEN_PARITYREAD_CACHEBYPASS},
        {{"inactivityprint"}, TOKEN_ENABLE_INACTIVITY_PRINT},
        {{"temperature"}, TOKEN_TEMPERATURE},
        {{"overrideslowarraythresholds"}, TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS},
        {{"refclk"}, TOKEN_REFCLOCK},
        {{"perst"}, TOKEN_PERST},
        {{"capturesodpllogs"}, TOKEN_CAPTURE_SODPLLOGS},
        {{"pdspindownatshutdown"}, TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN},
        {{"nvmethermalpollinterval"}, TOKEN_NVMETHERMALPOLLINTERVAL},
        {{"autoselectbootdrive"}, TOKEN_AUTOSELECTBOOTDRIVE},
    };
    // Guards the table against a row lost or added by accident: 85 + 4 = 89. Whoever adds a
    // property or a spelling has to raise this number too.
    EXPECT_EQ(items.size(), 89u) << "85 items, four with a second spelling";
    for (const auto& item : items) {
        // Each item is parsed alone on controller 1, so the expected list is exactly two entries,
        // the controller and the item.
        std::vector<std::string> args = {"/c1", "show"};
        // Appends one or two words, which lets securitykey keyid run through the same loop as the
        // single words.
        args.insert(args.end(), item.words.begin(), item.words.end());
        auto p = parseCommand(args);
        const std::string name = joined(args);
        // Unlike the table test above, a refused line ends the whole test here: the first word
        // that fails to parse is reported and the remaining items are not tried.
        ASSERT_TRUE(p.ok) << name << p.messages;
        EXPECT_EQ(p.cpid, TOKEN_CPID_CTRL_INFO) << name;
        // Only TOKEN_GF hands on the typed spelling, "gf" or "glowfade"; for the other keys the
        // value must be empty.
        const std::string value = item.key == TOKEN_GF ? item.words[0] : "";
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ(p.attrs, (Attrs{{TOKEN_OBJ_CONTROLLER, "1"}, {item.key, value}})) << name;
    }
}

// The limits of the family: securitykey is incomplete without keyid, show all takes no property
// word on either side of all, noforeign may stand once, and page is not accepted after j.
TEST(CtrlShow, WrongWordsAreSyntaxErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"/c0", "show", "securitykey"},
        {"/c0", "show", "all", "bgirate"},
        {"/c0", "show", "all", "noforeign", "noforeign"},
        {"/c0", "show", "bgirate", "all"},
        {"/c0", "show", "j", "page"},
    };
    for (const auto& args : cases) {
        auto p = parseCommand(args);
        const std::string name = joined(args);
        EXPECT_TRUE(p.dummy) << name;
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        // The message opens with a line break, and the token named after "unexpected" differs from
        // row to row, so only the common beginning is compared.
        EXPECT_EQ(p.messages.rfind("\nsyntax error, unexpected ", 0), 0u) << name << p.messages;
    }
}

// The error has to name the word that does not fit, bgirate, and not the all before it. It
// searches the whole message, so what follows the token name may change freely.
TEST(CtrlShow, ShowAllWithAnItemNamesTheItem) {
    auto p = parseCommand({"/c0", "show", "all", "bgirate"});
    EXPECT_NE(p.messages.find("unexpected TOKEN_BGIRATE"), std::string::npos) << p.messages;
}

}  // namespace
