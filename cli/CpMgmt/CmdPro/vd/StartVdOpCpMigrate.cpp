// The migration of one virtual drive to another RAID level, optionally with
// drives added or removed. Only one drive may be migrated per command; what
// the reconstruction record cannot carry is refused before anything is sent.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/vd/StartVdOpCp.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

namespace {

using vdnumbers::cliMessage;

constexpr U16 kNoEnclosure = 65535;
constexpr U8 kPrlRaid1E = 0x11;
// What one reconstruction record holds, and the spans a drive group may have.
constexpr unsigned kReconDrives = 32;
constexpr unsigned kMaxDriveLists = 8;

Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

std::string withWord(const char* format, const char* word) {
    char text[200];
    std::snprintf(text, sizeof(text), format, word);
    return text;
}

}  // namespace

int StartVdOpCp::SpinUpDrives(CpController* cpControllerPtr,
                              ArrayList<ArrayList<PhysicalDevice*>*>* lists,
                              std::string /*message*/) {
    DEBUG_LOG(3, "Entering StartVdOpCp::SpinUpDrives");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return -1;
    U32 spunUp = 0;
    U32 total = 0;
    const int status = rm->SpinUpPds(lists, &spunUp, &total);
    DEBUG_LOG(4, "StartVdOpCp::SpinUpDrives status=%d spunUp=%u total=%u", status, spunUp, total);
    if (status != 0)
        return status;
    return total == 0 || total == spunUp ? 0 : -1;
}

bool StartVdOpCp::startMigrate(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    Resource* res = words();
    const char* migrateWord = res->STR_OBJ_MIGRATE;
    operation_ = migrateWord;

    // What the firmware allows of the drive is read while every drive of the
    // command is judged; the migration itself reads nothing more before it
    // starts.
    if (judging()) {
        // A migration of several drives is refused whole, before anything
        // of any of them is read.
        if (attrs.count(TOKEN_OBJ_VD) > 1 || all_)
            return true;
        bool valid = false;
        const int status = vd->isVdValidToStartRecon(&valid);
        if (readOk(number, operation_, status, "the virtual drive's allowed operations") &&
            !valid)
            addRow(number, operation_, -1, withWord("Start %s not possible.", migrateWord));
        return true;
    }

    PdList vdDrives(8);
    rm_->getPdListInLd(&vdDrives, number);
    int status = 0;

    const bool adding = attrs.count(TOKEN_ADD) > 0;
    const bool removing = attrs.count(TOKEN_REMOVE) > 0;
    U16 vdBlockSize = 0;
    if (adding || removing) {
        for (U16 i = 0; i < vdDrives.getCount(); ++i) {
            bool missing = true;
            PhysicalDevice* pd = vdDrives.get(i);
            if (pd && pd->isPdMissing(&missing) == 0 && !missing) {
                pd->getBlockSize(&vdBlockSize);
                break;
            }
        }
    }

    if (attrs.count(TOKEN_OBJ_VD) > 1 || all_)
        return endWith(cliMessage(107));

    // The typed level is judged; the level sent may differ (RAID 10 of a
    // RAID 1E drive).
    KeyValue* levelKv = attrs.get(TOKEN_RAID_TYPE, 0);
    const U8 target = levelKv ? static_cast<U8>(*levelKv) : 0;
    U8 level = target;

    PdList drives(8);
    if (adding || removing) {
        // Every drives= list counts, so that no drive named is left out.
        const unsigned lists = static_cast<unsigned>(attrs.count(TOKEN_DG));
        unsigned listed = 0;
        for (unsigned l = 0; l < lists; ++l)
            listed += attrs.get(TOKEN_DG, static_cast<int>(l))->getIntValue();
        if (lists > kMaxDriveLists)
            return endWith(
                withWord("%s operation failed: more than 8 drive lists given.", migrateWord));
        if (listed > kReconDrives)
            return endWith(
                withWord("%s operation failed: more than 32 drives given.", migrateWord));
        const U8 ctrl = getctrlId();
        bool missing = false;
        for (unsigned n = 0; n < listed; ++n) {
            KeyValue* enclKv = attrs.get(TOKEN_OBJ_ENCLOSURE, static_cast<int>(n));
            KeyValue* slotKv = attrs.get(TOKEN_OBJ_PD, static_cast<int>(n));
            if (!slotKv)
                break;
            // Within the address fields: process() checked them.
            const U16 encl = enclKv ? static_cast<U16>(*enclKv) : kNoEnclosure;
            const U8 slot = static_cast<U8>(*slotKv);
            EnclSlotId where(encl, slot);
            PhysicalDevice* pd = rm_->getPd(&where);
            if (!pd) {
                char path[64];
                if (encl == kNoEnclosure)
                    std::snprintf(path, sizeof(path), "/c%d/s%d", ctrl, slot);
                else
                    std::snprintf(path, sizeof(path), "/c%d/e%d/s%d", ctrl, encl, slot);
                char message[] = "Failed to access Physical Device";
                buildDrvCmdStatus(path, message, -1);
                partialErr_ = true;
                missing = true;
                continue;
            }
            if (removing) {
                drives.add(pd);
                continue;
            }
            U16 blockSize = 0;
            pd->getBlockSize(&blockSize);
            if (blockSize != vdBlockSize)
                return endWith(
                    withWord("%s operation failed due to block size mismatch.", migrateWord));
            const U8 total = static_cast<U8>(vdDrives.getCount() + listed);
            bool unevenSpans = false;
            if (adapter_->isEnhancedRaid1Esupported(&unevenSpans) == 0 && unevenSpans) {
                U8 prl = 0;
                vd->getPrlR1E(&prl);
                if (prl == kPrlRaid1E) {
                    if (target != 1 && target != 10)
                        return endWith("Conversion to this Raid level is not possible.");
                    level = target == 10 ? kPrlRaid1E : target;
                } else if (target == 1 && total > 2) {
                    return endWith("Conversion to this Raid level is not possible.");
                }
            }
            U8 encryption = 0;
            vd->getEncryptionType(&encryption);
            U16 secured = 0;
            if (encryption != KX_LD_ENCRYPTION_TYPE_FDE && pd->getPDSecuredState(&secured) == 0 &&
                secured && attrs.count(TOKEN_FORCE) == 0)
                return endWith(cliMessage(110));
            drives.add(pd);
        }
        // A drive named that is missing would leave the migration to the
        // others, another one than asked: their rows say why nothing started.
        if (missing || drives.getCount() == 0)
            return endWith("");
    }

    const U8 mode = adding ? KX_RECON_OP_INSERT : (removing ? KX_RECON_OP_DELETE : 0);
    if (adding) {
        PdListList lists(1);
        lists.add(&drives);
        status = SpinUpDrives(cpController_, &lists, "");
        if (status != 0) {
            handleOuput(-1, fwTextOr(status, "Failed to Spin up drives."));
            endStatus_ = status;
            return false;
        }
    }
    status = vd->startRecons(level, mode, &drives, 0);
    DEBUG_LOG(4, "StartVdOpCp::startMigrate level=%u mode=%u drives=%u status=%d", level, mode,
              drives.getCount(), status);
    if (status != 0) {
        addRow(number, operation_, status,
               fwTextOr(status, withWord("Failed to start %s", res->STR_RECON_OBJ)));
        oemLegend();
        // The closing block of dispatch shows this status with the rows.
        endStatus_ = status;
        return false;
    }
    addRow(number, operation_, 0, "");
    return true;
}
