/*
 * Gathers the targets of a command with what judging found out about each, then either writes a
 * row for every one and sends nothing, or sends the changes. The calls run in this order: add,
 * then read, readForAll, refuse or leave, then endUnjudged, and only if that returns false, change
 * or changeTogether. Both endings write their rows through the sink and feed overall_, which keeps
 * the last non-zero status it is given, so the order of the fail calls decides what the command
 * ends with.
 */
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"

#include <utility>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"

namespace changeplan {

Plan::Plan(std::string noun, RowSink sink) : noun_(std::move(noun)), sink_(std::move(sink)) {}

size_t Plan::add(std::string name) {
    Item item;
    item.name = std::move(name);
    items_.push_back(std::move(item));
    return items_.size() - 1;
}

bool Plan::read(size_t item, int status, const std::string& what) {
    if (status == 0)
        return true;
    Item& it = items_.at(item);
    // The first read that failed is the one the row names: later reads of
    // the same target may only have failed because of it.
    if (it.readStatus == 0) {
        it.readStatus = status;
        it.unread = what;
    }
    return false;
}

bool Plan::readForAll(int status, const std::string& what) {
    if (status == 0)
        return true;
    if (sharedStatus_ == 0) {
        sharedStatus_ = status;
        sharedUnread_ = what;
    }
    return false;
}

void Plan::refuse(size_t item, std::string message, int status) {
    Item& it = items_.at(item);
    // The first refusal stays the target's reason and later ones are dropped. A status of 0 is
    // stored as -1, so a refusal cannot end the command as a success.
    if (it.refused)
        return;
    it.refused = true;
    it.refusalStatus = status == 0 ? -1 : status;
    it.refusal = std::move(message);
}

void Plan::refusedOutside(int status) {
    if (outsideStatus_ == 0)
        outsideStatus_ = status == 0 ? -1 : status;
}

void Plan::leave(size_t item, std::string message) {
    Item& it = items_.at(item);
    it.left = true;
    it.leftText = std::move(message);
}

// A target marked as left gets no exemption here: if its read failed or it was refused, nothing of
// the command is changed.
bool Plan::judged() const {
    if (sharedStatus_ != 0 || outsideStatus_ != 0)
        return false;
    for (const Item& it : items_)
        if (it.readStatus != 0 || it.refused)
            return false;
    return true;
}

std::string Plan::notChangedUnjudged(const std::string& noun) {
    return "Not changed: another " + noun + " could not be judged.";
}

std::string Plan::notChangedRefused(const std::string& noun) {
    return "Not changed: another " + noun + " is refused.";
}

std::string Plan::notTriedAfter(const std::string& name) {
    return "Not changed: the command stopped when " + name + " was refused.";
}

bool Plan::endUnjudged() {
    if (judged())
        return false;
    // Settled before the first row is written, because the text for an untouched target depends on
    // targets that may come after it.
    bool anyUnread = sharedStatus_ != 0;
    for (const Item& it : items_)
        anyUnread = anyUnread || it.readStatus != 0;
    int firstUnread = sharedStatus_;
    for (const Item& it : items_) {
        // A failed shared read outranks a target's own failed read, which outranks its refusal. A
        // target that was merely left gets the "Not changed" text here, not its own.
        if (sharedStatus_ != 0) {
            row(it.name, readfailure::text(sharedUnread_, sharedStatus_), sharedStatus_);
        } else if (it.readStatus != 0) {
            if (firstUnread == 0)
                firstUnread = it.readStatus;
            row(it.name, it.unreadIsRow ? it.unread : readfailure::text(it.unread, it.readStatus),
                it.readStatus);
        } else if (it.refused) {
            row(it.name, it.refusal, it.refusalStatus);
        } else {
            row(it.name, anyUnread ? notChangedUnjudged(noun_) : notChangedRefused(noun_), -1);
        }
    }
    // A read that failed is why nothing was tried: its status is the
    // command's, whatever was refused beside it.
    overall_.fail(outsideStatus_);
    // The weakest reason is passed first because the last one wins. With an outside status of 5, a
    // refusal of -1 and a failed read of 3, the command ends with 3; without the failed read it
    // ends with 255, the kept form of -1.
    for (const Item& it : items_)
        if (it.refused)
            overall_.fail(it.refusalStatus);
    overall_.fail(firstUnread);
    if (overall_.value() == 0)
        overall_.fail(-1);
    return true;
}

void Plan::change(const std::function<Outcome(size_t)>& send, AfterRefusal after) {
    // Points into items_, so send must not add targets while the loop runs.
    const std::string* stoppedAt = nullptr;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        // Tested before `left`, so after a stop even a target that needed no change gets the
        // not-tried row.
        if (stoppedAt) {
            row(it.name, notTriedAfter(*stoppedAt), -1);
            continue;
        }
        if (it.left) {
            row(it.name, it.leftText, 0);
            continue;
        }
        Outcome outcome = send(i);
        if (outcome.status == 0) {
            ++changed_;
            row(it.name, outcome.message.empty() ? "-" : outcome.message, 0);
            continue;
        }
        overall_.fail(outcome.status);
        row(it.name, outcome.message.empty() ? "-" : outcome.message, outcome.status);
        if (after == AfterRefusal::Stop)
            stoppedAt = &it.name;
    }
}

void Plan::row(const std::string& name, const std::string& message, int status) {
    if (sink_)
        sink_(name, message, status);
}

void Plan::changeTogether(const std::function<Outcome()>& send) {
    bool anyToChange = false;
    for (const Item& it : items_)
        anyToChange = anyToChange || !it.left;
    // Nothing to change sends nothing.
    const Outcome outcome = anyToChange ? send() : Outcome::done();
    // A status of 0 leaves overall_ as it was, so this needs no test for success.
    overall_.fail(outcome.status);
    const std::string message = outcome.message.empty() ? "-" : outcome.message;
    for (const Item& it : items_) {
        if (it.left) {
            row(it.name, it.leftText, 0);
            continue;
        }
        if (outcome.status == 0)
            ++changed_;
        row(it.name, message, outcome.status);
    }
}

bool Plan::endUnjudged(bool selectionLeftRows, int outsideStatus) {
    if (selectionLeftRows)
        refusedOutside(outsideStatus);
    return endUnjudged();
}

bool Plan::readWithRow(size_t item, int status, const std::string& rowText) {
    // Must be taken before read, which stores the failure and would make every failure look like a
    // repeated one. On a repeat, `unread` still holds the earlier text, so how that text is shown
    // must not change.
    const bool firstFailure = status != 0 && items_.at(item).readStatus == 0;
    if (read(item, status, rowText))
        return true;
    if (firstFailure)
        items_.at(item).unreadIsRow = true;
    return false;
}

}  // namespace changeplan
