// Where a drive stands in the configuration snapshot: its disk group, span
// and arm, its virtual drive and the disk groups it is a dedicated spare for.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/unit/elements/ElementsHarness.h"

namespace {

using elemtest::Json;

// Drive 15 serves the RAID 1 disk group (the second) alone.
Json dedicatedSpareHost() {
    elemtest::SimHost builtIn(Json{});
    builtIn.run([] { return std::string(elemtest::firstController() ? "" : "none"); });
    Json state = builtIn.state();
    state.erase("faults");
    state["controllers"][0]["spares"] = Json::parse(R"([{"drive": 15, "dedicatedTo": [1]}])");
    return state;
}

// One line per drive, asked in the order given, all in one snapshot.
std::string relationsText(const std::vector<U16>& ids) {
    elemtest::SimHost host(dedicatedSpareHost());
    return host.run([ids] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        std::ostringstream text;
        for (U16 id : ids) {
            PdDataOxu pd(ctrl, new PdIdOxu(255, 255, id, 0xFFFF));
            U8 dg = 99, span = 99, arm = 99;
            bool shown = false;
            const int found = pd.getPdConfigInfo(&dg, &span, &arm, &shown);
            VirtualDisk* vd = nullptr;
            const int vdStatus = pd.getPdVdConfig(&vd);
            VdId* vdId = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
            ArrayList<unsigned char> groups(4);
            const int dgStatus = pd.getDedicatedDGList(&groups);
            PhysicalDevice* partner = nullptr;
            text << id << ": " << found << " dg " << int(dg) << " span " << int(span) << " arm "
                 << int(arm) << " shown " << shown << " vd " << vdStatus << "/"
                 << (vdId ? int(vdId->getTargetId()) : -1) << " dedicated " << dgStatus << "/";
            for (U16 i = 0; i < groups.getCount(); ++i)
                text << int(groups.get(i));
            text << " partner " << pd.getCpyBkPartnerPD(&partner) << "\n";
        }
        return text.str();
    });
}

TEST(PdRelations, PositionVirtualDriveAndDedicatedGroups) {
    EXPECT_EQ(relationsText({9, 14, 15}),
              "9: 0 dg 0 span 0 arm 1 shown 1 vd 0/0 dedicated 0/ partner -1\n"
              "14: 0 dg 1 span 0 arm 1 shown 1 vd 0/1 dedicated 0/ partner -1\n"
              "15: 255 dg 2 span 1 arm 2 shown 1 vd -1/-1 dedicated 0/1 partner -1\n");
}

// The topology walk is kept with the snapshot: a drive outside every disk
// group asked first walks it to its end, and the drives asked after it are
// still placed where a walk of their own would place them.
TEST(PdRelations, PositionsDoNotDependOnTheOrderAsked) {
    EXPECT_EQ(relationsText({15, 14, 9, 14}),
              "15: 255 dg 2 span 1 arm 2 shown 1 vd -1/-1 dedicated 0/1 partner -1\n"
              "14: 0 dg 1 span 0 arm 1 shown 1 vd 0/1 dedicated 0/ partner -1\n"
              "9: 0 dg 0 span 0 arm 1 shown 1 vd 0/0 dedicated 0/ partner -1\n"
              "14: 0 dg 1 span 0 arm 1 shown 1 vd 0/1 dedicated 0/ partner -1\n");
}

}  // namespace

// The flash health record is read once per drive object: an SSD has one, a
// hard disk or an enclosure has none, and an unknown drive is refused.
TEST(PdRelations, ServiceabilityComesFromTheDffRecord) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        std::ostringstream text;
        for (U16 id : {8, 10, 200, 252}) {
            PdDataOxu pd(ctrl, new PdIdOxu(255, 255, id, 0xFFFF));
            bool serviceable = true;
            const int first = pd.isPdServiceable(&serviceable);
            const int again = pd.isPdServiceable(&serviceable);
            text << id << ": " << first << "/" << again << " " << serviceable << "\n";
        }
        return text.str();
    });
    EXPECT_EQ(out, "8: 38/38 1\n10: 0/0 1\n200: 12/12 1\n252: 38/38 1\n");
    // Only the SSD's record is held; the refusals are asked again.
    EXPECT_EQ(host.dcmds(0x02020100).size(), 7u);
}
