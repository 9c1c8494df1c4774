// The processor of a controller's out-of-band management settings: the
// transport (I2C or PCIe), the maximum payload and packet sizes and, on IT
// controllers, whether SPDM and PLDM run over the channel.
// /cx show oob; /cx set oob mode=i2c|pcie maxpayloadsize=n maxpacketsize=n
// [spdm=on|off] [pldm=on|off]. A RAID controller keeps the settings behind
// two firmware commands; an IT controller in its manufacturing page 19,
// which a set rewrites in non-volatile storage before resetting the controller.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

// Page 19 flags after a change of transport: leaving the other transport
// turns SPDM and PLDM off; in PCIe mode a given spdm= or pldm= sets its bit,
// in I2C mode neither is touched. Every other bit is kept.
U32 oobPage19Flags(U32 flags, bool pcie, bool spdmGiven, bool spdm, bool pldmGiven, bool pldm);
// Why page 19 flags cannot be used ("" when they can): the interface is off,
// or the transport bits name no transport.
std::string oobPage19Problem(U32 flags);

class SetShowOobCp : public MWCliRootCp {
  public:
    SetShowOobCp() = default;
    ~SetShowOobCp() override = default;

    // A new processor for controller kinds 7, 15 and 16, else null.
    static SetShowOobCp* create(U16 ctlType);
    // TOKEN_CPID_OOBINFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // RAID path: 0, 1 when a failure row was added, -1 when the controller
    // cannot be reached (250 when the controller was busy).
    int handleKXOOBInfo(CpController* cpControllerPtr, bool isSet, std::string mode);
    // IT path: 0, or 1 when a failure row was added.
    int handleItOOBInfo(CpController* cpControllerPtr, bool isSet, std::string mode);
    // Page 19, current or default values, into the settings fields; 0, a
    // library status or -1.
    int GetTransportMode(CpController* cpControllerPtr, bool isCurrent);
    // Page 19 changed in non-volatile storage, then the controller reset; 0,
    // a library status or -1.
    int SetTransportMode(CpController* cpControllerPtr, std::string mode);

    void formOpStat(U8 ctrlDisplayId, int status, std::string key, std::string message,
                    json::Object& row);
    void formOOBOpStat(json::Object& row, std::string mode, U16 payload, U16 packet, bool isIT);

  private:
    // A failure row in the detailed status.
    void addFailure(const std::string& key, int status, const std::string& message);
    // A property row under "Controller Properties".
    void addProperty(const std::string& key, const std::string& value);
    // The settings as the only row of `section`.
    void addSettings(const char* section, bool isIT);
    // One page-19 request to the IT library: the head with `action` and
    // `pageWords`, the page bytes from offset 31; the library status.
    int sendPage19(CpController* cpControllerPtr, U8 action, U8 pageWords,
                   std::vector<U8>& request);
    // The page's length in words as the header request answers it; 0, a
    // library status, or -1 when the page could not hold the fields.
    int page19Words(CpController* cpControllerPtr, U8* words);

    bool isSpdmReq = false;
    bool isPldmReq = false;
    bool spdmVal = false;
    bool pldmVal = false;
    U8 oobMode = 0;
    U16 maxPayloadSize = 0;
    U16 maxPacketSize = 0;
    std::string opStat;

    json::Array properties_;
    bool failed_ = false;
    bool busy_ = false;
};
