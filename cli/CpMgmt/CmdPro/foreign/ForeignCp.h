// The foreign-configuration processor: what the firmware finds on attached
// drives that does not belong to the controller's own configuration (foreign
// disk groups, foreign spares, drives locked by a key the controller does not
// hold). /cx/fall show and show all report it; the controller summary and
// show all call process_show directly. del, import and import preview change
// or preview the foreign configurations.
#pragma once

#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class KeyValueAdapter;
class ParsedObject;

class ForeignCp : public MWCliRootCp {
  public:
    ForeignCp();
    ~ForeignCp() override;

    // A new processor for controller kind 7, else null.
    static ForeignCp* create(U16 ctlType);
    // TOKEN_CPID_FOREIGN only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The summary report, or the topology report when KeyValues holds
    // TOKEN_ALL; adds to the shared response object and returns a status.
    int process_show(KeyValueAdapter& KeyValues, bool show);
    int process_show_all(KeyValueAdapter& KeyValues);
    int verifySettings(KeyValueAdapter& KeyValues);
    void updatedForeignCount();
    // Settles the description of retCode, records both and returns retCode.
    int returnStatus(int retCode, std::string opStat);

    // The changes, each on every foreign configuration at once: clear them
    // from their drives, import them, or show what an import would make.
    int process_del(KeyValueAdapter& KeyValues);
    int process_import(KeyValueAdapter& KeyValues);
    int process_preview(KeyValueAdapter& KeyValues);

  private:
    // The foreign configuration as an import would make it, and its disk
    // groups; a failed read is recorded with the reports' read-failure text.
    int readForeignGroups(std::unique_ptr<RmCfg>& cfg, DgList** dgs);
    // The legend (only with rows) and the total of foreign disk groups that
    // end both reports.
    void addLegendAndTotal(bool withRows, const std::string& legend, long dgcount);

    bool suportSecurity = false;
    bool lockKeyFailed = false;
    bool lockKeyPresent = false;
    bool newApi = false;
    U8 fcCount = 0;
    U8 lockPDCnt = 0;
    U8 frgnPdCount = 0;
    bool all = false;
    U8 supportedCtrlPI = 0;
    char msgbuf[500] = {};
};
