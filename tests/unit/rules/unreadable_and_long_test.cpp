// The rules over drives whose answers can't be read, which never make a yes,
// and over lists longer than 255 entries, which are walked to their end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libmods/RaidLib/RaidElem/Array.h"
#include "tests/unit/builders/FakeElements.h"
#include "tests/unit/rules/SnapshotHost.h"

using namespace snaptest;

namespace {

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

}  // namespace

TEST(UnreadableDrives, KindCountsAsSolidStateSataButPairsWithNothing) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        auto* rm = dynamic_cast<SnapShotRaidManager*>(snapshot());
        if (!rm)
            return std::string("no snapshot");
        auto a = fakes::drive(new fakes::UnansweredPd);
        auto b = fakes::drive(new fakes::UnansweredPd);
        // Read, the same kinds would pair.
        auto c = fakes::drive(new fakes::PartlyReadablePd({{}, {}, 3, 1, {}, {}}));
        auto d = fakes::drive(new fakes::PartlyReadablePd({{}, {}, 3, 1, {}, {}}));
        return join({std::to_string(rm->GetTTableIndex(a.get())),
                     yesNo(rm->IsValidPDPair(a.get(), b.get())),
                     yesNo(rm->IsValidPDPair(c.get(), a.get())),
                     yesNo(rm->IsValidPDPair(c.get(), d.get()))});
    });
    EXPECT_EQ(out, "3 no no yes");
}

TEST(UnreadableDrives, BlockSizesThatCantBeReadAreNotEqual) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        auto member = fakes::drive(new fakes::PartlyReadablePd({{}, {}, 2, 0, {}, {}}));
        auto candidate = fakes::drive(new fakes::PartlyReadablePd({{}, {}, 2, 0, {}, {}}));
        auto readable = fakes::drive(new fakes::PartlyReadablePd({{}, 512, 2, 0, {}, {}}));
        auto readableMember = fakes::drive(new fakes::PartlyReadablePd({{}, 512, 2, 0, {}, {}}));
        PdList unreadable(1);
        unreadable.add(member.get());
        PdList fine(1);
        fine.add(readableMember.get());
        return yesNo(rm->isPDCompatibleWithPDlist(candidate.get(), &unreadable)) + " " +
               yesNo(rm->isPDCompatibleWithPDlist(readable.get(), &fine));
    });
    EXPECT_EQ(out, "no yes");
}

TEST(UnreadableDrives, CopyBackNeedsBothStatesAndSizes) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        // A source whose state reads as nothing would pass for an unconfigured
        // drive of size 0, which an online destination may copy back to.
        std::unique_ptr<Array> arr(
            static_cast<Array*>(ArrayHmg::create(new fakes::ArrayRecord(2000000), nullptr)));
        auto source = fakes::drive(new fakes::UnansweredPd);
        source->assignArray(arr.get());
        arr->assignPd(source.get());
        auto online = fakes::drive(new fakes::PartlyReadablePd({{}, 512, 2, 0, 24, true}));
        bool valid = true;
        const int status = rm->isValidCpyBackPair(source.get(), online.get(), &valid);
        return std::to_string(status) + " " + yesNo(valid);
    });
    EXPECT_EQ(out, "0 no");
}

TEST(LongLists, AreWalkedToTheirEnd) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        PhysicalDevice* sas = rm ? rm->getPd(3) : nullptr;
        PhysicalDevice* other = rm ? rm->getPd(8) : nullptr;  // 4096-byte blocks
        if (!sas || !other)
            return std::string("no drives");
        // Only the last of 300 members doesn't fit.
        PdList members(4);
        for (int i = 0; i < 299; ++i)
            members.add(sas);
        members.add(other);
        // A span of 256 drives is no empty span.
        PdList wide(4);
        for (int i = 0; i < 256; ++i)
            wide.add(sas);
        PdList narrow(1);
        narrow.add(sas);
        PdListList spans(4);
        spans.add(&wide);
        spans.add(&narrow);
        DiskGroup* dg = nullptr;
        return yesNo(rm->isPDCompatibleWithPDlist(sas, &members)) + " " +
               std::to_string(rm->getDgFromPds(&spans, &dg, 255));
    });
    EXPECT_EQ(out, "no 3");
}
