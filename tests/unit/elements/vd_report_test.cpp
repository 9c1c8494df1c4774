// The virtual-drive rows (ordinary and foreign), their legends and the
// single-drive volume legends, on the simulator's built-in host and on
// scenarios of each RAID level, degraded and offline drives, and on records
// shaped to reach the rarer columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/Golden.h"
#include "tests/unit/elements/ElementsHarness.h"
#include "tests/unit/elements/ReportText.h"

namespace {

using elemtest::Json;

using elemtest::legacyText;

// The member values of a row joined by "|", texts as they are.
std::string cells(const json::Object& row) {
    // Each member must be a json::String, because the cast is not checked. An empty value further
    // along still gets its bar, so the columns can be counted afterwards; only ahead of the first
    // non-empty value is no bar written.
    std::string text;
    for (json::Object::const_iterator it = row.Begin(); it != row.End(); ++it) {
        if (!text.empty())
            text += "|";
        text += static_cast<const json::String&>(it->element).Value();
    }
    return text;
}

// Builds the snapshot once and reuses it. A failed initialize() leaves `built` false, so this call
// returns null and the next one tries again. The flag is one per process and not one per
// controller, which suits the tests: each body runs in a child and uses the first controller.
RaidManager* managerOf(Controller* ctrl) {
    RaidManager* manager = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
    static bool built = false;
    if (manager && !built)
        built = manager->initialize() == 0;
    return built ? manager : nullptr;
}

// Every virtual drive of the first controller's snapshot, in its order.
std::vector<VirtualDisk*> snapshotVds(Controller* ctrl) {
    // A snapshot that cannot be built, a failing list call and a null list all give an empty
    // vector, so callers test for empty() before they touch element 0. The pointers are borrowed
    // from the list and no caller deletes them.
    std::vector<VirtualDisk*> out;
    RaidManager* manager = managerOf(ctrl);
    VdList* vds = nullptr;
    if (manager && manager->getVdList(&vds) == 0 && vds)
        for (U16 i = 0; i < vds->getCount(); ++i)
            out.push_back(vds->get(i));
    return out;
}

// The rows of every virtual drive with the legend under them, as a VD table
// prints them.
std::string rowsReport(const Json& scenario, bool oem) {
    elemtest::SimHost host(scenario);
    return host.run([&] {
        // Set inside the body, so the flag is in force while rows and legends are made, yet the
        // change stays in the child and does not reach the next scenario.
        isOEMzr = oem;
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        json::Array rows;
        std::string statuses = "status";
        for (VirtualDisk* vd : snapshotVds(ctrl)) {
            json::Object row;
            // The row is inserted whatever its status. A drive that fails halfway therefore shows
            // both in the status line and in the table, with the columns it got before the
            // failure.
            statuses += " " + std::to_string(vd->getVdInfo(row));
            rows.Insert(row);
        }
        json::Object result;
        result["VD LIST"] = rows;
        // The legend is asked of the first drive, so a host without drives gets an empty message.
        // The manager is already built here, and walking the list again does not initialize it a
        // second time.
        result["Legacy Message"] = json::String(snapshotVds(ctrl).empty()
                                                    ? std::string()
                                                    : snapshotVds(ctrl)[0]->getLegends(0));
        return statuses + "\n" + legacyText(result);
    });
}

// Records of a drive shaped by a case: parameters and properties of a
// configuration entry, held by a data object that is not in the snapshot.
struct Shape {
    // Left alone, the fields give "RAID0|Optl|RW|Yes|RWBD|N", so a case sets only what it is
    // about. In the cache byte 0x01 is write back, 0x04 read ahead and 0x08 read adaptive; the
    // default 0x05 is thus write back with read ahead, printed as RWB.
    U8 prl = 0;
    U8 spanDepth = 1;
    U8 state = KX_LD_STATE_OPTIMAL;
    U8 access = KX_LD_ACCESS_RW;
    U8 consistent = 1;
    U8 cache = 0x05;
    bool badBbu = false;
    U8 sscdType = 0;
    bool epd = false;
};

// Both parts are handed to a data object by address. Users declare the Records ahead of the data
// object, so it is destroyed later and the addresses hold for the object's whole life.
struct Records {
    KX_LD_PARAMETERS params;
    KX_LD_PROPERTIES props;
};

Records recordsOf(const Shape& s, U16 targetId) {
    Records r;
    // Clearing first gives a known zero to each field that is not set below.
    // VolumeEncryptionWording builds on this when it changes encryptionType alone.
    std::memset(&r, 0, sizeof(r));
    r.params.PRL = s.prl;
    r.params.spanDepth = s.spanDepth;
    // The count stays at two for every shape. The spanned RAID 5 case still reads RAID50, because
    // level 5 and a span depth of 2 decide the type there and the number of drives does not.
    r.params.numDrives = 2;
    r.params.state = s.state;
    r.params.currentAccessPolicy = s.access;
    r.params.isConsistent = s.consistent;
    r.params.SSCDType = s.sscdType;
    r.params.characteristics.isEPD = s.epd ? 1 : 0;
    // The field takes eight bits, so an id above 255 would be cut; the cases use id 0.
    r.props.ldRef.targetId = static_cast<U8>(targetId);
    // A bad energy pack is one more bit on top of the policy: cache 0x01 becomes 0x11. A shape
    // whose cache is already 0x11 is not changed by it.
    r.props.currentCachePolicy = static_cast<U8>(s.cache | (s.badBbu ? 0x10 : 0));
    std::strcpy(r.props.name, "shaped");
    return r;
}

// The foreign row of target id 0 of the built-in host, held with the shaped
// records ("status: cells").
std::string foreignRow(const elemtest::SimHost& host, const Shape& shape) {
    return host.run([&] {
        Controller* ctrl = elemtest::firstController();
        // The snapshot has to exist before the row is made, although the data object is not part
        // of it. The text returned on failure does not start with "0: ", so the caller's status
        // check reports it.
        if (!managerOf(ctrl))
            return std::string("no snapshot");
        Records r = recordsOf(shape, 0);
        // The id object names target 0, the same id that recordsOf writes into the properties.
        // Records and foreign mark are both in place before the row is requested, so the row is
        // made from the shaped values.
        VdDataOxu data(ctrl, new VdIdOxu(0, 0, 1));
        data.setKxLdParameters(&r.params);
        data.setKxLdProperties(&r.props);
        data.markVdForeign();
        json::Object row;
        const int status = data.getForeignVdInfo(row);
        return std::to_string(status) + ": " + cells(row);
    });
}

struct ShapeCase {
    const char* what;
    Shape shape;
    const char* want;  // TYPE|State|Access|Consist|Cache and the EPD column
};

std::string typeToCache(const std::string& row) {
    // "DG/VD|TYPE|State|Access|Consist|Cache|Amb|sCC|Size|Name|EPD"
    std::vector<std::string> parts;
    // The loop takes the piece in front of each bar and the line after it takes the rest. Ten bars
    // thus give eleven parts, and an empty cell gives an empty part instead of shifting the
    // others.
    size_t start = 0;
    for (size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(row.substr(start, bar - start));
    parts.push_back(row.substr(start));
    // With another number of columns the fixed indexes below would pick the wrong cells or run
    // past the end. Returning the whole row makes the comparison fail and shows what was printed.
    if (parts.size() != 11)
        return "columns: " + row;
    return parts[1] + "|" + parts[2] + "|" + parts[3] + "|" + parts[4] + "|" + parts[5] + "|" +
           parts[10];
}

TEST(VdReport, ForeignRowColumnsFromTheRecords) {
    // Each case starts from a fresh Shape, so a field changed for one case cannot carry over into
    // another.
    auto shape = [](std::function<void(Shape&)> f) {
        Shape s;
        f(s);
        return s;
    };
    // Codes without wording of their own still fill their cell: level 3 gives a bare RAID, state 7
    // gives Optl and access code 1 gives RW. In the cache column 0x0D reads like 0x05, so the
    // adaptive bit adds nothing to read ahead, and alone (0x08) it counts as no read ahead with
    // write through, NRWT. Going from 0x05 to 0x65 changes only the last letter, D to C.
    const ShapeCase cases[] = {
        {"defaults", shape([](Shape&) {}), "RAID0|Optl|RW|Yes|RWBD|N"},
        {"level code outside the table", shape([](Shape& s) { s.prl = 3; }), "RAID|Optl|RW|Yes|RWBD|N"},
        {"spanned RAID 5", shape([](Shape& s) { s.prl = 5; s.spanDepth = 2; }),
         "RAID50|Optl|RW|Yes|RWBD|N"},
        {"elastic SSD cache", shape([](Shape& s) { s.prl = 1; s.sscdType = 2; }),
         "R1-EC|Optl|RW|Yes|RWBD|N"},
        {"simple SSD cache at level 0", shape([](Shape& s) { s.sscdType = 1; }),
         "Amb0|Optl|RW|Yes|RWBD|N"},
        {"offline", shape([](Shape& s) { s.state = 0; }), "RAID0|OfLn|RW|Yes|RWBD|N"},
        {"partially degraded", shape([](Shape& s) { s.state = 1; }), "RAID0|Pdgd|RW|Yes|RWBD|N"},
        {"degraded", shape([](Shape& s) { s.state = 2; }), "RAID0|Dgrd|RW|Yes|RWBD|N"},
        {"state 7", shape([](Shape& s) { s.state = 7; }), "RAID0|Optl|RW|Yes|RWBD|N"},
        {"read only", shape([](Shape& s) { s.access = 2; }), "RAID0|Optl|RO|Yes|RWBD|N"},
        {"blocked", shape([](Shape& s) { s.access = 3; }), "RAID0|Optl|B|Yes|RWBD|N"},
        {"transport ready", shape([](Shape& s) { s.access = 14; }), "RAID0|Optl|TRANS|Yes|RWBD|N"},
        {"hidden", shape([](Shape& s) { s.access = 15; }), "RAID0|Optl|HD|Yes|RWBD|N"},
        {"access code 1", shape([](Shape& s) { s.access = 1; }), "RAID0|Optl|RW|Yes|RWBD|N"},
        {"not consistent", shape([](Shape& s) { s.consistent = 0; }), "RAID0|Optl|RW|No|RWBD|N"},
        {"cache 0x65", shape([](Shape& s) { s.cache = 0x65; }), "RAID0|Optl|RW|Yes|RWBC|N"},
        {"read adaptive alone", shape([](Shape& s) { s.cache = 0x08; }),
         "RAID0|Optl|RW|Yes|NRWTD|N"},
        {"write back, read ahead and adaptive", shape([](Shape& s) { s.cache = 0x0D; }),
         "RAID0|Optl|RW|Yes|RWBD|N"},
        {"write back on a bad energy pack", shape([](Shape& s) { s.cache = 0x01; s.badBbu = true; }),
         "RAID0|Optl|RW|Yes|NRAWBD|N"},
        {"EPD volume", shape([](Shape& s) { s.epd = true; }), "RAID0|Optl|RW|Yes|RWBD|Y"},
    };
    for (const ShapeCase& c : cases) {
        elemtest::SimHost host(Json{});
        const std::string out = foreignRow(host, c.shape);
        EXPECT_EQ(out.substr(0, 3), "0: ") << c.what << ": " << out;
        // The status is cut off before the cells are split. If the text holds no ": ", npos + 2
        // wraps round to 1, so substr stays inside the text and typeToCache answers with its
        // "columns:" form.
        EXPECT_EQ(typeToCache(out.substr(out.find(": ") + 2)), c.want) << c.what;
    }
}

// The built-in host as the simulator saves it, changed by `change`.
Json builtInWith(const std::function<void(Json&)>& change) {
    // The host is run once so that state() is read after a child has opened the controller. The
    // text the run returns is not looked at here.
    elemtest::SimHost builtIn(Json{});
    builtIn.run([] { return std::string(elemtest::firstController() ? "" : "no controller"); });
    Json state = builtIn.state();
    // Fault entries of the saved state are dropped before the change is applied, so a scenario
    // made from it starts with no failures of its own.
    state.erase("faults");
    change(state);
    return state;
}

// The same policy byte as in the bad energy pack case, 0x11, is worded by the controller's oem
// code: NRAWBD on the built-in host, NRFWBD once the code is 2.
TEST(VdReport, ForcedWriteBackWordingOnOemCodeTwo) {
    const Json oem2 = builtInWith([](Json& s) { s["controllers"][0]["oem"] = 2; });
    elemtest::SimHost host(oem2);
    Shape s;
    s.cache = 0x11;
    s.badBbu = true;
    const std::string out = foreignRow(host, s);
    EXPECT_EQ(typeToCache(out.substr(out.find(": ") + 2)), "RAID0|Optl|RW|Yes|NRFWBD|N") << out;

    const std::string legends = host.run([] {
        // Legends are asked for without a controller; a null one is enough for these calls.
        VdDataOxu data(nullptr, new VdIdOxu(0, 0, 1));
        return data.getLegends(2) + "--\n" + data.getLegends(3);
    });
    // The two variants order their entries differently. This pattern has Amb before Rec, while the
    // last pattern starts at the "--" separator and so pins the beginning of variant 3, where Rec
    // comes before Amb.
    EXPECT_NE(legends.find("Amb=Ambertide|Rec=Recovery|OfLn=OffLine"), std::string::npos);
    EXPECT_NE(legends.find("FWB=Force WriteBack|WT=WriteThrough"), std::string::npos);
    EXPECT_NE(legends.find("--\nVD=Virtual Drive| DG=Drive Group|Rec=Recovery\n"
                           "Amb=Ambertide|OfLn=OffLine|"),
              std::string::npos);
}

TEST(VdReport, LegendVariants) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        VdDataOxu data(nullptr, new VdIdOxu(0, 0, 1));
        std::string text;
        // One object answers under both settings of the flag, plain wording first. The order of
        // the calls is the order of the text in the golden file, so moving a call changes the
        // expected file. The headings read "oem 0" and "oem 1", as to_string turns the bool into a
        // number.
        for (bool oem : {false, true}) {
            isOEMzr = oem;
            text += "== oem " + std::to_string(oem) + "\n" + data.getLegends(0) + data.getLegends(2);
            text += data.getEPDLegends(true) + data.getEPDLegends(false);
        }
        return text;
    });
    EXPECT_FIXTURE_GOLDEN("vd/legends.txt", out);
}

// Rows whose requests the firmware fails: what is kept and what is returned.
struct FaultCase {
    // `faults` is a JSON array given to the simulator. The form of `want` depends on the test that
    // reads it: a status with cells or column names for rows, or two statuses with a section count
    // for volumes.
    const char* what;
    const char* faults;
    const char* want;
};

TEST(VdReport, FailedStepsEndTheRowWithTheirWholeStatus) {
    // The three faults end differently. Without the personality there is no column at all; without
    // the schedule the row is complete, returns 0 and shows a dash under sCC; the failed
    // properties read leaves the five columns set before it. Status 256 shows that the whole
    // number is returned: cut to one byte it would be 0 and look like success.
    const FaultCase cases[] = {
        {"personality read fails", R"([{"opcode": "0x010E8481", "status": 3}])", "3: "},
        {"schedule read fails: sCC dash, row complete",
         R"([{"opcode": "0x01140200", "status": 3}])", "0: sCC=-"},
        {"second properties read fails with a wide status",
         R"([{"opcode": "0x03020000", "call": 1, "status": 256}])", "256: DG/VD,TYPE,State,Access,Consist"},
    };
    for (const FaultCase& c : cases) {
        elemtest::SimHost host(Json{});
        // Faults are set before the body runs, so they are in force while the snapshot is built as
        // well. An opcode the snapshot needs would end the case in "no virtual drive" instead of
        // reaching the row.
        host.setFaults(Json::parse(c.faults));
        const std::string out = host.run([] {
            Controller* ctrl = elemtest::firstController();
            std::vector<VirtualDisk*> vds = snapshotVds(ctrl);
            if (vds.empty())
                return std::string("no virtual drive");
            json::Object row;
            const int status = vds[0]->getVdInfo(row);
            std::string text = std::to_string(status) + ": ";
            // A complete row is judged by its sCC cell alone, since its other columns are covered
            // by the golden files. A failed row is judged by which columns it had gained, in their
            // order.
            if (status == 0) {
                text += "sCC=" + static_cast<const json::String&>(
                                     static_cast<const json::Object&>(row)["sCC"])
                                     .Value();
                return text;
            }
            std::string names;
            for (json::Object::const_iterator it = row.Begin(); it != row.End(); ++it)
                names += (names.empty() ? "" : ",") + it->name;
            return text + names;
        });
        EXPECT_EQ(out, c.want) << c.what;
    }
}

}  // namespace

namespace {

// Each virtual drive's volume row and detailed report: "status" lines, then
// the rows under the EPD legend, then the reports.
std::string volumeReports(const Json& scenario, bool oem) {
    elemtest::SimHost host(scenario);
    return host.run([&] {
        isOEMzr = oem;
        Controller* ctrl = elemtest::firstController();
        std::vector<VirtualDisk*> vds = snapshotVds(ctrl);
        if (vds.empty())
            return std::string("no virtual drive");
        json::Array rows;
        // One object collects the reports of all drives, while each drive gets a row of its own.
        // The pair "0/0" in the status line is one drive's row status followed by its report
        // status.
        json::Object details;
        std::string statuses = "status";
        for (VirtualDisk* vd : vds) {
            json::Object row;
            statuses += " " + std::to_string(vd->getVdEPDInfo(row));
            rows.Insert(row);
            statuses += "/" + std::to_string(vd->getJbodDetldInfo(details));
        }
        json::Object table;
        table["EPD LIST"] = rows;
        table["Legacy Message"] = json::String(vds[0]->getEPDLegends(true));
        return statuses + "\n" + legacyText(table) + legacyText(details);
    });
}

TEST(VdReport, FailedVolumeReadsEndRowAndReport) {
    // The expected text is row status, column names, report status and number of report sections.
    // A drive the firmware does not know gives -1 instead of the firmware's 12 and keeps its ID
    // column. The wide status 256 comes back unchanged with no columns, which leaves two spaces in
    // a row. Neither failure adds a section to the report.
    const FaultCase cases[] = {
        // The drive's record cannot be read: the firmware no longer knows it.
        {"volume's drive missing", R"([{"opcode": "0x02020000", "status": 12}])", "-1 ID, -1 0"},
        {"volume information read fails", R"([{"opcode": "0x03020000", "status": 256}])",
         "256  256 0"},
    };
    for (const FaultCase& c : cases) {
        elemtest::SimHost host(elemtest::fixture("vd/single_drive_volumes.json"));
        host.setFaults(Json::parse(c.faults));
        const std::string out = host.run([] {
            std::vector<VirtualDisk*> vds = snapshotVds(elemtest::firstController());
            if (vds.empty())
                return std::string("no virtual drive");
            json::Object row, details;
            const int rowStatus = vds[0]->getVdEPDInfo(row);
            const int detailStatus = vds[0]->getJbodDetldInfo(details);
            std::string names;
            for (json::Object::const_iterator it = row.Begin(); it != row.End(); ++it)
                names += it->name + ",";
            return std::to_string(rowStatus) + " " + names + " " + std::to_string(detailStatus) +
                   " " + std::to_string(details.Size());
        });
        EXPECT_EQ(out, c.want) << c.what;
    }
}

TEST(VdReport, VolumeEncryptionWording) {
    // Code 3 has no wording and must give an empty text while the report still succeeds with
    // status 0.
    const std::pair<U8, const char*> cases[] = {
        {0, "None"}, {1, "FDE"}, {2, "Controller Based"}, {3, ""}};
    for (const auto& c : cases) {
        elemtest::SimHost host(elemtest::fixture("vd/single_drive_volumes.json"));
        const U8 type = c.first;
        const std::string out = host.run([type] {
            Controller* ctrl = elemtest::firstController();
            if (!managerOf(ctrl))
                return std::string("no snapshot");
            Records r = recordsOf(Shape(), 0);
            // Changed before the records are handed over, so the data object meets the finished
            // values however it holds them.
            r.params.encryptionType = type;
            VdDataOxu data(ctrl, new VdIdOxu(0, 0, 1));
            data.setKxLdParameters(&r.params);
            data.setKxLdProperties(&r.props);
            data.markVdForeign();
            json::Object details;
            const int status = data.getJbodDetldInfo(details);
            // The section name contains the drive's location, so it is tied to the fixture. If
            // target id 0 moves to another slot there, this key has to follow.
            const json::Object& props = static_cast<const json::Object&>(
                static_cast<const json::Object&>(details)["JBOD /c255/e252/s4 Properties"]);
            return std::to_string(status) + " " +
                   static_cast<const json::String&>(props["Encryption"]).Value();
        });
        // The type is printed as an int because a U8 would be streamed as a character, which is
        // unreadable for codes 0 to 3.
        EXPECT_EQ(out, std::string("0 ") + c.second) << int(type);
    }
}

}  // namespace

namespace {

// The detailed report of every virtual drive, each under its status.
std::string detailReports(const Json& scenario, bool oem) {
    elemtest::SimHost host(scenario);
    return host.run([&] {
        isOEMzr = oem;
        std::vector<VirtualDisk*> vds = snapshotVds(elemtest::firstController());
        std::string out;
        for (VirtualDisk* vd : vds) {
            // Each drive gets its own report object, so its sections print directly under its own
            // status. A failed report is printed too, with whatever it holds.
            json::Object report;
            const int status = vd->getVdDetldInfo(report);
            out += "status " + std::to_string(status) + "\n" + legacyText(report);
        }
        return out.empty() ? std::string("no virtual drive") : out;
    });
}

// The property lines of target id 0's report: "status: key=value|...".
std::string detailLinesOf(const elemtest::SimHost& host) {
    return host.run([] {
        std::vector<VirtualDisk*> vds = snapshotVds(elemtest::firstController());
        if (vds.empty())
            return std::string("no virtual drive");
        json::Object report;
        const int status = vds[0]->getVdDetldInfo(report);
        std::string out = std::to_string(status) + ":";
        // A report that failed early may have no property section. The section count is then
        // returned in its place, which tells an empty report from one that has other sections.
        json::Object::const_iterator props = report.Find("VD0 Properties");
        if (props == report.End())
            return out + " no properties (" + std::to_string(report.Size()) + " sections)";
        const json::Object& lines = static_cast<const json::Object&>(props->element);
        for (json::Object::const_iterator it = lines.Begin(); it != lines.End(); ++it) {
            // Entries are separated by a space and most are names only, so a test does not depend
            // on values it is not about. Only the three names below are cast to json::String and
            // shown with their text.
            out += " " + it->name;
            if (it->name == "VD GUID" || it->name == "Host Access Policy" ||
                it->name == "Peer Has Access")
                out += "=" + static_cast<const json::String&>(it->element).Value();
        }
        return out;
    });
}

TEST(VdReport, PairedControllerNamesAccessAndWholeGuid) {
    const Json paired = builtInWith([](Json& s) {
        s["controllers"][0]["highAvailability"] = Json{{"maxNodes", 2}};
        // Target id 1 is listed first on purpose of the check: a lookup by position would give
        // drive 0 the all-zero GUID, while a lookup by target id gives it the second entry.
        s["controllers"][0]["vdGuids"] = Json::parse(
            R"([{"targetId": 1, "guid": "000000000000000000000000000000000000000000000000"},
                {"targetId": 0, "guid": "01ff2a0000000000000000000000000000000000ffffffff"}])");
    });
    elemtest::SimHost host(paired);
    const std::string out = detailLinesOf(host);
    // 01 FF 2A, seventeen zero bytes, four FF bytes: every byte is kept.
    EXPECT_NE(out.find(" Host Access Policy=Shared Peer Has Access=YES VD GUID=01ff2a" +
                       std::string(34, '0') + "ffffffff "),
              std::string::npos)
        << out;
    EXPECT_EQ(host.dcmds(KX_DCMD_LD_GET_GUID_LIST).size(), 2u);

    // A host that is not paired prints neither the access lines nor a GUID, and the firmware is
    // not even asked for the GUID list.
    elemtest::SimHost single(Json{});
    const std::string alone = detailLinesOf(single);
    EXPECT_EQ(alone.find("Host Access Policy"), std::string::npos) << alone;
    EXPECT_EQ(alone.find("VD GUID"), std::string::npos) << alone;
    EXPECT_TRUE(single.dcmds(KX_DCMD_LD_GET_GUID_LIST).empty());
}

TEST(VdReport, FailedDefaultsReadStillCompletesTheReport) {
    elemtest::SimHost host(Json{});
    host.setFaults(Json::parse(R"([{"opcode": "0x010E0201", "status": 256}])"));
    const std::string out = detailLinesOf(host);
    // The failure is reported in the returned status but does not stop the report. Lines that need
    // the defaults, such as "Emulation type" and "Cachebypass", are left out, while a property
    // that does not need them is still there.
    EXPECT_EQ(out.substr(0, 4), "256:") << out;
    EXPECT_NE(out.find(" Is LD Ready for OS Requests"), std::string::npos) << out;
    EXPECT_EQ(out.find("Emulation type"), std::string::npos) << out;
    EXPECT_EQ(out.find("Cachebypass"), std::string::npos) << out;
}

TEST(VdReport, FailedRowAddsNoSection) {
    elemtest::SimHost host(Json{});
    host.setFaults(Json::parse(R"([{"opcode": "0x010E8481", "status": 3}])"));
    // The detailed report starts from the drive's row. The fault that stops getVdInfo with 3 and
    // no columns stops the report with the same status, before a section is added.
    EXPECT_EQ(detailLinesOf(host), "3: no properties (0 sections)");
}

}  // namespace

namespace {

struct GoldenCase {
    const char* fixture;  // empty: the built-in host
    bool oem;
    // A plain function pointer, so a further report function must take the scenario and the flag
    // in this form and return its text.
    std::string (*report)(const Json& scenario, bool oem);
    const char* golden;
};

TEST(VdReport, ReportsMatchGoldenFiles) {
    const char* levels = "config/raid_levels.json";
    const char* degraded = "config/missing_member_and_array.json";
    const char* volumes = "vd/single_drive_volumes.json";
    const GoldenCase cases[] = {
        {"", false, rowsReport, "vd/rows_builtin.txt"},
        {levels, false, rowsReport, "vd/rows_raid_levels.txt"},
        {levels, true, rowsReport, "vd/rows_raid_levels_oem.txt"},
        {degraded, false, rowsReport, "vd/rows_degraded.txt"},
        {"config/raid1e_layouts.json", false, rowsReport, "vd/rows_raid1e.txt"},
        {"", false, detailReports, "vd/detail_builtin.txt"},
        {"", true, detailReports, "vd/detail_builtin_oem.txt"},
        {levels, false, detailReports, "vd/detail_raid_levels.txt"},
        {degraded, false, detailReports, "vd/detail_degraded.txt"},
        {volumes, false, volumeReports, "vd/volumes.txt"},
        {volumes, true, volumeReports, "vd/volumes_oem.txt"},
    };
    for (const GoldenCase& c : cases) {
        // An empty fixture name is recognised by its first character being the terminator, and
        // then an empty Json selects the built-in host.
        const Json scenario = *c.fixture ? elemtest::fixture(c.fixture) : Json{};
        EXPECT_FIXTURE_GOLDEN(c.golden, c.report(scenario, c.oem)) << c.golden;
    }
}

}  // namespace

namespace {

TEST(VdReport, RunningConsistencyCheckIsTheActiveOperation) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        std::vector<VirtualDisk*> vds = snapshotVds(elemtest::firstController());
        if (vds.empty())
            return std::string("no virtual drive");
        // The check is started on the same drive and in the same child that makes the report, and
        // before it, so the report finds it running.
        const int started = vds[0]->startCc();
        json::Object report;
        const int status = vds[0]->getVdDetldInfo(report);
        json::Object::const_iterator props = report.Find("VD0 Properties");
        if (props == report.End())
            return std::string("no properties");
        const json::Object& lines = static_cast<const json::Object&>(props->element);
        return std::to_string(started) + " " + std::to_string(status) + " " +
               static_cast<const json::String&>(lines["Active Operations"]).Value();
    });
    EXPECT_EQ(out.substr(0, 4), "0 0 ") << out;
    // The first four characters are the two statuses. The next 19 are the operation's name up to
    // the opening bracket; what follows in the bracket is not compared.
    EXPECT_EQ(out.substr(4, 19), "Consistency Check (") << out;
}

}  // namespace
