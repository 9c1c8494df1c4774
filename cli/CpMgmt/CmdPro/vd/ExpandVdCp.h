// Online capacity expansion of virtual drives: /cx/vN show expansion reports
// how far each drive can grow in place and with its array grown;
// /cx/vN expand size=... [expandarray] grows each drive by a share of the
// free space of its array.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class Array;
class PhysicalDevice;
class ArraySpaceInfo;
class CpController;
class KeyValueAdapter;
class ParsedObject;
class VirtualDisk;

class ExpandVdCp : public MWCliRootCp {
  public:
    ExpandVdCp() = default;
    ~ExpandVdCp() override = default;

    // A new processor for controller kind 7, else null.
    static ExpandVdCp* create(U16 ctlType);
    // TOKEN_CPID_VD_EXPANSION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    int process_show(KeyValueAdapter& attrs);
    int process_expand(KeyValueAdapter& attrs);
    // Stores the run's status and description (the status block is printed
    // by dispatch); returns retCode.
    int returnStatus(int retCode, std::string opStat);
    // Frees every segment and the list; a null list is ignored.
    static int deleteArrSpInfoList(ArrayList<ArraySpaceInfo*>* list);

  private:
    // The checks both commands start with; false when the run already ended
    // (*result is then its status).
    bool startChecks(int* result);
    // One drive's expansion as judged before any drive grows.
    struct Expansion {
        VirtualDisk* vd = nullptr;
        U8 tid = 0;
        bool none = true;  // nothing to grow and no row of its own
        json::Object row;  // its row of the result table
        int unreadStatus = 0;
        std::string unread;  // the record that could not be read
        Array* array = nullptr;
        ArrayList<PhysicalDevice*>* members = nullptr;
        U8 prl = 0;
        U8 share = 0;
    };
    // Judges one drive of the expansion from what it reads: *refusal is set
    // when it would be refused. False when the whole command ends (*result
    // is then its status).
    bool judgeOne(VirtualDisk* vd, KeyValueAdapter& attrs, U64 size, bool expandArray,
                  Expansion* it, std::string* refusal, int* result);
    // The drive's change: the array's growth when asked, then the
    // reconstruction.
    changeplan::Outcome growOne(const Expansion& it, bool expandArray);
    static bool namesAll(KeyValueAdapter& attrs);
    // The controller's drives in ascending number; null when there are none.
    ArrayList<VirtualDisk*>* sortedVds();
    // Rows of the typed numbers that name no drive.
    void reportMissing(KeyValueAdapter& attrs);
    void failRow(const std::string& status);

    bool allVds_ = false;
    U8 vdCount_ = 0;
    bool partialErr_ = false;
    json::Array table_;
    json::Object dtlRow_;
    Adapter* adapter_ = nullptr;
};
