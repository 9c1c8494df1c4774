// The connector mode command: /cx/mN show, /cx/mall show, /cx/mN set
// mode=<mode>, /cx/mall set mode=<mode>. Shows and sets the mode of the
// controller's SAS connector multiplexers (internal, external or auto);
// muxes 0 and 1 are served, singly, as a list or range, or all.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class ParsedObject;

class CtModeMuxCp : public MWCliRootCp {
  public:
    CtModeMuxCp() = default;
    ~CtModeMuxCp() override = default;

    // A new processor for controller kind 7, else null.
    static CtModeMuxCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_CONNECTORMODE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The display text of a mode value.
    std::string GetDispString(int mMode);
    // objResp as the show or the set row; a non-zero retCode gives the
    // failure row with msg as its "ErrMsg".
    void formShowmux(int retCode, int ctrl, U8 ModeNum, std::string msg);
    void formSetmux(int retCode, int ctrl, std::string msg);

  private:
    // `muxes` are the mux numbers to serve, each checked below the served
    // count; `all` picks the texts of the whole-list form.
    int show(Adapter* adapter, bool all, const std::vector<U8>& muxes);
    int set(Adapter* adapter, bool all, const std::vector<U8>& muxes, U8 mode);
    int failed(int status);

    json::Object objResp;
    json::Array arrErr;
    json::Array arrSuccess;
    std::string outputStr;
    std::string errorStr;
};
