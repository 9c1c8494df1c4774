/*
 * Keeps lists of creator functions by token id and builds the processor that will run a parsed
 * command. Creators must be registered before a lookup can find them, and each lookup offers a
 * controller kind to the id's creators in the order they were registered. One factory looks up the
 * parsed object's token id, the other the command's processor id; both answer null when nothing
 * matches.
 */
#include "cli/CpMgmt/CmdPro/CpFactory.h"

#include <cstdio>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"

namespace {

template <size_t N>
void append(U8& count, CpCreateMethod (&list)[N], const CpCreateMethod& creator) {
    // No bounds check here: both callers test the count against their limit first.
    list[count] = creator;
    ++count;
}

// The first creator that accepts the kind wins.
template <size_t N>
CommandProcessor* firstAccepting(U8 count, CpCreateMethod (&list)[N], U16 kind) {
    for (U8 i = 0; i < count && i < N; ++i) {
        // A creator declines a kind by returning null, so earlier registrations take precedence
        // over later ones.
        if (CommandProcessor* cp = list[i](kind))
            return cp;
    }
    return nullptr;
}

}  // namespace

CpFactory* CpFactory::getInstance() {
    static CpFactory instance;
    return &instance;
}

void CpFactory::registerCreateMethod(U16 tokenId, CpCreateMethod creator) {
    _CpCreateMethodListInfoT& entry = entries_[tokenId];
    if (entry.count >= 50)
        return;
    append(entry.count, entry.methodList, creator);
}

CommandProcessor* CpFactory::create(CpController*, ParsedObject* parsedObjectPtr) {
    if (!parsedObjectPtr)
        return nullptr;
    // Uses find, since indexing would add an entry for an unknown token.
    auto it = entries_.find(parsedObjectPtr->getTokenId());
    if (it == entries_.end())
        return nullptr;
    // The verb stage always asks for the root processor's kind.
    return firstAccepting(it->second.count, it->second.methodList, Controller::controllerType_);
}

CpSubFactory* CpSubFactory::getInstance() {
    static CpSubFactory instance;
    return &instance;
}

void CpSubFactory::registerCreateMethod(U16 tokenId, CpCreateMethod creator) {
    char text[128];
    if (tokenId >= kMaxIds) {
        std::snprintf(text, sizeof(text), "TokenID %d exceeded MAX_FIRST_OPTION_TOKENS\n", tokenId);
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, text);
        return;
    }
    _CpSubCreateMethodListInfoT& entry = entries_[tokenId];
    // With four creators held, a fifth is reported and dropped; the first four stay.
    if (entry.count >= 4) {
        std::snprintf(text, sizeof(text), "Count %d exceeded for token id %d\n", entry.count,
                      tokenId);
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, text);
        return;
    }
    append(entry.count, entry.methodList, creator);
}

CommandProcessor* CpSubFactory::create(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!cmd || !cpControllerPtr)
        return nullptr;
    const U16 id = cmd->getCmdProcessorID();
    if (id >= kMaxIds)
        return nullptr;
    return firstAccepting(entries_[id].count, entries_[id].methodList,
                          cpControllerPtr->getCpControllerType());
}

bool CpSubFactory::hasNoCreator(U16 tokenId) const {
    // The range test must come first to keep the index valid. False does not promise a processor,
    // as the creators may all decline the kind.
    return tokenId >= kMaxIds || entries_[tokenId].count == 0;
}
