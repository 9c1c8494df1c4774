// Controller properties and extended settings against the simulated
// firmware: every setter's value survives the end of the update and is read
// back by a fresh run; a failed read touches nothing; a controller without
// the extended record answers -1 for its fields only; a write the firmware
// refuses leaves both the controller and the held copy as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "tests/unit/adapter/PropsTestSupport.h"

using namespace adaptertest;
using namespace propstest;

namespace {

constexpr int kRefused = 4;

std::string s(long v) {
    return std::to_string(v);
}

struct Accessor {
    const char* name;
    Setter set;  // null: no setter of its own
    Getter get;
    U32 expected;      // what the getter delivers after the setter
    bool secondBlock;  // a field of the extended record's second block
};

// Values differ from the zeros of a scenario without properties, so a
// setter that missed its field shows.
std::vector<Accessor> accessors() {
    using A = Adapter;
    return {
        {"seqNum", byPtr<U16>(&A::setseqNum, 7), get<U16>(&A::getseqNum), 7, false},
        {"predFailPollInterval", byPtr<U16>(&A::setpredFailPollInterval, 600),
         get<U16>(&A::getpredFailPollInterval), 600, false},
        {"intThrottleCount", byPtr<U16>(&A::setintThrottleCount, 32),
         get<U16>(&A::getintThrottleCount), 32, false},
        {"intThrottleTimeUs", byPtr<U16>(&A::setintThrottleTimeUs, 100),
         get<U16>(&A::getintThrottleTimeUs), 100, false},
        {"rebuildRate", byPtr<U8>(&A::setRebuildRate, 60), get<U8>(&A::getRebuildRate), 60, false},
        {"patrolReadRate", byPtr<U8>(&A::setpatrolReadRate, 20), get<U8>(&A::getpatrolReadRate), 20,
         false},
        {"bgiRate", byPtr<U8>(&A::setbgiRate, 40), get<U8>(&A::getbgiRate), 40, false},
        {"ccRate", byPtr<U8>(&A::setccRate, 50), get<U8>(&A::getccRate), 50, false},
        {"reconRate", byPtr<U8>(&A::setreconRate, 70), get<U8>(&A::getreconRate), 70, false},
        {"cacheFlushInterval", byPtr<U8>(&A::setcacheFlushInterval, 8),
         get<U8>(&A::getcacheFlushInterval), 8, false},
        {"spinupDriveCount", byPtr<U8>(&A::setspinupDriveCount, 6),
         get<U8>(&A::getspinupDriveCount), 6, false},
        {"spinupDelay", byPtr<U8>(&A::setspinupDelay, 12), get<U8>(&A::getspinupDelay), 12, false},
        // The byte keeps 5; the getter tells on or off.
        {"clusterEnable", byVal<U8>(&A::setclusterState, 5), get<U8>(&A::getclusterState), 1,
         false},
        {"coercionMode", byPtr<U8>(&A::setcoercionMode, 1), get<U8>(&A::getcoercionMode), 1, false},
        {"disableAutoRebuild", byPtr<U8>(&A::setautoRbldState, 1), get<U8>(&A::getautoRbldState), 1,
         false},
        {"disableBatteryWarning", byVal<U8>(&A::setBatteryWarningState, 1),
         get<U8>(&A::getBatteryWarningState), 1, false},
        {"eccBucketSize", byVal<U8>(&A::setEccBucketSize, 20), get<U8>(&A::getEccBucketSize), 20,
         false},
        {"eccBucketLeakRate", byVal<U16>(&A::setEccBucketLeakRate, 720),
         get<U16>(&A::getEccBucketLeakRate), 720, false},
        {"restoreHotSpareOnInsertion", byVal<U8>(&A::setRestoreHotSpareOnInsertState, 1),
         get<U8>(&A::getRestoreHotSpareOnInsertState), 1, false},
        {"exposeEnclosureDevices", byPtr<U8>(&A::setExposeEnclDevicesState, 1),
         get<U8>(&A::getExposeEnclDevicesState), 1, false},
        {"maintainPdFailHistory", byPtr<U8>(&A::setMaintPDFailHistState, 1),
         get<U8>(&A::getMaintPDFailHistState), 1, false},
        {"abortCCOnError", byVal<U8>(&A::setAbortCCOnError, 1), get<U8>(&A::getAbortCCOnError), 1,
         false},
        {"disableAutoDetectBackplane", byPtr<U8>(&A::setautoDetectBackPlaneState, 3),
         get<U8>(&A::getautoDetectBackPlaneState), 3, false},
        {"snapVDSpace", byVal<U8>(&A::setDefaultSnapshotSpace, 25),
         get<U8>(&A::getDefaultSnapshotSpace), 25, false},
        {"copyBackDisabled", byPtr<U32>(&A::setCopyBackState, 1), get<U32>(&A::getCopyBackState), 1,
         false},
        {"SMARTerEnabled", byPtr<U32>(&A::setSMARTCopyBackState, 1),
         get<U32>(&A::getSMARTCopyBackState), 1, false},
        {"prCorrectUnconfiguredAreas", byPtr<U32>(&A::setPrCorrectUncfgdAreas, 1),
         get<U32>(&A::getPrCorrectUncfgdAreas), 1, false},
        {"disableNCQ", byVal<U32>(&A::setNCQState, 1), get<U32>(&A::getNCQState), 1, false},
        {"SSDSMARTerEnabled", byPtr<U32>(&A::setSSDSMARTCopyBackState, 1),
         get<U32>(&A::getSSDSMARTCopyBackState), 1, false},
        {"SSDPatrolReadEnabled", byVal<U8>(&A::setSSDPatrolReadState, 1),
         get<U8>(&A::getSSDPatrolReadState), 1, false},
        {"enableSpinDownUnconfigured", byVal<U32>(&A::setEnableSpinDnUnconfState, 1),
         get<U32>(&A::getEnableSpinDnUnconfState), 1, false},
        {"autoEnhancedImport", byVal<U32>(&A::setAutoEnhancedImportState, 1),
         get<U32>(&A::getAutoEnhancedImportState), 1, false},
        {"disableOnlineCtrlReset", byVal<U8>(&A::setOnlineCtrlResetState, 1),
         get<U8>(&A::getOnlineCtrlResetState), 1, false},
        {"allowBootWithPinnedCache", byVal<U8>(&A::setBootWithPinnedCacheState, 1),
         get<U8>(&A::getBootWithPinnedCacheState), 1, false},
        {"disableSpinDownHS", byVal<U32>(&A::setDisableSpinDnHSState, 1),
         get<U32>(&A::getDisableSpinDnHSState), 1, false},
        {"enableJBOD", byPtr<U32>(&A::setJBODState, 1), get<U32>(&A::getJBODState), 1, false},
        {"disableCacheBypass", byPtr<U32>(&A::setCacheBypassState, 1),
         get<U32>(&A::getCacheBypassState), 1, false},
        {"useDiskActivityForLocate", byVal<U8>(&A::setUseDiskActivityForLocate, 1),
         get<U8>(&A::isDiskActivityUsedForLocate), 1, false},
        {"enablePI", byPtr<U8>(&A::setPreventEnablePI, 1), get<U8>(&A::getPreventEnablePI), 1,
         false},
        {"preventPIImport", byPtr<U8>(&A::setPreventPIImport, 1), get<U8>(&A::getPreventPIImport),
         1, false},
        {"useGlobalSparesForEmergency", byPtr<U8>(&A::setUseGlobalSparesForEmergency, 1),
         get<U8>(&A::getUseGlobalSparesForEmergency), 1, false},
        {"useUnconfGoodForEmergency", byPtr<U8>(&A::setUseUnconfGoodForEmergency, 1),
         get<U8>(&A::getUseUnconfGoodForEmergency), 1, false},
        {"useEmergencySparesforSMARTer", byPtr<U8>(&A::setUseEmergencySparesForSMARTer, 1),
         get<U8>(&A::getUseEmergencySparesForSMARTer), 1, false},
        {"forceSGPIOForQuadOnly", byPtr<U8>(&A::setForceSGPIO, 1), get<U8>(&A::getForceSGPIO), 1,
         false},
        {"failPDOnSMARTErr", byPtr<U8>(&A::setfailPdOnSmartError, 1),
         get<U8>(&A::getfailPdOnSmartError), 1, false},
        {"enableWriteVerifyDuringCacheFlush", byVal<U8>(&A::setFlushWriteVerify, 1),
         get<U8>(&A::getFlushWriteVerify), 1, false},
        {"disableImmediateIO", byVal<U8>(&A::setImmediateIO, 1), get<U8>(&A::getImmediateIO), 1,
         false},
        // Inverted: false sets the ignore bit, and the getter then says false.
        {"ignore64ldRestriction",
         byVal<bool>(&A::setLDRestriction, false),
         {[](Adapter& a, U32& out) {
              bool v = true;
              const int status = a.getLDRestriction(v);
              out = v;
              return status;
          },
          1},
         0,
         false},
        {"limitMaxRateSATA3G", byVal<U8>(&A::setLimitMaxRateSATA3G, 1),
         get<U8>(&A::getLimitMaxRateSATA3G), 1, false},
        {"driveActivityLED", byVal<U8>(&A::setDriveActivityLED, 1),
         get<U8>(&A::getDriveActivityLED), 1, false},
        {"disableSESMonitoring", byVal<U8>(&A::setDisableSESMonitoring, 1),
         get<U8>(&A::getDisableSESMonitoring), 1, false},
        {"enableLargeIOSupport", byVal<U8>(&A::setLargeIOSupport, 1),
         get<U8>(&A::getLargeIOSupport), 1, false},
        {"enableLargeQD", byVal<U8>(&A::setLargeQDepth, 1), get<U8>(&A::getLargeQDepth), 1, false},
        {"SESVPDAssociationTypeInMultiPathCfg", byVal<U8>(&A::setSesMultiPathConfig, 1),
         get<U8>(&A::getSesMultiPathConfig), 1, false},
        {"enableSnapDump", byVal<U8>(&A::setEnableSnapDump, 1), get<U8>(&A::getEnableSnapDump), 1,
         false},
        // Inverted: 0 switches unmap off.
        {"disableScsiUnmap", byVal<U8>(&A::setScsiUnmap, 0), get<U8>(&A::getScsiUnmap), 0, false},
        {"enableFwDevOrder", byVal<U8>(&A::setFirmwareBasedDeviceOrdering, 1),
         get<U8>(&A::getFirmwareBasedDeviceOrdering), 1, false},
        {"parityReadCacheBypass", byVal<bool>(&A::setParityReadCacheByPass, true),
         get<bool>(&A::getParityReadCacheByPass), 1, false},
        {"overrideSlowArrayThresholds", byVal<bool>(&A::setOverRideSlowArrayThreshold, true),
         get<bool>(&A::getOverRideSlowArrayThreshold), 1, false},
        {"pcieRefClkOverride", byVal<U8>(&A::setReferenceClockSetting, 5),
         get<U8>(&A::getReferenceClockSetting), 5, false},
        {"pciePERSTOverride", byVal<U8>(&A::setPerstSetting, 6), get<U8>(&A::getPerstSetting), 6,
         false},
        {"captureSODPLLogs", byVal<U8>(&A::setCaptureSodPlLogsSetting, 1),
         get<U8>(&A::getCaptureSodPlLogsSetting), 1, false},
        // Byte 36 as the switches above leave it: every one of bits 0-7 but
        // the active image select.
        {"viewSpace", nullptr, get<U8>(&A::getDefaultViewSpace), 0xF7, false},
        {"autoSnapVDSpace", nullptr, get<U8>(&A::getAutoSnapshotSpace), 0xF7, false},
        {"spinDownTime", byVal<U16>(&A::setSpinDownTime, 45), get<U16>(&A::getSpinDownTime), 45,
         false},
        {"defaultLdPSPolicy", byVal<U8>(&A::setDefaultLDPSPolicy, 2),
         get<U8>(&A::getDefaultLDPSPolicy), 2, false},
        {"disableLdPSInterval", byVal<U8>(&A::setDisableLDPSInterval, 3),
         get<U8>(&A::getDisableLDPSInterval), 3, false},
        {"disableLdPSTime", byVal<U16>(&A::setDisableLdPsTime, 90),
         get<U16>(&A::getDisableLdPsTime), 90, false},
        {"spinupEnclDriveCount", byVal<U8>(&A::setSpinUpEncDrvCnt, 3),
         get<U8>(&A::getSpinUpEncDrvCnt), 3, false},
        {"spinupEnclDelay", byVal<U8>(&A::setSpinUpEncDelay, 4), get<U8>(&A::getSpinUpEncDelay), 4,
         false},
        {"HDDThermalPollInterval", byPtr<U16>(&A::setHDDThermalPollInterval, 120),
         get<U16>(&A::getHDDThermalPollInterval), 120, false},
        {"SSDThermalPollInterval", byPtr<U16>(&A::setSSDThermalPollInterval, 90),
         get<U16>(&A::getSSDThermalPollInterval), 90, false},
        {"diskCacheSettingForSysPDs", byPtr<U8>(&A::setJbodWriteCache, 2),
         get<U8>(&A::getJbodWriteCache), 2, false},
        {"detectionType", byVal<U8>(&A::setPDDgdDetectionType, 2),
         get<U8>(&A::getPDDgdDetectionType), 2, false},
        {"correctiveAction", byVal<U8>(&A::setPDDgdCorrectiveAction, 1),
         get<U8>(&A::getPDDgdCorrectiveAction), 1, false},
        {"errorThreshold", byVal<U8>(&A::setPDDgdErrorThreshold, 3),
         get<U8>(&A::getPDDgdErrorThreshold), 3, false},
        {"predFailDAInterval", byVal<U16>(&A::setPredFailDAInterval, 900),
         get<U16>(&A::getPredFailDAInterval), 900, true},
        {"enablePdSpindownAtShutdown", byVal<U8>(&A::setEnablePdSpindownAtShutdown, 0x1F),
         get<U8>(&A::getEnablePdSpindownAtShutdown), 0x1F, true},
        {"enableInactivityPrint", byVal<U8>(&A::setEnableInactivityPrint, 1),
         get<U8>(&A::getEnableInactivityPrint), 1, true},
        {"disableAutoSelectBootDrive", byVal<U8>(&A::setAutoSelectBootDrive, 1),
         get<U8>(&A::getAutoSelectBootDrive), 1, true},
        {"nvmeThermalPollInterval", byVal<U16>(&A::setNVMeThermalPollInterval, 30),
         get<U16>(&A::getNVMeThermalPollInterval), 30, true},
    };
}

// Every setter of the table, then the two end calls: the statuses in order.
std::string setAll(Adapter& a) {
    std::string text = s(a.beginCtlrPropUpdate());
    for (const Accessor& acc : accessors()) {
        if (acc.set)
            text += " " + s(acc.set(a));
    }
    text += cat({" ", s(a.setPerfMode(2)), s(a.setPerfTunerValue(1, 8, 4))});
    text += cat({" ", s(a.endCtlrPropUpdate()), s(a.endCtlrPropExtUpdate())});
    return text;
}

std::string getAll(Adapter& a) {
    std::string text;
    for (const Accessor& acc : accessors()) {
        U32 v = 0;
        const int status = acc.get.read(a, v);
        text += std::string(acc.name) + "=" + s(status) + "/" + s(v) + " ";
    }
    return text;
}

std::string expectedAfterSet() {
    std::string text;
    for (const Accessor& acc : accessors())
        text += std::string(acc.name) + "=0/" + s(acc.expected) + " ";
    return text;
}

}  // namespace

TEST(ControllerProperties, EverySetterIsKeptByTheControllerAndReadByTheNextRun) {
    SimHost host(oneController({{"capabilities", everythingAnnounced()}}));
    std::string sets = "0";
    for (const Accessor& acc : accessors())
        sets += acc.set ? " 0" : "";
    EXPECT_EQ(host.run([] {
        auto adapter = firstAdapter();
        return adapter ? setAll(*adapter) : std::string("no adapter");
    }),
              sets + " 00 00");
    // One write of each record, sent only by the end calls.
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET)),
              "0x01020200/00/64/0 0x01020200/01/128/0");

    EXPECT_EQ(host.run([] {
        auto adapter = firstAdapter();
        return adapter ? getAll(*adapter) : std::string("no adapter");
    }),
              expectedAfterSet());

    // The controller keeps them as named settings.
    const Json ctrl = host.state()["controllers"][0];
    const Json& props = ctrl["properties"];
    EXPECT_EQ(props["rebuildRate"], 60);
    EXPECT_EQ(props["clusterEnable"], 5);
    EXPECT_EQ(props["OnOffProperties"]["enableJBOD"], true);
    EXPECT_EQ(props["OnOffProperties"]["ignore64ldRestriction"], true);
    EXPECT_EQ(props["OnOffProperties2"]["pcieRefClkOverride"], 5);
    EXPECT_EQ(props["perfTuners"]["mode"], 2);
    EXPECT_EQ(props["perfTunerValues"][1], Json({{"maxFlushLines", 8}, {"numOrderIOs", 4}}));
    EXPECT_EQ(props["perfTunerValues"][0], Json({{"maxFlushLines", 0}, {"numOrderIOs", 0}}));
    EXPECT_EQ(ctrl["properties2"]["nvmeThermalPollInterval"], 30);
    EXPECT_EQ(ctrl["properties2"]["OnOffProperties"]["disableAutoSelectBootDrive"], true);
}

TEST(ControllerProperties, AFailedReadIsPassedUpAndTouchesNothing) {
    Json scenario = oneController({{"capabilities", everythingAnnounced()}});
    scenario["faults"] = {{{"opcode", KX_DCMD_CTRL_PROPERTIES_GET}, {"status", kRefused}}};
    SimHost host(scenario);
    const std::string out = host.run([] {
        Probed p = probed();
        if (!p.data)
            return std::string("no adapter");
        std::string text;
        for (const Accessor& acc : accessors()) {
            U32 v = 0;
            const int got = acc.get.read(*p.adapter, v);
            const int set = acc.set ? acc.set(*p.adapter) : kRefused;
            text += std::string(acc.name) + ":" + s(got) + s(set) +
                    (v == acc.get.untouched ? "" : "!") + " ";
        }
        return cat({text, p.data->flags(), " ", s(p.adapter->endCtlrPropUpdate()),
                    s(p.adapter->endCtlrPropExtUpdate())});
    });
    std::string expected;
    for (const Accessor& acc : accessors())
        expected += std::string(acc.name) + ":" + s(kRefused) + s(kRefused) + " ";
    EXPECT_EQ(out, expected + "00 00");
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET).empty());
}

TEST(ControllerProperties, WithoutTheExtendedRecordOnlyItsFieldsAnswerMinusOne) {
    SimHost host(oneController());
    const std::string out = host.run([] {
        Probed p = probed();
        if (!p.data)
            return std::string("no adapter");
        std::string text;
        for (const Accessor& acc : accessors()) {
            U32 v = 0;
            const int got = acc.get.read(*p.adapter, v);
            const int set = acc.set ? acc.set(*p.adapter) : 0;
            if (acc.secondBlock)
                text += std::string(acc.name) + ":" + s(got) + s(set) +
                        (v == acc.get.untouched ? "" : "!") + " ";
            else if (got != 0 || set != 0)
                text += std::string(acc.name) + " failed ";
        }
        return text + p.data->flags();
    });
    EXPECT_EQ(out,
              "predFailDAInterval:-1-1 enablePdSpindownAtShutdown:-1-1 enableInactivityPrint:-1-1 "
              "disableAutoSelectBootDrive:-1-1 nvmeThermalPollInterval:-1-1 10");
    // Only the basic record was asked for.
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROPERTIES_GET)), "0x01020100/00/64/0");
}

TEST(ControllerProperties, EachRecordsFlagIsRaisedByItsOwnSettersAndLoweredByItsOwnEnd) {
    struct Case {
        const char* name;
        Setter set;
        const char* raised;
        const char* sent;
    };
    const Case cases[] = {
        {"basic", byPtr<U8>(&Adapter::setRebuildRate, 45), "10", "0x01020200/00/64/0"},
        {"second block", byVal<U16>(&Adapter::setNVMeThermalPollInterval, 15), "01",
         "0x01020200/01/128/0"},
        // Asks for a write of the record as it is.
        {"auto snapshot", byVal<bool>(&Adapter::setAutoSnapshotSupport, true), "10",
         "0x01020200/00/64/0"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"capabilities", everythingAnnounced()}}));
        const std::string out = host.run([&] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            return cat({s(c.set(*p.adapter)), " ", p.data->flags(), " ",
                        s(p.adapter->endCtlrPropUpdate()), s(p.adapter->endCtlrPropExtUpdate()),
                        " ", p.data->flags(), " ", s(p.adapter->endCtlrPropUpdate()),
                        s(p.adapter->endCtlrPropExtUpdate())});
        });
        EXPECT_EQ(out, std::string("0 ") + c.raised + " 00 00 00") << c.name;
        EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET)), c.sent) << c.name;
    }
}

// A write the controller refused used to stay in the held copy, so the rest
// of the run reported a setting the controller never took.
TEST(ControllerProperties, ARefusedWriteLeavesControllerAndCopyAsTheyWere) {
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        Setter set;
        Getter get;
        bool second;
        const char* expected;  // end status, then the getter right after
        const char* gets;      // the property reads, in order
    };
    const Json none = Json::object();
    const Json announced = {{"capabilities", everythingAnnounced()}};
    const Json presetRate = {{"capabilities", everythingAnnounced()},
                             {"properties", {{"rebuildRate", 30}}}};
    const Json faults = {
        {{"opcode", KX_DCMD_CTRL_PROPERTIES_SET}, {"status", kRefused}},
        {{"opcode", KX_DCMD_CTRL_PROPERTIES_GET}, {"call", 2}, {"status", kRefused}}};
    const Json nofaults = Json::array();
    const Case cases[] = {
        {"rate above 100 per cent", presetRate, nofaults, byPtr<U8>(&Adapter::setRebuildRate, 101),
         get<U8>(&Adapter::getRebuildRate), false, "3 0/30",
         "0x01020100/00/64/0 0x01020100/01/128/0 0x01020100/00/64/0"},
        {"feature not announced", none, nofaults, byPtr<U32>(&Adapter::setJBODState, 1),
         get<U32>(&Adapter::getJBODState), false, "3 0/0", "0x01020100/00/64/0 0x01020100/00/64/0"},
        {"drive kind that does not exist", announced, nofaults,
         byVal<U8>(&Adapter::setEnablePdSpindownAtShutdown, 0x20),
         get<U8>(&Adapter::getEnablePdSpindownAtShutdown), true, "3 0/0",
         "0x01020100/00/64/0 0x01020100/01/128/0 0x01020100/01/128/0"},
        // The read back fails too: the copy is dropped and read again when
        // next needed.
        {"write and read back refused",
         {{"properties", {{"rebuildRate", 30}}}},
         faults,
         byPtr<U8>(&Adapter::setRebuildRate, 50),
         get<U8>(&Adapter::getRebuildRate),
         false,
         "4 0/30",
         "0x01020100/00/64/0 0x01020100/00/64/4 0x01020100/00/64/0"},
    };
    for (const Case& c : cases) {
        Json scenario = oneController(c.patch);
        scenario["faults"] = c.faults;
        SimHost host(scenario);
        const std::string out = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            if (c.set(*adapter) != 0)
                return std::string("setter failed");
            const int end =
                c.second ? adapter->endCtlrPropExtUpdate() : adapter->endCtlrPropUpdate();
            U32 v = 0;
            const int got = c.get.read(*adapter, v);
            // The flag went down with the refused write: nothing more is sent.
            const int again =
                c.second ? adapter->endCtlrPropExtUpdate() : adapter->endCtlrPropUpdate();
            return s(end) + " " + s(got) + "/" + s(v) + (again == 0 ? "" : " again " + s(again));
        });
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROPERTIES_GET)), c.gets) << c.name;
        EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET).size(), 1u) << c.name;
        // The controller still holds what it held.
        const Json& before = scenario["controllers"][0];
        const Json after = host.state()["controllers"][0];
        for (const char* key : {"properties", "properties2"})
            EXPECT_EQ(after.value(key, Json()), before.value(key, Json())) << c.name << " " << key;
    }
}

TEST(ControllerProperties, TheBuiltInBoardShipsWithRealisticSettings) {
    SimHost host(nullptr);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        for (const Getter& g :
             {get<U8>(&Adapter::getRebuildRate), get<U8>(&Adapter::getccRate),
              get<U16>(&Adapter::getpredFailPollInterval), get<U8>(&Adapter::getspinupDriveCount),
              get<U16>(&Adapter::getSpinDownTime), get<U8>(&Adapter::getPreventEnablePI),
              get<U32>(&Adapter::getJBODState), get<U16>(&Adapter::getNVMeThermalPollInterval)}) {
            U32 v = 0;
            const int status = g.read(*adapter, v);
            text += s(status) + "/" + s(v) + " ";
        }
        return text;
    });
    EXPECT_EQ(out, "0/30 0/30 0/300 0/4 0/30 0/1 0/0 0/60 ");
}
