// What the processors that act on the selected drives share (start, stop,
// pause and resume an operation, reset counters): the selection of the
// drives, one status row per drive and the run's overall status. The drives
// are handled in ascending enclosure and slot. Every drive is judged through
// the change plan before the first is acted on: a read that fails there, or
// a refusal that what was read foretells, ends the command with no drive
// changed. A failure at the firmware after others were changed becomes its
// row and never stops the others.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CmdObject;
class CpController;
class EnclSlotId;
class ParsedObject;
class PhysicalDevice;

class DrvOpBase : public MWCliRootCp {
  public:
    ~DrvOpBase() override = default;

  protected:
    DrvOpBase() = default;

    // The row of an exposed drive whose virtual drive cannot be found.
    static constexpr const char* kEpdUnread = "Failed to read the JBOD of the drive.";

    // A new list holding the one processor id; the caller deletes it.
    static ArrayList<unsigned short>* supportedIds(U16 id);
    // The first entry of the table whose token the command carries, or null.
    template <class Entry, size_t N>
    static const Entry* firstPresent(const KeyValueAdapter& attrs, const Entry (&table)[N]) {
        for (const Entry& entry : table)
            if (attrs.count(entry.token) > 0)
                return &entry;
        return nullptr;
    }

    // The parsed command, or null when there is none.
    static CmdObject* commandOf(ParsedObject* parsedObjectPtr);
    // The start every drive processor shares: the overall status cleared, the
    // command and the controller's RaidManager taken. Null when the command
    // ended (its block printed, *result to return).
    CmdObject* begin(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr, int* result);
    // Takes the controller's RaidManager into rmPtr_; false when there is none.
    bool takeManager(CpController* cpControllerPtr);

    // The drives the path names, sorted for handling, each with its record
    // read. A selection that failed has printed its block (or prints "No
    // drive found!") and gives false with *result the value to return; rows
    // the selection left for missing drives count as a failure. With
    // emptyListEnds, an empty list ends the command with "No drives
    // found\n". A drive whose record cannot be read ends the command as
    // endIfUnjudged does.
    bool selectDrives(CpController* cpControllerPtr, CmdObject* cmd,
                      ArrayList<PhysicalDevice*>& drives, bool emptyListEnds, int* result);

    // What judging one drive found before any drive is acted on.
    struct Verdict {
        int readStatus = 0;   // a read the judging needed failed with this status
        std::string unread;   // what that read was to give
        std::string refusal;  // the drive's own refusal: nothing of the command is changed
        bool go() const { return readStatus == 0 && refusal.empty(); }
    };
    static constexpr const char* kDriveRecord = "the drive's information";
    static constexpr const char* kDriveAllowedOps = "the drive's allowed operations";
    static constexpr const char* kExposingVdAllowedOps =
        "the allowed operations of the drive's JBOD";
    // Notes the status of a read the judging made: false, with the verdict
    // naming what was not read, when it failed.
    static bool readOk(int status, const char* what, Verdict* verdict);
    // True when a read failed or a refusal was foretold while the drives
    // were judged: the command then ends with nothing changed, a row for
    // every drive (the unread one names what was not read and the status, a
    // refused one its refusal, the others that they were left as they
    // were), and *result the value to return.
    bool endIfUnjudged(ArrayList<PhysicalDevice*>& drives, const std::vector<Verdict>& verdicts,
                       int* result);
    // endIfUnjudged for the drives' records, read for each drive.
    bool endIfUnread(ArrayList<PhysicalDevice*>& drives, int* result);

    void row(const std::string& name, const std::string& message, int status);
    // A refusal of the processor's own: the row with code -1, overall 255.
    void refuse(const std::string& name, const std::string& message);
    // The closing row of a drive: the firmware text and status on failure,
    // else "-" and 0.
    void outcome(const std::string& name, int status);
    // The firmware text of a status ("-" for none).
    std::string fwText(int status);
    std::string nameOf(PhysicalDevice* pd);

    drivepaths::Overall overall_;
};
