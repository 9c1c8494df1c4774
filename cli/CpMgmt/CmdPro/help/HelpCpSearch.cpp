// Selecting help entries for a request and composing what it prints. Nothing
// here needs the registry or a controller: the registry test is a parameter.
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/help/HelpCp.h"
#include "cli/ThUtil/ThVersion.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/PelUtil/json/writer.h"

const char* const HelpCp::kNoMatch =
    "\nCould not find help for the given combination of commands\n\n";

namespace {

bool contains(const HelpCp::TAGS_LIST& tags, unsigned int tag) {
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (*it == tag)
            return true;
    }
    return false;
}

}  // namespace

const char* binaryname(bool caps) {
    return caps ? "Tovrane" : "tovrane";
}

std::string HelpCp::translateOemNames(const char* text) {
    std::string out;
    if (text == nullptr)
        return out;
    const std::string name = binaryname(false);
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += name;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void print_translate_oem_names(const char* text) {
    // The runs of text between the markers go out one by one, each as an argument
    // and never as a format, so a "%" in a text prints as it stands.
    if (text == nullptr)
        return;
    const char* run = text;
    for (const char* marker = std::strstr(run, "%s"); marker != nullptr;
         marker = std::strstr(run, "%s")) {
        json::Writer::printf("%.*s", static_cast<int>(marker - run), run);
        json::Writer::printf("%s", binaryname(false));
        run = marker + 2;
    }
    json::Writer::printf("%s", run);
}

std::string HelpCp::banner() {
    return std::string("\n     ") + binaryname(true) + " Ver " + kCliVersion + "\n\n" +
           "     (c)Copyright " + kCliReleaseYear + ", All Rights Reserved.\n\n\n";
}

bool HelpCp::isHidden(const HelpNode& node, const Unserved& unserved) {
    if (node.supported_token == 0)
        return false;
    // Without a registry to ask, nothing serves the id.
    return !unserved || unserved(static_cast<U16>(node.supported_token));
}

bool HelpCp::matches(const TAGS_LIST& userTags, const HelpNode& node) {
    for (auto it = userTags.begin(); it != userTags.end(); ++it) {
        if (*it == TOKEN_ASTERIX)
            continue;
        if (!contains(node.tags.tags, *it))
            return false;
    }
    return true;
}

int HelpCp::promoteSingleMatch(TAGS_LIST& userTags, const Unserved& unserved) {
    std::size_t count = 0;
    const HelpNode* db = database(count);
    int found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isHidden(db[i], unserved) && matches(userTags, db[i]))
            ++found;
    }
    if (found == 1) {
        auto it = userTags.find(TOKEN_TAG_CMDSYTX);
        if (it != userTags.end())
            *it = TOKEN_TAG_DETAILED;
    }
    return found;
}

bool HelpCp::wantsDetailed(const TAGS_LIST& userTags) {
    return contains(userTags, TOKEN_TAG_DETAILED);
}

HelpCp::Answer HelpCp::answer(TAGS_LIST& userTags, bool helpOnHelp, bool version,
                              const Unserved& unserved) {
    promoteSingleMatch(userTags, unserved);
    const bool detailed = wantsDetailed(userTags);
    Answer a;
    if (helpOnHelp) {
        a.text = generalHelp();
        a.status = -1;
        return a;
    }
    if (version)
        return a;  // the banner is the whole answer
    std::size_t count = 0;
    const HelpNode* db = database(count);
    int printed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (isHidden(db[i], unserved) || !matches(userTags, db[i]))
            continue;
        ++printed;
        a.text += db[i].str;
        if (detailed)
            a.text += "\n\n";
    }
    if (printed == 0) {
        a.text = std::string(kNoMatch) + generalHelp();
        a.status = -1;
    }
    return a;
}
