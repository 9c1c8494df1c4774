// The value words of the controller property reports and the registry that
// finds each word's report.
#include <gtest/gtest.h>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCpReports.h"
#include "cli/TknZer/TokenIds.h"

namespace {

using namespace ctrlprops;

TEST(CtrlPropWords, ValueRulesGiveTheirWords) {
    static const char* const kCoercion[] = {"Disabled", "128MB", "1GB"};
    struct Case {
        ValueRule rule;
        long long value;
        const char* text;
    };
    const Case cases[] = {
        {fmt("%d%%"), 30, "30%"},         {fmt("%d second(s)"), 6, "6 second(s)"},
        {fmt("%d min"), 1440, "1440 min"}, {fmt("%lld"), 1LL << 40, "1099511627776"},
        {onIf1(), 1, "ON"},               {onIf1(), 2, "OFF"},
        {onIf0(), 0, "ON"},               {onIf0(), 1, "OFF"},
        {onIfSet(), 7, "ON"},             {onIfSet(), 0, "OFF"},
        {offIf1(), 1, "OFF"},             {offIf1(), 2, "ON"},
        {words(kCoercion, "128MB"), 0, "Disabled"},
        {words(kCoercion, "128MB"), 1, "128MB"},
        {words(kCoercion, "128MB"), 2, "1GB"},
        {words(kCoercion, "128MB"), 3, "128MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(c.rule, c.value), c.text) << c.value;
}

TEST(CtrlPropWords, PersonalitiesDriveClassesAndIdLists) {
    EXPECT_EQ(personalityWords(0x01, 0), "RAID ");
    EXPECT_EQ(personalityWords(0x03, 0), "RAID HBA ");
    EXPECT_EQ(personalityWords(0x0F, 0), "RAID HBA SDS JBOD ");
    EXPECT_EQ(personalityWords(0x08, 2), "eHBA");
    EXPECT_EQ(personalityWords(0xF0, 0), "");

    EXPECT_EQ(spinDownClasses(0x1F), "SATA HDDs, SAS HDDs, SATA SSDs, SAS SSDs, NVME SSDs");
    EXPECT_EQ(spinDownClasses(0x11), "SATA HDDs, NVME SSDs");
    EXPECT_EQ(spinDownClasses(0x20), "None");

    ArrayList<U16> ids(4);
    EXPECT_EQ(idList(ids), "None");
    for (U16 id : {0, 2, 5})
        ids.add(id);
    EXPECT_EQ(idList(ids), "0,2,5");
}

TEST(CtrlPropWords, EveryPropertyWordHasItsReport) {
    const U16 tokens[] = {
        TOKEN_WBSUPPORT, TOKEN_KEYID, TOKEN_DIRECTPDMAPPING, TOKEN_REBUILDRATE,
        TOKEN_ABORTCCONERROR, TOKEN_ECCBUCKETSIZE, TOKEN_SPINUPDELAY, TOKEN_PATROLREADRATE,
        TOKEN_BGIRATE, TOKEN_DPM, TOKEN_SGPIOFORCE, TOKEN_RECONRATE, TOKEN_AUTOREBUILD,
        TOKEN_PERFMODE, TOKEN_USEFDEONLYENCRYPT, TOKEN_ECCBUCKETLEAKRATE,
        TOKEN_ALLOWBOOTWITHPINNEDCACHE, TOKEN_ENBL_GHSP, TOKEN_SPINUPDRVCNT,
        TOKEN_SMARTPOLLINTERVAL, TOKEN_OCR, TOKEN_COPYBACK, TOKEN_JBOD, TOKEN_CACHEBYPASS,
        TOKEN_PRCORRECTCONFGUREDAREAS, TOKEN_MNCQ, TOKEN_MAINTAINPDFAILHISTORY,
        TOKEN_RESTOREHOTSPAREONINSERTION, TOKEN_BATTERYWARNING, TOKEN_CACHEFLUSH_INTERVAL,
        TOKEN_MCOERCIONMODE, TOKEN_ACTIVITYFORLOCATE, TOKEN_UNMAP, TOKEN_PATROLREAD,
        TOKEN_BOOTDRIVE, TOKEN_BIOS, TOKEN_CC, TOKEN_PI, TOKEN_LARGEQDEPTH, TOKEN_LARGEIOSUPPORT,
        TOKEN_MAINTENANCE, TOKEN_PERSONALITY, TOKEN_CTRL_IOV, TOKEN_IMMEDIATE_IO,
        TOKEN_DRIVEACTIVITY_LED, TOKEN_SESMONITORING, TOKEN_SMARTERROR, TOKEN_JBODWRITECACHE,
        TOKEN_PDFAILEVENT_OPT, TOKEN_BADBLOCKS, TOKEN_TIME, TOKEN_AUTOCONFIG, TOKEN_AUTOPDCACHE,
        TOKEN_CTRL_ALARM, TOKEN_AUTOBACKPLANE, TOKEN_FOREIGNAUTOIMPORT, TOKEN_PERFMODEVALUES,
        TOKEN_PCI, TOKEN_CCRATE, TOKEN_POWER_MONITORING, TOKEN_LDRESTRICT, TOKEN_SBR,
        TOKEN_ENABLEFLUSHWRITEVERIFY, TOKEN_SESMULTIPATHCFG, TOKEN_FIRMWAREDEVICEORDER,
        TOKEN_JBODHOSTLEDMGMT, TOKEN_PARITYREAD_CACHEBYPASS, TOKEN_TEMPERATURE,
        TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, TOKEN_REFCLOCK, TOKEN_PERST, TOKEN_CAPTURE_SODPLLOGS,
        TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN, TOKEN_ENABLE_INACTIVITY_PRINT,
        TOKEN_NVMETHERMALPOLLINTERVAL, TOKEN_AUTOSELECTBOOTDRIVE,
    };
    for (U16 token : tokens)
        EXPECT_NE(findSwCtPrCpPropertyReport(token), nullptr) << token;
    EXPECT_EQ(findSwCtPrCpPropertyReport(TOKEN_SASADD), nullptr);
}

}  // namespace
