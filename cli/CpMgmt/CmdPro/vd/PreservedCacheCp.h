// The preserved (pinned) cache of virtual drives: /cx show preservedcache
// lists the target ids whose unwritten data the controller keeps;
// /cx/vN delete preservedcache [force] discards it (and with force deletes
// the offline drive it belonged to).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

class Adapter;
class CpController;
class KeyValueAdapter;
class ParsedObject;

class PreservedCacheCp : public MWCliRootCp {
  public:
    PreservedCacheCp();
    ~PreservedCacheCp() override = default;

    // A new processor for controller kind 7, else null.
    static PreservedCacheCp* create(U16 ctlType);
    // TOKEN_CPID_PRESERVED_CACHE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Reads the map of the controller's range (32 bytes with the extended
    // range, else 64 bits); returns the request's status.
    int getPrsrvdCacheBitmap(Adapter* adapter);
    bool isPrsrvdCacheEmpty() const;
    bool isLDinBitMap(int ldid) const;
    // The status row of one target id: "Ctrl", "VD", "Status", "ErrCd",
    // "ErrMsg".
    void PartialOpStatus(U8 ctrlId, U8 ld, int retCode, std::string text, json::Object& row);

  private:
    int showCache(Adapter* adapter, VdList* vds, bool epdMode);
    void deleteCache(Adapter* adapter, VdList* vds, KeyValueAdapter& attrs, RaidManager* rm);

    U64 ldbitmap;
    KX_LD_BITMAP ldbitmapExt;
    U8 isExtendedBitmap;

    bool failed_ = false;
    int firstFailure_ = 0;  // the first failure's status, -1 for the tool's own checks
    std::string success_;   // the last success's message
};
