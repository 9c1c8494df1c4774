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

namespace {

// An instance the HBA library could not read and the other library read
// whole: of the HBA library's type it is an adapter never tested for a
// switch, of another type it is none of the HBA library's.
TEST(NodeCensus, AnInstanceNeverTestedForASwitchLeavesTheNumbersUnsure) {
    struct Case {
        U32 typeReadWhole;  // 0: no library read it whole
        bool untested;
        bool familyUnknown;
    };
    const Case cases[] = {{7, true, true}, {6, false, false}, {0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeReadWhole);
        QJ_ISOLATED({
            const U32 index = 1;
            if (c.typeReadWhole != 0)
                qjcore::QJNoteNodeInstance(index, QJNodeRead::Whole, c.typeReadWhole);
            qjcore::QJNoteNodeInstance(index, QJNodeRead::Failed, 0);
            qjcore::QJNoteSwitchUntested(index, 7);
            EXPECT_EQ(qjcore::QJNodeSwitchUntested(index), c.untested);
            EXPECT_EQ(qjcore::QJNodeFamilyUnknown(), c.familyUnknown);
            EXPECT_FALSE(qjcore::QJNodeInstanceAbsent(index));
        });
    }
}

// The node is there for a library while another holds it open, and only then.
TEST(NodeCensus, TheNodeIsThereWhileALibraryHoldsItOpen) {
    QJ_ISOLATED({
        EXPECT_FALSE(qjcore::QJNodeReached());
        qjcore::QJNoteNodeOpened();
        qjcore::QJNoteNodeOpened();
        qjcore::QJNoteNodeClosed();
        EXPECT_TRUE(qjcore::QJNodeReached());
        qjcore::QJNoteNodeClosed();
        EXPECT_FALSE(qjcore::QJNodeReached());
        qjcore::QJNoteKindUnknown();
        EXPECT_TRUE(qjcore::QJNodeFamilyUnknown()) << "an adapter of unknown kind leaves the numbers after it unsure";
    });
}

}  // namespace
