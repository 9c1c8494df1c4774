// Integrated-RAID firmware of an adapter of family "ir": the RAID
// configuration, volume and physical-disk pages worked out from its
// `volumes` and `hotSpares`, RAID ACTION and the RAID SCSI IO road to its
// physical disks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

bool isIrAdapter(const Json& adapter);
// The pages an IR adapter builds from its configuration (not kept in `pages`).
bool isIrPage(const Json& adapter, const PageId& id);
// The image of the page that `address` names; 0, or the IOCStatus that
// refuses it (0x0022: no such volume, disk or configuration).
uint16_t irPageImage(const Json& adapter, const PageId& id, uint32_t address,
                     std::vector<uint8_t>& page);
// The physical disk number of a device handle (member or hot spare), or -1.
int irPhysDiskNumber(const Json& adapter, uint16_t handle);
// The host's target id of a volume's handle: the first volume is target 0.
bool irVolumeTarget(const Json& adapter, uint16_t handle, uint32_t* target, uint32_t* bus);
// RAID ACTION (function 0x15): the 44-byte reply, never past `replyCap`.
void answerRaidAction(Session& s, Json& adapter, const MpiExchange& x,
                      const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyCap,
                      uint32_t* replyLength, uint32_t* transferred);
// Checks `volumes`, `hotSpares`, `piDrives` and `fwUpdateMode`; throws ScenarioError.
void checkIrConfig(const Json& adapter, const std::string& at);

}  // namespace hvksim
