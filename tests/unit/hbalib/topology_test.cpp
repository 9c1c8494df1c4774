// The topology map of command (1, 6) over the stand-in's fixtures, read
// back by a reader of the map's own layout: from the head to every node and
// back, with what the walk sent (each case in a process of its own: the
// library's exit is final).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItTopology.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/DataPro/QjTopologyRecords.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

// The controller id every map command in these tests carries; it equals the id prefix that
// TestChannel gives its own system record.
constexpr U32 kCtrl = 0x05000000;
// SAS addresses as the fixtures spell them, most significant byte first. kExpander is the expander
// linked straight to the adapter in both default-host.json and cascaded-expanders.json; the other
// two sit below it in the cascaded one. The transcript shows the bytes the other way round, hence
// leHex.
constexpr U64 kExpander = 0x500062B20A5C487FULL;
constexpr U64 kFanout = 0x500062B20A5C4A7FULL;
constexpr U64 kEdge = 0x500062B20A5C4B7FULL;

// TOVRANE_FIXTURES has to expand to a string literal, because it is joined to "/hvk/" by literal
// concatenation at compile time.
std::string fixture(const char* name) { return std::string(TOVRANE_FIXTURES "/hvk/") + name; }

// Brings the library up over one fixture. The session has to exist before QJ_INIT_LIB, and
// topology() is called only after this has found at least one controller. Cases that count
// requests note the transcript's length after this returns, so whatever initialisation sends stays
// out of their counts.
void startFixture(const char* name) {
    startLibraryHost("topology", fixture(name));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_GE(list.count, 1u);
}

// The map's bytes and the status of one command.
struct Topo {
    U32 status = 0;
    // The size the command hands back, which is the map's own size and not the room offered; bytes
    // keeps the full room.
    U32 dataSize = 0;
    std::vector<U8> bytes;
};

// Runs the command once with a buffer of room bytes. The buffer is filled with a non-zero pattern
// first, so a field the library leaves unwritten does not pass for a zero. p.dataSize works both
// ways: it goes in as the room and comes back as the size of the map.
Topo topology(U32 room = QJ_TOPOLOGY_SCRATCH_SIZE, U8 fill = 0xA5) {
    Topo t;
    t.bytes.assign(room, fill);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_GET_TOPOLOGY_INFO;
    p.ctrlId = kCtrl;
    p.pData = t.bytes.data();
    p.dataSize = room;
    t.status = ProcessLibCommandIT(&p);
    t.dataSize = p.dataSize;
    return t;
}

template <typename T>
T at(const std::vector<U8>& b, size_t off) {
    // Copied with memcpy because map offsets need not suit T's alignment: an end device's 8-byte
    // address starts 12 bytes into its node. There is no range check, so off + sizeof(T) must lie
    // within b.
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

// A reader of the map: the nodes in order from the head's end, each
// checked to lie within totalSize; the links of every entry.
struct Node {
    U32 offset;
    U8 type;
    U8 numPhy;
    // Stays 0 for an end device, just as addresses stays empty for an expander, so withAddress can
    // test both fields on any node. A search for address 0 would therefore match every end device.
    U64 address;                 // expanders and switches
    std::vector<U64> addresses;  // end devices
    U16 deviceId = 0;
    U32 bitmap = 0;
};
// One phy entry, from the head or from an expander node: what is attached, which phy at the far
// end, and where the far node lies in the map. head() and phy() fill it by position, so the order
// of these fields matters.
struct Link {
    U8 type;
    U8 phyId;
    U32 offset;
};

struct MapReader {
    std::vector<U8> b;
    U32 totalSize = 0;
    std::map<U32, Node> nodes;

    // Parses the whole map at once, stepping from node to node by each node's size. The checks are
    // EXPECTs because gtest's ASSERT macros cannot be used in a constructor; the loop therefore
    // has to protect itself from bad data.
    explicit MapReader(const std::vector<U8>& bytes) : b(bytes) {
        // The head stores the size in 16 bits; it is widened here so that the offset sums below
        // are done in 32 bits.
        totalSize = at<U16>(b, 2);
        EXPECT_EQ(b[0], QJ_IOC_DEVICE);
        EXPECT_LE(totalSize, b.size());
        EXPECT_LE(b[7], QJ_TOPOLOGY_MAX_HEAD_PHYS);
        // Nodes begin after the full head record, however many of its phy entries b[7] says are in
        // use.
        U32 off = sizeof(QJ_TOPOLOGY_HEAD_NODE_T);
        while (off < totalSize) {
            Node n{off, b[off], b[off + 1], 0, {}};
            U32 size = 0;
            if (n.type == QJ_END_DEVICE) {
                size = sizeof(QJ_TOPOLOGY_END_DEVICE_NODE_T);
                n.deviceId = at<U16>(b, off + 2);
                n.bitmap = at<U32>(b, off + 4);
                EXPECT_GE(n.numPhy, 1);
                EXPECT_LE(n.numPhy, 2) << "an end device records two addresses at most";
                // The record has room for two addresses, 16 bytes apart, at off + 12 and off + 28.
                // The extra bound keeps a bad numPhy from reading into the next node.
                for (U32 i = 0; i < n.numPhy && i < 2; ++i)
                    n.addresses.push_back(at<U64>(b, off + 12 + 16 * i));
            } else {
                EXPECT_TRUE(n.type == 2 || n.type == 3 || n.type == 6) << "node type " << int(n.type) << " at " << off;
                // The size follows from the type, so an unknown type leaves it 0 and the loop
                // would stay on this offset for ever. Leaving early also fails the final check,
                // since off is then still short of totalSize.
                if (n.type != 2 && n.type != 3 && n.type != 6)
                    break;
                EXPECT_GT(n.numPhy, 0);
                n.bitmap = at<U32>(b, off + 4);
                n.address = at<U64>(b, off + 8);
                // An expander node's size varies with its phy count, so a wrong numPhy puts every
                // later node out of step.
                size = qjTopologyExpanderNodeSize(n.numPhy);
            }
            EXPECT_LE(off + size, totalSize) << "node at " << off;
            nodes[off] = n;
            off += size;
        }
        EXPECT_EQ(off, totalSize) << "the nodes fill the map";
    }
    U8 headCount() const { return b[7]; }
    // Entries are 8 bytes each, after the first 8 bytes of the head. Here the phy id comes before
    // the type, the reverse of an expander's entry. For i = 3, e is 32: phy id at 32, type at 33,
    // offset at 34. The caller keeps i below headCount().
    Link head(U32 i) const {
        const U32 e = 8 + 8 * i;
        return {b[e + 1], b[e], at<U16>(b, e + 2)};
    }
    // Entries follow the node's first 16 bytes, with the type first and the offset at byte 4. For
    // phy 12 of a node at 200, e is 200 + 16 + 96 = 312, so the offset is read at 316. An i of
    // numPhy or more would read bytes beyond this node's entries.
    Link phy(const Node& n, U32 i) const {
        const U32 e = n.offset + 16 + 8 * i;
        return {b[e], b[e + 1], at<U16>(b, e + 4)};
    }
    // Every entry's offset lands on a node of its type, or (an entry the
    // walk did not follow) on a node boundary or the end of the map.
    void checkOffsets() const {
        // Tests only that a node starts at the offset; walkDown is what compares the types, for
        // links of type 2 and 3. The end of the map is accepted because an expander may be left
        // out while the entry that names it stays. Types outside 1 to 6 are passed over.
        auto landing = [&](const Link& l, const std::string& where) {
            if (l.type == 2 || l.type == 3 || l.type == 4 || l.type == 5 || l.type == 6) {
                EXPECT_TRUE(nodes.count(l.offset) != 0 || l.offset == totalSize)
                    << where << ": offset " << l.offset << " is no node's";
            } else if (l.type == 1) {
                EXPECT_EQ(l.offset, 0u) << where << ": the adapter is at 0";
            }
        };
        for (U32 i = 0; i < headCount(); ++i)
            landing(head(i), "head phy " + std::to_string(i));
        // End devices are skipped: their numPhy counts addresses, and they have no phy entries to
        // follow.
        for (const auto& [off, n] : nodes)
            if (n.type != QJ_END_DEVICE)
                for (U32 i = 0; i < n.numPhy; ++i)
                    landing(phy(n, i), "node " + std::to_string(off) + " phy " + std::to_string(i));
    }
    // Gives null both for an offset with no node, such as the end of the map, and for an end
    // device; a node of type 6 counts as an expander here. The pointer leads into nodes, so it
    // lasts no longer than this reader.
    const Node* expanderAt(U32 offset) const {
        auto it = nodes.find(offset);
        return it != nodes.end() && it->second.type != QJ_END_DEVICE ? &it->second : nullptr;
    }
    const Node* endDeviceAt(U32 offset) const {
        auto it = nodes.find(offset);
        return it != nodes.end() && it->second.type == QJ_END_DEVICE ? &it->second : nullptr;
    }
    std::vector<const Node*> withAddress(U64 address) const {
        std::vector<const Node*> out;
        for (const auto& [off, n] : nodes) {
            // One flag per node, so a node is listed once even if several of its addresses match.
            // That lets callers take the length of the result as a count of nodes.
            bool has = n.address == address;
            for (U64 a : n.addresses)
                has |= a == address;
            if (has)
                out.push_back(&n);
        }
        return out;
    }
    // Down from the head to every expander, checking that each link to an
    // expander has its way back: the far phy points here, with this phy.
    std::set<U32> walkDown() const {
        std::set<U32> reached;
        std::vector<U32> todo;
        for (U32 i = 0; i < headCount(); ++i) {
            const Link l = head(i);
            // A link to an expander left out of the map gives null here and is skipped without a
            // failure.
            if (const Node* e = (l.type == 2 || l.type == 3) ? expanderAt(l.offset) : nullptr) {
                EXPECT_EQ(e->type, l.type) << "head phy " << i;
                // Tested before phy() is called, because phy() does no range check and would read
                // bytes that belong to another node or lie past the map.
                if (l.phyId >= e->numPhy) {
                    ADD_FAILURE() << "head phy " << i << " reaches phy " << int(l.phyId);
                    continue;
                }
                // The far end of a head link must name the adapter: its type, offset 0, and this
                // head entry's index as the phy.
                const Link back = phy(*e, l.phyId);
                EXPECT_EQ(back.type, QJ_IOC_DEVICE) << "head phy " << i;
                EXPECT_EQ(back.phyId, i);
                EXPECT_EQ(back.offset, 0u);
                todo.push_back(e->offset);
            }
        }
        while (!todo.empty()) {
            const U32 off = todo.back();
            todo.pop_back();
            // An offset can be pushed many times: once for each link of a wide port, and again
            // from a child whose uplink points back to its parent. Only the first visit scans the
            // node, which is what ends the walk on such loops. With four head links to one
            // expander, three of the four entries are dropped here.
            if (!reached.insert(off).second)
                continue;
            const Node& n = nodes.at(off);
            for (U32 j = 0; j < n.numPhy; ++j) {
                const Link l = phy(n, j);
                const Node* e = (l.type == 2 || l.type == 3) ? expanderAt(l.offset) : nullptr;
                if (e == nullptr)
                    continue;
                EXPECT_EQ(e->type, l.type);
                if (l.phyId >= e->numPhy) {
                    ADD_FAILURE() << "phy " << int(l.phyId) << " of a " << int(e->numPhy) << "-phy node";
                    continue;
                }
                // Uplinks are checked here as well as downlinks, since a child's entry for its
                // parent is a link to an expander too.
                const Link back = phy(*e, l.phyId);
                EXPECT_EQ(back.offset, off) << "node " << off << " phy " << j << ": no way back";
                EXPECT_EQ(back.phyId, j);
                EXPECT_EQ(back.type, n.type);
                todo.push_back(e->offset);
            }
        }
        return reached;
    }
};

// The address as the transcript prints it: its bytes in memory order, lowest first on a
// little-endian host. 0x500062B20A5C487F gives the bytes 7F 48 5C 0A B2 62 00 50.
std::string leHex(U64 v) {
    std::vector<U8> b(8);
    std::memcpy(b.data(), &v, 8);
    return hex(b);
}

// Picks the SMP passthrough requests (MPI function 0x1A) that carry REPORT GENERAL (SMP function
// 0x00), in the order sent, starting at transcript position from.
std::vector<Json> reportGenerals(size_t from = 0) {
    return lines({{"kind", "mpi"}, {"function", "0x1A"}, {"smpFunction", "0x00"}}, from);
}

// --- the default host --------------------------------------------------------

void defaultHostMap() {
    startFixture("default-host.json");
    const size_t from = hvksim::transcript().size();
    const Topo t = topology();
    ASSERT_EQ(t.status, 0u);
    MapReader m(t.bytes);
    EXPECT_EQ(t.dataSize, m.totalSize);
    EXPECT_EQ(m.headCount(), 16);
    m.checkOffsets();
    const std::set<U32> reached = m.walkDown();
    // An ASSERT, because the next line dereferences the first element of the set.
    ASSERT_EQ(reached.size(), 1u);
    const Node& exp = m.nodes.at(*reached.begin());
    EXPECT_EQ(exp.address, kExpander);
    EXPECT_EQ(exp.numPhy, 28) << "REPORT GENERAL's phy count";
    EXPECT_EQ(exp.bitmap, U32(QJ_TOPO_SMP_TARGET));
    for (U32 i = 0; i < 4; ++i) {
        EXPECT_EQ(m.head(i).type, QJ_EDGE_EXPANDER_DEVICE);
        EXPECT_EQ(m.head(i).offset, exp.offset) << "a wide port: one node";
    }
    // Drives in slots 0-6 on expander phys 12-18, the SEP on phy 24.
    std::set<U16> ids;
    // Each drive's device id goes into a set, so the size of 8 checked below also proves that no
    // two of them share an id.
    for (U32 j : {12u, 13u, 14u, 15u, 16u, 17u, 18u, 24u}) {
        const Link l = m.phy(exp, j);
        EXPECT_EQ(l.type, QJ_END_DEVICE) << j;
        const Node* d = m.endDeviceAt(l.offset);
        ASSERT_NE(d, nullptr) << j;
        EXPECT_NE(d->deviceId, QJ_TOPOLOGY_NO_DEVICE_ID) << j;
        ids.insert(d->deviceId);
    }
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(m.phy(exp, 19).type, QJ_NO_DEVICE);
    // The SATA drive on phy 8.
    const Link sata = m.head(8);
    EXPECT_EQ(sata.type, QJ_END_DEVICE);
    const Node* d = m.endDeviceAt(sata.offset);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->addresses, std::vector<U64>{0x500062B20A5C4808ULL});
    // Only the SATA bit is compared, so other bits may be set; the expander's bitmap above has to
    // match in full.
    EXPECT_EQ(d->bitmap & QJ_TOPO_SATA_DEVICE, U32(QJ_TOPO_SATA_DEVICE));
    for (U32 i : {4u, 9u, 15u})
        EXPECT_EQ(m.head(i).type, QJ_NO_DEVICE) << i;
    EXPECT_EQ(m.head(4).offset, 0u);

    // One REPORT GENERAL of the whole record (response area, then the
    // request), and one expander page 1 read per phy not reached from the
    // adapter.
    const std::vector<Json> rg = reportGenerals(from);
    ASSERT_EQ(rg.size(), 1u);
    EXPECT_EQ(rg[0]["sasAddress"], leHex(kExpander));
    EXPECT_EQ(rg[0]["port"], 0);
    const std::vector<Json> p1 =
        lines({{"kind", "mpi"}, {"function", "0x04"}, {"action", 1}, {"extPageType", 0x11}, {"pageNumber", 1}}, from);
    // 28 expander phys less the 4 that lead to the adapter leaves 24 reads.
    EXPECT_EQ(p1.size(), 24u);
    // Has to be the last statement: it ends the process, with exit status 1 if a check has failed.
    endIsolatedCase();
}
TEST(Topology, DefaultHostFromTheHeadAndBack) { QJ_ISOLATED(defaultHostMap()); }

// --- cascaded expanders ---------------------------------------------------------

void cascadedMap() {
    startFixture("cascaded-expanders.json");
    const size_t from = hvksim::transcript().size();
    const Topo t = topology();
    ASSERT_EQ(t.status, 0u);
    MapReader m(t.bytes);
    m.checkOffsets();
    const std::set<U32> reached = m.walkDown();
    EXPECT_EQ(reached.size(), 3u);
    std::map<U64, const Node*> byAddress;
    for (U32 off : reached)
        byAddress[m.nodes.at(off).address] = &m.nodes.at(off);
    // Both are asserted before use, since operator[] on a missing key would insert a null pointer
    // to be dereferenced.
    ASSERT_EQ(byAddress.count(kFanout), 1u);
    ASSERT_EQ(byAddress.count(kEdge), 1u);
    const Node& top = *byAddress[kExpander];
    const Node& fanout = *byAddress[kFanout];
    const Node& edge = *byAddress[kEdge];
    EXPECT_EQ(fanout.type, QJ_FANOUT_EXPANDER_DEVICE);
    EXPECT_EQ(fanout.numPhy, 16);
    EXPECT_EQ(edge.type, QJ_EDGE_EXPANDER_DEVICE);
    EXPECT_EQ(edge.numPhy, 12);
    // Phys 20 and 21 form a wide port to the fanout, so both entries give the same node.
    EXPECT_EQ(m.phy(top, 20).offset, fanout.offset);
    EXPECT_EQ(m.phy(top, 21).offset, fanout.offset);
    EXPECT_EQ(m.phy(fanout, 8).offset, edge.offset);
    // The drives below.
    for (const auto& [node, phy, address] : std::vector<std::tuple<const Node*, U32, U64>>{
             {&fanout, 4, 0x5000C500A1B2E001ULL}, {&fanout, 5, 0x5000C500A1B2E005ULL}, {&edge, 3, 0x5000C500A1B2E009ULL}}) {
        const Node* d = m.endDeviceAt(m.phy(*node, phy).offset);
        ASSERT_NE(d, nullptr) << phy;
        EXPECT_EQ(d->addresses, std::vector<U64>{address});
        EXPECT_NE(d->deviceId, QJ_TOPOLOGY_NO_DEVICE_ID);
    }
    // One REPORT GENERAL per expander, each to its own address.
    const std::vector<Json> rg = reportGenerals(from);
    // The order shows the depth-first descent: the top expander, then the fanout, then the edge
    // expander behind it.
    ASSERT_EQ(rg.size(), 3u);
    EXPECT_EQ(rg[0]["sasAddress"], leHex(kExpander));
    EXPECT_EQ(rg[1]["sasAddress"], leHex(kFanout));
    EXPECT_EQ(rg[2]["sasAddress"], leHex(kEdge));
    endIsolatedCase();
}
TEST(Topology, CascadedExpandersWalkedDepthFirst) { QJ_ISOLATED(cascadedMap()); }

// The fanout's REPORT GENERAL fails: it and the edge expander behind it are
// left out, and the command still succeeds.
void failedReportGeneral() {
    startFixture("cascaded-expanders.json");
    // Call 2 is the fanout's, as cascadedMap shows with rg[1]. The fault is set after the library
    // is up and before the walk starts.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1A","call":2,"iocStatus":"0x0004"})");
    const size_t from = hvksim::transcript().size();
    const Topo t = topology();
    ASSERT_EQ(t.status, 0u);
    MapReader m(t.bytes);
    m.checkOffsets();
    EXPECT_EQ(m.walkDown().size(), 1u);
    EXPECT_TRUE(m.withAddress(kFanout).empty());
    EXPECT_TRUE(m.withAddress(kEdge).empty());
    EXPECT_TRUE(m.withAddress(0x5000C500A1B2E001ULL).empty());
    const Node& top = *m.withAddress(kExpander).at(0);
    // The parent's entry keeps the type it found, although no expander node stands at its offset.
    // Code that follows such links has to look the node up and allow for finding none.
    EXPECT_EQ(m.phy(top, 20).type, QJ_FANOUT_EXPANDER_DEVICE);
    EXPECT_EQ(m.expanderAt(m.phy(top, 20).offset), nullptr) << "no node for the expander left out";
    // The two are the top expander's request and the failed one; the edge expander is known only
    // through the fanout, so it is never asked.
    EXPECT_EQ(reportGenerals(from).size(), 2u) << "no second try, and nothing asked behind it";
    endIsolatedCase();
}
TEST(Topology, FailedReportGeneralLeavesTheExpanderOut) { QJ_ISOLATED(failedReportGeneral()); }

// --- a dual-ported drive -------------------------------------------------------

void dualPort() {
    startFixture("dualpath.json");
    const Topo t = topology();
    ASSERT_EQ(t.status, 0u);
    MapReader m(t.bytes);
    m.checkOffsets();
    EXPECT_EQ(m.walkDown().size(), 2u);
    const std::vector<const Node*> drive = m.withAddress(0x5000C500A1B2D001ULL);
    // The drive is found by its first address alone; the checks below then show that its second
    // address sits in the same node and that phy 12 of both expanders leads there.
    ASSERT_EQ(drive.size(), 1u) << "one node for both ports";
    EXPECT_EQ(drive[0]->numPhy, 2);
    EXPECT_EQ(drive[0]->addresses, (std::vector<U64>{0x5000C500A1B2D001ULL, 0x5000C500A1B2D002ULL}));
    const Node& a = *m.withAddress(0x500062B20A5C487FULL).at(0);
    const Node& b = *m.withAddress(0x500062B20A5C497FULL).at(0);
    EXPECT_EQ(m.phy(a, 12).offset, drive[0]->offset);
    EXPECT_EQ(m.phy(b, 12).offset, drive[0]->offset);
    endIsolatedCase();
}
TEST(Topology, DualPortedDriveIsOneNode) { QJ_ISOLATED(dualPort()); }

// --- the caller's buffer -------------------------------------------------------

void shortBuffer() {
    startFixture("default-host.json");
    // A first call with ample room gives the reference: the full size and the bytes that the short
    // copy is compared with.
    const Topo whole = topology();
    ASSERT_EQ(whole.status, 0u);
    QJ_LIB_CMD_PARAM_T p{};
    // The buffer is 16 bytes longer than the 100 declared below. Those last bytes act as a guard:
    // any that is no longer 0xEE was written past the caller's size. topology() cannot serve here,
    // as it always declares the whole buffer.
    std::vector<U8> room(116, 0xEE);
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_GET_TOPOLOGY_INFO;
    p.ctrlId = kCtrl;
    p.pData = room.data();
    p.dataSize = 100;
    EXPECT_EQ(ProcessLibCommandIT(&p), U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(p.dataSize, whole.dataSize) << "the size the map needs";
    EXPECT_TRUE(std::equal(room.begin(), room.begin() + 100, whole.bytes.begin()))
        << "the first dataSize bytes are copied";
    for (size_t i = 100; i < room.size(); ++i)
        ASSERT_EQ(room[i], 0xEE) << "nothing past the caller's 100 bytes";
    endIsolatedCase();
}
TEST(Topology, HundredByteBufferGetsThePartAndTheSize) { QJ_ISOLATED(shortBuffer()); }

// --- hostile topologies --------------------------------------------------------

struct HostileCase {
    // Used twice: hostileCase compares it to choose the extra checks, and the generator below
    // turns it into the test's name. A name changed in the table alone would silently skip its
    // checks.
    const char* name;
    const char* fixture;
    U32 status;
};

void hostileCase(const HostileCase& c) {
    startFixture(c.fixture);
    const size_t from = hvksim::transcript().size();
    const Topo t = topology();
    EXPECT_EQ(t.status, c.status) << c.name;
    // The map is read whatever the status, since a walk that ends in an error still has to hand
    // back a well-formed map of what it reached.
    MapReader m(t.bytes);
    EXPECT_EQ(t.dataSize, m.totalSize);
    m.checkOffsets();
    const std::string name = c.name;
    if (name == "drive on three ports") {
        const std::vector<const Node*> d = m.withAddress(0x5000C500A1B2F101ULL);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0]->numPhy, 2) << "two addresses kept, the third dropped";
        for (U32 i : {4u, 5u, 6u})
            EXPECT_EQ(m.head(i).offset, d[0]->offset) << i;
        EXPECT_EQ(m.walkDown().size(), 1u) << "the rest of the walk goes on";
    } else if (name == "map past the buffer") {
        EXPECT_LE(m.totalSize, QJ_TOPOLOGY_SCRATCH_SIZE);
        // 255 is the largest count an 8-bit numPhy can hold. The sum shows that the space left was
        // smaller than one expander node of that size, so the map was nearly full when the walk
        // stopped.
        EXPECT_GT(m.totalSize + qjTopologyExpanderNodeSize(255), QJ_TOPOLOGY_SCRATCH_SIZE)
            << "the walk stopped at the node that did not fit";
        EXPECT_EQ(reportGenerals(from).size(), 23u) << "the walk ends at the node that does not fit";
    } else if (name == "get-next that does not advance") {
        const std::vector<Json> page0 =
            lines({{"kind", "mpi"}, {"function", "0x04"}, {"action", 1}, {"extPageType", 0x11}, {"pageNumber", 0}},
                  from);
        // A loose bound on the page 0 reads: it shows that the repeated answer was noticed,
        // without fixing the exact number of reads.
        EXPECT_LT(page0.size(), 10u) << "the walk ended";
        EXPECT_EQ(m.walkDown().size(), 2u) << "the map as far as it got";
    }
    endIsolatedCase();
}

class HostileTopology : public ::testing::TestWithParam<HostileCase> {};
TEST_P(HostileTopology, EndsWithinTheMap) { QJ_ISOLATED(hostileCase(GetParam())); }
INSTANTIATE_TEST_SUITE_P(
    Forms, HostileTopology,
    ::testing::Values(HostileCase{"drive on three ports", "topo-three-ports.json", 0},
                      HostileCase{"map past the buffer", "topo-map-overflow.json", QJ_STATUS_INVALID_PARAMETER},
                      HostileCase{"get-next that does not advance", "topo-getnext-loop.json",
                                  QJ_STATUS_INVALID_PARAMETER}),
    [](const ::testing::TestParamInfo<HostileCase>& i) {
        // gtest accepts only letters, digits and underscores in these names, and they must be
        // unique: "get-next that does not advance" becomes get_next_that_does_not_advance. The
        // cast is needed because isalnum is undefined for negative char values.
        std::string n = i.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// --- device typing ---------------------------------------------------------------

TEST(TopologyTyping, TypeFields) {
    struct Case {
        U32 field;
        U8 pcie;
        U8 type;
    };
    // The pcie flag changes what the same field value means: 1 gives 4 without it and 6 with it, 3
    // gives 3 or 5, and 2 gives 2 or 0. Values outside 1 to 3 give 0 either way.
    for (const Case& c : std::vector<Case>{{0, 0, 0}, {1, 0, 4}, {2, 0, 2}, {3, 0, 3}, {4, 0, 0}, {7, 0, 0},
                                           {0, 1, 0}, {1, 1, 6}, {3, 1, 5}, {2, 1, 0}, {4, 1, 0}})
        EXPECT_EQ(qjit::GetDeviceType(c.field, c.pcie), c.type) << c.field << " pcie " << int(c.pcie);
}

TEST(TopologyTyping, ProtocolFlags) {
    // MPI device info: SSP/STP/SMP initiator 6/5/4, SATA host 3, SSP/STP/SMP
    // target 10/9/8, SATA device 7.
    EXPECT_EQ(qjit::GetDeviceTypeResDisc(0x0401), U32(QJ_TOPO_SSP_TARGET));
    // 0x0281 has bits 9, 7 and 0 set: STP target, SATA device, and a low bit that adds no flag.
    // The 0x0401 and 0x0102 cases likewise carry a low bit that must not show in the result.
    EXPECT_EQ(qjit::GetDeviceTypeResDisc(0x0281), U32(QJ_TOPO_STP_TARGET | QJ_TOPO_SATA_DEVICE));
    EXPECT_EQ(qjit::GetDeviceTypeResDisc(0x0078), U32(QJ_TOPO_SSP_INITIATOR | QJ_TOPO_STP_INITIATOR |
                                                      QJ_TOPO_SMP_INITIATOR | QJ_TOPO_SATA_HOST));
    EXPECT_EQ(qjit::GetDeviceTypeResDisc(0x0102), U32(QJ_TOPO_SMP_TARGET));
    // The same flags drawn from separate fields instead of a bit mask; the fields left at zero
    // must add nothing.
    KX_SAS_PHY_CONNECTION pc{};
    pc.attached.sspInitiator = 1;
    pc.attached.smpTarget = 1;
    pc.attached.deviceIsSata = 1;
    EXPECT_EQ(qjit::GetDeviceTypePhyConn(pc), U32(QJ_TOPO_SSP_INITIATOR | QJ_TOPO_SMP_TARGET | QJ_TOPO_SATA_DEVICE));
    U8 discover[16] = {};
    // 0x0B sets bits 0, 1 and 3 and leaves bit 2, the STP initiator, clear; 0x06 in the next byte
    // sets bits 1 and 2. The differing patterns would expose a mix-up of the initiator and target
    // bytes.
    discover[14] = 0x0B;  // SATA host, SMP and SSP initiator
    discover[15] = 0x06;  // SMP and STP target
    EXPECT_EQ(qjit::GetDeviceTypeResDiscOLD(discover),
              U32(QJ_TOPO_SATA_HOST | QJ_TOPO_SMP_INITIATOR | QJ_TOPO_SSP_INITIATOR | QJ_TOPO_SMP_TARGET |
                  QJ_TOPO_STP_TARGET));
}

}  // namespace
