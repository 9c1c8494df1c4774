// What the processors that start, stop, pause and resume the background
// operations of virtual drives share: the checks before the walk, the walk
// over the drives a command names (or all of them), in ascending display
// number, the one status row per drive and the closing status. Every drive
// is judged through the change plan before the first is acted on: a read
// that fails, a refusal that what was read foretells or a number that names
// no drive ends the command with none changed. A drive the firmware refuses
// after others were acted on becomes its row and never stops the others.
#pragma once

#include <cstddef>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

class Adapter;
class CpController;
class KeyValueAdapter;
class VirtualDisk;

class VdBgOpCp : public MWCliRootCp {
  protected:
    // The texts of the checks before the walk; each failure there prints its
    // block at once.
    struct SetupTexts {
        const char* noManager;
        const char* adapterDefault;  // the adapter is unreadable
        const char* countDefault;    // the drive count is unreadable
        // Start and stop show the firmware's status in the block of those
        // two failures; pause and resume show -1.
        bool blockCarriesStatus;
        const char* operation;  // the word of the selection's own failures
        std::string listFailureVd, listFailureJbod;
        std::string invalidVd, invalidJbod;  // a number that names no drive
    };
    // What walk() answers when it went through every drive.
    static constexpr int kWalked = 0;

    // A new list of the one processor id; the caller deletes it.
    static ArrayList<unsigned short>* idList(unsigned short id) {
        auto* ids = new ArrayList<unsigned short>(4);
        ids->add(id);
        return ids;
    }

    VdBgOpCp() = default;
    ~VdBgOpCp() override = default;

    // The checks, then runOne for each drive of the kind the command names.
    // Returns kWalked, -1 after a printed setup failure, or the status a
    // drive ended the command with (runOne answered false).
    int walk(CpController* cpControllerPtr, KeyValueAdapter& attrs, const SetupTexts& texts);

    // A check of the adapter between reading it and counting the drives: 0 to
    // go on, else the block is printed and the status is walk()'s answer.
    virtual int checkAdapter(Adapter* adapter);
    // One drive; false ends the command with endStatus_.
    virtual bool runOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) = 0;
    // The reads judging one drive takes, made for every drive before the
    // first is acted on: 0, or the failed read's status with *what naming
    // the record and *operation the row's operation. By default the drive's
    // information record.
    virtual int judgeReads(VirtualDisk* vd, KeyValueAdapter& attrs, std::string* what,
                           std::string* operation);

    // The handling of one drive with nothing sent: the refusals and failed
    // reads it meets are noted for the plan instead of becoming rows. By
    // default nothing beyond judgeReads is judged.
    virtual void judgeOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs);
    // Whether judgeOne is running: a handler returns before its change then.
    bool judging() const { return plan_ != nullptr; }
    // A read a drive's handling made: false when it failed, with the drive's
    // row naming the read and its status.
    bool readOk(U8 number, const std::string& operation, int status, const char* what);

    // Appends the drive's row; a failed one marks the run partly failed.
    // While judging, a refusal (status -1) is noted for the plan instead.
    void addRow(U8 number, const std::string& operation, int status, const std::string& text);
    // The firmware's text of status, else fallback.
    std::string fwTextOr(int status, const std::string& fallback);
    // The closing block: successText when no drive failed (the rows then
    // stay unprinted), else "Failure" with the rows. Returns the status.
    int finish(const std::string& successText);
    // With the OEM wording a failed text run carries the OEM legend.
    void oemLegend();

    RaidManager* rm_ = nullptr;
    Adapter* adapter_ = nullptr;
    VdList* vds_ = nullptr;
    bool isVD_ = false;
    bool all_ = false;
    bool jbod_ = false;  // the command names JBOD volumes
    bool partialErr_ = false;
    int endStatus_ = 0;

  private:
    changeplan::Plan* plan_ = nullptr;
    size_t planItem_ = 0;
    bool unread_ = false;  // a read failed while the drives were judged
};
