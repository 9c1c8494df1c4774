// The record cache of the controller data object against the simulator:
// loaders read once (or afresh where the record changes under the tool),
// failed reads are tried again, and the end-update calls write a changed
// record back once and send nothing otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/System/System.h"
#include "tests/unit/adapter/AdapterHarness.h"

using namespace adaptertest;

namespace {

// The status injected into a chosen request. It differs from the 2 and 3 that the simulated
// firmware answers by itself in the tests below, so a 4 in a result can be traced to the injected
// fault.
constexpr int kRefused = 4;

// `call` counts the requests of this opcode from 1, and only that one is refused. With call 2, the
// first and third requests are answered normally.
Json failOn(U32 opcode, int call) {
    return {{"opcode", opcode}, {"status", kRefused}, {"call", call}};
}

// Both arguments are taken by value, so the caller's scenario stays as it was. A fault list
// already in the scenario is replaced, not extended.
Json withFaults(Json scenario, Json faults) {
    scenario["faults"] = std::move(faults);
    return scenario;
}

// Capability words as the scenario gives them.
constexpr const char* kCtrlPropExt = "0x00000008";  // adapterOperations6.supportCtrlPropExt
constexpr const char* kMaxExtLDs = "0x00000020";    // adapterOperations3.supportMaxExtLDs
constexpr const char* kFlashCompInfo = "0x0800";    // adapterOperations4.supportFlashCompInfo
// 0x0A00 is 0x0800 plus 0x0200: the dual-update bit is added to the component-list bit, because
// the lists are read only where the latter is set.
constexpr const char* kFlashCompDual = "0x0A00";    // ... with supportDualFWUpdate

// The data object with its loaders and held records in reach; the changes
// stand in for the setters, which raise the same flags.
class Probe : public AdapterDataOxu {
  public:
    using AdapterDataOxu::AdapterDataOxu;
    using AdapterDataOxu::getAllPhyConnections;
    using AdapterDataOxu::getBatteryCapacityInfo;
    using AdapterDataOxu::getBatteryDesignInfo;
    using AdapterDataOxu::getBatteryInfo;
    using AdapterDataOxu::getBBUProperties;
    using AdapterDataOxu::getBIOSData;
    using AdapterDataOxu::getCcScProperties;
    using AdapterDataOxu::getConfigAllowedOps;
    using AdapterDataOxu::getConnectors;
    using AdapterDataOxu::getCtlrInfo;
    using AdapterDataOxu::getFwCompData;
    using AdapterDataOxu::getKxCtlrProp;
    using AdapterDataOxu::getMFCdata;
    using AdapterDataOxu::getMuxInfo;
    using AdapterDataOxu::getPrProperties;

    // The record is loaded first because the pointer is null until a read succeeds. When the read
    // fails, nothing is flagged and the loader's status is returned, so a later end call has
    // nothing to send.
    int changeRebuildRate(U8 rate) {
        const int status = getKxCtlrProp();
        if (status == 0) {
            kxCtrlPropPtr_->rebuildRate = rate;
            kxAdpPropertiesChanged_ = true;
        }
        return status;
    }
    int changeNvmePollInterval(U16 interval) {
        const int status = getKxCtlrProp();
        // A status of 0 covers only the basic record. The extended one may still be absent, when
        // the controller does not support it or refused that read, so -1 reports a change that
        // could not be made.
        if (status == 0 && !kxCtrlPropExtPtr_)
            return -1;
        if (status == 0) {
            kxCtrlPropExtPtr_->ctrlProp2.nvmeThermalPollInterval = interval;
            kxCtrlPropertiesExtChanged_ = true;
        }
        return status;
    }
    // Only the target and the flag change here. The checksum is left as it was read, so the stored
    // value that the BIOS tests look at is the one the end call sent.
    int changeBootTarget(U16 target) {
        const int status = getBIOSData();
        if (status == 0) {
            kxBiosDataPtr_->bootTargetId = target;
            kxBIOSDataChanged_ = true;
        }
        return status;
    }
    // `mux` indexes the array without a check, so callers must pass an index the list has. The
    // refused-write test passes 1 and sets up a list of two for it.
    int changeMuxMode(U8 mux, U8 mode) {
        const int status = getMuxInfo();
        if (status == 0) {
            kxMuxListPtr_->sasMuxMode[mux] = mode;
            kxMuxPropertiesChanged_ = true;
        }
        return status;
    }

    bool hasProps() const { return kxCtrlPropPtr_ != nullptr; }
    bool hasExtProps() const { return kxCtrlPropExtPtr_ != nullptr; }
    // Without a held record this gives 0, so a test that looks for a rate must use another value,
    // such as 55.
    U8 rebuildRate() const { return kxCtrlPropPtr_ ? kxCtrlPropPtr_->rebuildRate : 0; }
    // Copies the first four bytes of the record as one number, so the test can compare the flags
    // together: adding is 1 and makeEPD is 8, which makes 9 for both.
    U32 allowedOps() const {
        U32 word = 0;
        std::memcpy(&word, &kxCfgAllowedOps_, sizeof(word));
        return word;
    }
    // The compact form is looked at first, so "extended" also tells that no compact record is
    // held.
    std::string prForm() const {
        return kxPrProp_ ? "compact" : kxPrPropExt_ ? "extended" : "none";
    }
    std::string ccForm() const {
        return kxCcScProp_ ? "compact" : kxCcScPropExt_ ? "extended" : "none";
    }
    // 0xFF stands for neither form held. It is printed as 255, which cannot be mistaken for the
    // mode 1 the schedule test expects.
    U8 prMode() const {
        return kxPrProp_ ? kxPrProp_->opMode : kxPrPropExt_ ? kxPrPropExt_->opMode : 0xFF;
    }
    // A list that is not held prints as "-", which keeps it apart from a held list with no
    // components, printed as "0". The text runs active, backup, pending, then PendingCount: "3 2 1
    // 1" when all three lists are held.
    std::string flashCounts() const {
        auto count = [](const FlashList& l) { return l ? std::to_string(l->count) : "-"; };
        return count(getActiveFlashInfo_) + " " + count(getBackupFlashInfo_) + " " +
               count(getPendingFlashInfo_) + " " + std::to_string(PendingCount);
    }
};

// The first controller's Adapter over a probe; the Adapter owns the probe.
struct Probed {
    // The raw pointer beside it is borrowed and dies with the adapter, so a Probed has to outlive
    // every use of `data`.
    std::unique_ptr<Adapter> adapter;
    Probe* data = nullptr;
};

// Called inside the function given to host.run, so that the controller found is the simulated one.
// Without a controller both members stay null, and the tests check for that before they use
// either.
Probed probed() {
    Probed p;
    Controller* ctrl = firstController();
    if (!ctrl)
        return p;
    p.data = new Probe(ctrl, nullptr);
    p.adapter.reset(static_cast<Adapter*>(Adapter::create(p.data, ctrl)));
    return p;
}

// Going through int makes a bool print as 0 or 1 and a U8 as a number instead of a character.
std::string s(int v) {
    return std::to_string(v);
}

// A stored record of the scenario, as bytes of its struct.
template <typename Record>
Record storedRecord(const Json& state, const char* name) {
    // The record starts as zeros, so a name the scenario does not hold gives an all-zero record
    // and hex shorter than the struct leaves the tail zero.
    Record r;
    std::memset(&r, 0, sizeof(r));
    const Json& records = state["controllers"][0]["records"];
    if (!records.contains(name))
        return r;
    const std::string hex = records[name].get<std::string>();
    // Two hex digits make one byte: "0b00" gives 0x0B, then 0x00. The loop stops at the end of the
    // struct or of the text, whichever comes first, and an odd last digit is ignored.
    for (size_t i = 0; i + 1 < hex.size() && i / 2 < sizeof(r); i += 2)
        reinterpret_cast<U8*>(&r)[i / 2] =
            static_cast<U8>(std::stoul(hex.substr(i, 2), nullptr, 16));
    return r;
}

}  // namespace

TEST(AdapterRecordCache, HeldRecordsAreReadOnceAndAFailedReadIsTriedAgain) {
    struct Loader {
        const char* name;
        U32 opcode;
        int (Probe::*load)();
    };
    // Each loader is paired with the opcode it sends, so one table drives the faults, the calls,
    // the expected text and the request counts. A new held record needs only a row here.
    const Loader loaders[] = {
        {"ctrl info", KX_DCMD_CTRL_GET_INFO, &Probe::getCtlrInfo},
        {"bios", KX_DCMD_CTRL_BIOS_DATA_GET, &Probe::getBIOSData},
        {"mfc defaults", KX_DCMD_CTRL_MFC_DEFAULTS_GET, &Probe::getMFCdata},
        {"bbu status", KX_DCMD_BBU_GET_STATUS, &Probe::getBatteryInfo},
        {"bbu capacity", KX_DCMD_BBU_GET_CAPACITY_INFO, &Probe::getBatteryCapacityInfo},
        {"bbu design", KX_DCMD_BBU_GET_DESIGN_INFO, &Probe::getBatteryDesignInfo},
        {"bbu properties", KX_DCMD_BBU_PROPERTIES_GET, &Probe::getBBUProperties},
        {"phys", KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, &Probe::getAllPhyConnections},
        {"connectors", KX_DCMD_SAS_CONFIG_GET_CONNECTORS, &Probe::getConnectors},
        {"mux list", KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST, &Probe::getMuxInfo},
    };
    Json faults = Json::array();
    for (const Loader& l : loaders)
        faults.push_back(failOn(l.opcode, 1));
    // The energy-pack records are answered only by a controller with a pack.
    SimHost host(withFaults(
        oneController({{"energyPacks", Json::array({{{"kind", "battery"}}})}}), faults));
    const std::string out = host.run([&] {
        Probed p = probed();
        // A missing controller gives a text that no expectation matches, so the test fails with a
        // readable reason instead of using a null pointer. It is spelled as std::string because
        // all returns of a lambda must have the same type.
        if (!p.data)
            return std::string("no adapter");
        std::string text;
        for (const Loader& l : loaders) {
            // The first call meets the injected refusal, the second must ask again, and the third
            // is answered from the held record. Each loader therefore adds its name and "400|".
            const int first = (p.data->*l.load)();
            const int second = (p.data->*l.load)();
            const int third = (p.data->*l.load)();
            text += std::string(l.name) + " " + s(first) + s(second) + s(third) + "|";
        }
        return text;
    });
    std::string expected;
    for (const Loader& l : loaders)
        expected += std::string(l.name) + " " + s(kRefused) + "00|";
    EXPECT_EQ(out, expected);
    // Two requests are the refused one and the retry. Three would mean the record is not held, and
    // one that the failure was remembered.
    for (const Loader& l : loaders)
        EXPECT_EQ(host.dcmds(l.opcode).size(), 2u) << l.name;
}

TEST(AdapterRecordCache, AllowedOperationsAreAskedAtEveryCall) {
    struct Case {
        Json patch;
        const char* expected;
    };
    // 9 is bit 0 (adding) plus bit 3 (makeEPD). It differs from the simulator's default of 3, so
    // the first row shows that the record given in the patch is the one read.
    const U32 addAndMakeEpd = 9;
    const Case cases[] = {
        {{{"records", {{"KX_CONFIG_ALLOWED_OPS", hexOf(&addAndMakeEpd, sizeof(addAndMakeEpd))}}}},
         "0:9 4:0 0:9"},
        // The simulated controller allows adding and clearing unless told otherwise.
        {Json::object(), "0:3 4:0 0:3"},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController(c.patch), {failOn(KX_DCMD_CFG_GET_ALLOWED_OPS, 2)}));
        const std::string out = host.run([] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            std::string text;
            for (int i = 0; i < 3; ++i) {
                // A wait between the calls: each answer must then be the
                // firmware's own.
                if (i)
                    System::getInstance()->sysSleep(0);
                // The middle call is refused and must print "4:0". The word has to be cleared on
                // failure, or the first answer, 9 or 3, would still be seen there.
                const int status = p.data->getConfigAllowedOps();
                text += (i ? " " : "") + s(status) + ":" + s(p.data->allowedOps());
            }
            return text;
        });
        // A failed read leaves no stale answer behind.
        EXPECT_EQ(out, c.expected);
        // One request for each call: an answer served from a held copy would lower the count.
        EXPECT_EQ(host.dcmds(KX_DCMD_CFG_GET_ALLOWED_OPS).size(), 3u);
    }
}

TEST(AdapterRecordCache, ExtendedPropertiesTravelWithTheBasicOnesWhereSupported) {
    struct Case {
        const char* name;
        const char* ops6;
        Json faults;
        const char* expected;  // status, basic held, extended held
        const char* sent;
    };
    // The part of the expected trace that all rows share. After the opcode come the form asked for
    // (00 basic, 01 extended), the length and the status, as in 00/64/0. Only the first request
    // gets its opcode from here; later ones spell it out in the row.
    const std::string get = "0x01020100/";
    const Case cases[] = {
        {"without support", "0x0", Json::array(), "0 1 0", "00/64/0"},
        {"with support", kCtrlPropExt, Json::array(), "0 1 1", "00/64/0 0x01020100/01/128/0"},
        // The basic record's failure is the answer; the extended one is still read.
        {"basic refused",
         kCtrlPropExt,
         {failOn(KX_DCMD_CTRL_PROPERTIES_GET, 1)},
         "4 0 1",
         "00/64/4 0x01020100/01/128/0"},
        // The extended record's failure leaves it out without failing the read.
        {"extended refused",
         kCtrlPropExt,
         {failOn(KX_DCMD_CTRL_PROPERTIES_GET, 2)},
         "0 1 0",
         "00/64/0 0x01020100/01/128/4"},
    };
    for (const Case& c : cases) {
        // Both records are read with the same opcode, so the call number in a row's fault picks
        // the record: call 1 is the basic one and call 2 the extended one.
        SimHost host(withFaults(oneController({{"capabilities", {{"adapterOperations6", c.ops6}}}}),
                                c.faults));
        const std::string out = host.run([] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            const int status = p.adapter->beginCtlrPropUpdate();
            return s(status) + " " + s(p.data->hasProps()) + " " + s(p.data->hasExtProps());
        });
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROPERTIES_GET)), get + c.sent) << c.name;
    }
}

TEST(AdapterRecordCache, PropertyChangesGoOutOnceAtTheEndAndStay) {
    SimHost host(oneController());
    const std::string first = host.run([] {
        Probed p = probed();
        if (!p.data)
            return std::string("no adapter");
        // Each call is a statement of its own, because the operands of + may be evaluated in any
        // order and begin, change and end must run in this one.
        std::string text = s(p.adapter->beginCtlrPropUpdate());
        text += " " + s(p.data->changeRebuildRate(55));
        text += " " + s(p.adapter->endCtlrPropUpdate());
        // The second end call must find the flag down. It still returns 0, so only the single SET
        // request checked below shows that nothing was sent again.
        text += " " + s(p.adapter->endCtlrPropUpdate());
        return text;
    });
    EXPECT_EQ(first, "0 0 0 0");
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET)), "0x01020200/00/64/0");
    EXPECT_EQ(host.state()["controllers"][0]["properties"]["rebuildRate"], 55);

    // The next command's snapshot reads what was written, in both records.
    const std::string second = host.run([] {
        Probed p = probed();
        if (!p.data)
            return std::string("no adapter");
        // make_unique zeroes the structure, so a rate that was not filled in would show as 0 and
        // not as 55. The value is read back twice: from the property record and from the copy
        // inside the controller information.
        auto info = std::make_unique<KX_CTRL_INFO>();
        const int s1 = p.data->getKxCtlrProp();
        const int s2 = p.adapter->getControllerInfo(info.get());
        return s(s1) + " " + s(p.data->rebuildRate()) + " " + s(s2) + " " +
               s(info->properties.rebuildRate);
    });
    EXPECT_EQ(second, "0 55 0 55");
}

TEST(AdapterRecordCache, EndCallsWithoutAChangeSendNothing) {
    SimHost host(oneController());
    const std::string out = host.run([] {
        Probed p = probed();
        // All the end calls go through the adapter, with no change made on the probe, so no flag
        // is raised at any point in this test.
        if (!p.adapter)
            return std::string("no adapter");
        // Never loaded, then loaded and unchanged.
        std::string text =
            s(p.adapter->endCtlrPropUpdate()) + s(p.adapter->endCtlrPropExtUpdate()) +
            s(p.adapter->endBIOSDataUpdate()) + " " + s(p.adapter->endMuxModeUpdate());
        text += " " + s(p.adapter->beginCtlrPropUpdate()) + s(p.adapter->beginBIOSDataUpdate()) +
                s(p.adapter->beginMuxModeUpdate());
        text += " " + s(p.adapter->endCtlrPropUpdate()) + s(p.adapter->endCtlrPropExtUpdate()) +
                s(p.adapter->endBIOSDataUpdate()) + s(p.adapter->endMuxModeUpdate());
        return text;
    });
    // The mux end call needs the list held.
    EXPECT_EQ(out, "000 -1 000 0000");
    // Three opcodes cover the four end calls, since the basic and the extended properties are
    // written with the same one.
    for (U32 op : {KX_DCMD_CTRL_PROPERTIES_SET, KX_DCMD_CTRL_BIOS_DATA_SET,
                   KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST})
        EXPECT_TRUE(host.dcmds(op).empty()) << op;
}

TEST(AdapterRecordCache, ExtendedChangesGoOutOnlyWithTheirOwnEndCall) {
    // The extended record and the NVMe thermal poll (bit 27) the change needs.
    SimHost host(oneController({{"capabilities", {{"adapterOperations6", "0x08000008"}}}}));
    // 0x08000008 is bit 27 plus bit 3. Without bit 3 the extended record would not be read and the
    // change would return -1.
    const std::string out = host.run([] {
        Probed p = probed();
        if (!p.data)
            return std::string("no adapter");
        std::string text = s(p.data->changeNvmePollInterval(30));
        // The basic end call returns 0 but must leave the extended flag alone. Were it to send or
        // clear the extended change, the trace below, with its single 01/128 request, or the
        // stored interval of 30 would not come out right.
        text += " " + s(p.adapter->endCtlrPropUpdate());
        text += " " + s(p.adapter->endCtlrPropExtUpdate());
        return text;
    });
    EXPECT_EQ(out, "0 0 0");
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET)), "0x01020200/01/128/0");
    EXPECT_EQ(host.state()["controllers"][0]["properties2"]["nvmeThermalPollInterval"], 30);
}

// A refused write of the properties, the BIOS data or the mux list is not
// sent again: the held copy goes back to what the controller holds (read
// again), so no later getter reports the refused value.
TEST(AdapterRecordCache, WhatARefusedWriteLeavesBehind) {
    // `change` edits the held record and `end` tries to write it. `stored` looks in the
    // simulator's state for the refused value, and `writes` counts all the SET requests over three
    // end calls.
    struct Case {
        const char* name;
        U32 setOpcode;
        std::function<int(Probed&)> change;
        std::function<int(Probed&)> end;
        std::function<bool(const Json&)> stored;
        size_t writes;
        bool kept;  // the refused change reached the controller later
    };
    KX_SAS_MUX_LIST mux{};
    // Two muxes, because the mux row changes index 1. That one starts as external, so the change
    // to automatic is a real one.
    mux.sasMuxCount = 2;
    mux.sasMuxMode[0] = SAS_MUX_INTERNAL;
    mux.sasMuxMode[1] = SAS_MUX_EXTERNAL;
    const Case cases[] = {
        {"properties", KX_DCMD_CTRL_PROPERTIES_SET,
         [](Probed& p) { return p.data->changeRebuildRate(77); },
         [](Probed& p) { return p.adapter->endCtlrPropUpdate(); },
         [](const Json& st) {
             // value() with a default is used because a section that was never written may be
             // missing, and [] on a constant Json needs the key to exist. The default 0 is not 77,
             // so a missing section counts as not stored.
             return st["controllers"][0]
                        .value("properties", Json::object())
                        .value("rebuildRate", 0) == 77;
         },
         1, false},
        {"extended properties", KX_DCMD_CTRL_PROPERTIES_SET,
         [](Probed& p) { return p.data->changeNvmePollInterval(45); },
         [](Probed& p) { return p.adapter->endCtlrPropExtUpdate(); },
         [](const Json& st) {
             return st["controllers"][0]
                        .value("properties2", Json::object())
                        .value("nvmeThermalPollInterval", 0) == 45;
         },
         1, false},
        {"bios", KX_DCMD_CTRL_BIOS_DATA_SET, [](Probed& p) { return p.data->changeBootTarget(3); },
         [](Probed& p) { return p.adapter->endBIOSDataUpdate(); },
         [](const Json& st) {
             return storedRecord<KX_BIOS_DATA>(st, "KX_BIOS_DATA").bootTargetId == 3;
         },
         1, false},
        {"mux", KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST,
         [](Probed& p) { return p.data->changeMuxMode(1, SAS_MUX_AUTO); },
         [](Probed& p) { return p.adapter->endMuxModeUpdate(); },
         [](const Json& st) {
             return storedRecord<KX_SAS_MUX_LIST>(st, "KX_SAS_MUX_LIST").sasMuxMode[1] ==
                    SAS_MUX_AUTO;
         },
         1, false},
    };
    for (const Case& c : cases) {
        // Only the first write is refused. A second attempt would succeed, and would then show
        // both in the request count and in the stored state.
        SimHost host(withFaults(
            oneController({{"capabilities", {{"adapterOperations6", kCtrlPropExt}}},
                           {"records", {{"KX_SAS_MUX_LIST", hexOf(&mux, sizeof(mux))}}}}),
            {failOn(c.setOpcode, 1)}));
        const std::string out = host.run([&] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            // The expected "0 4 0 0" reads: the change succeeds, the first end call returns the
            // refusal, and the next two find no change pending. The error is reported once, to the
            // caller whose write failed.
            std::string text = s(c.change(p));
            text += " " + s(c.end(p));
            text += " " + s(c.end(p));
            text += " " + s(c.end(p));
            return text;
        });
        EXPECT_EQ(out, "0 " + s(kRefused) + " 0 0") << c.name;
        EXPECT_EQ(host.dcmds(c.setOpcode).size(), c.writes) << c.name;
        EXPECT_EQ(c.stored(host.state()), c.kept) << c.name;
    }
}

TEST(AdapterRecordCache, BiosWriteCarriesAChecksumThatZeroesTheSum) {
    struct Case {
        // `checksum` is what brings the sum of the bytes to 0 modulo 256. For 0x1F5 the low byte
        // is 0xF5 and 0x100 - 0xF5 is 0x0B; 0x0FF gives 0x01.
        U16 firstSum;  // of bytes 0 to 62 as read
        U8 checksum;
    };
    const Case cases[] = {{0x1F5, 0x0B}, {0x200, 0x00}, {0x0FF, 0x01}};
    for (const Case& c : cases) {
        // Bytes 0-62 of the record as the controller holds it sum to firstSum.
        KX_BIOS_DATA bios{};
        U8* bytes = reinterpret_cast<U8*>(&bios);
        U16 left = c.firstSum;
        // Spreads the sum over the bytes from the front, at most 0xFF in each. 0x1F5 becomes 0xFF
        // and 0xF6, then zeros. The loop ends before byte 63, so the checksum is not part of the
        // sum.
        for (size_t i = 0; i < 63 && left != 0; ++i) {
            bytes[i] = static_cast<U8>(left > 0xFF ? 0xFF : left);
            left = static_cast<U16>(left - bytes[i]);
        }
        // The cast matters when the low byte is 0: for 0x200 the difference is 0x100, which is cut
        // to 0x00.
        bios.checkSum = static_cast<U8>(0x100 - (c.firstSum & 0xFF));
        SimHost host(oneController({{"records", {{"KX_BIOS_DATA", hexOf(&bios, sizeof(bios))}}}}));
        const std::string out = host.run([&] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            // Same target: only the flag goes up.
            const int change = p.data->changeBootTarget(bios.bootTargetId);
            return s(change) + " " + s(p.adapter->endBIOSDataUpdate());
        });
        EXPECT_EQ(out, "0 0") << c.firstSum;
        EXPECT_EQ(storedRecord<KX_BIOS_DATA>(host.state(), "KX_BIOS_DATA").checkSum, c.checksum)
            << c.firstSum;
    }
}

TEST(AdapterRecordCache, SimulatedFirmwareRefusesRecordsItCannotTake) {
    KX_SAS_MUX_LIST mux{};
    mux.sasMuxCount = 1;
    mux.sasMuxMode[0] = SAS_MUX_INTERNAL;
    SimHost host(oneController({{"records", {{"KX_SAS_MUX_LIST", hexOf(&mux, sizeof(mux))}}}}));
    const std::string out = host.run([&] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        // Sends the record straight to the controller, past the data object's begin and end calls,
        // so the statuses are the simulator's own.
        auto send = [&](U32 opcode, void* record, U32 size) {
            DcmdOxuDpParams request(opcode, 0, 0, 0, static_cast<U8*>(record), 0, 0, 0, size);
            return ctrl->execute(&request);
        };
        KX_BIOS_DATA bios{};
        bios.bootTargetId = 1;  // checksum left 0: the bytes sum to 1
        std::string text = s(send(KX_DCMD_CTRL_BIOS_DATA_SET, &bios, sizeof(bios)));
        // `next` is made from the accepted list again before each request, so that each one
        // differs from it in a single mode and a refusal has one cause.
        KX_SAS_MUX_LIST next = mux;
        next.sasMuxMode[1] = SAS_MUX_EXTERNAL;  // a mux the board does not have
        text += " " + s(send(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST, &next, sizeof(next)));
        next = mux;
        next.sasMuxMode[0] = SAS_MUX_NO_MUX;
        text += " " + s(send(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST, &next, sizeof(next)));
        next = mux;
        // The one valid request. It comes last, so the stored mode checked below also shows that
        // the refusals did not stop a good write.
        next.sasMuxMode[0] = SAS_MUX_AUTO;
        text += " " + s(send(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST, &next, sizeof(next)));
        return text;
    });
    EXPECT_EQ(out, "3 3 3 0");
    const Json records = host.state()["controllers"][0]["records"];
    // The refused BIOS record must leave no trace: the scenario had none, so the key must still be
    // missing.
    EXPECT_FALSE(records.contains("KX_BIOS_DATA"));
    EXPECT_EQ(storedRecord<KX_SAS_MUX_LIST>(host.state(), "KX_SAS_MUX_LIST").sasMuxMode[0],
              SAS_MUX_AUTO);
}

TEST(AdapterRecordCache, EventLogNumbersAreReadAfreshIntoOneBuffer) {
    const Json log = {{"bootSeqNum", 90}, {"events", {{{"seqNum", 100}}}}};
    SimHost host(withFaults(oneController({{"eventLog", log}}),
                            {failOn(KX_DCMD_CTRL_EVENT_GET_INFO, 2)}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        // The pointers start as null, so a failed read that leaves its argument alone can be told
        // from one that sets it.
        EVT_LOG_INFO* first = nullptr;
        EVT_LOG_INFO* kept = nullptr;
        EVT_LOG_INFO* third = nullptr;
        const int s1 = adapter->getEventLogInfo(&first);
        // The numbers are turned into text before the next read, because all reads fill the same
        // buffer and `first` would then show later contents.
        const std::string numbers =
            first ? s(first->newestSeqNum) + "/" + s(first->bootSeqNum) : "-";
        const int s2 = adapter->getEventLogInfo(&kept);
        const int s3 = adapter->getEventLogInfo(&third);
        return s(s1) + " " + numbers + " " + s(s2) + " " + (kept ? "set" : "untouched") + " " +
               s(s3) + " " + (third ? s(third->newestSeqNum) : "-");
    });
    EXPECT_EQ(out, "0 100/90 " + s(kRefused) + " untouched 0 100");
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_EVENT_GET_INFO).size(), 3u);
}

TEST(AdapterRecordCache, ScheduleRecordsTakeTheFormOfTheVirtualDriveCount) {
    struct Case {
        const char* ops3;
        const char* forms;
        const char* pr;
        const char* cc;
    };
    const Case cases[] = {
        // The compact schedule is held once read; the patrol read is asked at
        // every use, and with nothing changed between one request answers both.
        {"0x0", "compact compact 1", "0x01070200/00/208/0", "0x01140200/00/168/0"},
        {kMaxExtLDs, "extended extended 1", "0x01070200/01/120/0", "0x01140200/01/120/0"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"capabilities", {{"adapterOperations3", c.ops3}}},
                                    {"patrolRead", {{"mode", "manual"}}}}));
        const std::string out = host.run([] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            // The | operator evaluates all its operands, so each loader runs twice even after a
            // failure, and one bad status is enough to make the result differ from 0.
            const int status = p.data->getPrProperties() | p.data->getPrProperties() |
                               p.data->getCcScProperties() | p.data->getCcScProperties();
            return s(status) + " " + p.data->prForm() + " " + p.data->ccForm() + " " +
                   s(p.data->prMode());
        });
        EXPECT_EQ(out, std::string("0 ") + c.forms) << c.ops3;
        // One request for two calls in either form. The extended form is marked by 01 and has a
        // length of 120, where the compact patrol record has 208 and the compact schedule 168.
        EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_PR_GET_PROPERTIES)), c.pr) << c.ops3;
        EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES)), c.cc) << c.ops3;
    }
}

TEST(AdapterRecordCache, FlashComponentListsAreReadHeaderFirstThenWhole) {
    // A backup image of two components, kept as the firmware lists it.
    std::vector<U8> backup(kxFlashCompInfoListSize(2), 0);
    // The list is a header followed by its components, so it is laid over a byte buffer of the
    // computed size. `size` must give the whole length and `count` the components.
    auto* list = reinterpret_cast<KX_FLASH_COMP_INFO_LIST*>(backup.data());
    list->size = static_cast<U32>(backup.size());
    list->count = 2;
    // A list that claims more components than a list may hold.
    KX_FLASH_COMP_INFO_LIST tooLong{};
    tooLong.size = kxFlashCompInfoListSize(65);
    // Only the counts claim 65 components; the stored record is just the plain struct. The first
    // read is enough to reject it, so no larger read may follow.
    tooLong.count = 65;
    const Json pending = Json::array({{{"name", "APP"}, {"version", "5.300.00-4100"}}});
    struct Case {
        const char* name;
        Json patch;
        const char* expected;  // status, then active backup pending counts and PendingCount
        const char* sent;
    };
    // Lengths follow from the traces: 80 bytes for one component, 152 for two, 224 for three, so
    // 72 for each and 8 for the header. The first read always asks for 80. Active is 00, pending
    // 01 and backup 02. In the first row pending is asked for once and, having no component, is
    // not read again.
    const Case cases[] = {
        {"active only",
         {{"capabilities", {{"adapterOperations4", kFlashCompInfo}}}},
         "0 3 - - 0",
         "00/80/0 0x010F0500/00/224/0 0x010F0500/01/80/0"},
        {"all three",
         {{"capabilities", {{"adapterOperations4", kFlashCompDual}}},
          {"firmware", {{"pendingComponents", pending}}},
          {"records", {{"KX_FLASH_COMP_INFO_LIST.backup", hexOf(backup.data(), backup.size())}}}},
         "0 3 2 1 1",
         "00/80/0 0x010F0500/00/224/0 0x010F0500/02/80/0 0x010F0500/02/152/0 "
         "0x010F0500/01/80/0 0x010F0500/01/80/0"},
        {"too many components",
         {{"capabilities", {{"adapterOperations4", kFlashCompInfo}}},
          {"records", {{"KX_FLASH_COMP_INFO_LIST.active", hexOf(&tooLong, sizeof(tooLong))}}}},
         "-1 - - - 0",
         "00/80/0"},
        // A controller without the lists refuses the first read, whose zeroed
        // reply holds no component.
        {"not supported", Json::object(), "-1 - - - 0", "00/80/2"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        const std::string out = host.run([] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            const int status = p.data->getFwCompData();
            // The status is the loader's own: both failing rows give -1, even where the trace
            // shows that the controller answered 2.
            return s(status) + " " + p.data->flashCounts();
        });
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_FLASH_COMP_INFO_GET)),
                  std::string("0x010F0500/") + c.sent)
            << c.name;
    }
}
