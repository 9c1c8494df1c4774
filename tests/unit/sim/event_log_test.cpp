// The simulated controller's event log: a history described by count and
// pattern that no firmware could hold does not load.
#include <string>

#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// Builds one controller host per case, its event log bent by a small JSON patch, and passes it to
// expectNotLoaded with the text the refusal must carry.
TEST_F(SimTest, EventHistoriesThatNoControllerCouldHoldDoNotLoad) {
    // Where `named` is only a member's path, the case pins which member is refused and leaves the
    // rest of the message free.
    struct Case {
        const char* patch;
        const char* named;
    };
    // The sums just miss: 300 events from 4294967000 would end at 4294967299, past 4294967295.
    // Three events from time 4294967290 at interval 5 fall at 4294967290, 4294967295 and
    // 4294967300, so only the third is out of range. A history of 5 from 10 uses the numbers 10 to
    // 14, so a listed event numbered 14 repeats the last one.
    const Case cases[] = {
        {R"({"eventLog": {"synthetic": {"count": 300, "firstSeqNum": 4294967000}}})",
         "eventLog.synthetic.count: the sequence numbers would pass 0xFFFFFFFF"},
        {R"({"eventLog": {"synthetic": {"count": 2, "firstSeqNum": 0}}})",
         "eventLog.synthetic.firstSeqNum: 0 is no sequence number"},
        {R"({"eventLog": {"synthetic": {"count": 3, "firstTime": 4294967290, "interval": 5}}})",
         "eventLog.synthetic.interval: the times would pass 0xFFFFFFFF"},
        {R"({"eventLog": {"synthetic": {"count": 10000001}}})", "eventLog.synthetic.count"},
        {R"({"eventLog": {"synthetic": {"count": 5, "pattern": [{"code": 1, "seqNum": 3}]}}})",
         "eventLog.synthetic.pattern[0].seqNum: unknown member"},
        {R"({"eventLog": {"synthetic": {"count": 5, "pattern": [{"class": "loud"}]}}})",
         "eventLog.synthetic.pattern[0].class"},
        // Listed events follow the history's last number.
        {R"({"eventLog": {"synthetic": {"count": 5, "firstSeqNum": 10},
                          "events": [{"seqNum": 14, "code": 1}]}})",
         "eventLog.events[0].seqNum: not above the event before"},
        {R"({"eventLog": {"reportedCount": -1}})", "eventLog.reportedCount"},
    };
    for (const Case& c : cases)
        expectNotLoaded(oneControllerHost(Json::parse(c.patch)), c.named);
}

}  // namespace
}  // namespace simtest
