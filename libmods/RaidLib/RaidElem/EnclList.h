// A RAID controller's enclosures as fixed-size records: the complete list (every
// entry the controller reports, at most 32) and the enclosure list (the same
// with the two entries of a dual-path enclosure folded into one). One object
// per process; every user rebuilds the list it reads for its own controller
// right before reading it.
#pragma once

#include <memory>

#include "libmods/PelUtil/TvTypes.h"

class Controller;
class RaidManager;
struct KX_ENCL_INFO;
struct KX_ENCL_INFO_EXT;

struct CLI_ENCL_INFO {
    U16 deviceId;
    U16 slotCount;
    U8 index;  // not filled: 0
    U8 psCount;
    U8 fanCount;
    U8 tempSensorCount;
    U8 alarmCount;
    U8 SIMCount;
    U8 isFault;
    U8 type;
    U8 pdCountSpinup60;
    U8 enclPosition;
    U8 enclConnectorIndex;
    U8 subtype;      // extended list only
    U16 slotOffset;  // not filled: 0
    U16 pdCount;
    U16 pdId[256];  // not filled: 0
};

class ExtEnclList {
  public:
    static constexpr U8 kMaxEnclosures = 32;

    // The one object, made on the first call; later calls return it whatever
    // controller they pass.
    static ExtEnclList* getInstance(Controller* controllerPtr);
    // A separate object, owned by the caller.
    static ExtEnclList* create(Controller* controllerPtr);
    virtual ~ExtEnclList();

    // Rebuild the complete list or the enclosure list for the controller; 0
    // or a status. With phyErrorCounters set nothing is folded.
    int EnclosureCompleteList(Controller* controllerPtr);
    int extractEnclosureList(Controller* controllerPtr, bool phyErrorCounters);

    int getAllEnclosureCount() const { return allenclCount; }
    int getEnclosureCount() const { return enclCount; }
    // False from the first build that met a faulty enclosure on.
    bool isAllEnclosuresOK() const { return isAllEnclOK; }

    // Lookups by position in the enclosure list; -1 (false) for a position at
    // or past the count. Records handed out stay the list's, valid until its
    // next build.
    int getEnclDeviceId(U8 index, U16* deviceId);
    int getEnclConnId(U8 index, U16* connectorIndex);
    int getEnclType(U8 index, U16* type);
    bool isEnclFaulty(U8 index);
    int getEnclExtInfo(U8 index, CLI_ENCL_INFO** info);
    // The same on the complete list.
    int getCompEnclDeviceId(U8 index, U16* deviceId);
    int getCompEnclExtInfo(U8 index, CLI_ENCL_INFO** info);

    ExtEnclList(const ExtEnclList&) = delete;
    ExtEnclList& operator=(const ExtEnclList&) = delete;

  private:
    explicit ExtEnclList(Controller* controllerPtr);

    int ExtEnclosureCompleteList(RaidManager* rm);
    int extractExtEnclosureList(RaidManager* rm, bool fold);
    void copyEntry(CLI_ENCL_INFO& to, const KX_ENCL_INFO& from);
    void copyEntry(CLI_ENCL_INFO& to, const KX_ENCL_INFO_EXT& from);
    const CLI_ENCL_INFO* enclAt(U8 index) const;

    [[maybe_unused]] Controller* controllerPtr_;  // kept as created; no operation reads it
    U8 enclCount = 0;
    U8 allenclCount = 0;
    bool extEnclosureSupport = false;
    bool isAllEnclOK = true;
    std::unique_ptr<CLI_ENCL_INFO[]> enclPtr_;
    std::unique_ptr<CLI_ENCL_INFO[]> comListEnclPtr_;
};
