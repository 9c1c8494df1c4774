// What every HBA operations processor shares: which dispatch kinds a class
// accepts and which command-processor ids it serves (one table in the
// family's registration order), the common start of `process` and the option
// readers. The common end is MWCliRootCp::handleOuput, called once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

struct KX_PD_INFO;
class CorbelixItDp;
class CpController;
class MWCliRootCp;
class ParsedObject;

// One class of the HBA family, at its place in the registration order.
// `registered` is false for classes the family does not register yet: they
// are listed so that their ids and kinds are settled, but nothing creates
// them.
struct ItProcessorRow {
    const char* cls;
    unsigned short ids[2];
    unsigned char idCount;
    unsigned short kinds[3];
    unsigned char kindCount;  // 0: every kind
    int position;
    bool registered;
};

// The family's rows in registration order (the root processor, registered
// with the verb factory, is not among them).
const ItProcessorRow* itProcessorRows(size_t& count);
// The row of a class, or null.
const ItProcessorRow* itProcessorRow(const char* cls);
bool itRowAccepts(const ItProcessorRow& row, unsigned short kind);

// A new processor of class T when its row accepts the dispatch kind, else
// null so that the next creator of the id is tried. T names its row with
// `kFrameClass`.
template <class T>
T* createItProcessor(unsigned short kind) {
    const ItProcessorRow* row = itProcessorRow(T::kFrameClass);
    if (!row || !itRowAccepts(*row, kind))
        return nullptr;
    return new T();
}
// A new list of the ids of class T's row; the factory that asks deletes it.
ArrayList<unsigned short>* itSupportedTokenIds(const char* cls);

// The property row of the controller setting and show processors:
// {"Ctrl_Prop", "Value"} for code 0, else {"Ctrl", "Status" "Failed",
// "Ctrl_Prop", "Value" "-", "ErrMsg", "ErrCd"}.
void itPropertyRow(U8 ctrl, int code, const std::string& label, const std::string& text,
                   json::Object& out);

// What the common start of `process` settles for the command.
struct ItCommand {
    explicit ItCommand(ParsedObject* parsed);

    int libKind = 0;          // 15 IT, 16 IR
    unsigned int ctrlId = 0;  // the library's controller index
    U8 displayId = 0;         // the number in every "/c%d"
    int verb = 0;             // the parsed command's token id
    KeyValueAdapter options;
    CorbelixItDp* provider = nullptr;

    bool has(int token) const { return options.count(token) != 0; }
    // The n-th value of an option as typed; "" when absent.
    std::string text(int token, int n = 0) const;
    // The n-th value by decimal conversion as typed (no narrowing): a value
    // that is no decimal number, or does not fit, reads as `fallback`.
    long long number(int token, long long fallback = -1, int n = 0) const;
};

// The common start: the debug line "Entering <cls>::process", the controller's
// kind, index and display number, and the data provider. Without a provider
// the result block says "Failed to get CorbeLIX data provider" with -1 and
// false is returned; nothing has been sent then.
bool itCommonStart(MWCliRootCp& processor, const char* cls, CpController* cpController,
                   ItCommand& command);
// The debug line on the way out, with the status.
void itCommonExit(const char* cls, int status);

// One run of a processor: the common start when it is made (when that fails
// the common exit follows at once and `started` is false), and `finish`: the
// result block with its description and the common exit, giving the status
// the block was printed with.
struct ItRun {
    ItRun(MWCliRootCp& processor, const char* cls, CpController* cpController, ParsedObject* parsed);
    int finish(int status, const char* description);

    MWCliRootCp& cp;
    const char* cls;
    ItCommand command;
    const bool started;
};

// The rows of a change plan, as the processor's detailed status.
std::function<void(const std::string&, const std::string&, int)> itPlanRows(MWCliRootCp& processor);

// The volumes the command names, into `volumes`: true; or false once the run
// is finished with "Failed to get VD information" (-1) or "No VD is
// configured!" (0), the printed status in *printed.
bool itNamedVolumes(ItRun& run, CpController* cpController, ParsedObject* parsed,
                    ArrayList<unsigned short>* volumes, int* printed);

// A drive's name in rows: "/c%d/e%d/s%d", or "/c%d/s%d" for a drive
// attached without an enclosure (0xFFFF).
void itDriveName(char* out, size_t size, U8 display, U16 enclDeviceId, U8 slot);

// Reads the record of each drive in `drives` in turn and hands it to `each`;
// a drive whose record cannot be read goes to `unread` instead (when given),
// with the read's status, which becomes *overall.
void itEachDrive(const ItCommand& command, const ArrayList<unsigned short>& drives, int* overall,
                 const std::function<void(U16 deviceId, const KX_PD_INFO& pd)>& each,
                 const std::function<void(U16 deviceId, int status)>& unread = nullptr);

// The name of a drive whose own record could not be read, from the
// controller's drive list; the controller alone when that fails too.
void itUnreadDriveName(char* out, size_t size, const ItCommand& command, U16 deviceId);

// For commands that change the drives: every drive's record is read before
// the first is handed to `each`. When one cannot be read, no drive goes to
// `each`: those not read go to `unread` with the read's status (which
// becomes *overall), the others to `untouched`, so that the command fails
// with no drive changed.
void itEachJudgedDrive(const ItCommand& command, const ArrayList<unsigned short>& drives,
                       int* overall, const std::function<void(U16, const KX_PD_INFO&)>& each,
                       const std::function<void(U16, int)>& unread,
                       const std::function<void(U16, const KX_PD_INFO&)>& untouched);
