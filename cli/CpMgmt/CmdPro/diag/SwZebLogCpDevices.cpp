// The drive and virtual-drive sections of the full controller report: one
// block per device the firmware lists, with each disk's defect counts read
// from the drive itself, and one block per virtual drive with its space,
// policies, spans, progress and member drives.
#include <cstring>
#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/diag/SwZebLogCp.h"
#include "cli/CpMgmt/CmdPro/diag/SwZebLogCpText.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

using namespace zeblog;

namespace {

constexpr U8 kScsiTypeEnclosure = 13;
// Operation code of the 10-byte SCSI READ DEFECT DATA command, so the command block built in
// SCSIReadDefect has to stay ten bytes long.
constexpr U8 kReadDefectData10 = 0x37;
// Byte 2 of that command: bit 0x10 asks for the primary list, made at manufacture, and the low
// three bits (5) pick the physical-sector address format.
constexpr U8 kPrimaryListFormat5 = 0x15;
// The same format 5 with bit 0x08 instead, which asks for the grown list, the defects added in
// use. Both requests need the same format, because the count divides by one descriptor size.
constexpr U8 kGrownListFormat5 = 0x0D;
// Space handed over for the reply. The command itself asks for only four bytes, so this is room to
// spare and not the amount requested.
constexpr U32 kDefectBufferBytes = 512;
constexpr U8 kDefectSenseBytes = 32;
// Size of one format 5 descriptor. Another address format can have another size, so change this
// together with the two list-format bytes.
constexpr U32 kPhysicalSectorDescriptorBytes = 8;

// Kilobytes by the drive's block size (0 is 512), then whole megabytes.
long long blocksToMB(U64 blocks, U16 blockSize) {
    // For example, 2097152 blocks of 512 bytes are 1048576 KiB, which prints as 1024 MB. The
    // division drops the remainder, so anything under 1 MB shows as 0. The signed result matches
    // the %lld used by the callers.
    return static_cast<long long>(pdreport::blocksToKib(blocks, blockSize) / 1024);
}

// Inquiry bytes [from, to] with every byte that does not print as a blank.
std::string inquiryText(const U8* inquiry, size_t from, size_t to) {
    // Both ends are included, hence the + 1: bytes 8 to 15 give the eight characters of the vendor
    // name.
    return pdreport::printable(inquiry + from, to - from + 1);
}

// Turns the firmware state into report text. The cases pick strings by position in the table, so a
// string inserted in the middle shifts all later ones; add new texts together with their index.
// The strings are static, so the returned pointer stays valid.
const char* pdStateText(const KX_PD_INFO& pd) {
    static const char* const pdState[] = {"Unconfigured(good), Spun Up",
                                          "Unconfigured(good), Spun down",
                                          "Unconfigured(bad)",
                                          "Hotspare",
                                          "Offline",
                                          "Online",
                                          "Rebuild",
                                          "Failed",
                                          "Copyback",
                                          "UGShld",
                                          "HSPShld",
                                          "CFShld",
                                          "CBShld",
                                          "Unknown"};
    switch (pd.fwState) {
        case KX_PD_STATE_UNCONFIGURED_GOOD:
            // Only an unconfigured good drive has its power state looked at: 0 is spun up, and any
            // other value reads as spun down.
            return pdState[pd.powerState == 0 ? 0 : 1];
        case KX_PD_STATE_UNCONFIGURED_BAD:
            return pdState[2];
        case KX_PD_STATE_HOT_SPARE:
            return pdState[3];
        case KX_PD_STATE_OFFLINE:
            return pdState[4];
        case KX_PD_STATE_FAILED:
            return pdState[7];
        case KX_PD_STATE_REBUILD:
            return pdState[6];
        case KX_PD_STATE_ONLINE:
            return pdState[5];
        case KX_PD_STATE_COPYBACK:
            return pdState[8];
        case KX_PD_STATE_SHIELD_UNCONFIGURED:
            return pdState[9];
        case KX_PD_STATE_SHIELD_HOT_SPARE:
            return pdState[10];
        case KX_PD_STATE_SHIELD_CONFIGURED:
            return pdState[11];
        default:
            // A state with no case above still prints a word, so the column is not left empty.
            return pdState[13];
    }
}

// Firmware progress runs from 0 to 65535 for the whole job. 32768 gives 3276800 / 65535 = 50, and
// only 65535 itself reaches 100. The largest product, 6553500, fits easily in 32 bits.
int percent(U16 progress) {
    return static_cast<int>(progress * 100u / 65535u);
}

// Prints both address slots whatever the path count is, so callers check first that the drive has
// at least one path. The record is zeroed before the read, so a slot the firmware leaves alone
// shows as 0x0.
void printSasAddresses(const KX_PD_INFO& pd) {
    put(format("\n%s %d%s0x%-23llx", "SAS Address", 0, ":     ",
               static_cast<unsigned long long>(pd.pathInfo.sasAddr[0])));
    put(format("%s %d%s0x%llx", "SAS Address", 1, ":       ",
               static_cast<unsigned long long>(pd.pathInfo.sasAddr[1])));
}

// Takes the text for "no read ahead" from the caller, because the default and current policy lines
// word it with different trailing blanks.
const char* readPolicyText(U8 policy, const char* none) {
    // Adaptive needs both bits, 0x04 and 0x08, and has to be tested first: the plain test below
    // would also match it. 0x0C gives adaptive, 0x04 plain read ahead, and 0x08 alone counts as
    // none.
    if ((policy & 0x0C) == 0x0C)
        return "Adaptive Read Ahead";
    if (policy & 0x04)
        return "Read Ahead";
    return none;
}

const char* cacheIoText(U8 policy) {
    // Both bits must be set for cached I/O; 0x20 or 0x40 alone still reads as direct.
    return (policy & 0x60) == 0x60 ? "Cached IO" : "Direct IO";
}

// The block size of the virtual drive's first drive, or 0 when it has none.
U16 vdBlockSize(RaidManager* rm, U8 targetId) {
    // A 0 from here is a usable answer, since blocksToMB takes it as 512-byte blocks. A failed
    // lookup therefore changes the unit assumed for the sizes but does not stop the report.
    if (!rm)
        return 0;
    PdList drives(32);
    U16 blockSize = 0;
    // The first drive stands for the whole virtual drive. If the lookup fails, or the list is
    // empty or starts with a null entry, the size stays 0.
    if (rm->getPdListInLd(&drives, targetId) == 0 && drives.getCount() > 0 && drives.get(0))
        drives.get(0)->getBlockSize(&blockSize);
    return blockSize;
}

}  // namespace

// Asks the firmware for its device list, then reads one information record per entry and prints a
// block from it. Disks and other devices get different layouts. The first failed record read ends
// the section with that status, and the blocks already printed stay in the report.
int SwZebLogCp::PrintPDInfo(CpController* cpControllerPtr, U8 adapterDisplayId) {
    DEBUG_LOG(3, "Entering SwZebLogCp::PrintPDInfo ctrl=%u", adapterDisplayId);
    Adapter* adapter = nullptr;
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!rmPtr || !controller || rmPtr->getAdapter(&adapter) != 0 || !adapter) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::PrintPDInfo no adapter");
        // With no adapter to describe, the section is left out and 0 is returned, so this case
        // does not count as a failed section.
        return 0;
    }
    // Expander and enclosure data only refine the device type text further down. A failure here is
    // absorbed, leaving no expander and a count of 0, and the drive blocks are still printed.
    bool expander = false;
    if (adapter->isExpanderPresent(&expander) != 0)
        expander = false;
    ExtEnclList* enclosures = ExtEnclList::getInstance(controller);
    int enclosureCount = 0;
    // The count is taken only after the complete list has been built successfully; otherwise it
    // stays 0 and the search for an enclosure finds nothing.
    if (enclosures && enclosures->EnclosureCompleteList(controller) == 0)
        enclosureCount = enclosures->getAllEnclosureCount();

    OxuData* data = OxuData::getInstance(controller);
    KX_PD_LIST* list = nullptr;
    int status = data ? data->getKxPdList(&list) : -1;
    if (status != 0 || !list) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::PrintPDInfo list status=%d", status);
        // A read that reports success but yields no list must not look like success to the caller,
        // so it becomes -1.
        return status != 0 ? status : -1;
    }
    // The heading waits until the list is in hand, so a failed list read leaves no empty section
    // behind.
    put("\n                              Device Information");
    put("\n                              ==================");
    lineBreak();
    for (U32 n = 0; n < list->count; ++n) {
        const U16 deviceId = list->addr[n].deviceId;
        KX_PD_INFO pd;
        // Cleared for each device, so that fields the firmware does not fill read as zero instead
        // of leftover stack bytes.
        std::memset(&pd, 0, sizeof(pd));
        DcmdOxuDpParams request(KX_DCMD_PD_GET_INFO, deviceId, 0, 0, reinterpret_cast<U8*>(&pd),
                                0, 0, 0, sizeof(pd));
        status = controller->execute(&request);
        if (status != 0) {
            DEBUG_LOG(3, "Exiting SwZebLogCp::PrintPDInfo drive %u status=%d", deviceId, status);
            return status;
        }
        put("\nDevice Name:       ");
        padded25(inquiryText(pd.inquiryData, 8, 15));
        put("Product Id:          ");
        put(inquiryText(pd.inquiryData, 16, 31));
        put("\nRev:               ");
        padded25(inquiryText(pd.inquiryData, 32, 35));
        put("Vendor Specific:     ");
        put(inquiryText(pd.inquiryData, 36, 55));
        const int paths = pd.pathInfo.count;
        // Type 0 is a disk in the SCSI numbering. Everything else takes the shorter block, with
        // enclosure details and no error counts, sizes or state.
        if (pd.scsiDevType != 0) {
            put(format("%-s%-25d", "\nDevice ID:         ", pd.ref.deviceId));
            put(format("%s%d\n", "Sequence Number:     ", pd.ref.seqNum));
            put(format("%s%-25d", "Enclosure's ID:    ", pd.enclDeviceId));
            put(format("%s%d", "Enclosure index:     ", pd.enclIndex));
            std::string type = "UNKNOWN";
            switch (pd.scsiDevType) {
                case 1:
                    type = "TAPE";
                    break;
                case 3:
                    type = "PROCESSOR";
                    break;
                case 5:
                    type = "CDROM";
                    break;
                case kScsiTypeEnclosure: {
                    // Looks up the enclosure entry by device id. The loop runs to the end, so if
                    // several entries match, the last one is used; with no match entry stays null
                    // and the type falls through to "SES ENCLOSURE".
                    CLI_ENCL_INFO* entry = nullptr;
                    for (int i = 0; enclosures && i < enclosureCount; ++i) {
                        U16 id = 0;
                        CLI_ENCL_INFO* info = nullptr;
                        if (enclosures->getCompEnclDeviceId(static_cast<U8>(i), &id) == 0 &&
                            id == pd.enclDeviceId &&
                            enclosures->getCompEnclExtInfo(static_cast<U8>(i), &info) == 0)
                            entry = info;
                    }
                    // An expander is an enclosure with no fans and no power supplies, on a real
                    // connector, in a setup that reported an expander. Connector index 0xFF marks
                    // a backplane whatever the fan count, unless isOEMzr is set. So 0 fans, 0
                    // supplies and connector 1 print "Expander" when one was reported, while 2
                    // fans on connector 1 print "SES ENCLOSURE".
                    if (expander && entry && entry->fanCount == 0 && entry->psCount == 0 &&
                        entry->enclConnectorIndex != 0xFF)
                        type = "Expander";
                    else if (entry && entry->enclConnectorIndex == 0xFF && !isOEMzr)
                        type = "Backplane";
                    else
                        type = "SES ENCLOSURE";
                    break;
                }
                default:
                    break;
            }
            put("\nDevice Type:       ");
            padded25(type);
            put(format("%s%d\n", "Path Count:          ", paths));
            if (paths != 0)
                printSasAddresses(pd);
        } else {
            put("\nDevice Type:       ");
            padded25("DISK");
            put("Device ID:           ");
            number(pd.ref.deviceId);
            if (paths != 0)
                printSasAddresses(pd);
            put(format("%-s%-25d", "\nMedia Error:       ", static_cast<int>(pd.mediaErrCount)));
            put(format("%-s%d", "Other Error:         ", static_cast<int>(pd.otherErrCount)));
            put(format("%-s%-25d", "\nPredictiveFail:    ", static_cast<int>(pd.predFailCount)));
            put("Firmware State:      ");
            put(pdStateText(pd));
            put("\nSpeed:             ");
            padded25(pdreport::speedText(pd.deviceSpeed));
            put("DDF State:           ");
            put(pdreport::interfaceText(static_cast<U8>(pd.state.intf), false));
            // The status is deliberately unused here: a drive that refuses the defect command gets
            // dashes from SCSIReadDefect, and its block carries on with the sizes.
            SCSIReadDefect(cpControllerPtr, pd.ref.deviceId);
            // All three sizes below are block counts in the drive's own block size, so they share
            // this one value.
            const U16 blockSize = pd.userDataBlockSize;
            put("\nRaw size:          ");
            padded25(format("%lld MB", blocksToMB(pd.rawSize, blockSize)));
            put("Non-coerced size:    ");
            put(format("%lld MB", blocksToMB(pd.nonCoercedSize, blockSize)));
            put("\nCoerced size:      ");
            padded25(format("%lld MB", blocksToMB(pd.coercedSize, blockSize)));
            put("Enclosure index:     ");
            number(pd.enclIndex);
            put(format("\n%s%-25d", "Path Count:        ", paths));
            put("Slot Number          ");
            number(pd.slotNumber);
            const auto& prog = pd.progInfo;
            // The progress heading appears only when at least one of the three jobs is running;
            // more than one can be listed.
            if (prog.active.rbld || prog.active.patrol || prog.active.clear) {
                put(format("\n%-35s :", "Drive Progress Information"));
                // The entries hold references into pd, so the table must not outlive this pass of
                // the loop.
                const struct {
                    bool on;
                    const char* name;
                    const KX_PROGRESS& p;
                } ops[] = {{prog.active.rbld != 0, "Rebuild in progress", prog.rbld},
                           {prog.active.patrol != 0, "Patrol Read in progress", prog.patrol},
                           {prog.active.clear != 0, "Clear in progress", prog.clear}};
                for (const auto& op : ops) {
                    if (op.on)
                        put(format("%-35s : Progress = %d; Elapsed Seconds = %d\n", op.name,
                                   percent(op.p.progress), op.p.elapsedSecs));
                }
            }
            if (pd.properties.isEPD)
                put("\nType:              JBOD");
        }
        lineBreak();
        lineBreak();
    }
    DEBUG_LOG(3, "Exiting SwZebLogCp::PrintPDInfo");
    return 0;
}

// Sends the drive two READ DEFECT DATA commands through the controller, primary list first, and
// prints the number of entries in each. Returns 0 or the status of the command that failed; the
// report shows dashes for counts it could not get.
int SwZebLogCp::SCSIReadDefect(CpController* cpControllerPtr, U16 deviceId) {
    DEBUG_LOG(4, "Entering SwZebLogCp::SCSIReadDefect device=%u", deviceId);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    // The provider is only checked for existence; the commands themselves go through the
    // controller. Without either one nothing can be sent, so a message is printed in place of the
    // two counts.
    if (!controller || !OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID)) {
        PRINT_MESSAGE(MSGID_CP_OXU_OXUFAIL, static_cast<int>(getctrlId()));
        return -1;
    }
    // One list at a time, its 4-byte header only: the length says how many
    // 8-byte physical-sector descriptors it holds. The whole 16-bit device id
    // is the target.
    auto readCount = [&](U8 listFormat, int* count) {
        // Bytes 7 and 8 hold the allocation length, high byte first: 0x00 0x04 asks for four
        // bytes, which is just the header.
        U8 cdb[10] = {kReadDefectData10, 0, listFormat, 0, 0, 0, 0, 0x00, 0x04, 0};
        // Zeroed so that a command that succeeds without returning data counts as 0 defects.
        U8 data[kDefectBufferBytes] = {};
        U8 sense[kDefectSenseBytes] = {};
        DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, deviceId, 0, sizeof(cdb), cdb,
                                kDefectBufferBytes, data, OXU_DIR_READ, kDefectSenseBytes, sense,
                                0, 0);
        // Bytes 2 and 3 of the header are the list length in bytes, high byte first. 0x01 0x40 is
        // 320 bytes, so 320 / 8 = 40 defects. The count is written even when the command fails, so
        // callers must check the status before using it.
        const int status = controller->execute(&request);
        *count = static_cast<int>(((data[2] << 8) | data[3]) / kPhysicalSectorDescriptorBytes);
        return status;
    };
    int primary = 0;
    int status = readCount(kPrimaryListFormat5, &primary);
    if (status != 0) {
        // When the primary read fails, the grown list is not tried; both columns get dashes so
        // that the layout holds.
        put(format("\n%-19s%-25s%-21s---", "Primary Defect:", "---", "Grown Defect:"));
        DEBUG_LOG(4, "Exiting SwZebLogCp::SCSIReadDefect primary status=%d", status);
        return status;
    }
    put(format("\n%-19s%-25d", "Primary Defect:", primary));
    int grown = 0;
    // A failure here costs only the grown column, as the primary count is already printed, but its
    // status is still returned.
    status = readCount(kGrownListFormat5, &grown);
    if (status != 0)
        put(format("%-21s---", "Grown Defect:"));
    else
        put(format("%-21s%-25d", "Grown Defect:", grown));
    DEBUG_LOG(4, "Exiting SwZebLogCp::SCSIReadDefect status=%d", status);
    return status;
}

// Works from two sources: the firmware's list drives the loop and supplies the target ids, while
// the configuration held by rmPtr supplies the headline count, block sizes and member drives. Any
// failed read ends the section with its status, leaving the earlier blocks in the report.
int SwZebLogCp::PrintLDInfo(CpController* cpControllerPtr, U8 adapterDisplayId) {
    DEBUG_LOG(3, "Entering SwZebLogCp::PrintLDInfo ctrl=%u", adapterDisplayId);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller || !rmPtr)
        return -1;
    auto list = std::make_unique<KX_LD_LIST>();
    std::memset(list.get(), 0, sizeof(KX_LD_LIST));
    DcmdOxuDpParams listRequest(KX_DCMD_LD_GET_LIST, 0, 0, 0, reinterpret_cast<U8*>(list.get()),
                                0, 0, 0, sizeof(KX_LD_LIST));
    int status = controller->execute(&listRequest);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::PrintLDInfo list status=%d", status);
        return status;
    }
    // The list holds 256 entries whatever count it claims.
    const U32 entries = sizeof(list->ldList) / sizeof(list->ldList[0]);
    // Without this limit, a larger count would make the loop below read past the end of the array.
    if (list->ldCount > entries)
        list->ldCount = entries;
    VdList* vds = nullptr;
    status = rmPtr->getVdList(&vds);
    if (status != 0 || !vds) {
        DEBUG_LOG(3, "Exiting SwZebLogCp::PrintLDInfo configuration status=%d", status);
        return status != 0 ? status : -1;
    }
    // The headline number leaves out the isVolumeEPD drives, in step with the loop below, which
    // skips records marked isEPD. Keep the two filters alike, or the number will not match the
    // blocks that follow.
    int shown = 0;
    for (U16 i = 0; i < vds->getCount(); ++i) {
        if (vds->get(i) && !vds->get(i)->isVolumeEPD())
            ++shown;
    }
    put("\n\n# of Logical Drives :");
    number(shown);
    lineBreak();

    int printed = 0;
    for (U32 n = 0; n < list->ldCount; ++n) {
        const auto& entry = list->ldList[n];
        KX_LD_INFO ld;
        std::memset(&ld, 0, sizeof(ld));
        DcmdOxuDpParams request(KX_DCMD_LD_GET_INFO, entry.ref.targetId, 0, 0,
                                reinterpret_cast<U8*>(&ld), 0, 0, 0, sizeof(ld));
        status = controller->execute(&request);
        if (status != 0) {
            DEBUG_LOG(3, "Exiting SwZebLogCp::PrintLDInfo target %u status=%d",
                      entry.ref.targetId, status);
            return status;
        }
        const KX_LD_PARAMETERS& params = ld.ldConfig.params;
        const KX_LD_PROPERTIES& props = ld.ldConfig.properties;
        // The mark is in the detail record, so the record has to be read before the drive can be
        // skipped. Skipping ahead of printed++ keeps the printed numbers free of gaps.
        if (params.characteristics.isEPD)
            continue;
        // Sizes and span positions in this block are block counts, so this value is used for all
        // of them.
        const U16 blockSize = vdBlockSize(rmPtr, entry.ref.targetId);
        put("\nLogical Drive# ");
        number(printed++);
        put("\n================");
        put("\n        Target ID            : ");
        number(entry.ref.targetId);
        put("\n        Sequence Number      : ");
        number(entry.ref.seqNum);
        put(format("\n        Size                 : %lld MB", blocksToMB(entry.size, blockSize)));

        put("\n\nDetail Logical Drive Information");
        put("\n--------------------------------");
        lineBreak();
        put("\nTarget ID                      : ");
        number(props.ldRef.targetId);
        put("\nSequence Number                : ");
        number(props.ldRef.seqNum & 0xFF);
        put("\nLogical Drive name             : ");
        put(field(props.name, sizeof(props.name)));
        PrintLDDataReduSpaceInfo(cpControllerPtr, &ld);

        // Both policy bytes use the same bits, so one example serves for either: 0x0D has 0x0C set
        // (adaptive read ahead), 0x01 without 0x10 (write back), and neither cache bit (direct
        // I/O).
        const U8 def = props.defaultCachePolicy;
        const U8 cur = props.currentCachePolicy;
        std::string policies;
        policies += format("\nDefault Read Policy            : %s",
                           readPolicyText(def, "No Read Ahead"));
        // The two-bit test has to come first, since 0x11 also contains 0x01. Bit 0x10 without 0x01
        // still reads as write through.
        policies += format("\nDefault Write Policy           : %s",
                           (def & 0x11) == 0x11 ? "Write caching ok if bad BBU"
                           : (def & 0x01)       ? "WriteBack "
                                                : "Write through");
        policies += format("\nDefault Cache Policy           : %s", cacheIoText(def));
        policies += format("\nCurrent Read Policy            : %s",
                           readPolicyText(cur, "No Read Ahead "));
        policies += format("\nCurrent Write Policy           : %s",
                           (cur & 0x11) == 0x11 ? "Write caching ok if bad BBU\n"
                           : (cur & 0x01)       ? "Write Back"
                                                : "Write through");
        policies += format("\nCurrent Cache Policy           : %s", cacheIoText(cur));
        // 0 and 1 have their own words; every other value reads as disabled.
        policies += format("\nPD Cache Policy                : %s",
                           props.diskCachePolicy == 0   ? "UNCHANGED"
                           : props.diskCachePolicy == 1 ? "ENABLED"
                                                        : "DISABLED");
        // Only 3 and 2 restrict access in this text; any other value is shown as read/write.
        policies += format("\nAccess Policy                  : %s",
                           props.accessPolicy == 3   ? "Blocked"
                           : props.accessPolicy == 2 ? "Read Only"
                                                     : "Read/Write");
        put(policies);

        std::string layout;
        layout += format("\nBackground Initialization      : %s",
                         props.noBGI ? "Disabled" : "Enabled");
        layout += format("\nPrimary RAID Level             : %d", params.PRL);
        layout += format("\nRAID Level Qualifier           : %d", params.RLQ);
        layout += format("\nSecondary RAID Level           : %d", params.SRL);
        // The field is a power of two in 512-byte blocks: 7 means 1 << 7 = 128 blocks, or 64K. A
        // value of 0 is half a kilobyte and shows as 0K. From 31 up the shift would not fit in an
        // int, so 0K is printed instead.
        layout += format("\nStrip Size per DDF            : %d (%dK)", params.stripeSize,
                         params.stripeSize < 31 ? (1 << params.stripeSize) / 2 : 0);
        layout += format("\n# of drivers per span          : %d", params.numDrives);
        layout += format("\n# of spans                     : %d", params.spanDepth);
        if (params.isCachePinned)
            layout += "\nPreserved Cache Data\t\t   : Yes";
        const std::string init = params.initState == 0   ? "No init in progress"
                                 : params.initState == 1 ? "Quick init in progress"
                                 : params.initState == 2
                                     ? "Full init in progress"
                                     : format("Unknown Init State : %d", params.initState);
        layout += format("\nInit Progress State            : %s", init.c_str());
        // A state outside the four known ones prints its raw value in hexadecimal, so it can still
        // be identified from the report.
        const std::string state = params.state == KX_LD_STATE_OFFLINE ? "OFFLINE"
                                  : params.state == KX_LD_STATE_PARTIALLY_DEGRADED
                                      ? "PARTIALLY DEGRADED"
                                  : params.state == KX_LD_STATE_DEGRADED ? "DEGRADED"
                                  : params.state == KX_LD_STATE_OPTIMAL
                                      ? "OPTIMAL"
                                      : format("Undefined; val = 0x%X\n", params.state);
        layout += format("\nState                          : %s", state.c_str());
        const std::string consistent =
            params.isConsistent == 0   ? "Not Consistent or Not Applicable"
            : params.isConsistent == 1 ? "Consistent"
                                       : format("Unknown State : %d", params.isConsistent);
        layout += format("\nConsistentcy                   : %s", consistent.c_str());
        put(layout);

        // The record holds eight spans whatever depth it claims.
        const U8 spans = params.spanDepth < 8 ? params.spanDepth : 8;
        for (U8 s = 0; s < spans; ++s) {
            const KX_SPAN& span = ld.ldConfig.span[s];
            put(format("\nSpan# %d                        :", s) +
                format("\n Start Block     : %lldMB", blocksToMB(span.startBlock, blockSize)) +
                format("\n # blocks        : %lldMB", blocksToMB(span.numBlocks, blockSize)) +
                format("\n Array Index     : %d", span.arrayRef));
        }
        put(format("\n\nTotal size of the logical drive: %lldMB", blocksToMB(ld.size, blockSize)));
        const auto& prog = ld.progInfo;
        if (prog.active.cc || prog.active.bgi || prog.active.fgi || prog.active.recon) {
            put("Progress Information\n");
            // As in the drive section, the table refers into the record of this pass, and only the
            // running jobs are printed.
            const struct {
                bool on;
                const char* name;
                const KX_PROGRESS& p;
            } ops[] = {
                {prog.active.cc != 0, "Check Consistency", prog.cc},
                {prog.active.bgi != 0, "Background Initialization", prog.bgi},
                {prog.active.fgi != 0, "Foreground Initialization", prog.fgi},
                {prog.active.recon != 0, "Reconstruction", prog.recon},
            };
            for (const auto& op : ops) {
                if (op.on)
                    put(format("\t%s in progress : Progress = %d; Elapsed Secs = %d\n", op.name,
                               percent(op.p.progress), op.p.elapsedSecs));
            }
        }
        put(format("\n%-30s: %d\n", "Logical Drive owner's Device ID", ld.clusterOwnerDeviceId));
        // Members come last because they are found through the configuration and not in this
        // record. A failure ends the whole section, not just this drive's block.
        status = PrintPdInLdInfo(cpControllerPtr, props.ldRef.targetId);
        if (status != 0) {
            DEBUG_LOG(3, "Exiting SwZebLogCp::PrintLDInfo members status=%d", status);
            return status;
        }
        lineBreak();
        lineBreak();
    }
    DEBUG_LOG(3, "Exiting SwZebLogCp::PrintLDInfo");
    return 0;
}

// Estimates the space spent on redundancy from the virtual drive's size and layout, in blocks, and
// converts to megabytes only when printing. Levels without a case print 0. It has no failure path
// and returns 0.
int SwZebLogCp::PrintLDDataReduSpaceInfo(CpController* /*cpControllerPtr*/, KX_LD_INFO* ldInfo) {
    const KX_LD_PARAMETERS& p = ldInfo->ldConfig.params;
    const U64 size = ldInfo->size;
    U64 redundant = 0;
    switch (p.PRL) {
        case 1:
        case 0x11:
            redundant = size * p.spanDepth;
            break;
        case 5:
            // A single drive would make the divisor zero, so the result then stays 0. With one
            // span of four drives and a size of 3000 blocks, 3000 / 3 = 1000 blocks hold parity.
            if (p.numDrives > 1)
                redundant = size / (p.numDrives - 1) * p.spanDepth;
            break;
        case 6:
            // The same guard for double parity, where two drives' worth are taken off. One span of
            // six drives and 4000 blocks gives 4000 / 4 * 2 = 2000.
            if (p.numDrives > 2)
                redundant = size / (p.numDrives - 2) * p.spanDepth * 2;
            break;
        default:
            break;
    }
    const U16 blockSize = vdBlockSize(rmPtr, ldInfo->ldConfig.properties.ldRef.targetId);
    put(format("\n%s %llu\n", "Total Redundant space(MB)       :",
               static_cast<unsigned long long>(blocksToMB(redundant, blockSize))));
    return 0;
}

// Walks disk groups, then their arrays, then the virtual drives on each array, and lists an
// array's drives when the target id is found there. A target found nowhere prints nothing and
// still returns 0.
int SwZebLogCp::PrintPdInLdInfo(CpController* /*cpControllerPtr*/, U8 targetId) {
    // The configuration is initialised again on every call, which means once per virtual drive in
    // the report; the lists below are fetched only after it succeeds.
    if (!rmPtr || rmPtr->initialize() != 0)
        return -1;
    DgList* groups = nullptr;
    int status = rmPtr->getDgList(&groups);
    if (status != 0 || !groups) {
        PRINT_MESSAGE(MSGID_CP_RL_GETDGFAIL);
        return status != 0 ? status : -1;
    }
    for (U16 g = 0; g < groups->getCount(); ++g) {
        DiskGroup* group = groups->get(g);
        ArrayList<Array*>* arrays = nullptr;
        // A null group is treated as a failed read, so it ends the walk with -1 and the message
        // below.
        status = group ? group->getArrayList(&arrays) : -1;
        if (status != 0 || !arrays) {
            PRINT_MESSAGE(MSGID_CP_CFG_DISP_GETRE_FAIL, "Array List");
            return status != 0 ? status : -1;
        }
        for (U16 a = 0; a < arrays->getCount(); ++a) {
            Array* array = arrays->get(a);
            if (!array) {
                PRINT_MESSAGE(MSGID_CP_CFG_DISP_GETRE_FAIL, "Array");
                return -1;
            }
            ArrayList<VirtualDisk*>* vds = nullptr;
            status = array->getVdList(&vds);
            if (status != 0 || !vds) {
                PRINT_MESSAGE(MSGID_CP_CFG_DISP_GETRE_FAIL, "VD");
                return status != 0 ? status : -1;
            }
            for (U16 v = 0; v < vds->getCount(); ++v) {
                VirtualDisk* vd = vds->get(v);
                // Only an id that really is a VdId carries a target id. Null entries and other
                // kinds of id give null here and are passed over.
                auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
                if (!id || id->getTargetId() != targetId)
                    continue;
                ArrayList<PhysicalDevice*>* drives = nullptr;
                // The drives come from the array and not from the virtual drive, so they are the
                // members of this one array.
                status = array->getPdList(&drives);
                if (status != 0 || !drives) {
                    PRINT_MESSAGE(MSGID_CP_CFG_DISP_GETRE_FAIL, "PD");
                    return status != 0 ? status : -1;
                }
                put("Number of Physical Devices  : ");
                // Counts every entry in the array's list, including missing drives, so it can be
                // higher than the number of ids printed below it.
                number(drives->getCount());
                lineBreak();
                for (U16 i = 0; i < drives->getCount(); ++i) {
                    PhysicalDevice* pd = drives->get(i);
                    bool missing = false;
                    // A drive is left out only when the query succeeds and says it is missing; if
                    // the query fails, the drive is still listed.
                    if (!pd || (pd->isPdMissing(&missing) == 0 && missing))
                        continue;
                    if (i % 16 != 0)
                        lineBreak();
                    U16 deviceId = 0;
                    pd->getDeviceId(&deviceId);
                    put("Device IDs:     ");
                    number(deviceId);
                }
                // Ends only the search within this array. The outer loops go on, so a virtual
                // drive that spans two arrays gets two counts, each followed by its own list of
                // ids.
                break;
            }
        }
    }
    return 0;
}
