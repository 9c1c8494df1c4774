#include "cli/CpMgmt/CmdPro/help/HelpCp.h"

#include "cli/CpMgmt/CmdPro/CpFactory.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/writer.h"

namespace {

bool unregistered(U16 id) {
    return CpSubFactory::getInstance()->hasNoCreator(id);
}

}  // namespace

HelpCp* HelpCp::create(U16 /*controllerType*/) {
    return new HelpCp();
}

ArrayList<unsigned short>* HelpCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_HELP);
    return ids;
}

bool HelpCp::isNotSupported(const HelpNode& node) {
    return isHidden(node, unregistered);
}

bool HelpCp::isTagsInNode(TAGS_LIST& userTags, const HelpNode& node) {
    return matches(userTags, node);
}

int HelpCp::predictVerbose(TAGS_LIST& userTags) {
    return promoteSingleMatch(userTags, unregistered);
}

bool HelpCp::isDetailed(TAGS_LIST& userTags) {
    return wantsDetailed(userTags);
}

const HelpCp::HelpNode* HelpCp::CreateHelpDB() {
    std::size_t count = 0;
    const HelpNode* db = database(count);
    helpdbsz = count * sizeof(HelpNode);
    return db;
}

int HelpCp::process(CpController* /*cpControllerPtr*/, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering HelpCp::process ");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(
        cmd != nullptr && cmd->getAttributeList() != nullptr ? *cmd->getAttributeList() : none);
    helpdb = CreateHelpDB();

    TAGS_LIST userTags;
    const int tagCount = attrs.count(TOKEN_HELP_TAG);
    for (int i = 0; i < tagCount; ++i) {
        KeyValue* tag = attrs.get(TOKEN_HELP_TAG, i);
        if (tag != nullptr)
            userTags.push_back(tag->getIntValue());
    }
    const Answer a = answer(userTags, attrs.count(TOKEN_HELP_HELP) > 0,
                            attrs.count(TOKEN_CLIVERSION) > 0, unregistered);

    // Help is plain text, also when the command asked for JSON.
    json::WriterFactory::setWriterType(json::WriterFactory::LegacyWriter);
    json::Writer::outstr.clear();
    json::Writer::printf("%s", banner().c_str());
    print_translate_oem_names(a.text.c_str());
    json::Writer::pageprint();

    // The text above is the whole answer: no status block follows it.
    errorHandled = true;
    return a.status;
}
