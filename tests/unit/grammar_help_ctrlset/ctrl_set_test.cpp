// /cx set <property>=<value> ...: every property form, the order of the
// attributes of composite properties, and the two value checks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

// Parses the words that follow /c0 set and compares the whole attribute list, values and order
// included, with a written-out one. A Setting pairs such words with their attributes;
// expectSettings puts the controller path and the verb in front, parses, and checks the result.
// Refused input goes through RefusedSetting and the loop of the last test, which also checks the
// message and the attributes stored before the failure. Two tests call parseCommand directly, for
// other controller paths and for a refusal where the message does not matter.
struct Setting {
    // One element is one argument, not one property: time=20240131 and 10:05:00 are two elements
    // that together form a single setting.
    std::vector<std::string> properties;  // the words after /c0 set
    Attrs attrs;                          // after the controller attribute
};

// As expectAccepted checks a text, without the check of what was printed.
void expectSettings(const std::vector<Setting>& cases) {
    for (const auto& c : cases) {
        // Built anew for each case, so no words of the previous case are carried over.
        std::vector<std::string> args = {"/c0", "set"};
        args.insert(args.end(), c.properties.begin(), c.properties.end());
        // The joined command is added to each check below, because all cases run through the same
        // lines and a failure would not otherwise tell which one it was.
        const std::string name = joined(args);
        auto p = parseCommand(args);
        EXPECT_TRUE(p.ok) << name << p.messages;
        // A refused command is recognised by dummy in RejectedSettings, so acceptance is checked
        // on both flags. The printed messages are added to show why the parse failed.
        EXPECT_FALSE(p.dummy) << name << p.messages;
        EXPECT_EQ(p.verb, TOKEN_SET) << name;
        // However many properties a line sets, and of whatever kind, it remains one command with
        // this one id; the properties differ just in their attributes.
        EXPECT_EQ(p.cpid, TOKEN_CPID_SET_CTRL_PROPS) << name;
        EXPECT_EQ(p.objType, 1) << name;
        // Compares the complete list, so an attribute that is missing, added or out of order fails
        // the case, not just one with a wrong value.
        EXPECT_EQ(p.attrs, c0(c.attrs)) << name;
    }
}

// These properties yield one attribute each, in the order typed. A repeated property does not
// replace the earlier one: rebuildrate=30 rebuildrate=40 leaves both values, and whoever reads the
// list has to decide between them. Values are not brought to a common form, so ON stays in
// capitals, and max and maximum remain different texts.
TEST(CtrlSetGrammar, PropertiesWithOneValueKeepTheValueAsTyped) {
    // Several words can lead to the same token. In the row that starts with soe=on, eight settings
    // yield three distinct tokens: soe and stoponerror share one, ie, hcoe and
    // headlesscontinueonerror the second, hsm, headlesssafemode and sme the third. Likewise
    // migraterate is stored as TOKEN_RECONRATE. For pi and maintenance the sub-option state= or
    // mode= leaves no attribute of its own; its value goes straight to the property.
    expectSettings({
        {{"rebuildrate=30", "bgirate=40"}, {{TOKEN_REBUILDRATE, "30"}, {TOKEN_BGIRATE, "40"}}},
        {{"rebuildrate=30", "rebuildrate=40"},
         {{TOKEN_REBUILDRATE, "30"}, {TOKEN_REBUILDRATE, "40"}}},
        {{"ncq=ON", "bootwithpinnedcache=off", "flushwriteverify=on"},
         {{TOKEN_MNCQ, "ON"},
          {TOKEN_ALLOWBOOTWITHPINNEDCACHE, "off"},
          {TOKEN_ENABLEFLUSHWRITEVERIFY, "on"}}},
        {{"smartpollinterval=-5", "smartpollinterval=60"},
         {{TOKEN_SMARTPOLLINTERVAL, "-5"}, {TOKEN_SMARTPOLLINTERVAL, "60"}}},
        {{"spindownhsp=enable", "spindownhsp=dsbl", "spindownhsp=disable"},
         {{TOKEN_SPINDOWNHSP, "enable"},
          {TOKEN_SPINDOWNHSP, "dsbl"},
          {TOKEN_SPINDOWNHSP, "disable"}}},
        {{"ldlimit=maximum", "ldlimit=max", "ldlimit=default"},
         {{TOKEN_LDRESTRICT, "maximum"}, {TOKEN_LDRESTRICT, "max"}, {TOKEN_LDRESTRICT, "default"}}},
        {{"alarm=silence", "jbodwritecache=default", "jbodwritecache=off"},
         {{TOKEN_CTRL_ALARM, "silence"},
          {TOKEN_JBODWRITECACHE, "default"},
          {TOKEN_JBODWRITECACHE, "off"}}},
        {{"reconrate=5", "migraterate=6", "prrate=7", "coercion=1", "spinupdrivecount=2"},
         {{TOKEN_RECONRATE, "5"},
          {TOKEN_RECONRATE, "6"},
          {TOKEN_PATROLREADRATE, "7"},
          {TOKEN_MCOERCIONMODE, "1"},
          {TOKEN_SPINUPDRVCNT, "2"}}},
        {{"soe=on", "stoponerror=off", "ie=on", "hcoe=on", "headlesscontinueonerror=off", "hsm=on",
          "headlesssafemode=off", "sme=on"},
         {{TOKEN_STOPONERROR, "on"},
          {TOKEN_STOPONERROR, "off"},
          {TOKEN_HEADLESSCONTINUEONERROR, "on"},
          {TOKEN_HEADLESSCONTINUEONERROR, "on"},
          {TOKEN_HEADLESSCONTINUEONERROR, "off"},
          {TOKEN_HEADLESSAFEMODE, "on"},
          {TOKEN_HEADLESSAFEMODE, "off"},
          {TOKEN_HEADLESSAFEMODE, "on"}}},
        {{"pi", "state=on", "maintenance", "mode=nodevices", "maintenance", "mode=normal"},
         {{TOKEN_PI, "on"}, {TOKEN_MAINTENANCE, "nodevices"}, {TOKEN_MAINTENANCE, "normal"}}},
        {{"deviceorderbyfirmware=on", "failpdonsmarterror=off", "sesmonitoring=on",
          "inactivityprint=off", "autoselectbootdrive=on", "nvmethermalpollinterval=10"},
         {{TOKEN_FIRMWAREDEVICEORDER, "on"},
          {TOKEN_SMARTERROR, "off"},
          {TOKEN_SESMONITORING, "on"},
          {TOKEN_ENABLE_INACTIVITY_PRINT, "off"},
          {TOKEN_AUTOSELECTBOOTDRIVE, "on"},
          {TOKEN_NVMETHERMALPOLLINTERVAL, "10"}}},
    });
}

TEST(CtrlSetGrammar, RefclkAndPerstOnlyAfterAnotherProperty) {
    // Any earlier property opens the way for refclk, as ocr and rebuildrate do here, and the
    // attributes then follow the typed order.
    expectSettings({
        {{"ocr=on", "refclk=1", "perst=2"},
         {{TOKEN_OCR, "on"}, {TOKEN_REFCLOCK, "1"}, {TOKEN_PERST, "2"}}},
        {{"rebuildrate=30", "refclk=100"}, {{TOKEN_REBUILDRATE, "30"}, {TOKEN_REFCLOCK, "100"}}},
    });
    // Standing first, refclk is the single HBA option, which takes nothing
    // after it.
    auto p = parseCommand({"/c0", "set", "refclk=1", "perst=2"});
    // Checks the refusal alone; neither the message nor the attributes left behind are pinned
    // here.
    EXPECT_TRUE(p.dummy) << p.messages;
}

// The place of TOKEN_FORCE depends on the property: it comes after TOKEN_JBOD but before
// TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS. For the latter, force goes with on, and RejectedSettings has
// the refusal for off. Copyback needs its type= even when switched off, and in a line with several
// copybacks each type directly follows the copyback it belongs to.
TEST(CtrlSetGrammar, SwitchesWithForceAndCopybackType) {
    expectSettings({
        {{"jbod=off"}, {{TOKEN_JBOD, "off"}}},
        {{"jbod=on", "force", "ocr=off"},
         {{TOKEN_JBOD, "on"}, {TOKEN_FORCE, ""}, {TOKEN_OCR, "off"}}},
        {{"overrideslowarraythresholds=off"}, {{TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, "off"}}},
        {{"overrideslowarraythresholds=on"}, {{TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, "on"}}},
        {{"overrideslowarraythresholds=on", "force"},
         {{TOKEN_FORCE, ""}, {TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, "on"}}},
        {{"copyback=on", "type=smarthdd"}, {{TOKEN_COPYBACK, "on"}, {TOKEN_RAID_TYPE, "smarthdd"}}},
        {{"copyback=off", "type=ALL", "copyback=on", "type=ctrl", "copyback=on", "type=smartssd"},
         {{TOKEN_COPYBACK, "off"},
          {TOKEN_RAID_TYPE, "ALL"},
          {TOKEN_COPYBACK, "on"},
          {TOKEN_RAID_TYPE, "ctrl"},
          {TOKEN_COPYBACK, "on"},
          {TOKEN_RAID_TYPE, "smartssd"}}},
    });
}

// The property's own value, from state= or from perfmode=, closes its group. So eghs state=off
// eug=on smarter=off gives eug, smarter and then TOKEN_ENBL_GHSP with off. If state= is left out,
// that closing attribute is missing altogether, and eghs or bios shows up just through its
// sub-options.
TEST(CtrlSetGrammar, GroupedSubOptionsComeBeforeTheirProperty) {
    // BIOS modes are stored as numbers in text form, and synonyms meet in one number: pe and be
    // give 178, stoponerror and soe give 177. The sub-options are accepted in several orders,
    // which the list preserves, but once deviceexposure comes first both mode and abs must follow.
    // A perfmode without a value still closes its group and then carries the typed word itself, so
    // PerfMode and perfmode give different values.
    expectSettings({
        {{"eghs", "state=on"}, {{TOKEN_ENBL_GHSP, "on"}}},
        {{"eghs", "state=off", "eug=on", "smarter=off"},
         {{TOKEN_ENBL_UG, "on"}, {TOKEN_ENBL_SMARTER, "off"}, {TOKEN_ENBL_GHSP, "off"}}},
        {{"eghs", "smarter=on", "eug=off"}, {{TOKEN_ENBL_SMARTER, "on"}, {TOKEN_ENBL_UG, "off"}}},
        {{"eghs", "eug=on"}, {{TOKEN_ENBL_UG, "on"}}},
        {{"bios", "state=off"}, {{TOKEN_BIOS, "off"}}},
        {{"bios", "state=on", "mode=pe"}, {{TOKEN_BIOSMODE, "178"}, {TOKEN_BIOS, "on"}}},
        {{"bios", "abs=on"}, {{TOKEN_ABS, "on"}}},
        {{"bios", "autobootselect=off", "mode=be"}, {{TOKEN_ABS, "off"}, {TOKEN_BIOSMODE, "178"}}},
        {{"bios", "mode=stoponerror", "deviceexposure=4"},
         {{TOKEN_BIOSMODE, "177"}, {TOKEN_DEVICEEXPOSURE, "4"}}},
        {{"bios", "abs=on", "deviceexposure=4"}, {{TOKEN_ABS, "on"}, {TOKEN_DEVICEEXPOSURE, "4"}}},
        {{"bios", "deviceexposure=1", "mode=soe", "abs=on"},
         {{TOKEN_DEVICEEXPOSURE, "1"}, {TOKEN_BIOSMODE, "177"}, {TOKEN_ABS, "on"}}},
        {{"bios", "state=on", "mode=hcoe", "abs=off", "deviceexposure=3"},
         {{TOKEN_BIOSMODE, "453"},
          {TOKEN_ABS, "off"},
          {TOKEN_DEVICEEXPOSURE, "3"},
          {TOKEN_BIOS, "on"}}},
        {{"bios", "deviceexposure=2", "abs=on", "mode=sme"},
         {{TOKEN_DEVICEEXPOSURE, "2"}, {TOKEN_ABS, "on"}, {TOKEN_BIOSMODE, "454"}}},
        {{"perfmode=1"}, {{TOKEN_PERFMODE, "1"}}},
        {{"perfmode=2", "maxpdlatencyms=5", "maxflushlines=3"},
         {{TOKEN_MAXPDLATENCYMS, "5"}, {TOKEN_MAXFLUSHLINES, "3"}, {TOKEN_PERFMODE, "2"}}},
        {{"perfmode", "maxflushlines=3", "numiostoorder=4"},
         {{TOKEN_MAXFLUSHLINES, "3"}, {TOKEN_NUMIOSTOORDER, "4"}, {TOKEN_PERFMODE, "perfmode"}}},
        {{"PerfMode", "numiostoorder=4"},
         {{TOKEN_NUMIOSTOORDER, "4"}, {TOKEN_PERFMODE, "PerfMode"}}},
    });
}

// The chosen mode becomes an attribute with an empty value, its switches follow, and
// TOKEN_AUTOCONFIG or TOKEN_AUTOPDCACHE ends the group. A plain zero names no mode and leaves just
// that last attribute.
TEST(CtrlSetGrammar, AutomaticModes) {
    // The digits are judged by value, not by spelling: 0 and 000 both pass, as do r0 and wbr0,
    // while r1, wbr2 and 5 are refused in RejectedSettings with Invalid type. The last row shows
    // autoconfig without a mode, where the settings alone precede the closing attribute.
    expectSettings({
        {{"autopdcache=0"}, {{TOKEN_AUTOPDCACHE, ""}}},
        {{"autopdcache=wbr0", "immediate"},
         {{TOKEN_WBR, ""}, {TOKEN_IMMEDIATE, ""}, {TOKEN_AUTOPDCACHE, ""}}},
        {{"autopdcache=off"}, {{TOKEN_OFF, ""}, {TOKEN_AUTOPDCACHE, ""}}},
        {{"autoconfig=r0", "immediate", "usecurrent"},
         {{TOKEN_NONSSCR, ""},
          {TOKEN_IMMEDIATE, ""},
          {TOKEN_USECURRENT, ""},
          {TOKEN_AUTOCONFIG, ""}}},
        {{"autoconfig=none"}, {{TOKEN_NONE, ""}, {TOKEN_AUTOCONFIG, ""}}},
        {{"autoconfig=000"}, {{TOKEN_AUTOCONFIG, ""}}},
        {{"autoconfig=jbod", "multipath=on", "lowlatency=low"},
         {{TOKEN_TAG_JBOD, ""},
          {TOKEN_MULTIPATH, "on"},
          {TOKEN_LOW_LATENCY, "low"},
          {TOKEN_AUTOCONFIG, ""}}},
        {{"autoconfig", "sesmgmt=off", "discardpinnedcache=1"},
         {{TOKEN_SESMGMT, "off"}, {TOKEN_AUTOPINNEDCACHEDISCARD, "1"}, {TOKEN_AUTOCONFIG, ""}}},
    });
}

// A clock time spreads over repeated attributes of one token, so a reader must take them by
// position: 20240131 10:05:00 gives the date, then 10, 05 and 00, with leading zeros kept. The
// seconds cannot be left out.
TEST(CtrlSetGrammar, TimeBackplaneAndListsOfSettings) {
    // The two list properties, pdfaileventoptions and pdspindownatshutdown, take their settings in
    // any order shown here, keep repeats, and end with an attribute of empty value that names the
    // property. Backplane differs: its mode and expose stand alone, with no such closing
    // attribute.
    expectSettings({
        {{"time=20240131", "10:05:00"},
         {{TOKEN_TIME, "20240131"}, {TOKEN_TIME, "10"}, {TOKEN_TIME, "05"}, {TOKEN_TIME, "00"}}},
        {{"time=SystemTime"}, {{TOKEN_TIME, "SystemTime"}}},
        {{"backplane", "mode=1"}, {{TOKEN_AUTOBACKPLANE, "1"}}},
        {{"backplane", "expose=off"}, {{TOKEN_EXPOSE, "off"}}},
        {{"backplane", "mode=1", "expose=on"}, {{TOKEN_AUTOBACKPLANE, "1"}, {TOKEN_EXPOSE, "on"}}},
        {{"pdfaileventoptions", "detectiontype=1", "errorthreshold=3", "correctiveaction=2",
          "detectiontype=2"},
         {{TOKEN_DETECTION_TYPE, "1"},
          {TOKEN_ERROR_THRESOLD, "3"},
          {TOKEN_CORRECTIVE_ACTION, "2"},
          {TOKEN_DETECTION_TYPE, "2"},
          {TOKEN_PDFAILEVENT_OPT, ""}}},
        {{"pdspindownatshutdown", "nvmessd=off", "sashdd=on", "satahdd=off", "sasssd=on",
          "satassd=on", "sashdd=off"},
         {{TOKEN_PD_NVME_SSD, "off"},
          {TOKEN_PD_SAS_HDD, "on"},
          {TOKEN_PD_SATA_HDD, "off"},
          {TOKEN_PD_SAS_SSD, "on"},
          {TOKEN_PD_SATA_SSD, "on"},
          {TOKEN_PD_SAS_HDD, "off"},
          {TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN, ""}}},
    });
}

// Empty entries between or around the commas are dropped from the single names but stay in the
// whole text. So c0,,c1 yields c0, c1 and then c0,,c1, while ,c2, yields c2 and then ,c2, with its
// commas. The connector names may be left out entirely, but configid may not.
TEST(CtrlSetGrammar, LinkConfigCarriesEachConnectorThenTheWholeText) {
    expectSettings({
        {{"linkconfig", "conname=c0,,c1", "configid=2"},
         {{TOKEN_CONNECTOR_NAME, "c0"},
          {TOKEN_CONNECTOR_NAME, "c1"},
          {TOKEN_CONNECTOR_NAME, "c0,,c1"},
          {TOKEN_LINK_CONFIG_ID, "2"},
          {TOKEN_LINK_INFO, ""}}},
        // the processor reads the first two names: one name is named twice
        {{"linkconfig", "conname=c0", "configid=1"},
         {{TOKEN_CONNECTOR_NAME, "c0"},
          {TOKEN_CONNECTOR_NAME, "c0"},
          {TOKEN_LINK_CONFIG_ID, "1"},
          {TOKEN_LINK_INFO, ""}}},
        {{"linkconfig", "conname=,c2,", "configid=1"},
         {{TOKEN_CONNECTOR_NAME, "c2"},
          {TOKEN_CONNECTOR_NAME, ",c2,"},
          {TOKEN_LINK_CONFIG_ID, "1"},
          {TOKEN_LINK_INFO, ""}}},
        {{"linkconfig", "configid=7"}, {{TOKEN_LINK_CONFIG_ID, "7"}, {TOKEN_LINK_INFO, ""}}},
    });
}

// The two properties order their parts differently. For debug the type is typed first but stored
// last, behind TOKEN_DEBUG: type=1 option=2 level=ff becomes option, level, debug, type. For gf
// the property comes first and its options follow as typed.
TEST(CtrlSetGrammar, DebugAndGlowFade) {
    // The word all after debug reset is required by no attribute and leaves none. As with
    // perfmode, glowfade without a value stores the typed word as its value, so a reader of
    // TOKEN_GF must expect gf or glowfade there besides on and off.
    expectSettings({
        {{"debug", "type=1", "option=2", "level=ff"},
         {{TOKEN_OPTION, "2"}, {TOKEN_LEVEL, "ff"}, {TOKEN_DEBUG, ""}, {TOKEN_RAID_TYPE, "1"}}},
        {{"debug", "type=4", "option=0"},
         {{TOKEN_OPTION, "0"}, {TOKEN_DEBUG, ""}, {TOKEN_RAID_TYPE, "4"}}},
        {{"debug", "reset", "all"}, {{TOKEN_RESET, ""}, {TOKEN_DEBUG, ""}}},
        {{"gf=on", "type=2", "spindowntime=30"},
         {{TOKEN_GF, "on"}, {TOKEN_RAID_TYPE, "2"}, {TOKEN_SPINDOWNTIME, "30"}}},
        {{"glowfade=on", "type=13"}, {{TOKEN_GF, "on"}, {TOKEN_RAID_TYPE, "13"}}},
        {{"glowfade", "spinupencdelay=4", "spindowntime=2", "spinupencdrvcnt=1"},
         {{TOKEN_GF, "glowfade"},
          {TOKEN_SPINUPENCDELAY, "4"},
          {TOKEN_SPINDOWNTIME, "2"},
          {TOKEN_SPINUPENCDRVCNT, "1"}}},
        {{"gf=off", "type=1"}, {{TOKEN_GF, "off"}, {TOKEN_RAID_TYPE, "1"}}},
    });
}

TEST(CtrlSetGrammar, AnyControllerPath) {
    // Naming all controllers does not produce one attribute per controller; a single attribute
    // with the value 499 stands for them.
    auto all = parseCommand({"/call", "set", "ncq=on"});
    EXPECT_EQ(all.cpid, TOKEN_CPID_SET_CTRL_PROPS);
    EXPECT_EQ(all.attrs, (Attrs{{TOKEN_OBJ_CONTROLLER, "499"}, {TOKEN_MNCQ, "on"}}));
    // A list, by contrast, is spelled out: /c0,1 gives two controller attributes, 0 and 1, ahead
    // of one shared set of properties, and it remains a single command.
    auto list = parseCommand({"/c0,1", "set", "ocr=off"});
    EXPECT_EQ(list.cpid, TOKEN_CPID_SET_CTRL_PROPS);
    EXPECT_EQ(
        list.attrs,
        (Attrs{{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_CONTROLLER, "1"}, {TOKEN_OCR, "off"}}));
}

struct RefusedSetting {
    // May be empty, which stands for /c0 set with nothing behind it.
    std::vector<std::string> properties;
    // Holds the bare message; printed() turns it into the form in which the parser's output is
    // compared.
    std::string message;
    Attrs before;  // what the failed parse left after the controller attribute
};

// A failed parse does not take back what it had stored, so each case also pins the attributes left
// behind. These show how far the parser had got: gf=on type=3 leaves TOKEN_GF but no type, whereas
// autoconfig=r1 leaves TOKEN_NONSSCR, because the mode is stored before its digit is refused.
TEST(CtrlSetGrammar, RejectedSettings) {
    // Two kinds of failure are mixed here. Invalid type and Invalid value come from checks on
    // well-formed input, and 03 is refused like 3, so leading zeros do not get round the check.
    // The rest are syntax errors. An incomplete time or linkconfig leaves nothing, so the date and
    // the connector names are not stored until the parser has seen more of the setting.
    const std::vector<RefusedSetting> cases = {
        {{}, "syntax error, unexpected $end", {}},
        {{"autoconfig=r1"}, "Invalid type", {{TOKEN_NONSSCR, ""}}},
        {{"autopdcache=5"}, "Invalid type", {}},
        {{"autoconfig=wbr2", "immediate"}, "Invalid type", {{TOKEN_WBR, ""}}},
        {{"gf=on", "type=3"}, "Invalid value", {{TOKEN_GF, "on"}}},
        {{"gf=off", "type=03"}, "Invalid value", {{TOKEN_GF, "off"}}},
        {{"gf"},
         "syntax error, unexpected $end, expecting TOKEN_SPINDOWNTIME or TOKEN_SPINUPENCDELAY or "
         "TOKEN_SPINUPENCDRVCNT",
         {{TOKEN_GF, "gf"}}},
        {{"gf=off", "type=1", "spindowntime=3"},
         "syntax error, unexpected TOKEN_SPINDOWNTIME, expecting $end",
         {{TOKEN_GF, "off"}, {TOKEN_RAID_TYPE, "1"}}},
        {{"copyback=on"},
         "syntax error, unexpected $end, expecting TOKEN_RAID_TYPE",
         {{TOKEN_COPYBACK, "on"}}},
        {{"overrideslowarraythresholds=off", "force"},
         "syntax error, unexpected TOKEN_FORCE, expecting $end",
         {{TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, "off"}}},
        {{"bios", "deviceexposure=1", "mode=soe"},
         "syntax error, unexpected $end, expecting TOKEN_ABS",
         {{TOKEN_DEVICEEXPOSURE, "1"}, {TOKEN_BIOSMODE, "177"}}},
        {{"bios", "deviceexposure=1", "abs=on"},
         "syntax error, unexpected $end, expecting TOKEN_MODE",
         {{TOKEN_DEVICEEXPOSURE, "1"}, {TOKEN_ABS, "on"}}},
        {{"perfmode=1", "maxpdlatencyms=5", "numiostoorder=4"},
         "syntax error, unexpected TOKEN_NUMIOSTOORDER, expecting $end",
         {{TOKEN_MAXPDLATENCYMS, "5"}, {TOKEN_PERFMODE, "1"}}},
        {{"eghs"},
         "syntax error, unexpected $end, expecting TOKEN_ENBL_UG or TOKEN_ENBL_SMARTER or "
         "TOKEN_STATE",
         {}},
        {{"ldlimit=5"},
         "syntax error, unexpected TOKEN_NUMBER, expecting TOKEN_MAX or TOKEN_DEFAULT",
         {}},
        {{"ocr=maybe"},
         "syntax error, unexpected TOKEN_UNKNOWN, expecting TOKEN_ON or TOKEN_OFF",
         {}},
        {{"time=20240131", "10:05"}, "syntax error, unexpected $end, expecting TOKEN_COLON", {}},
        {{"linkconfig", "conname=c0"},
         "syntax error, unexpected $end, expecting TOKEN_LINK_CONFIG_ID",
         {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"/c0", "set"};
        args.insert(args.end(), c.properties.begin(), c.properties.end());
        const std::string name = joined(args);
        auto p = parseCommand(args);
        EXPECT_TRUE(p.dummy) << name;
        // Compares the entire output, so a second message after the expected one would fail the
        // case as well.
        EXPECT_EQ(p.messages, printed(c.message)) << name;
        // A refused line does not keep the id of the set command; it is turned into a help
        // command, which is why the help attributes are expected below.
        EXPECT_EQ(p.cpid, TOKEN_CPID_HELP) << name;
        // Appended after whatever the parse had stored, in this order. For autoconfig=r1 the full
        // list is the controller, TOKEN_NONSSCR, TOKEN_HELP_HELP with 560 and TOKEN_HELP_TAG with
        // 559.
        const Attrs helpOnHelp = {{TOKEN_HELP_HELP, "560"}, {TOKEN_HELP_TAG, "559"}};
        EXPECT_EQ(p.attrs, c0(c.before) + helpOnHelp) << name;
    }
}

}  // namespace
