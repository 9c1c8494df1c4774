// The help database: the syntax entries, the detailed entries and the closing
// note, in the order in which they are searched and printed. The entries come
// from the data files beside this source; the checks below make a missing,
// doubled or misplaced entry a build error rather than a silent gap.
#include <cstddef>
#include <iterator>
#include <vector>

#include "cli/CpMgmt/CmdPro/help/HelpCp.h"
#include "cli/TknZer/TokenIds.h"

namespace {

// The most tags of one entry, its kind tag included.
constexpr std::size_t kMaxTags = 8;

// The command-processor id travels as a list of at most one (none: 0), as the
// table's cell may be empty.
struct TagRow {
    int position;
    U32 tags[kMaxTags];
    U32 id[1];
};

struct SyntaxRow {
    int position;
    U32 tags[kMaxTags];
    U32 id[1];
    const char* text;
};

struct TextRow {
    int position;
    const char* text;
};

struct NoteRow {
    U32 tags[kMaxTags];
    const char* text;
};

constexpr SyntaxRow kSyntax[] = {
#include "cli/CpMgmt/CmdPro/help/gen/syntax_entries.inc"
};

constexpr TagRow kDetailed[] = {
#include "cli/CpMgmt/CmdPro/help/gen/detailed_entries.inc"
};

// Detailed texts taken over as they stand, and those written for this tool.
constexpr TextRow kGiven[] = {
#include "cli/CpMgmt/CmdPro/help/gen/detailed_given.inc"
};
constexpr TextRow kWritten[] = {
#include "cli/CpMgmt/CmdPro/help/gen/detailed_written.inc"
};

constexpr NoteRow kNote[] = {
#include "cli/CpMgmt/CmdPro/help/gen/closing_note.inc"
};

template <class Row, std::size_t N>
constexpr bool numberedFromOne(const Row (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].position != static_cast<int>(i) + 1)
            return false;
    }
    return true;
}

template <std::size_t N>
constexpr bool ascending(const TextRow (&rows)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        if (rows[i].position <= rows[i - 1].position)
            return false;
    }
    return true;
}

template <std::size_t N>
constexpr int countAt(const TextRow (&rows)[N], int position) {
    int n = 0;
    for (const auto& row : rows)
        n += row.position == position ? 1 : 0;
    return n;
}

// Every detailed entry has exactly one text, and no text lacks an entry.
constexpr bool everyDetailedEntryHasOneText() {
    for (const auto& row : kDetailed) {
        if (countAt(kGiven, row.position) + countAt(kWritten, row.position) != 1)
            return false;
    }
    return std::size(kGiven) + std::size(kWritten) == std::size(kDetailed);
}

static_assert(std::size(kSyntax) == 390, "syntax entries");
static_assert(std::size(kDetailed) == 393, "detailed entries");
static_assert(std::size(kNote) == 1, "one closing note");
static_assert(numberedFromOne(kSyntax) && numberedFromOne(kDetailed), "entries out of order");
static_assert(ascending(kGiven) && ascending(kWritten), "detailed texts out of order");
static_assert(everyDetailedEntryHasOneText(), "a detailed entry without exactly one text");

// The tag list of a row: its own tags, then the kind tag where it has one.
HelpCp::htags tagsOf(const U32 (&row)[kMaxTags], U32 kind) {
    U32 ids[kMaxTags + 1] = {};
    unsigned count = 0;
    for (U32 id : row) {
        if (id != 0)
            ids[count++] = id;
    }
    if (kind != 0)
        ids[count++] = kind;
    return HelpCp::htags(count, ids);
}

const char* detailedText(int position) {
    for (const auto& row : kGiven) {
        if (row.position == position)
            return row.text;
    }
    for (const auto& row : kWritten) {
        if (row.position == position)
            return row.text;
    }
    return "";  // unreachable: checked at build time
}

std::vector<HelpCp::HelpNode> build() {
    std::vector<HelpCp::HelpNode> db;
    db.reserve(std::size(kSyntax) + std::size(kDetailed) + std::size(kNote));
    for (const auto& row : kSyntax)
        db.emplace_back(tagsOf(row.tags, TOKEN_TAG_CMDSYTX), row.text, row.id[0]);
    for (const auto& row : kDetailed)
        db.emplace_back(tagsOf(row.tags, TOKEN_TAG_DETAILED), detailedText(row.position), row.id[0]);
    for (const auto& row : kNote)
        db.emplace_back(tagsOf(row.tags, 0), row.text);
    return db;
}

}  // namespace

HelpCp::htags::htags(unsigned count, const U32* ids) {
    for (unsigned i = 0; i < count; ++i)
        tags.push_back(ids[i]);
}

HelpCp::HelpNode::HelpNode(const htags& t, const char* text) : HelpNode(t, text, 0) {}

HelpCp::HelpNode::HelpNode(const htags& t, const char* text, U32 id)
    : tags(t), str(text), supported_token(id) {}

void HelpCp::HelpNode::print() const {
    print_translate_oem_names(str);
}

const HelpCp::HelpNode* HelpCp::database(std::size_t& count) {
    // Built once, on first use; the guarded initialisation makes that safe.
    static const std::vector<HelpNode> db = build();
    count = db.size();
    return db.data();
}

const char* HelpCp::generalHelp() {
    static const char kGeneralHelp[] =
#include "cli/CpMgmt/CmdPro/help/gen/general_help.inc"
        ;
    return kGeneralHelp;
}
