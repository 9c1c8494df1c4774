// The processor that changes the properties of virtual drives, EPD and JBOD
// volumes (/cx/vN set wrcache=wb rdcache=nora ..., /cx/vall set ...). The
// properties a command names that live in the volume's property record are
// one read and one write of that record per volume, however many they are;
// the others are firmware operations of their own. Each property has its row
// per volume; one volume's failure never stops the others. Every volume is
// judged and its record read before the first is changed.
// Its operations are spread over files named for what they hold:
// SetVdPropCp.cpp (the run, the volume and property loops, the cache and
// access policies), SetVdPropCpSettings.cpp (name, host access, power
// saving, background initialisation, emulation, cache bypass, unmap) and
// SetVdPropCpDirect.cpp (security, hiding, protection information, boot
// drive, SSD caching).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"

class Adapter;
class Controller;
class CpController;
class KeyValue;
class KeyValueAdapter;
class ParsedObject;
class RaidManager;
class VirtualDisk;

class SetVdPropCp : public MWCliRootCp {
  public:
    SetVdPropCp();
    ~SetVdPropCp() override = default;

    // A new processor for controller kind 7, else null.
    static SetVdPropCp* create(U16 controllerType);
    // TOKEN_CPID_SET_VD_PROPERTY only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    // -1 when the command cannot start or is stopped, 1 when a row failed,
    // 0 otherwise; a failed unmap-support read ends it with its status.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Fills row (members by key, so a row can be refilled).
    void crtDtldStatus(U8 ldNumber, std::string property, std::string value, int code,
                       std::string text, json::Object& row);
    // 0 when the volume is of the kind asked for; else -1, with a row unless
    // the all form.
    int validateIsVDorEPD(VirtualDisk* vd, bool userAskedVd, char* operation, bool allForm,
                          U16 ldNumber, bool isEpd);

  private:
    // What a property leaves to the loops.
    enum class Flow { Next, EndVolume, EndRun };

    // One volume as judged before any is changed.
    struct Judged {
        U8 number = 0;
        VirtualDisk* vd = nullptr;  // null: nothing to change on it
        json::Array rows;           // its refusal rows, which refuse the command
        bool failsRun = false;      // a volume named that is not there
        int readStatus = 0;         // its property record could not be read
    };

    int setup(CpController* cpControllerPtr, KeyValueAdapter& attrs);
    // The volume at `index` of the order found, judged, and its record read.
    Judged judgeVolume(U16 index, KeyValueAdapter& attrs);
    void runVolume(const Judged& judged, KeyValueAdapter& attrs);
    Flow runProperty(const KeyValue& kv, KeyValueAdapter& attrs);
    // The label a property's rows show.
    static std::string propertyLabel(U16 key);

    // One result row of the current volume; a failing row marks the run
    // failed and clears the description.
    void addRow(const std::string& label, const std::string& value, int code,
                const std::string& text, bool fails);
    void addRow(const std::string& label, const std::string& value, int code,
                const std::string& text);
    // The text with its first "%s" replaced by word; never read as a format.
    static std::string fillWord(const std::string& text, const std::string& word);
    // The firmware's text of status, else fallback.
    std::string fwTextOr(int status, const std::string& fallback);
    // The common step after a setter of the property record: the change
    // waits in the record for the volume's one write, and its row is filled
    // in then with what the write answered. The success row shows
    // successValue when one is given; afterWrite runs once the record was
    // taken.
    void commit(int setStatus, const std::string& label, const std::string& value,
                const std::string& setFailure, const std::string& writeFailure,
                const char* successValue = nullptr,
                std::function<void()> afterWrite = nullptr);
    // The volume's one write of its property record, when a property changed
    // it, and the rows of the properties it carries.
    void writeRecord();

    // --- cache and access policies (SetVdPropCp.cpp) ---
    void writeCache(const KeyValue& kv);
    void cachePolicy(const std::string& label, const std::string& value, U8 policy);
    void accessPolicy(const KeyValue& kv);
    void driveCache(const KeyValue& kv);
    bool writePolicyAllowed(const std::string& label);
    static std::string writeCacheLabel(U32 value);
    void readBackWriteThrough();

    // --- settings of the property record (SetVdPropCpSettings.cpp) ---
    Flow name(const KeyValue& kv, KeyValueAdapter& attrs);
    bool typedValuesRefused(KeyValueAdapter& attrs);
    // What the controller refuses of a property whatever the volume, and
    // what the current volume refuses of it: the refusal's row, and true.
    // The first is judged for every property before any volume is touched,
    // the second for every property before the volume's first is written;
    // a property's handler then only makes its change.
    bool controllerRefuses(const KeyValue& kv);
    bool controllerRefusesAny(KeyValueAdapter& attrs);
    bool volumeRefuses(const KeyValue& kv);
    bool driveCacheRefused(U32 value);
    void hostAccess(const KeyValue& kv);
    void powerSaving(const KeyValue& kv);
    void autoBgi(const KeyValue& kv);
    void emulationType(const KeyValue& kv);
    Flow cacheBypass(const KeyValue& kv, KeyValueAdapter& attrs);
    Flow scsiUnmap(const KeyValue& kv);

    // --- direct operations (SetVdPropCpDirect.cpp) ---
    void security(const KeyValue& kv);
    void hiding(const KeyValue& kv);
    void dataProtection(const KeyValue& kv);
    void bootDrive(const KeyValue& kv);
    void ssdCaching(const KeyValue& kv);

    bool isVD_ = false;
    bool isEPD_ = false;  // with isVD_ false: EPD form when set, JBOD form when clear
    U8 failed_ = 0;
    bool wtNote_ = false;
    int status_ = 0;
    int endStatus_ = 0;  // what an ended run returns
    std::string desc_;
    std::string objWord_;
    bool all_ = false;
    U16 userCount_ = 0;
    U8 sscdId_ = 255;
    U16 ctlType_ = 0;
    int oem_ = 0;
    KX_MFC_DEFAULTS mfc_;
    U8 curPolicy_ = 0;

    Controller* controller_ = nullptr;
    RaidManager* rm_ = nullptr;
    Adapter* adapter_ = nullptr;
    ArrayList<VirtualDisk*>* vds_ = nullptr;
    VirtualDisk* vd_ = nullptr;  // the volume at hand
    U8 number_ = 0;              // its number

    // A property change waiting in the record for the volume's write.
    struct Pending {
        size_t row;  // its place among the volume's rows
        std::string label, value, writeFailure;
        std::function<void()> afterWrite;
    };
    // While a volume is changed its rows are kept here, in the order of its
    // properties, the pending ones filled in by the write.
    bool collecting_ = false;
    std::vector<json::Object> volumeRows_;
    std::vector<Pending> pending_;
};
