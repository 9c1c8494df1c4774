// New virtual drives: the target id they get, the drives woken before they are
// written, the configuration record built for a request, the commit and the
// simulated firmware's judgement of the record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/ArraySpaceInfo.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreeSpOnPd.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

namespace {

using Spans = std::vector<std::vector<U16>>;

const char* kFreeDrives = "vdcommit/free_drives.json";
const char* kStoppedDrives = "vdcommit/stopped_free_drives.json";

std::string str(long long v) {
    return std::to_string(v);
}

// The span lists of the snapshot's drives; the lists are the caller's.
PdListList* spanLists(RaidManager* rm, const Spans& spans) {
    PdListList* lists = new PdListList(8);
    for (const std::vector<U16>& span : spans) {
        PdList* list = new PdList(32);
        for (U16 id : span)
            list->add(rm->getPd(id));
        lists->add(list);
    }
    return lists;
}

// One virtual drive to ask for. Each inner vector of spans holds one span's device ids, so {{2,
// 3}, {4, 5}} is two spans of two drives; size is in blocks and covers the whole virtual drive,
// not one member.
struct Request {
    U8 level = RAID_0;
    Spans spans;
    U64 size = 0;  // 0: all that is available
    std::function<void(UnCfgdVdOnFreshPd&)> tweak;
};

// A request on the first controller's snapshot, sized as asked.
std::unique_ptr<UnCfgdVdOnFreshPd> makeRequest(RaidManager* rm, const Request& r) {
    std::unique_ptr<UnCfgdVdOnFreshPd> req(UnCfgdVdOnFreshPd::create(rm->getController()));
    if (!req)
        return req;
    req->setRaidLevel(r.level);
    req->setStrpSz(STRP_SZ_64K);
    *req->getPdListList() = spanLists(rm, r.spans);
    // The first span sets the count for all of them, so r.spans must hold at least one span.
    req->setPdPerSpan(static_cast<U8>(r.spans[0].size()));
    U64 available = 0;
    // Asked after level, strip size and drives are in place, because the space left for a virtual
    // drive depends on them. With size 0 the whole of it is taken.
    req->getAvailableVdSize(&available);
    req->setSize(r.size ? r.size : available);
    if (r.tweak)
        r.tweak(*req);
    return req;
}

// The record a request builds, with the builder's status in front.
std::vector<U8> buildRecord(const Request& r, int* status) {
    // Comes before the snapshot, since the creator must be registered by the time the manager is
    // made; capData() below depends on it.
    useCaps(Caps{});
    RaidManager* rm = snapshot(status);
    std::unique_ptr<UnCfgdVdOnFreshPd> req = makeRequest(rm, r);
    std::unique_ptr<U8[]> rec;
    *status = capData()->fillWrCfgStructForFreshPds(*req, rec);
    if (!rec)
        return {};
    // The record's own size field gives the length of the copy, and the copy outlives the
    // builder's buffer. A builder that leaves no buffer gives an empty vector, so callers test for
    // that as well as for the status.
    const U32 size = reinterpret_cast<KX_CONFIG_DATA*>(rec.get())->size;
    return std::vector<U8>(rec.get(), rec.get() + size);
}

// Gives virtual drive i as one line; each bracket holds a span's array reference, first block and
// number of blocks. [1 0 1000000] is a span on array 1 from block 0, 1000000 blocks long.
std::string ldText(const KX_CONFIG_DATA* cfg, U32 i) {
    const KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
    std::string t = "tid " + str(ld->properties.ldRef.targetId) + " prl " + str(ld->params.PRL) +
                    " rlq " + str(ld->params.RLQ) + " srl " + str(ld->params.SRL) + " nd " +
                    str(ld->params.numDrives) + " depth " + str(ld->params.spanDepth);
    for (U8 k = 0; k < ld->params.spanDepth && k < 8; ++k)
        t += " [" + str(ld->span[k].arrayRef) + " " + str(ld->span[k].startBlock) + " " +
             str(ld->span[k].numBlocks) + "]";
    return t;
}

int sendRecord(Controller* ctrl, std::vector<U8>& rec, U8 reuse) {
    DCMD_MBOX mbox;
    // Clears the mailbox so that nothing but the reuse flag in byte 1 reaches the firmware through
    // it.
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[1] = reuse;
    // The length sent is that of the vector, not the size field inside the record, so a test can
    // make the two disagree.
    DcmdOxuDpParams request(KX_DCMD_CFG_ADD, mbox, rec.data(), static_cast<U32>(rec.size()), 0, 0,
                            static_cast<U32>(rec.size()));
    return ctrl->execute(&request);
}

// The RAID 1 record of drives 2 and 3, spoilt, sent `extraBytes` long: the
// firmware answers `status` and the host stays as it was.
void expectRecordRefused(const Json& scenario, const std::function<void(std::vector<U8>&)>& spoil,
                         size_t extraBytes, U8 reuse, int status) {
    SimHost host(scenario);
    // One detection runs before the state is noted, so that a change detection itself might make
    // is not blamed on the record.
    host.run([] { return firstController() ? "" : "no controller"; });
    const Json before = host.state();
    EXPECT_EQ(host.run([&] {
        int built = 0;
        // The record is 576 bytes long before it is spoilt: a 32-byte header, one array of 288
        // bytes and one virtual drive of 256.
        std::vector<U8> rec = buildRecord({RAID_1, {{2, 3}}, 2000000, nullptr}, &built);
        // A build failure returns text that no status number equals, so the case cannot pass on a
        // record that was not sent.
        if (built != 0 || rec.empty())
            return "build " + str(built);
        // Spoils first and lengthens afterwards: spoil may itself shorten the record, and the
        // extra bytes are counted from the length it leaves.
        spoil(rec);
        rec.resize(rec.size() + extraBytes, 0);
        return str(sendRecord(firstController(), rec, reuse));
    }),
              str(status));
    EXPECT_EQ(host.state(), before) << "a refused record changes nothing";
}

Json withCaps(const char* path, const char* key, const char* value) {
    Json sc = fixture(path);
    sc["controllers"][0]["capabilities"][key] = value;
    return sc;
}

}  // namespace

std::string allocate() {
    useCaps(Caps{});
    // Called for its effect: making the manager creates the CapRmData that capData() returns. No
    // snapshot is taken, so the id is found without one.
    RaidManager::getInstance(firstController());
    // A marker: 77 in the result means that the call left the id alone.
    U8 id = 77;
    const int status = capData()->getAvailableTargetId(&id);
    return str(status) + " " + str(id);
}

TEST(NewVdTargetIds, LowestIdFreeOfDrivesHeldIdsAndLimit) {
    struct Case {
        const char* name;
        Json scenario;
        const char* faults;
        const char* expected;  // status, id, used-target-id queries sent
    };
    // With a limit of 2 and ids 0 and 1 configured there is no id left; the search returns -1 and
    // the id stands at 2, the limit itself.
    Json full = fixture(kFreeDrives);
    full["controllers"][0]["limits"]["maxLDs"] = 2;
    const std::vector<Case> cases = {
        // 0 and 1 are configured and 2 is held by the firmware: the held ids
        // are read once (a count, then the list) for every candidate.
        {"snapshots", fixture(kFreeDrives), "[]", "0 3 q2"},
        // Without snapshots or SSD caching a held id does not count.
        {"no snapshots", fixture(kStoppedDrives), "[]", "0 2 q0"},
        {"every id taken", full, "[]", "-1 2 q2"},
        // An unreadable configuration hands out nothing.
        {"configuration unreadable", fixture(kFreeDrives),
         R"([{"opcode": "0x04010000", "status": 45}])", "45 77 q0"},
        // Held ids that cannot be read hand out nothing: an id asked about
        // after the failure might be one the firmware holds.
        {"held ids unreadable", fixture(kFreeDrives),
         R"([{"opcode": "0x03010100", "call": 1, "status": 45}])", "45 77 q1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(c.scenario);
        host.setFaults(Json::parse(c.faults));
        const std::string got = host.run(allocate);
        // Adds how many held-id queries went out over the whole child run. When the first one
        // fails, q1 shows that the second, for the list, is not tried.
        EXPECT_EQ(got + " q" + str(host.dcmds(KX_DCMD_LD_LIST_QUERY).size()), c.expected);
    }
}

namespace {

// Wakes the drives of one or two requests through the same manager, so that anything kept from the
// first would show in the second. An empty request is skipped, and " / " separates the two
// results.
std::string spinUp(const Spans& first, const Spans& second) {
    int status = -100;
    RaidManager* rm = snapshot(&status);
    std::string text;
    for (const Spans* spans : {&first, &second}) {
        if (spans->empty())
            continue;
        std::unique_ptr<PdListList> lists(spanLists(rm, *spans));
        // Both start at 77, which tells a count that was not written from a real one: "woke 77 of
        // 1" means the total was set and the request then failed.
        U32 woke = 77, total = 77;
        const int s = rm->SpinUpPds(lists.get(), &woke, &total);
        text += (text.empty() ? "" : " / ") + str(s) + " woke " + str(woke) + " of " + str(total);
        // The unique_ptr frees the outer list at the end of the pass; the inner lists are deleted
        // here, while it can still be walked. The drives stay with the snapshot.
        for (U16 i = 0; i < lists->getCount(); ++i)
            delete lists->get(i);
    }
    return text;
}

}  // namespace

TEST(NewVdSpinUp, WakesOnlyTheSleepingDrivesOfThisRequest) {
    struct Case {
        const char* name;
        Json scenario;
        const char* faults;
        Spans first, second;
        const char* expected;
        // The last two parts of an entry are the data length and the status. Two drives take 14
        // bytes and one takes 12, so the length shows how many drives were named.
        std::vector<std::string> sent;  // KX_DCMD_PD_POWER_STATE_SET requests
    };
    // Of drives 3 to 7 in this scenario, 4 and 5 are asleep, as the cases show together: 3 to 6
    // wake two, 6 and 7 wake none, 5 and 6 wake one. In the retry case the second request is again
    // 12 bytes, for drive 5 alone; with drive 4 carried over it would be 14.
    const std::vector<Case> cases = {
        {"two asleep",
         fixture(kStoppedDrives),
         "[]",
         {{3, 4}, {5, 6}},
         {},
         "0 woke 2 of 2",
         {"0x020D0200/00/14/0"}},
        // Nothing to wake: no request, and the count says so.
        {"all awake", fixture(kStoppedDrives), "[]", {{6, 7}}, {}, "0 woke 77 of 0", {}},
        // The controller does not want its drives woken for a configuration.
        {"not wanted",
         withCaps(kStoppedDrives, "pdOperations", "0x0"),
         "[]",
         {{4, 5}},
         {},
         "0 woke 77 of 77",
         {}},
        // A failed request's drives are not carried into the next request.
        {"retry after failure",
         fixture(kStoppedDrives),
         R"([{"opcode": "0x020D0200", "call": 1, "status": 45}])",
         {{4}},
         {{5, 6}},
         "45 woke 77 of 1 / 0 woke 1 of 1",
         {"0x020D0200/00/12/45", "0x020D0200/00/12/0"}},
        {"controller unreadable",
         fixture(kStoppedDrives),
         R"([{"opcode": "0x01010000", "status": 45}])",
         {{4}},
         {},
         "45 woke 77 of 77",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(c.scenario);
        host.setFaults(Json::parse(c.faults));
        const Spans first = c.first, second = c.second;
        EXPECT_EQ(host.run([&] { return spinUp(first, second); }), c.expected);
        EXPECT_EQ(host.dcmds(KX_DCMD_PD_POWER_STATE_SET), c.sent);
    }
}

TEST(NewVdRecord, LayoutOfEachRequest) {
    struct Case {
        const char* name;
        Request request;
        const char* expected;
    };
    // Each record gets target id 3, as 0 and 1 are configured and 2 is held. The blocks in the
    // brackets are per drive: 3000000 over RAID 5 on four drives leaves three for data, 1000000
    // each; RAID 6 leaves two, 1500000 each; RAID 0 on two also gives 1500000; a mirror of two
    // keeps the full 3000000. For RAID 10, nd counts the drives of one span, prl stays 1 and depth
    // 2 carries the striping across spans.
    const std::vector<Case> cases = {
        // The existing disk group holds array 0: new arrays number on from 1.
        {"raid5 sliced",
         {RAID_5, {{2, 3, 4, 5}}, 3000000, nullptr},
         "0 tid 3 prl 5 rlq 3 srl 0 nd 4 depth 1 [1 0 1000000]"},
        {"raid1e",
         {RAID_EC, {{2, 3, 4}}, 3000000, nullptr},
         "0 tid 3 prl 17 rlq 0 srl 0 nd 3 depth 1 [1 0 1000000]"},
        {"raid1 two drives",
         {RAID_1, {{2, 3}}, 3000000, nullptr},
         "0 tid 3 prl 1 rlq 0 srl 0 nd 2 depth 1 [1 0 3000000]"},
        // Whole drives per span when all the space is asked for.
        {"raid10 whole",
         {RAID_10, {{2, 3}, {4, 5}}, 0, nullptr},
         "0 tid 3 prl 1 rlq 0 srl 0 nd 2 depth 2 [1 0 2342518784] [2 0 2342518784]"},
        {"raid0",
         {RAID_0, {{2, 3}}, 3000000, nullptr},
         "0 tid 3 prl 0 rlq 0 srl 0 nd 2 depth 1 [1 0 1500000]"},
        {"raid6",
         {RAID_6, {{2, 3, 4, 5}}, 3000000, nullptr},
         "0 tid 3 prl 6 rlq 3 srl 0 nd 4 depth 1 [1 0 1500000]"},
        {"unknown level", {RAID_1E, {{2, 3, 4}}, 3000000, nullptr}, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(fixture(kFreeDrives));
        const Request r = c.request;
        EXPECT_EQ(host.run([r] {
            int status = 0;
            const std::vector<U8> rec = buildRecord(r, &status);
            if (status != 0 || rec.empty())
                return str(status);
            const KX_CONFIG_DATA* cfg = reinterpret_cast<const KX_CONFIG_DATA*>(rec.data());
            return str(status) + " " + ldText(cfg, 0);
        }),
                  c.expected);
        EXPECT_TRUE(host.dcmds(KX_DCMD_CFG_ADD).empty()) << "the builder sends nothing";
    }
}

TEST(NewVdRecord, HeaderArraysAndSpares) {
    SimHost host(fixture(kFreeDrives));
    EXPECT_EQ(host.run([] {
        // The second setName must replace the first entirely: the expected name is db with nothing
        // of the longer text after it.
        Request r{RAID_1, {{2, 3}}, 3000000, [](UnCfgdVdOnFreshPd& req) {
                      req.setName("fast-mirror-name-too-long");
                      req.setName("db");
                      req.setSpareCount(1);
                  }};
        int status = 0;
        useCaps(Caps{});
        RaidManager* rm = snapshot(&status);
        std::unique_ptr<UnCfgdVdOnFreshPd> req = makeRequest(rm, r);
        PdList* spares = nullptr;
        req->getSpareList(&spares);
        spares->add(rm->getPd(static_cast<U16>(9)));
        std::unique_ptr<U8[]> rec;
        status = capData()->fillWrCfgStructForFreshPds(*req, rec);
        const KX_CONFIG_DATA* cfg = reinterpret_cast<const KX_CONFIG_DATA*>(rec.get());
        const KX_ARRAY* a = kxConfigArray(cfg, 0);
        const KX_SPARE* sp = kxConfigSpare(cfg, 0);
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, 0);
        // The builder gives the chosen id to the request as well as to the record, and 999 would
        // show that the request has none.
        VdId* id = nullptr;
        req->getVdId(&id);
        // The total adds up: a header of 32 bytes, 288 for the array, 256 for the virtual drive
        // and 40 for the spare make 616. The spare names one array, reference 1, the same one the
        // new array carries, which ties it to this array.
        return str(status) + " size " + str(cfg->size) + " arrays " + str(cfg->arrayCount) + "x" +
               str(cfg->arraySize) + " lds " + str(cfg->logDrvCount) + "x" + str(cfg->logDrvSize) +
               " spares " + str(cfg->sparesCount) + "x" + str(cfg->sparesSize) + " array " +
               str(a->arrayRef) + " n " + str(a->numDrives) + " pd " + str(a->pd[0].ref.deviceId) +
               "/" + str(a->pd[0].fwState) + " " + str(a->pd[1].ref.deviceId) + " spare " +
               str(sp->ref.deviceId) + " type " + str(sp->type) + " refs " + str(sp->arrayCount) +
               ":" + str(sp->arrayRef[0]) + " name " + ld->properties.name + " state " +
               str(ld->params.state) + " id " + str(id ? id->getTargetId() : 999);
    }),
              "0 size 616 arrays 1x288 lds 1x256 spares 1x40 array 1 n 2 pd 2/24 3 spare 9 type 3 "
              "refs 1:1 name db state 3 id 3");
}

TEST(NewVdRecord, ArrayReferencesStartAboveTheHighestInUse) {
    // Array 1 is missing: the next free reference is 3, not the array count.
    Json sc = fixture("config/missing_member_and_array.json");
    sc["controllers"][0]["limits"]["pdsForRaidLevels"] =
        fixture(kFreeDrives)["controllers"][0]["limits"]["pdsForRaidLevels"];
    SimHost host(sc);
    const std::string got = host.run([] {
        useCaps(Caps{});
        int status = 0;
        RaidManager* rm = snapshot(&status);
        KX_CONFIG_DATA* cfg = nullptr;
        // cfg is not freed here. The references are put into text before buildRecord takes another
        // snapshot, and cfg is not used after that.
        OxuData::getInstance(rm->getController())->getKxCfgData(&cfg, false);
        std::string refs = "in use";
        for (U32 i = 0; i < cfg->arrayCount; ++i)
            refs += " " + str(kxConfigArray(cfg, i)->arrayRef);
        PdList* free = nullptr;
        rm->getUncfgPdList(&free);
        if (!free || free->getCount() < 1)
            return refs + " no free drive";
        U16 id = 0;
        free->get(0)->getDeviceId(&id);
        int s = 0;
        const std::vector<U8> rec = buildRecord({RAID_0, {{id}}, 0, nullptr}, &s);
        if (s != 0)
            return refs + " build " + str(s);
        return refs + " new " +
               str(kxConfigArray(reinterpret_cast<const KX_CONFIG_DATA*>(rec.data()), 0)->arrayRef);
    });
    EXPECT_NE(got.find(" new "), std::string::npos) << got;
    // Cuts the text in two at " new ". From a text such as "in use 0 2 new 3" the first part ends
    // in 2, and what follows the five characters of " new " is 3, which must be 2 + 1. Taking the
    // last listed reference as the highest needs the arrays to be listed in rising order.
    const std::string inUse = got.substr(0, got.find(" new "));
    const int highest = std::stoi(inUse.substr(inUse.rfind(' ') + 1));
    EXPECT_EQ(got.substr(got.find(" new ") + 5), str(highest + 1)) << got;
}

TEST(NewVdRecord, CachePolicyFromRequestAndCacheMemory) {
    struct Case {
        // The capability value put in the scenario. The first and third cases differ in nothing
        // else, and the same request gives 0x65 with 0x10 and 0x04 with 0x0.
        const char* hwPresent;
        U8 rd, wr, io, bbu;
        // Written in hex but compared as decimal text: 0x65 is expected as "0 101", with the
        // status in front.
        int expected;
    };
    const std::vector<Case> cases = {
        {"0x10", RD_POLICY_RA, WR_POLICY_WB, IO_POLICY_CIO, WC_BADBBU_NO, 0x65},
        {"0x10", RD_POLICY_RAA, WR_POLICY_WT, IO_POLICY_DIO, WC_BADBBU_YES, 0x1C},
        {"0x0", RD_POLICY_RA, WR_POLICY_WB, IO_POLICY_CIO, WC_BADBBU_NO, 0x04},
        {"0x0", RD_POLICY_RAN, WR_POLICY_FORCEDWB, IO_POLICY_CIO, WC_BADBBU_NO, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hwPresent) + " " + str(c.rd) + str(c.wr) + str(c.io) +
                     str(c.bbu));
        SimHost host(withCaps(kFreeDrives, "hwPresent", c.hwPresent));
        const Case k = c;
        EXPECT_EQ(host.run([k] {
            useCaps(Caps{});
            int status = 0;
            RaidManager* rm = snapshot(&status);
            std::unique_ptr<UnCfgdVdOnFreshPd> req = makeRequest(rm, {RAID_0, {{2}}, 0, nullptr});
            req->setRdPolicy(k.rd);
            req->setWrPolicy(k.wr);
            req->setCachePolicy(k.io);
            req->setWriteCacheBadBBU(k.bbu);
            U8 bits = 0;
            status = capData()->getCachePolicy(*req, &bits);
            return str(status) + " " + str(bits);
        }),
                  "0 " + str(c.expected));
    }
}

TEST(NewVdRecord, RefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        Caps caps;
        Request request;
    };
    Caps extended;
    extended.extendedArrays = true;
    // Nine spans are one over the limit of eight. The empty span follows a valid first one, so
    // looking at the first span alone would not find it.
    const std::vector<Case> cases = {
        // The firmware's header says 288-byte arrays: 544-byte entries would
        // run past the record.
        {"layout disagrees", extended, {RAID_0, {{2}}, 0, nullptr}},
        {"nine spans",
         Caps{},
         {RAID_00, {{2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}}, 0, nullptr}},
        {"empty span", Caps{}, {RAID_10, {{2, 3}, {}}, 0, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(fixture(kFreeDrives));
        const Case k = c;
        EXPECT_EQ(host.run([k] {
            useCaps(k.caps);
            int status = 0;
            RaidManager* rm = snapshot(&status);
            // Built by hand and not through makeRequest: the size is fixed at 2000000 and no
            // available size is worked out, so the spans reach the builder's own checks.
            std::unique_ptr<UnCfgdVdOnFreshPd> req(UnCfgdVdOnFreshPd::create(rm->getController()));
            req->setRaidLevel(k.request.level);
            req->setStrpSz(STRP_SZ_64K);
            *req->getPdListList() = spanLists(rm, k.request.spans);
            req->setSize(2000000);
            std::unique_ptr<U8[]> rec;
            return str(capData()->fillWrCfgStructForFreshPds(*req, rec));
        }),
                  "-1");
        EXPECT_TRUE(host.dcmds(KX_DCMD_CFG_ADD).empty());
    }
}

namespace {

// The logical drive of that target id as a fresh read of the configuration
// gives it, or "none".
std::string readBack(U8 targetId) {
    int status = 0;
    RaidManager* rm = snapshot(&status);
    KX_CONFIG_DATA* cfg = nullptr;
    if (OxuData::getInstance(rm->getController())->getKxCfgData(&cfg, true) != 0)
        return "unreadable";
    for (U32 i = 0; i < cfg->logDrvCount; ++i) {
        if (kxConfigLd(cfg, i)->properties.ldRef.targetId == targetId)
            return ldText(cfg, i) + " state " + str(kxConfigLd(cfg, i)->params.state);
    }
    return "none";
}

}  // namespace

TEST(NewVdCommit, EachRaidLevelJoinsTheConfigurationAndReadsBack) {
    struct Case {
        Request request;
        const char* raid;  // the disk group's level in the saved host
        const char* readBack;
    };
    // The three-drive RAID_EC case shows the rounding: 1000000 blocks per drive hold 7812 whole
    // strips of 128 blocks, which is 999936. The 2000000 blocks of RAID 0, 5 and 6 are exactly
    // 15625 strips and stay as they are. A spanned level reads back with the prl of its inner
    // level, so RAID 50 is prl 5 with depth 2.
    const std::vector<Case> cases = {
        {{RAID_0, {{2, 3}}, 4000000, nullptr},
         "0",
         "tid 3 prl 0 rlq 0 srl 0 nd 2 depth 1 [1 0 2000000]"},
        {{RAID_1, {{2, 3}}, 4000000, nullptr},
         "1",
         "tid 3 prl 1 rlq 0 srl 0 nd 2 depth 1 [1 0 4000000]"},
        // The firmware keeps whole strips of what it is given.
        {{RAID_EC, {{2, 3, 4}}, 3000000, nullptr},
         "1E",
         "tid 3 prl 17 rlq 0 srl 0 nd 3 depth 1 [1 0 999936]"},
        {{RAID_5, {{2, 3, 4}}, 4000000, nullptr},
         "5",
         "tid 3 prl 5 rlq 3 srl 0 nd 3 depth 1 [1 0 2000000]"},
        {{RAID_6, {{2, 3, 4, 5}}, 4000000, nullptr},
         "6",
         "tid 3 prl 6 rlq 3 srl 0 nd 4 depth 1 [1 0 2000000]"},
        {{RAID_10, {{2, 3}, {4, 5}}, 0, nullptr},
         "10",
         "tid 3 prl 1 rlq 0 srl 0 nd 2 depth 2 [1 0 2342518784] [2 0 2342518784]"},
        {{RAID_50, {{2, 3, 4}, {5, 6, 7}}, 0, nullptr},
         "50",
         "tid 3 prl 5 rlq 3 srl 0 nd 3 depth 2 [1 0 2342518784] [2 0 2342518784]"},
        {{RAID_60, {{2, 3, 4}, {5, 6, 7}}, 0, nullptr},
         "60",
         "tid 3 prl 6 rlq 3 srl 0 nd 3 depth 2 [1 0 2342518784] [2 0 2342518784]"},
        {{RAID_00, {{2, 3}, {4, 5}}, 0, nullptr},
         "00",
         "tid 3 prl 0 rlq 0 srl 0 nd 2 depth 2 [1 0 2342518784] [2 0 2342518784]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raid);
        SimHost host(fixture(kFreeDrives));
        const Request r = c.request;
        EXPECT_EQ(host.run([r] {
            int status = 0;
            RaidManager* rm = snapshot(&status);
            std::unique_ptr<UnCfgdVdOnFreshPd> req = makeRequest(rm, r);
            status = rm->commitConfig(*req);
            VdId* id = nullptr;
            req->getVdId(&id);
            return str(status) + " " + str(id ? id->getTargetId() : 999);
        }),
                  "0 3");
        const Json state = host.state()["controllers"][0];
        // The scenario starts with one disk group, so the new one is the second and has index 1,
        // and the new virtual drive comes last.
        ASSERT_EQ(state["diskGroups"].size(), 2u);
        EXPECT_EQ(state["diskGroups"][1]["raid"], c.raid);
        EXPECT_EQ(state["virtualDrives"].back()["targetId"], 3);
        for (const Json& d : state["drives"]) {
            if (d["deviceId"] == 2) {
                EXPECT_EQ(d["state"], "online");
            }
        }
        // Reads back in a new child run, so the result comes from the host's saved state and from
        // nothing the committing process still held.
        EXPECT_EQ(host.run([] { return readBack(3); }), std::string(c.readBack) + " state 3");
    }
}

TEST(NewVdCommit, MailboxAndExposure) {
    SimHost host(fixture(kFreeDrives));
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        std::unique_ptr<UnCfgdVdOnFreshPd> req = makeRequest(rm, {RAID_0, {{2}}, 2000000, nullptr});
        req->setReUseTargetId(1);
        const int first = rm->commitConfig(*req);
        // A request the checks do not pass is not sent.
        std::unique_ptr<UnCfgdVdOnFreshPd> big = makeRequest(rm, {RAID_0, {{3}}, 0, nullptr});
        // This is 9223372036854775807 blocks, the largest value that stays positive as a signed
        // 64-bit number and far above the 2342518784 a drive offers.
        big->setSize(~0ULL >> 1);
        const int second = rm->commitConfig(*big);
        return str(first) + " " + str(second);
    }),
              "0 -1");
    const std::vector<std::string> adds = host.dcmds(KX_DCMD_CFG_ADD);
    // One entry for two commits proves that the -1 came without anything being sent.
    ASSERT_EQ(adds.size(), 1u);
    // Byte 0 is the request record's own mark; the reuse flag is byte 1.
    EXPECT_EQ(adds[0], "0x04020000/01/576/0");
}

TEST(NewVdCommit, FirmwareRefusesBadRecordsAndKeepsItsConfiguration) {
    struct Case {
        const char* name;
        // Changes a valid record in place. All the cases start from the same RAID 1 record, so the
        // status belongs to the one thing changed.
        std::function<void(std::vector<U8>&)> spoil;
        U8 reuse;
        int status;
    };
    auto head = [](std::vector<U8>& r) { return reinterpret_cast<KX_CONFIG_DATA*>(r.data()); };
    auto array = [head](std::vector<U8>& r) { return kxConfigArray(head(r), 0); };
    auto ld = [head](std::vector<U8>& r) { return kxConfigLd(head(r), 0); };
    // "drive twice" copies the whole ref, sequence number included, so that the repeated drive is
    // the one difference. "array in use" changes the span's reference along with the array's, so
    // that the clash with the existing array 0 is refused and not a span without an array. A 64K
    // strip is 128 blocks, hence 127 is one too few, and 1ULL << 40 blocks, about 1.1 trillion,
    // exceed the 2342518784 of a drive. With size += 8 the record claims 584 bytes while 576
    // arrive.
    const std::vector<Case> cases = {
        {"size field", [head](std::vector<U8>& r) { head(r)->size += 8; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"array layout", [head](std::vector<U8>& r) { head(r)->arraySize = 544; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"unknown drive", [array](std::vector<U8>& r) { array(r)->pd[0].ref.deviceId = 0x77; }, 0,
         OXU_STAT_DEVICE_NOT_FOUND},
        {"sequence number", [array](std::vector<U8>& r) { array(r)->pd[0].ref.seqNum = 9; }, 0,
         OXU_STAT_INVALID_SEQUENCE_NUMBER},
        {"configured drive", [array](std::vector<U8>& r) { array(r)->pd[0].ref.deviceId = 0; }, 0,
         OXU_STAT_WRONG_STATE},
        {"drive twice", [array](std::vector<U8>& r) { array(r)->pd[1].ref = array(r)->pd[0].ref; },
         0, OXU_STAT_CONFIG_RESOURCE_CONFLICT},
        {"member state", [array](std::vector<U8>& r) { array(r)->pd[1].fwState = 0; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"no drives", [array](std::vector<U8>& r) { array(r)->numDrives = 0; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"array too large", [array](std::vector<U8>& r) { array(r)->size = 1ULL << 40; }, 0,
         OXU_STAT_DRIVE_TOO_SMALL},
        {"array in use",
         [array, ld](std::vector<U8>& r) { array(r)->arrayRef = 0, ld(r)->span[0].arrayRef = 0; },
         0, OXU_STAT_ARRAY_INDEX_INVALID},
        {"span names no array", [ld](std::vector<U8>& r) { ld(r)->span[0].arrayRef = 99; }, 0,
         OXU_STAT_ARRAY_INDEX_INVALID},
        {"target id in use", [ld](std::vector<U8>& r) { ld(r)->properties.ldRef.targetId = 0; }, 0,
         OXU_STAT_CONFIG_RESOURCE_CONFLICT},
        {"target id held", [ld](std::vector<U8>& r) { ld(r)->properties.ldRef.targetId = 2; }, 0,
         OXU_STAT_CONFIG_RESOURCE_CONFLICT},
        {"strip size", [ld](std::vector<U8>& r) { ld(r)->params.stripeSize = 12; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"level of the drive count",
         [ld](std::vector<U8>& r) { ld(r)->params.PRL = 5, ld(r)->params.RLQ = 3; }, 0,
         OXU_STAT_LD_WRONG_RAID_LEVEL},
        {"nine spans", [ld](std::vector<U8>& r) { ld(r)->params.spanDepth = 9; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"drives per span", [ld](std::vector<U8>& r) { ld(r)->params.numDrives = 3; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"less than a strip", [ld](std::vector<U8>& r) { ld(r)->span[0].numBlocks = 127; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"span past the array", [ld](std::vector<U8>& r) { ld(r)->span[0].numBlocks = 1ULL << 40; },
         0, OXU_STAT_DRIVE_TOO_SMALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRecordRefused(fixture(kFreeDrives), c.spoil, 0, c.reuse, c.status);
    }
}

// The refusals that depend on the controller or on the record's sections.
TEST(NewVdCommit, FirmwareRefusesWhatTheControllerCannotHold) {
    struct Case {
        const char* name;
        Json scenario;
        std::function<void(std::vector<U8>&)> spoil;
        size_t extraBytes;  // sent beyond the record's size
        int status;
    };
    auto head = [](std::vector<U8>& r) { return reinterpret_cast<KX_CONFIG_DATA*>(r.data()); };
    auto array = [head](std::vector<U8>& r) { return kxConfigArray(head(r), 0); };
    auto ld = [head](std::vector<U8>& r) { return kxConfigLd(head(r), 0); };
    auto none = [](std::vector<U8>&) {};
    Json mixed = fixture(kFreeDrives);
    // The record mirrors drives 2 and 3; giving one of them 4096-byte blocks leaves it with
    // members that do not match.
    mixed["controllers"][0]["drives"][3]["blockSize"] = 4096;
    Json fewArrays = fixture(kFreeDrives);
    // Array 0 of the existing disk group already fills a limit of 1, so the record's array 1 has
    // no room.
    fewArrays["controllers"][0]["limits"]["maxArrays"] = 1;
    // 0xFD has every bit of its byte set but bit 1, and the record's level is 1, so the controller
    // does not announce it. 33 is the first drive count above the 32 an array may have. The span
    // of the new array has to begin at block 0, and 128 is one strip further on.
    const std::vector<Case> cases = {
        {"transfer longer than the record", fixture(kFreeDrives), none, 8,
         OXU_STAT_INVALID_PARAMETER},
        {"arrays but no virtual drive", fixture(kFreeDrives),
         [head](std::vector<U8>& r) {
             // Removes the virtual drive and its 256 bytes together: count, size field and length
             // then agree at 320 bytes, so what is refused is the array that no virtual drive
             // uses.
             head(r)->logDrvCount = 0;
             head(r)->size -= 256;
             r.resize(head(r)->size);
         },
         0, OXU_STAT_INVALID_PARAMETER},
        {"more than 32 drives", fixture(kFreeDrives),
         [array](std::vector<U8>& r) { array(r)->numDrives = 33; }, 0, OXU_STAT_INVALID_PARAMETER},
        {"target id above the limit", fixture(kFreeDrives),
         [ld](std::vector<U8>& r) { ld(r)->properties.ldRef.targetId = 240; }, 0,
         OXU_STAT_INVALID_PARAMETER},
        {"secondary level without its support", fixture(kFreeDrives),
         [ld](std::vector<U8>& r) { ld(r)->params.SRL = 3; }, 0, OXU_STAT_LD_WRONG_RAID_LEVEL},
        {"level not announced", withCaps(kFreeDrives, "raidLevels", "0x000000FD"), none, 0,
         OXU_STAT_LD_WRONG_RAID_LEVEL},
        {"members of two block sizes", mixed, none, 0, OXU_STAT_PD_TYPE_WRONG},
        {"more arrays than the controller holds", fewArrays, none, 0,
         OXU_STAT_ARRAY_INDEX_INVALID},
        {"span not where its array starts", fixture(kFreeDrives),
         [ld](std::vector<U8>& r) { ld(r)->span[0].startBlock = 128; }, 0,
         OXU_STAT_CONFIG_RESOURCE_CONFLICT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRecordRefused(c.scenario, c.spoil, c.extraBytes, 0, c.status);
    }
}

// An automatic configuration's record is sent as it is, at its own size, and
// its buffer is taken over; one without even a header is not sent.
TEST(NewVdCommit, AutomaticConfigurationRecord) {
    SimHost host(fixture(kFreeDrives));
    EXPECT_EQ(host.run([] {
        int status = 0;
        const std::vector<U8> rec = buildRecord({RAID_1, {{2, 3}}, 2000000, nullptr}, &status);
        if (rec.empty())
            return "build " + str(status);
        RaidManager* rm = snapshot(&status);
        // Allocated with new[] since commitAutoConfig takes the buffer over; none of the buffers
        // passed to it is deleted here.
        U8* handed = new U8[rec.size()];
        std::memcpy(handed, rec.data(), rec.size());
        const int sent = rm->commitAutoConfig(handed);
        U8* empty = new U8[sizeof(KX_CONFIG_DATA)]();
        return str(sent) + " " + str(rm->commitAutoConfig(empty)) + " " +
               str(rm->commitAutoConfig(nullptr));
    }),
              "0 -1 -1");
    const std::vector<std::string> adds = host.dcmds(KX_DCMD_CFG_ADD);
    ASSERT_EQ(adds.size(), 1u);
    // The length is the record's own 576 bytes, and the reuse flag is 1 though nothing here asks
    // for it: the automatic commit sets it.
    EXPECT_EQ(adds[0], "0x04020000/01/576/0");
    EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"].back()["targetId"], 3);
}

TEST(NewVdCommit, HeldTargetIdTakenWhenReuseIsAsked) {
    SimHost host(fixture(kFreeDrives));
    EXPECT_EQ(host.run([] {
        int status = 0;
        std::vector<U8> rec = buildRecord({RAID_1, {{2, 3}}, 2000000, nullptr}, &status);
        // The builder had chosen 3 because the firmware holds 2; the id is set to 2 by hand, and
        // the reuse flag of 1 passed below allows it.
        kxConfigLd(reinterpret_cast<KX_CONFIG_DATA*>(rec.data()), 0)->properties.ldRef.targetId = 2;
        return str(sendRecord(firstController(), rec, 1));
    }),
              "0");
    EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"].back()["targetId"], 2);
}

TEST(NewVdCommit, LimitOfVirtualDrives) {
    Json sc = fixture(kFreeDrives);
    // The limit of 3 and the empty held list leave exactly one free id, 2, beside the configured 0
    // and 1. The first commit takes it and the second finds none.
    sc["controllers"][0]["limits"]["maxLDs"] = 3;
    sc["controllers"][0]["heldTargetIds"] = Json::array();
    SimHost host(sc);
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        std::unique_ptr<UnCfgdVdOnFreshPd> one = makeRequest(rm, {RAID_0, {{2}}, 2000000, nullptr});
        const int first = rm->commitConfig(*one);
        // Takes the snapshot again, so that the second request is made against the configuration
        // that now has three virtual drives.
        rm->initialize();
        // Every id below the limit is taken now.
        std::unique_ptr<UnCfgdVdOnFreshPd> two = makeRequest(rm, {RAID_0, {{3}}, 2000000, nullptr});
        const int second = rm->commitConfig(*two);
        return str(first) + " " + str(second);
    }),
              "0 -1");
    EXPECT_EQ(host.dcmds(KX_DCMD_CFG_ADD).size(), 1u);
}

TEST(NewVdCommit, FreeSpaceOfADiskGroupTakesTheNextSegment) {
    Json sc = fixture(kFreeDrives);
    // The disk group's second virtual drive is gone: the rest of it is free.
    sc["controllers"][0]["virtualDrives"].erase(1);
    SimHost host(sc);
    EXPECT_EQ(host.run([] {
        useCaps(Caps{});
        int status = 0;
        RaidManager* rm = snapshot(&status);
        DgList* groups = nullptr;
        if (rm->getDgList(&groups) != 0 || !groups || groups->getCount() != 1)
            return std::string("no disk group");
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> req(
            UnCfgdVdOnFreeSpOnPd::create(rm->getController(), groups->get(0)));
        RaidLevelList* levels = nullptr;
        // The list is the caller's and is deleted unused. The test sets no level itself, and the
        // built record comes out with prl 1.
        req->getConfigurableRaidLevelList(&levels, false);
        delete levels;
        ArraySpaceInfoList* segments = nullptr;
        if (req->getConfigurableFreeSpaceList(&segments) != 0 || !segments ||
            segments->getCount() == 0)
            return std::string("no free segment");
        // Lends the request a segment of the list, so the segments must last until the commit is
        // done and are deleted after it.
        req->setArrSpaceInfo(segments->get(0));
        req->setStrpSz(STRP_SZ_64K);
        // No drives are named, as they come with the disk group. The result [0 1000000000 4000000]
        // is array 0 from block 1000000000, where the remaining virtual drive ends, with 4000000
        // blocks on each half of the mirror. Target id 1 is the one the erased virtual drive left
        // free.
        req->setSize(4000000);
        std::unique_ptr<U8[]> rec;
        const int built = capData()->fillWrCfgStructForFreeSpOnPds(*req, rec);
        const std::string layout =
            built == 0 ? ldText(reinterpret_cast<KX_CONFIG_DATA*>(rec.get()), 0) : "";
        status = rm->commitConfig(*req);
        for (U16 i = 0; i < segments->getCount(); ++i)
            delete segments->get(i);
        delete segments;
        return str(built) + " " + layout + " / " + str(status);
    }),
              "0 tid 1 prl 1 rlq 0 srl 0 nd 2 depth 1 [0 1000000000 4000000] / 0");
    const Json state = host.state()["controllers"][0];
    EXPECT_EQ(state["diskGroups"].size(), 1u) << "no new disk group";
    EXPECT_EQ(state["virtualDrives"].back()["diskGroup"], 0);
    EXPECT_EQ(host.run([] { return readBack(1); }),
              "tid 1 prl 1 rlq 0 srl 0 nd 2 depth 1 [0 1000000000 4000000] state 3");
}
