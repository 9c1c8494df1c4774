// The help command: the general help, the version banner, and the syntax lines
// or detailed descriptions of the commands that the words of a request name.
// It needs no controller and always prints plain text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/List/list.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

// The tool's display name: "Tovrane" when caps is set, else "tovrane".
const char* binaryname(bool caps);

// Prints text through the current writer with every "%s" replaced by the tool
// name; nothing in text is ever read as a format.
void print_translate_oem_names(const char* text);

class HelpCp : public MWCliRootCp {
  public:
    typedef UTILS::List<unsigned int> TAGS_LIST;
    // True when no processor is registered under a command-processor id: the
    // registry's own test, given as a parameter so that the search can run
    // without the registry.
    typedef std::function<bool(U16)> Unserved;

    // The tags that select one help entry.
    class htags {
      public:
        htags(unsigned count, const U32* ids);

        TAGS_LIST tags;
    };

    // One help entry. The text is a constant of the program; "%s" in it stands
    // for the tool name.
    class HelpNode {
      public:
        HelpNode(const htags& tags, const char* text);
        HelpNode(const htags& tags, const char* text, U32 id);

        void print() const;

        htags tags;
        const char* str;
        // The command-processor id whose registration makes the entry visible;
        // 0 for an entry shown regardless.
        U32 supported_token;
    };

    HelpCp() = default;
    ~HelpCp() override = default;

    static HelpCp* create(U16 controllerType);
    // TOKEN_CPID_HELP only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    bool isNotSupported(const HelpNode& node);
    bool isTagsInNode(TAGS_LIST& userTags, const HelpNode& node);
    int predictVerbose(TAGS_LIST& userTags);
    bool isDetailed(TAGS_LIST& userTags);

    // The database, built on the first call of the run; sets helpdbsz.
    const HelpNode* CreateHelpDB();

    // The same rules with the registry test given, for use without a registry.
    static const HelpNode* database(std::size_t& count);
    static bool isHidden(const HelpNode& node, const Unserved& unserved);
    static bool matches(const TAGS_LIST& userTags, const HelpNode& node);
    // Turns a request that singles out one entry into a request for the
    // detailed description; returns the number of visible matches.
    static int promoteSingleMatch(TAGS_LIST& userTags, const Unserved& unserved);
    static bool wantsDetailed(const TAGS_LIST& userTags);

    // What a request prints after the banner, "%s" still in place, and the
    // status it ends with.
    struct Answer {
        std::string text;
        int status = 0;
    };
    static Answer answer(TAGS_LIST& userTags, bool helpOnHelp, bool version,
                         const Unserved& unserved);
    static std::string banner();
    // The text with every "%s" replaced by the tool name.
    static std::string translateOemNames(const char* text);

    static const char* generalHelp();
    static const char* const kNoMatch;

  private:
    const HelpNode* helpdb = nullptr;
    std::size_t helpdbsz = 0;  // bytes
};
