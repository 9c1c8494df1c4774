#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"

namespace {

const U16 kShow = 129;
const U16 kController = 305;
const U16 kLogFile = 757;

// The attributes live as long as the test, as the grammar's do for a run.
struct Attrs {
    std::vector<std::unique_ptr<KeyValue>> owned;
    KeyValue* add(CmdObject& cmd, U16 key, const char* value) {
        owned.emplace_back(new KeyValue(key, value));
        cmd.getAttributeList()->add(owned.back().get());
        return owned.back().get();
    }
};

TEST(CmdObject, DefaultsReportNoVerbNoControllerTextWriter) {
    CmdObject cmd;
    EXPECT_EQ(cmd.getTokenId(), 0xFFFF);
    EXPECT_EQ(cmd.getDisplayControllerId(), 255);
    EXPECT_EQ(cmd.getPrinterType(), json::LegacyWriter);
    EXPECT_EQ(cmd.getprinterpagesize(), 0u);
    ASSERT_NE(cmd.getAttributeList(), nullptr);
    EXPECT_EQ(cmd.getAttributeList()->getCount(), 0u);
    EXPECT_EQ(cmd.getObjType(), 0);
    EXPECT_EQ(cmd.getObjId(), 0);
    EXPECT_EQ(cmd.getCmdProcessorID(), 0);
    EXPECT_FALSE(cmd.isInteractiveMode());
    EXPECT_FALSE(cmd.isMWCLI());
}

TEST(CmdObject, SettersTheGrammarUses) {
    CmdObject cmd;
    cmd.setTokenId(kShow);
    cmd.setCmdProcessorID(42);
    cmd.setObjType(1);
    cmd.setPrinterType(json::JSONWriter);
    cmd.setprinterpagesize(20);
    cmd.setMWCLI(7);
    cmd.setDisplayControllerId(252);
    EXPECT_EQ(cmd.getTokenId(), kShow);
    EXPECT_EQ(cmd.getCmdProcessorID(), 42);
    EXPECT_EQ(cmd.getObjType(), 1);
    EXPECT_EQ(cmd.getPrinterType(), json::JSONWriter);
    EXPECT_EQ(cmd.getprinterpagesize(), 20u);
    EXPECT_TRUE(cmd.isMWCLI());
    EXPECT_EQ(cmd.getDisplayControllerId(), 252);
    cmd.setMWCLI(0);
    EXPECT_FALSE(cmd.isMWCLI());
}

TEST(CmdObject, PerControllerCopySharesAttributesButNotPaging) {
    Attrs attrs;
    CmdObject src;
    src.setTokenId(kShow);
    src.setCmdProcessorID(12);
    src.setObjType(1);
    src.setMWCLI(1);
    src.setPrinterType(json::JSONWriter);
    src.setprinterpagesize(20);
    attrs.add(src, kController, "0");
    attrs.add(src, kController, "3");
    KeyValue* log = attrs.add(src, kLogFile, "out.txt");

    CmdObject copy(&src, 3);
    EXPECT_EQ(copy.getDisplayControllerId(), 3);
    EXPECT_EQ(copy.getPrinterType(), json::JSONWriter);
    EXPECT_EQ(copy.getprinterpagesize(), 0u);
    EXPECT_EQ(copy.getTokenId(), kShow);
    EXPECT_EQ(copy.getCmdProcessorID(), 12);
    EXPECT_EQ(copy.getObjType(), 1);
    EXPECT_TRUE(copy.isMWCLI());

    KeyValuePairList* mine = copy.getAttributeList();
    KeyValuePairList* theirs = src.getAttributeList();
    ASSERT_NE(mine, theirs);
    ASSERT_EQ(mine->getCount(), theirs->getCount());
    for (U32 i = 0; i < mine->getCount(); ++i)
        EXPECT_EQ((*mine)[i], (*theirs)[i]);

    // A value changed through one copy is seen by all; the lists stay apart.
    (*mine)[2]->setValue("other.txt");
    EXPECT_EQ(log->getValue(), "other.txt");
    KeyValue extra(1, "x");
    mine->add(&extra);
    EXPECT_EQ(theirs->getCount(), 3u);
}

TEST(CmdObject, DestroyingACopyLeavesTheAttributes) {
    Attrs attrs;
    CmdObject src;
    KeyValue* kv = attrs.add(src, kController, "1");
    { std::unique_ptr<ParsedObject> copy(new CmdObject(&src, 1)); }
    EXPECT_EQ(kv->getValue(), "1");
    EXPECT_EQ(src.getAttributeList()->getCount(), 1u);
    EXPECT_EQ((*src.getAttributeList())[0], kv);
}

TEST(CmdObject, CloneIsANewEmptyCommand) {
    Attrs attrs;
    CmdObject src;
    src.setTokenId(kShow);
    src.setPrinterType(json::JSONWriter);
    src.setDisplayControllerId(2);
    attrs.add(src, kController, "2");
    std::unique_ptr<ParsedObject> made(src.clone());
    CmdObject* clone = dynamic_cast<CmdObject*>(made.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &src);
    EXPECT_EQ(clone->getTokenId(), 0xFFFF);
    EXPECT_EQ(clone->getDisplayControllerId(), 255);
    EXPECT_EQ(clone->getPrinterType(), json::LegacyWriter);
    EXPECT_EQ(clone->getAttributeList()->getCount(), 0u);
}

}  // namespace
