// What the two libraries learnt of one control-node instance, in whichever
// order they read it: a whole read settles its type, a failed one leaves it
// there but of no known family, and only when every read was told "no
// device" is the instance not one at all.
#include <gtest/gtest.h>

#include <vector>

#include "hbalib/src/core/QjNodeCensus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

namespace {

using qjcore::QJNodeRead;

TEST(NodeCensus, AnInstanceOneLibraryReachedIsThereWhateverTheOtherWasTold) {
    struct Case {
        std::vector<QJNodeRead> reads;  // in the order the libraries read
        bool typeKnown;
        bool absent;
        bool familyUnknown;
    };
    const Case cases[] = {
        {{QJNodeRead::Whole, QJNodeRead::NoDevice}, true, false, false},
        {{QJNodeRead::NoDevice, QJNodeRead::Whole}, true, false, false},
        {{QJNodeRead::Failed, QJNodeRead::Whole}, true, false, false},
        {{QJNodeRead::NoDevice, QJNodeRead::Failed}, false, false, true},
        {{QJNodeRead::Failed, QJNodeRead::NoDevice}, false, false, true},
        {{QJNodeRead::NoDevice, QJNodeRead::NoDevice}, false, true, false},
    };
    // The census is the process's own: each case starts from none.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reads[0]) * 10 + int(c.reads[1]));
        QJ_ISOLATED({
            const U32 index = 3;
            for (const QJNodeRead read : c.reads)
                qjcore::QJNoteNodeInstance(index, read, read == QJNodeRead::Whole ? 6u : 0u);
            U32 type = 0;
            EXPECT_EQ(qjcore::QJNodeInstanceType(index, &type), c.typeKnown);
            if (c.typeKnown) {
                EXPECT_EQ(type, 6u);
            }
            EXPECT_EQ(qjcore::QJNodeInstanceAbsent(index), c.absent);
            EXPECT_EQ(qjcore::QJNodeFamilyUnknown(), c.familyUnknown);
            EXPECT_FALSE(qjcore::QJNodeInstanceAbsent(index + 1)) << "an instance nobody asked is not judged absent";
        });
    }
}

}  // namespace
