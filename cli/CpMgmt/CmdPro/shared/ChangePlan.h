// The one way a command that acts on several targets or options changes
// anything: every target is named and judged first, from what was read,
// and only then are the changes sent. A read that fails while judging, or a
// refusal that what was read foretells, ends the command before its first
// change, with a row for every target; a change the firmware refuses after
// others were made leaves rows that each name their own target and what
// became of it.
//
// The rows go to the processor's own status table through a sink, so drive,
// virtual drive, slot and option commands all read alike.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace changeplan {

// The status a run keeps for a failure: -1 reads 255 as the rows show it;
// any other status is kept whole, so a library status is never mistaken for
// success by its low byte.
inline int keptStatus(int status) {
    return status == -1 ? 255 : status;
}

// The overall status of a command over several targets: the last failure.
class Overall {
  public:
    void reset() { value_ = 0; }
    void fail(int status) {
        if (status != 0)
            value_ = keptStatus(status);
    }
    int value() const { return value_; }

  private:
    int value_ = 0;
};

// Whether the targets after one whose change the firmware refused are still
// tried: independent targets go on, steps that build on each other stop.
enum class AfterRefusal { GoOn, Stop };

// What became of one target's change.
struct Outcome {
    int status = 0;       // 0: changed
    std::string message;  // the row's text; "-" when empty
    static Outcome done(std::string message = "-") { return {0, std::move(message)}; }
    static Outcome failed(int status, std::string message) {
        return {status == 0 ? -1 : status, std::move(message)};
    }
};

// name, message, status of one row.
using RowSink = std::function<void(const std::string&, const std::string&, int)>;

class Plan {
  public:
    // `noun` names one target in the rows of the others ("drive", "virtual
    // drive", "option", ...).
    Plan(std::string noun, RowSink sink);

    // A target, in the order it is handled; returns its index.
    size_t add(std::string name);
    size_t size() const { return items_.size(); }
    const std::string& name(size_t item) const { return items_.at(item).name; }

    // A read that judging the target needed: false when it failed, and the
    // target is then unjudged, which ends the command before any change.
    bool read(size_t item, int status, const std::string& what);
    // A read every target needs (the controller's information, say): when it
    // failed, each target's row names it.
    bool readForAll(int status, const std::string& what);
    // What was read tells that the target will be refused: nothing of the
    // command is changed and the target's row gives the reason.
    void refuse(size_t item, std::string message, int status = -1);
    // Targets the command named and the processor did not find, with rows of
    // their own already written: nothing of the command is changed.
    void refusedOutside(int status);
    // The target needs no change: its row says so and nothing is sent.
    void leave(size_t item, std::string message);

    // Whether every target was read and none is refused.
    bool judged() const;
    // When not judged: a row for every target (the unread and the refused
    // with their reasons, the others that they were left as they were), and
    // true: the caller ends the command with overall().
    bool endUnjudged();

    // Sends each target's change in order, skipping those left. A failed
    // change is its target's row; with Stop the targets after it are not
    // tried and their rows say why. Call only once judged().
    void change(const std::function<Outcome(size_t)>& send, AfterRefusal after);

    // The status the command ends with.
    int overall() const { return overall_.value(); }
    // How many targets were changed.
    size_t changed() const { return changed_; }

    // Row texts, shared by the processors that write such rows themselves.
    static std::string notChangedUnjudged(const std::string& noun);
    static std::string notChangedRefused(const std::string& noun);
    static std::string notTriedAfter(const std::string& name);

    // One request that carries the change of every target not left (one
    // page holding them all, say): sent once, and its outcome is each such
    // target's row. Call only once judged().
    void changeTogether(const std::function<Outcome()>& send);

    // The end of judging for a processor whose selection writes rows of its
    // own (a target named and not found): when it wrote any, the command is
    // refused outside with `outsideStatus`. Then as endUnjudged: true when
    // the command ends here, with every row written.
    bool endUnjudged(bool selectionLeftRows, int outsideStatus);

  private:
    struct Item {
        std::string name;
        int readStatus = 0;
        std::string unread;
        bool refused = false;
        int refusalStatus = 0;
        std::string refusal;
        bool left = false;
        std::string leftText;
        // The failed read's row is `unread` itself (readWithRow).
        bool unreadIsRow = false;
    };
    void row(const std::string& name, const std::string& message, int status);

    std::string noun_;
    RowSink sink_;
    std::vector<Item> items_;
    int sharedStatus_ = 0;
    std::string sharedUnread_;
    int outsideStatus_ = 0;
    size_t changed_ = 0;
    Overall overall_;

  public:
    // As read, for a processor whose documents give the row of the failed
    // read a text of its own: that text is the target's row.
    bool readWithRow(size_t item, int status, const std::string& rowText);
};

}  // namespace changeplan
