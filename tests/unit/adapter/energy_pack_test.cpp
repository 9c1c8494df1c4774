// The energy pack of the controller data object: the decoders of the status
// word for every kind of pack (over records given to a data object without a
// controller), the fields and commands against the simulated firmware's
// battery and cache-protection module, a refused learn-mode write, and the
// learn cycle as the host clock moves (under libfaketime).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/FakeClock.h"

using namespace adaptertest;

namespace {

constexpr int kRefused = 4;
constexpr const char* kZone = "UTC0";

std::string s(long long v) {
    return std::to_string(v);
}

// "status:value", the value read once the call has written it.
template <typename T>
std::string after(int status, const T& value) {
    return s(status) + ":" + s(static_cast<long long>(value));
}

// Status-word bits by name.
enum : U32 {
    PackMissing = 1u << 0,
    VoltageLow = 1u << 1,
    ChargeActive = 1u << 3,
    LearnRequested = 1u << 5,
    LearnActive = 1u << 6,
    I2c = 1u << 9,
    Replace = 1u << 10,
    CapacityLow = 1u << 11,
    NoSpace = 1u << 14,
    PredFail = 1u << 15,
    Microcode = 1u << 17,
};

// A data object without a controller over a given pack status: the held copy
// and every fresh read answer it.
class GivenPack : public AdapterDataOxu {
  public:
    GivenPack(U8 kind, U32 word, bool fitted) : AdapterDataOxu(nullptr, nullptr) {
        kxCtrlInfoPtr_ = std::make_unique<KX_CTRL_INFO>();
        kxCtrlInfoPtr_->hwPresent.bbu = fitted;
        kxBatteryInfoPtr_ = std::make_unique<KX_BBU_STATUS>();
        kxBatteryInfoPtr_->batteryType = kind;
        kxBatteryInfoPtr_->fwStatus.w = word;
    }
    int getBbuStatus(KX_BBU_STATUS* out) override {
        ++freshReads;
        *out = *kxBatteryInfoPtr_;
        return 0;
    }
    int freshReads = 0;
};

// A scenario controller with one pack.
Json withPack(Json pack, const char* hwPresent = "0x1") {
    return oneController({{"capabilities", {{"hwPresent", hwPresent}}},
                          {"energyPacks", Json::array({std::move(pack)})}});
}

}  // namespace

TEST(AdapterEnergyPack, StatusWordDecodesByKindOfPack) {
    struct Case {
        U8 kind;
        U32 word;
        int state;    // getBatteryState
        int reason;   // getWritePolicyChngReason, 99 untouched
        int overall;  // getBbuOverallStatus
    };
    const Case cases[] = {
        {KX_BBU_TYPE_BBU, 0, 1, 99, 0},
        // Outside a plain battery's fault bits.
        {KX_BBU_TYPE_BBU, LearnActive, 1, 99, 0},
        {KX_BBU_TYPE_BBU, CapacityLow, 3, 2, 2},
        {KX_BBU_TYPE_IQRU, LearnActive, 3, 3, 3},
        {KX_BBU_TYPE_IQRU, LearnActive | Replace, 2, 1, 2},
        {KX_BBU_TYPE_iTQRU3, VoltageLow, 3, 3, 2},
        // A pack that asks to learn is not failed for wanting a new one.
        {KX_BBU_TYPE_iQRU08, Replace | LearnRequested, 4, 1, 5},
        {KX_BBU_TYPE_iQRU08, Replace | LearnRequested | Microcode, 6, 1, 4},
        {KX_BBU_TYPE_iQRU08, Replace, 2, 1, 2},
        {KX_BBU_TYPE_RKPC, PredFail, 7, 99, 0},
        {KX_BBU_TYPE_RKPC, NoSpace, 3, 5, 2},
        {KX_BBU_TYPE_RKPC, I2c, 1, 7, 0},
        {KX_BBU_TYPE_RKPC, Microcode, 6, 6, 5},
        // A fault of the kind that no later rule names stays unknown.
        {KX_BBU_TYPE_SMARTBATTERY, ChargeActive, 255, 99, 5},
        {KX_BBU_TYPE_ZCR_LEGACY, VoltageLow | Replace, 1, 1, 5},
        {KX_BBU_TYPE_BBU, PackMissing, 0, 99, 1},
        {KX_BBU_TYPE_NO_BATT, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        GivenPack pack(c.kind, c.word, true);
        int state = -7;
        U8 reason = 99, overall = 99;
        const int st1 = pack.getBatteryState(&state);
        const int st2 = pack.getWritePolicyChngReason(&reason);
        const int st3 = pack.getBbuOverallStatus(&overall);
        const std::string got = s(st1) + ":" + s(state) + " " + s(st2) + ":" + s(reason) + " " +
                                s(st3) + ":" + s(overall);
        EXPECT_EQ(got, "0:" + s(c.state) + " 0:" + s(c.reason) + " 0:" + s(c.overall))
            << "kind " << int(c.kind) << " word 0x" << std::hex << c.word;
    }
}

TEST(AdapterEnergyPack, WithoutAPackFittedNothingIsDecoded) {
    GivenPack pack(KX_BBU_TYPE_BBU, Replace, false);
    int state = -7;
    U8 reason = 99, overall = 99, temperature = 99;
    EXPECT_EQ(pack.getBatteryState(&state), 0);
    EXPECT_EQ(state, BATTERY_STATE_MISSING);
    EXPECT_EQ(pack.getWritePolicyChngReason(&reason), 0);
    EXPECT_EQ(reason, BATTERY_MISSING);
    // The summary does not even read the pack.
    EXPECT_EQ(pack.getBbuOverallStatus(&overall), 0);
    EXPECT_EQ(overall, 1);
    EXPECT_EQ(pack.freshReads, 0);
    EXPECT_EQ(pack.getBatteryTemperature(&temperature), 0);
    EXPECT_EQ(temperature, 99);
}

TEST(AdapterEnergyPack, FieldsOfTheBuiltInModuleAndTheBoardWithout) {
    SimHost host(nullptr);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U8 type = 0, temp = 0, mode = 9;
        U8* name = nullptr;
        U16 full = 0, charge = 0;
        U32 period = 0;
        bool transparent = false, present = false, hw = adapter->isBatteryHWPresent();
        int state = -7;
        std::string t = s(adapter->getBatteryType(&type)) +
                        s(adapter->getBatteryTemperature(&temp)) +
                        s(adapter->getBatteryDeviceName(&name)) +
                        s(adapter->getBatteryDesignInfoTransparentLearnsSupport(&transparent)) +
                        s(adapter->getBatteryFullCapacity(&full)) +
                        s(adapter->getBattRelativeStateOfCharge(&charge)) +
                        s(adapter->getBatteryAutoLearnMode(&mode)) +
                        s(adapter->getBatteryAutoLearnPeriod(&period)) +
                        s(adapter->isBBUPresent(&present)) + s(adapter->getBatteryState(&state));
        return t + " " + s(hw) + " " + s(type) + " " + s(temp) + " " +
               std::string(reinterpret_cast<char*>(name),
                           strnlen(reinterpret_cast<char*>(name), 8)) +
               " " + s(transparent) + " " + s(full) + " " + s(charge) + " " + s(mode) + " " +
               s(period) + " " + s(present) + " " + s(state);
    });
    EXPECT_EQ(out, "0000000000 1 6 27 CPM05 1 341 100 0 2419200 1 1");

    // A board without a pack: every pack read is hardware not present.
    Json second = host.state();
    second["controllers"].erase(0);
    second["controllers"][0].erase("energyPacks");
    SimHost other(second);
    const std::string none = other.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        bool present = true;
        int state = -7;
        U8 reason = 99, overall = 99, temp = 99;
        return after(adapter->isBBUPresent(&present), present) + " " +
               after(adapter->getBatteryState(&state), state) + " " +
               after(adapter->getWritePolicyChngReason(&reason), reason) + " " +
               after(adapter->getBbuOverallStatus(&overall), overall) + " " +
               after(adapter->getBatteryTemperature(&temp), temp);
    });
    EXPECT_EQ(none, "34:0 0:0 34:0 0:1 34:99");
}

TEST(AdapterEnergyPack, APackTheControllerAnnouncesButCannotReachIsNotPresent) {
    SimHost host(oneController({{"capabilities", {{"hwPresent", "0x1"}}}}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        bool present = true, quinto = true;
        int state = -7;
        return after(adapter->isBBUPresent(&present), present) + " " +
               after(adapter->getBatteryState(&state), state) + " " +
               after(adapter->isQuintoCellPresent(&quinto), quinto);
    });
    EXPECT_EQ(out, "34:0 0:0 34:0");
}

TEST(AdapterEnergyPack, TheTemperatureIsTheLowByteOfTheReading) {
    SimHost host(withPack({{"kind", "battery"}, {"temperature", 300}}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        U8 temp = 0;
        return adapter ? after(adapter->getBatteryTemperature(&temp), temp) : "no adapter";
    });
    EXPECT_EQ(out, "0:44");
}

TEST(AdapterEnergyPack, LearnModeIsWrittenAtOnceAndARefusalIsNotKept) {
    struct Case {
        const char* name;
        Json faults;
        const char* expected;  // set status, mode read back, mode kept by the controller
        size_t reads;
    };
    const Case cases[] = {
        {"taken", Json::array(), "0 1 disabled", 1},
        {"refused",
         {{{"opcode", KX_DCMD_BBU_PROPERTIES_SET}, {"status", kRefused}}},
         "4 0 auto",
         2},
    };
    for (const Case& c : cases) {
        Json scenario = withPack({{"kind", "battery"}, {"learn", {{"mode", "auto"}}}});
        scenario["faults"] = c.faults;
        SimHost host(scenario);
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U8 before = 9, wanted = KX_BBU_AUTO_LEARN_DISABLED, after = 9;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getBatteryAutoLearnMode(&before);
            const int set = adapter->setBatteryAutoLearnMode(&wanted);
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getBatteryAutoLearnMode(&after);
            return s(set) + " " + s(after);
        });
        const Json learn = host.state()["controllers"][0]["energyPacks"][0]["learn"];
        EXPECT_EQ(out + " " + learn.value("mode", "?"), c.expected) << c.name;
        const std::vector<std::string> sets = host.dcmds(KX_DCMD_BBU_PROPERTIES_SET);
        ASSERT_EQ(sets.size(), 1u) << c.name;
        EXPECT_EQ(sets[0].substr(0, 14), "0x05050200/00/") << c.name;
        // A refused write is read back; a taken one is not.
        EXPECT_EQ(host.dcmds(KX_DCMD_BBU_PROPERTIES_GET).size(), c.reads) << c.name;
    }
}

TEST(AdapterEnergyPack, SimulatedFirmwareRefusesLearnSettingsOutOfRange) {
    SimHost host(withPack({{"kind", "battery"}, {"mode", 2}}));
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        auto adapter = firstAdapter();
        if (!ctrl || !adapter)
            return std::string("no controller");
        std::string t;
        for (int field = 0; field < 5; ++field) {
            KX_BBU_PROPERTIES p{};
            p.autoLearnPeriod = 604800;
            p.bbuMode = 2;
            if (field == 1)
                p.autoLearnMode = 3;
            if (field == 2)
                p.autoLearnPeriod = 0;
            if (field == 3)
                p.learnDelayInterval = 169;
            if (field == 4)
                p.bbuMode = 1;  // the pack's mode is its own
            DcmdOxuDpParams request(KX_DCMD_BBU_PROPERTIES_SET, 0, 0, 0, reinterpret_cast<U8*>(&p),
                                    0, 0, 0, sizeof(p));
            t += s(ctrl->execute(&request)) + " ";
        }
        return t;
    });
    EXPECT_EQ(out, "0 3 3 3 3 ");
}

TEST(AdapterEnergyPack, ALearnCycleRunsItsCourseOnTheHostClock) {
    UNDER_FAKETIME("2025-03-10 12:00:00", kZone);
    // A battery learns for three hours every 28 days from 1 March 06:00.
    SimHost host(withPack({{"kind", "battery"},
                           {"charge", 100},
                           {"fullChargeCapacity", 1200},
                           {"learn",
                            {{"mode", "auto"},
                             {"period", 2419200},
                             {"duration", 10800},
                             {"nextStart", "2025-03-01 06:00:00"}}}}));
    auto look = [&](const std::string& when) {
        fakeclock::set(when);
        return host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            KX_BBU_STATUS st;
            const int status = adapter->getBbuStatus(&st);
            U32 next = 0;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getBatteryNextLearnTime(&next);
            return s(status) + " active=" + s(st.fwStatus.bits.learnCycleActive) +
                   " discharging=" + s(st.fwStatus.bits.dischargeActive) +
                   " charge=" + s(st.detail.bbu.relativeStateOfCharge) + " next=" + s(next);
        });
    };
    auto start = [&](const std::string& when) {
        fakeclock::set(when);
        return host.run([] {
            auto adapter = firstAdapter();
            return adapter ? s(adapter->startManualLearnCycle()) : std::string("no adapter");
        });
    };
    // 2025-03-29 06:00:00 is 796543200 seconds after 2000-01-01.
    const std::string next = "next=796543200";
    EXPECT_EQ(look("2025-03-10 12:00:00"), "0 active=0 discharging=0 charge=100 " + next);
    EXPECT_EQ(start("2025-03-10 12:00:00"), "0");
    EXPECT_EQ(start("2025-03-10 12:30:00"), s(OXU_STAT_WRONG_STATE));
    // Down to 30% over the first half, back up over the second.
    EXPECT_EQ(look("2025-03-10 12:45:00"), "0 active=1 discharging=1 charge=65 " + next);
    EXPECT_EQ(look("2025-03-10 14:15:00"), "0 active=1 discharging=0 charge=65 " + next);
    EXPECT_EQ(look("2025-03-10 15:00:00"), "0 active=0 discharging=0 charge=100 " + next);
    // The schedule starts the next one by itself and moves on by the period.
    EXPECT_EQ(look("2025-03-29 07:30:00"),
              "0 active=1 discharging=0 charge=30 next=" + s(796543200 + 2419200));
    // Only the start changed the host; what followed is worked out when asked.
    const Json learn = host.state()["controllers"][0]["energyPacks"][0]["learn"];
    EXPECT_EQ(learn["run"]["state"], "running");
    EXPECT_EQ(learn["run"]["startedAt"], "2025-03-10 12:00:00");
    EXPECT_EQ(learn["iterations"], 1);
    EXPECT_EQ(learn["lastCompleted"], "2025-03-01 09:00:00");
}
