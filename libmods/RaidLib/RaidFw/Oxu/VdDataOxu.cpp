/*
 * Answers questions about one virtual drive, and changes its settings, through firmware records
 * read on demand. Getters go through withProperties, withParameters or withInfo, which reuse a
 * record already held and otherwise fetch one with a DCMD. Setters change the held properties in
 * memory and mark them pending: beginUpdate loads the properties first and endUpdate sends them
 * back. Levels and sizes combine the parameters with the spans handed over through assignSpan,
 * which this object then owns. Once markVdForeign was called, properties and parameters already
 * bound are used without asking the firmware.
 */
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"

#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RmCfg.h"

namespace {

// The raw PRL value that getPrl folds into 1 or 0. sizeSum reads the raw value beside the folded
// one to tell such a drive from a plain level 1.
constexpr U8 kPrlRaid1E = 0x11;
// The longest name setName stores, in bytes: a 20-byte name keeps its first 15.
constexpr size_t kNameChars = 15;

// Null stands for a missing controller, a missing lookup and a failed one alike, so callers have a
// single test to make before they use the adapter.
Adapter* adapterOf(Controller* controllerPtr) {
    CfgLookup* manager = controllerPtr ? CfgLookup::of(controllerPtr) : nullptr;
    Adapter* adapter = nullptr;
    if (!manager || manager->cfgAdapter(&adapter) != 0)
        return nullptr;
    return adapter;
}

// Copies up to eight bytes of a bit-field record into one word, so that a flag can be tested by
// its number. The bytes a shorter record does not fill stay 0: on a little-endian machine a 4-byte
// record gives bits 0 to 31, and bits 32 to 63 read as clear.
template <typename Record>
U64 bitsOf(const Record& record) {
    U64 word = 0;
    std::memcpy(&word, &record, sizeof(record) < sizeof(word) ? sizeof(record) : sizeof(word));
    return word;
}

// The member drives of the array under a span; -1 when it cannot be had.
int spanArrayDrives(Span* span, U64* count) {
    Array* array = nullptr;
    ArrayList<PhysicalDevice*>* pds = nullptr;
    if (!span || span->getArray(&array) != 0)
        return -1;
    const int status = array->getPdList(&pds);
    if (status != 0)
        return status;
    *count = pds->getCount();
    return 0;
}

}  // namespace

// The id goes to the base class and is kept here with its own type as well, so getTargetId and
// getSeqNumber need no cast. Null record pointers mean that nothing was fetched or bound yet,
// which is what withProperties, withParameters and withInfo test.
VdDataOxu::VdDataOxu(Controller* controllerPtr, VdIdOxu* vdIdPtr)
    : VdData(controllerPtr, vdIdPtr),
      vdForeign(false),
      kxLdPropertiesChanged_(false),
      kxLdPropertiesPtr_(nullptr),
      kxLdParametersPtr_(nullptr),
      kxLdInfoPtr_(nullptr),
      spanListPtr_(nullptr),
      vdIdOxuPtr_(vdIdPtr) {
    std::memset(&ldAllowedOps_, 0, sizeof(ldAllowedOps_));
    std::memset(&ldAllowedOpsExt_, 0, sizeof(ldAllowedOpsExt_));
}

// Builds a drive that has records of its own instead of firmware answers. Both are
// value-initialised, so a field not set here is 0: with a spanDepth of 0, getSize sums nothing and
// gives 0. The info record is still absent, so a getter that needs it, such as getSscVdSize, sends
// a command.
VdDataOxu::VdDataOxu(Controller* controllerPtr, VdIdOxu* vdIdPtr, U8 prl, U8 strpSz,
                     U8 currCachePolicy, U8 defCachePolicy, U8 encryptionType, U8 powerSavingPolicy)
    : VdDataOxu(controllerPtr, vdIdPtr) {
    ownParameters_.reset(new KX_LD_PARAMETERS());
    ownParameters_->PRL = prl;
    ownParameters_->stripeSize = strpSz;
    ownParameters_->encryptionType = encryptionType;
    ownProperties_.reset(new KX_LD_PROPERTIES());
    ownProperties_->defaultCachePolicy = defCachePolicy;
    ownProperties_->currentCachePolicy = currCachePolicy;
    ownProperties_->defaultPSPolicy = powerSavingPolicy;
    // From here on the owned records are used like bound ones, so setters work without
    // beginUpdate. A successful getKxLdInfo points both at the firmware's answer instead.
    kxLdParametersPtr_ = ownParameters_.get();
    kxLdPropertiesPtr_ = ownProperties_.get();
}

// The list holds plain pointers, so the spans are deleted before it. A span must therefore be
// assigned to one drive and once, or it would be deleted twice. Records bound through
// setKxLdProperties and setKxLdParameters are left to their owner.
VdDataOxu::~VdDataOxu() {
    if (spanListPtr_) {
        for (U16 i = 0; i < spanListPtr_->getCount(); ++i)
            delete spanListPtr_->get(i);
        delete spanListPtr_;
    }
}

// The record is borrowed, not copied: it has to stay alive as long as it is bound, and setters
// such as setAccessPolicy write straight into it.
void VdDataOxu::setKxLdProperties(KX_LD_PROPERTIES* propertiesPtr) {
    kxLdPropertiesPtr_ = propertiesPtr;
}

void VdDataOxu::setKxLdParameters(KX_LD_PARAMETERS* parametersPtr) {
    kxLdParametersPtr_ = parametersPtr;
}

// The way to the firmware for the commands of this class, apart from setConsistentState, which
// builds another kind of request. The status is handed back unchanged; callers take 0 as success
// and anything else as failure.
int VdDataOxu::send(U32 opcode, const DCMD_MBOX& mbox, void* buffer, U32 length) {
    if (!controllerPtr_)
        return -1;
    DcmdOxuDpParams request(opcode, mbox, static_cast<U8*>(buffer), length, 0, 0, length);
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(EVERYTHING, "VdDataOxu: DCMD 0x%08X for target id %u returned %d", opcode,
              vdIdOxuPtr_ ? static_cast<unsigned>(vdIdOxuPtr_->getTargetId()) : 0u, status);
    return status;
}

// Reads the whole info record into a fresh buffer and moves the record pointers to it. Earlier
// answers stay in fetchedInfo_, because a name pointer from getName, or a record pointer a caller
// still works with, may lie inside one of them.
int VdDataOxu::getKxLdInfo() {
    // A foreign drive is asked about once: whatever the first command left, zeros included, stands
    // for later calls.
    if (vdForeign && kxLdInfoPtr_)
        return 0;
    if (!vdIdOxuPtr_)
        return -1;
    std::unique_ptr<KX_LD_INFO> info(new (std::nothrow) KX_LD_INFO());
    if (!info)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = static_cast<U8>(vdIdOxuPtr_->getTargetId() & 0xFF);
    const int status = send(KX_DCMD_LD_GET_INFO, mbox, info.get(), sizeof(KX_LD_INFO));
    if (status != 0) {
        // Dropping the pointer makes the next withInfo ask again instead of answering from an
        // older record. The properties and parameters pointers are not reset, so they go on
        // answering from what they had.
        if (!vdForeign) {
            kxLdInfoPtr_ = nullptr;
            return status;
        }
        // The firmware does not know a foreign drive; it answers from zeros.
        std::memset(info.get(), 0, sizeof(KX_LD_INFO));
        kxLdInfoPtr_ = info.get();
        fetchedInfo_.push_back(std::move(info));
        return 0;
    }
    // The raw pointer is taken before the move, since info is empty afterwards. The buffer itself
    // does not move when its owner goes into fetchedInfo_.
    kxLdInfoPtr_ = info.get();
    fetchedInfo_.push_back(std::move(info));
    kxLdPropertiesPtr_ = &kxLdInfoPtr_->ldConfig.properties;
    // Parameters bound to a foreign drive stay in place, so its level, state and span depth keep
    // coming from that record even when the firmware answered for the target id.
    if (!vdForeign)
        kxLdParametersPtr_ = &kxLdInfoPtr_->ldConfig.params;
    return 0;
}

// Reads again on each call for a drive that is not foreign, even when properties are held;
// beginUpdate relies on this to start from current values. withProperties calls it just when
// nothing is held.
int VdDataOxu::getKxLdProperties() {
    if (vdForeign && kxLdPropertiesPtr_)
        return 0;
    const int status = getKxLdInfo();
    if (status != 0)
        return status;
    // Needed for a foreign drive the firmware rejected: getKxLdInfo then returns 0 with a zeroed
    // record but leaves this pointer unset.
    kxLdPropertiesPtr_ = &kxLdInfoPtr_->ldConfig.properties;
    return 0;
}

// Unlike getKxLdProperties, this takes the parameters from an info record already held and sends a
// command just when there is none.
int VdDataOxu::getKxLdParameters() {
    if (vdForeign && kxLdParametersPtr_)
        return 0;
    if (!kxLdInfoPtr_) {
        const int status = getKxLdInfo();
        if (status != 0)
            return status;
    }
    kxLdParametersPtr_ = &kxLdInfoPtr_->ldConfig.params;
    return 0;
}

// Hands out the held properties, or fetches them if `fetch` allows it. Without a record and
// without `fetch` the answer is -1 and no command is sent. On failure `out` is untouched, so
// callers test the status before they use the pointer.
int VdDataOxu::withProperties(bool fetch, KX_LD_PROPERTIES** out) {
    if (!kxLdPropertiesPtr_) {
        if (!fetch)
            return -1;
        const int status = getKxLdProperties();
        if (status != 0)
            return status;
    }
    *out = kxLdPropertiesPtr_;
    return 0;
}

// A held record is returned as it is, so values such as the drive's state are as old as the last
// fetch or binding. Whatever runs getKxLdInfo, beginUpdate for instance, brings them up to date
// for a drive that is not foreign.
int VdDataOxu::withParameters(KX_LD_PARAMETERS** out) {
    if (!kxLdParametersPtr_) {
        const int status = getKxLdParameters();
        if (status != 0)
            return status;
    }
    *out = kxLdParametersPtr_;
    return 0;
}

int VdDataOxu::withInfo(KX_LD_INFO** out) {
    if (!kxLdInfoPtr_) {
        const int status = getKxLdInfo();
        if (status != 0)
            return status;
    }
    *out = kxLdInfoPtr_;
    return 0;
}

// Expands to a whole getter. `expr` is evaluated where `p` points at the record, so the entries
// below name their field as p->field. The caller's value is written on success alone.
#define VD_PROPERTY_GETTER(name, expr, fetch)         \
    int VdDataOxu::name(U8* value) {                  \
        KX_LD_PROPERTIES* p = nullptr;                \
        const int status = withProperties(fetch, &p); \
        if (status == 0)                              \
            *value = static_cast<U8>(expr);           \
        return status;                                \
    }
// The same for the parameters record. There is no `fetch` switch, because withParameters may send
// the command whenever nothing is held.
#define VD_PARAMETER_GETTER(name, expr)        \
    int VdDataOxu::name(U8* value) {           \
        KX_LD_PARAMETERS* p = nullptr;         \
        const int status = withParameters(&p); \
        if (status == 0)                       \
            *value = static_cast<U8>(expr);    \
        return status;                         \
    }

// The two emulation getters that close this group pass false: they answer -1 until a record is
// held, rather than ask the firmware for one.
VD_PROPERTY_GETTER(getDefaultCachePolicy, p->defaultCachePolicy, true)
VD_PROPERTY_GETTER(getAccessPolicy, p->accessPolicy, true)
VD_PROPERTY_GETTER(getDiskCachePolicy, p->diskCachePolicy, true)
VD_PROPERTY_GETTER(getCurrentCachePolicy, p->currentCachePolicy, true)
VD_PROPERTY_GETTER(getNoBgi, p->noBGI, true)
VD_PROPERTY_GETTER(getScsiUnmapConfig, p->scsiUnmapEnabled, true)
VD_PROPERTY_GETTER(getNonShared, p->exclusiveAccess, true)
VD_PROPERTY_GETTER(getPowerPolicy, p->defaultPSPolicy, true)
VD_PROPERTY_GETTER(getCurrentPowerSavingsPolicy, p->currentPSPolicy, true)
VD_PROPERTY_GETTER(getEmulationType, p->emulationType, false)
VD_PROPERTY_GETTER(getForceEmulation, p->forceEmulation, false)

VD_PARAMETER_GETTER(getPrlR1E, p->PRL)
VD_PARAMETER_GETTER(getRlq, p->RLQ)
VD_PARAMETER_GETTER(getSrl, p->SRL)
VD_PARAMETER_GETTER(getStripeSize, p->stripeSize)
VD_PARAMETER_GETTER(getNumDrivesPerSpan, p->numDrives)
VD_PARAMETER_GETTER(getSpanDepth, p->spanDepth)
VD_PARAMETER_GETTER(getState, p->state)
VD_PARAMETER_GETTER(getConsistentState, p->isConsistent)
VD_PARAMETER_GETTER(getEncryptionType, p->encryptionType)
VD_PARAMETER_GETTER(getBadBlockStatus, p->badBlocksExist)
VD_PARAMETER_GETTER(getSSCDType, p->SSCDType)
VD_PARAMETER_GETTER(getCurrentAccessPolicy, p->currentAccessPolicy)
VD_PARAMETER_GETTER(getAccessPolicyStatus, p->accessPolicyStatus)
VD_PARAMETER_GETTER(getDsblPIInfo, p->piType)
VD_PARAMETER_GETTER(getPowerSavingsOptions, p->powerSavingOptions)

#undef VD_PROPERTY_GETTER
#undef VD_PARAMETER_GETTER

int VdDataOxu::getName(char** namePtrP) {
    KX_LD_PROPERTIES* p = nullptr;
    const int status = withProperties(true, &p);
    // The caller gets a pointer into the held record, not a copy. It must not be freed, and a
    // setName on the same record changes the text behind it.
    if (status == 0)
        *namePtrP = p->name;
    return status;
}

int VdDataOxu::getCachebypassType(U8* cbsize, U8* cbmode) {
    KX_LD_PROPERTIES* p = nullptr;
    const int status = withProperties(true, &p);
    if (status == 0) {
        *cbsize = p->cacheBypassIOSize;
        *cbmode = p->cacheBypassMode;
    }
    return status;
}

// Folds the raw level into the one shown to users of the class. A PRL of 0x11 becomes 1, or 0 when
// RLQ is 1 and the drive is of the elastic-cache type; other values pass through, so 5 stays 5.
// getPrlR1E gives the raw value.
int VdDataOxu::getPrl(U8* value) {
    KX_LD_PARAMETERS* p = nullptr;
    const int status = withParameters(&p);
    if (status != 0)
        return status;
    if (p->PRL == kPrlRaid1E)
        *value = (p->RLQ == 1 && p->SSCDType == KX_LD_SSCD_TYPE_ELASTIC_CACHE) ? 0 : 1;
    else
        *value = p->PRL;
    return 0;
}

// Parameters that cannot be read answer false here and in the two tests that follow, so false
// covers both "no" and "not known".
bool VdDataOxu::isVdSSCD() {
    KX_LD_PARAMETERS* p = nullptr;
    return withParameters(&p) == 0 &&
           (p->SSCDType == KX_LD_SSCD_TYPE_SIMPLE || p->SSCDType == KX_LD_SSCD_TYPE_ELASTIC_CACHE);
}

bool VdDataOxu::isVdSSCDEC() {
    KX_LD_PARAMETERS* p = nullptr;
    return withParameters(&p) == 0 && p->SSCDType == KX_LD_SSCD_TYPE_ELASTIC_CACHE;
}

bool VdDataOxu::isVolumeEPD() {
    KX_LD_PARAMETERS* p = nullptr;
    return withParameters(&p) == 0 && p->characteristics.isEPD != 0;
}

// The int is the answer, 1 or 0, and not a status: a failed read gives 0. The flag is taken from
// the info record, so bound parameters alone do not spare the command.
int VdDataOxu::isSnapshotEnabled() {
    KX_LD_INFO* info = nullptr;
    return withInfo(&info) == 0 && info->ldConfig.params.snapshotEnabled != 0;
}

// The size as the firmware reports it, in contrast to getSize, which works it out from the spans
// and fails when none are assigned.
int VdDataOxu::getSscVdSize(U64* value) {
    KX_LD_INFO* info = nullptr;
    const int status = withInfo(&info);
    if (status == 0)
        *value = info->size;
    return status;
}

// This and the next test answer false when the info record cannot be read, so false does not prove
// that the peer lacks exclusive access.
bool VdDataOxu::isPeerHasExclusiveAccess() {
    KX_LD_INFO* info = nullptr;
    return withInfo(&info) == 0 && info->peerHasExclusiveAccess != 0;
}

bool VdDataOxu::isPeerHasNoAccess() {
    KX_LD_INFO* info = nullptr;
    return withInfo(&info) == 0 && info->peerHasNoAccess != 0;
}

// Joins level and span depth into the usual name: level 5 with one span is "5", with two spans
// "50". The buffer needs room for three bytes, two digits and the terminator.
int VdDataOxu::getRAIDLvl(char* text) {
    U8 level = 0;
    U8 spanDepth = 0;
    int status = getPrl(&level);
    if (status != 0 || (status = getSpanDepth(&spanDepth)) != 0)
        return status;
    const char* out = nullptr;
    if (spanDepth <= 1) {
        switch (level) {
            case 0:
                out = "0";
                break;
            case 1: {
                out = "1";
                bool asR10 = false;
                // A single-span level 1 drive is named "10" when the adapter asks for that and the
                // first span's array has more than two drives: four drives give "10", two give
                // "1". A failure anywhere in this chain keeps "1" and does not fail the call.
                Adapter* adapter = adapterOf(controllerPtr_);
                U64 drives = 0;
                if (adapter && adapter->isTreatR1EAsR10(&asR10) == 0 && asR10 && spanListPtr_ &&
                    spanListPtr_->getCount() > 0 &&
                    spanArrayDrives(spanListPtr_->get(0), &drives) == 0 && drives > 2)
                    out = "10";
                break;
            }
            case 5:
                out = "5";
                break;
            case 6:
                out = "6";
                break;
        }
    } else {
        switch (level) {
            case 0:
                out = "00";
                break;
            case 1:
                out = "10";
                break;
            case 5:
                out = "50";
                break;
            case 6:
                out = "60";
                break;
        }
    }
    // A level without a name leaves the buffer as it was while the status is still 0, so callers
    // should put a default in it beforehand.
    if (out)
        std::strcpy(text, out);
    return 0;
}

// Adds up data and parity blocks span by span. With 2 spans of 4 drives and 1000 blocks per drive,
// level 0 gives 8000 data blocks, level 1 gives 4000 and 4000 parity, level 5 gives 6000 and 2000,
// level 6 gives 4000 and 4000.
int VdDataOxu::sizeSum(U64* dataPtr, U64* parityPtr, bool arrayDrivesForR1E) {
    U8 drivesPerSpan = 0;
    U8 spanDepth = 0;
    U8 level = 0;
    U8 rawLevel = 0;
    int status = getNumDrivesPerSpan(&drivesPerSpan);
    // Nothing is summed from a value that was never read.
    if (status != 0 || (status = getSpanDepth(&spanDepth)) != 0 || (status = getPrl(&level)) != 0 ||
        (status = getPrlR1E(&rawLevel)) != 0)
        return status;
    U64 data = 0;
    U64 parity = 0;
    status = 0;
    for (U16 i = 0; i < spanDepth; ++i) {
        U64 blocks = 0;
        // Fails when fewer spans were assigned than spanDepth promises. Its success also shows
        // that the span list and entry i exist, which the direct use of spanListPtr_ below depends
        // on.
        if (getNumOfBlocks(&blocks, static_cast<U8>(i)) != 0) {
            status = -1;
            break;
        }
        U64 drives = drivesPerSpan;
        // For the raw level 0x11 the drives are counted in the array under the span instead of
        // taken from the parameters. Six array drives of 1000 blocks give 3000 data blocks. The
        // elastic-cache form is left out, since getPrl made it level 0.
        if (arrayDrivesForR1E && rawLevel == kPrlRaid1E && level == 1) {
            if ((status = spanArrayDrives(spanListPtr_->get(i), &drives)) != 0)
                break;
        }
        if (level == 0) {
            data += drives * blocks;
        } else if (level == 1) {
            // Multiplying before halving keeps odd drive counts right: 3 drives of 1000 blocks
            // give 1500, while halving the drives first would give 1000.
            data += (drives * blocks) >> 1;
            parity += (drives * blocks) >> 1;
        } else if (level == 5 && drives >= 1) {
            // The drive-count test on this branch, and the one for level 6, keep the unsigned
            // subtraction from wrapping; a span with too few drives ends in the failure branch.
            data += (drives - 1) * blocks;
            parity += blocks;
        } else if (level == 6 && drives >= 2) {
            data += (drives - 2) * blocks;
            parity += 2 * blocks;
        } else {
            status = -1;
            break;
        }
    }
    *dataPtr = data;
    // The single-output getSize passes no parity pointer. What was summed up to a failing span is
    // written out as well, so the outputs mean something just when the status is 0.
    if (parityPtr)
        *parityPtr = parity;
    return status;
}

// Counts the array's drives for the raw level 0x11; the two-output form below stays with the drive
// count in the parameters, so the results can differ for such a drive.
int VdDataOxu::getSize(U64* sizePtr) {
    return sizeSum(sizePtr, nullptr, true);
}

int VdDataOxu::getSize(U64& DataSize, U64& ParitySize) {
    return sizeSum(&DataSize, &ParitySize, false);
}

// The list is lent and stays this object's. Before the first assignSpan there is none and the
// answer is -1.
int VdDataOxu::getSpanList(ArrayList<Span*>** spanListPtrP) {
    if (!spanListPtr_)
        return -1;
    *spanListPtrP = spanListPtr_;
    return 0;
}

// The drive starts where its first span starts, so the order of the assignSpan calls matters here.
int VdDataOxu::getStartBlock(U64* startBlock) {
    if (!spanListPtr_ || spanListPtr_->getCount() == 0 || !spanListPtr_->get(0))
        return -1;
    return spanListPtr_->get(0)->getStartBlock(startBlock);
}

int VdDataOxu::getNumOfBlocks(U64* noOfBlocks, U8 spanIndex) {
    if (!spanListPtr_ || spanIndex >= spanListPtr_->getCount() || !spanListPtr_->get(spanIndex))
        return -1;
    return spanListPtr_->get(spanIndex)->getNumberOfBlocks(noOfBlocks);
}

int VdDataOxu::getArrayIdList(ArrayList<ArrayId*>** arrayIdListPtrP) {
    (void)arrayIdListPtrP;
    return 0;
}

int VdDataOxu::markVdForeign() {
    // No method of this class takes the mark back. Set it before the first getter runs: records
    // bound by then are used as they are, and an info command that fails gives zeros instead of an
    // error.
    vdForeign = true;
    return 0;
}

// The list is made with the first span, so a null list means that no span was ever assigned. The
// order of the calls gives the index that getNumOfBlocks uses, and a span in the list is deleted
// by the destructor.
int VdDataOxu::assignSpan(Span* spanPtr) {
    if (!spanListPtr_) {
        spanListPtr_ = new (std::nothrow) ArrayList<Span*>(4);
        if (!spanListPtr_)
            return -1;
    }
    return spanListPtr_->add(spanPtr) ? 0 : -1;
}

int VdDataOxu::getProgress(VD_PROGRESS* vdProgPtr) {
    if (!vdIdOxuPtr_)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = static_cast<U8>(vdIdOxuPtr_->getTargetId() & 0xFF);
    return send(KX_DCMD_LD_PROGRESS, mbox, vdProgPtr, sizeof(VD_PROGRESS));
}

// Asks the adapter first; without support it returns 0 with *supported false and sends no
// allowed-operations command. With support both records are read anew on each call, so the checks
// built on it answer for the present moment at the price of one or two commands.
int VdDataOxu::doesFWSupportVdValidation(bool* supported) {
    Adapter* adapter = adapterOf(controllerPtr_);
    if (!adapter || !vdIdOxuPtr_)
        return -1;
    int status = adapter->doesFWSupportAllowedOpValdation(supported);
    if (status != 0 || !*supported)
        return status;
    // Cleared first, so that permissions from an earlier call do not outlive a failed command.
    // Without extended operations the second record stays zero, and its bits read as "not
    // allowed".
    std::memset(&ldAllowedOps_, 0, sizeof(ldAllowedOps_));
    std::memset(&ldAllowedOpsExt_, 0, sizeof(ldAllowedOpsExt_));
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = static_cast<U8>(vdIdOxuPtr_->getTargetId() & 0xFF);
    if ((status = send(KX_DCMD_LD_GET_ALLOWED_OPS, mbox, &ldAllowedOps_, sizeof(ldAllowedOps_))) !=
        0)
        return status;
    // The same opcode goes out again with the larger view of the answer as its buffer;
    // allowedCheck takes bits 32 and up from this one.
    if (adapter->isSupportExtLDAllowedOps())
        return send(KX_DCMD_LD_GET_ALLOWED_OPS, mbox, &ldAllowedOpsExt_, sizeof(ldAllowedOpsExt_));
    return 0;
}

int VdDataOxu::getVdAllowedOperations(KX_LD_ALLOWED_OPS* allowedOps) {
    bool supported = false;
    const int status = doesFWSupportVdValidation(&supported);
    // Without firmware validation the status is 0 but nothing is copied, so the caller has to
    // clear the record beforehand to recognise that case.
    if (status == 0 && supported)
        std::memcpy(allowedOps, &ldAllowedOps_, sizeof(ldAllowedOps_));
    return status;
}

// Looks one operation up by its bit number, 0 to 63. Bit 5 is taken from ldAllowedOps_, bit 34
// from ldAllowedOpsExt_, counted from the start of that record. `unsupported` is the answer when
// the firmware does not validate; on a failed command `valid` is left untouched.
int VdDataOxu::allowedCheck(bool* valid, int bit, bool unsupported) {
    bool supported = false;
    const int status = doesFWSupportVdValidation(&supported);
    if (status != 0)
        return status;
    const bool set = bit < 32 ? ((bitsOf(ldAllowedOps_) >> bit) & 1U) != 0
                              : ((bitsOf(ldAllowedOpsExt_) >> bit) & 1U) != 0;
    *valid = supported ? set : unsupported;
    return 0;
}

// Without validation by the firmware the answer is `unsupported`; a probe that
// fails answers no, so a failed read never reads as permission.
bool VdDataOxu::allowedTest(int bit, bool unsupported) {
    bool valid = false;
    return allowedCheck(&valid, bit, unsupported) == 0 && valid;
}

// The numbers in this group are bit positions in the allowed-operations record and must match its
// layout. Passing true lets the operation through when the firmware cannot validate, leaving it to
// refuse the command itself.
int VdDataOxu::isVdValidToStartInit(bool* valid) {
    return allowedCheck(valid, 0, true);
}
int VdDataOxu::isVdValidToStopInit(bool* valid) {
    return allowedCheck(valid, 1, true);
}
int VdDataOxu::isVdValidToStartCC(bool* valid) {
    return allowedCheck(valid, 2, true);
}
int VdDataOxu::isVdValidToStopCC(bool* valid) {
    return allowedCheck(valid, 3, true);
}
int VdDataOxu::isVdValidToStartRecon(bool* valid) {
    return allowedCheck(valid, 4, true);
}
int VdDataOxu::isVdValidToDelete(bool* valid) {
    return allowedCheck(valid, 5, true);
}
int VdDataOxu::isVdValidToMakeSecure(bool* valid) {
    return allowedCheck(valid, 6, true);
}
int VdDataOxu::validToSuspendCCBGI(bool* valid) {
    return allowedCheck(valid, 17, true);
}
int VdDataOxu::validToResumeCCBGI(bool* valid) {
    return allowedCheck(valid, 18, true);
}
int VdDataOxu::validToSuspendRecon(bool* valid) {
    return allowedCheck(valid, 19, true);
}
int VdDataOxu::validToResumeRecon(bool* valid) {
    return allowedCheck(valid, 20, true);
}
int VdDataOxu::isDisassociatedSSC(bool* valid) {
    return allowedCheck(valid, 25, true);
}
// False here: without validation the drive is not offered for association, unlike the operations
// above.
int VdDataOxu::canBeAsstdToSSC(bool* valid) {
    return allowedCheck(valid, 14, false);
}

// This flag has the opposite sense, set meaning "not allowed", so allowedCheck cannot be used.
// Firmware without validation again counts as allowing the operation.
int VdDataOxu::isVdValidToFullFGInit(bool* valid) {
    bool supported = false;
    const int status = doesFWSupportVdValidation(&supported);
    if (status != 0)
        return status;
    *valid = !supported || !ldAllowedOps_.fullFGDisallow;
    return 0;
}

bool VdDataOxu::isBreakMirrorSet() {
    return allowedTest(15, true);
}
bool VdDataOxu::isJoinMirrorSet() {
    return allowedTest(16, true);
}
bool VdDataOxu::isStartSecureEraseAllowed() {
    return allowedTest(21, true);
}
bool VdDataOxu::isStopSecureEraseAllowed() {
    return allowedTest(22, true);
}
// Defaults to no when the firmware does not validate, where the neighbouring tests default to yes.
bool VdDataOxu::isDisablePIAllowed() {
    return allowedTest(26, false);
}
bool VdDataOxu::isHideVDSupported() {
    return allowedTest(29, true);
}
bool VdDataOxu::isUnHideVDSupported() {
    return allowedTest(30, true);
}
// Bits 32 and 34 live in the extended record. When the firmware validates but the adapter has no
// extended operations, that record is all zero and both tests answer no.
bool VdDataOxu::isTRVDSupported() {
    return allowedTest(32, true);
}
bool VdDataOxu::isClearTRVDSupported() {
    return allowedTest(34, true);
}

// A paused operation still counts as in progress: with active 0x0 and pause 0x2, bit 1 is set and
// isBGIInProgress answers true. The copies turn the two flag fields into words, so `bit` has to
// stay within 0 to 31. On failure `prog` is untouched.
int VdDataOxu::progressCheck(bool* prog, U32 bit) {
    VD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    const int status = getProgress(&progress);
    if (status != 0)
        return status;
    U32 active = 0;
    U32 paused = 0;
    std::memcpy(&active, &progress.active, sizeof(active));
    std::memcpy(&paused, &progress.pause, sizeof(paused));
    *prog = (((active | paused) >> bit) & 1U) != 0;
    return 0;
}

int VdDataOxu::isCCInProgress(bool* prog) {
    return progressCheck(prog, 0);
}
int VdDataOxu::isBGIInProgress(bool* prog) {
    return progressCheck(prog, 1);
}
int VdDataOxu::isFGIInProgress(bool* prog) {
    return progressCheck(prog, 2);
}
int VdDataOxu::isReconInProgress(bool* prog) {
    return progressCheck(prog, 3);
}
int VdDataOxu::isERASEInProgress(bool* prog) {
    return progressCheck(prog, 4);
}

// Every setter of a property ends here. Without a held record it returns -1 and does not fetch
// one, so beginUpdate, or a bound record, has to come first. Several changes share one flag and go
// out in a single command from endUpdate.
template <typename Change>
int VdDataOxu::setProperty(Change change) {
    if (!kxLdPropertiesPtr_)
        return -1;
    change(*kxLdPropertiesPtr_);
    kxLdPropertiesChanged_ = true;
    return 0;
}

int VdDataOxu::setName(const char* name) {
    if (!name)
        return -1;
    return setProperty([&](KX_LD_PROPERTIES& p) {
        // Clearing the field first removes the tail of a longer old name and leaves zeros behind
        // the new one.
        std::memset(p.name, 0, sizeof(p.name));
        const size_t n = std::min(std::strlen(name), kNameChars);
        std::memcpy(p.name, name, n);
    });
}

int VdDataOxu::setdefaultCachePolicy(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.defaultCachePolicy = value; });
}

int VdDataOxu::setAccessPolicy(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.accessPolicy = value; });
}

int VdDataOxu::setDiskCachePolicy(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.diskCachePolicy = value; });
}

int VdDataOxu::setCurrentCachePolicy(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.currentCachePolicy = value; });
}

int VdDataOxu::setNoBgi(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.noBGI = value; });
}

// Only the lowest bit is stored, here and in the emulation and unmap setters: 0 and 1 are the
// values to pass, and 2 would be kept as 0.
int VdDataOxu::setNonShared(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.exclusiveAccess = value & 1U; });
}

int VdDataOxu::setEmulationType(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.emulationType = value & 1U; });
}

int VdDataOxu::setScsiUnmap(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.scsiUnmapEnabled = value & 1U; });
}

int VdDataOxu::setForceEmulation(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.forceEmulation = value & 1U; });
}

int VdDataOxu::setPowerPolicy(U8 value) {
    return setProperty([&](KX_LD_PROPERTIES& p) { p.defaultPSPolicy = value; });
}

// Three bits are kept of each value, so the range is 0 to 7; 9 would be stored as 1.
int VdDataOxu::setCbbypass(U8 cbsize, U8 cbmode) {
    return setProperty([&](KX_LD_PROPERTIES& p) {
        p.cacheBypassIOSize = cbsize & 7U;
        p.cacheBypassMode = cbmode & 7U;
    });
}

// Kept in memory only: the write carries the properties alone.
int VdDataOxu::setDsblPIInfo(U8 value) {
    if (!kxLdParametersPtr_)
        return -1;
    kxLdParametersPtr_->piType = value;
    kxLdPropertiesChanged_ = true;
    return 0;
}

// Has to come before the setters. For a drive that is not foreign it moves to a newly read record,
// so changes made earlier and not yet sent stay behind in the old one.
int VdDataOxu::beginUpdate() {
    return getKxLdProperties();
}

// With nothing pending it returns 0 without a command, so it may be called after an update that
// changed nothing. Otherwise the whole properties record is sent, not just the changed fields,
// which is why it has to start from current values.
int VdDataOxu::endUpdate() {
    if (!kxLdPropertiesChanged_)
        return 0;
    if (!kxLdPropertiesPtr_ || !vdIdOxuPtr_)
        return -1;
    KX_LD_REF ref;
    // Clearing the whole word first gives the fields that share it a known start; the word then
    // carries target id and sequence number together into the mailbox.
    ref.ref = 0;
    ref.targetId = static_cast<U8>(vdIdOxuPtr_->getTargetId() & 0xFF);
    ref.targetIdMsb = 0;
    ref.seqNum = vdIdOxuPtr_->getSeqNumber();
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = ref.ref;
    const int status =
        send(KX_DCMD_LD_SET_PROPERTIES, mbox, kxLdPropertiesPtr_, sizeof(KX_LD_PROPERTIES));
    // The changes stay pending until the firmware has them, so the caller can
    // send them again.
    if (status == 0)
        kxLdPropertiesChanged_ = false;
    return status;
}

// Fills the caller's list with the drives under this drive's target id. False covers a missing
// controller, lookup or id as well as a failed lookup; the callers here differ in how they treat
// it.
bool VdDataOxu::memberDrives(ArrayList<PhysicalDevice*>* list) {
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    if (!manager || !vdIdOxuPtr_)
        return false;
    return manager->cfgPdListInLd(list, static_cast<U8>(vdIdOxuPtr_->getTargetId() & 0xFF)) == 0;
}

int VdDataOxu::getBlockSizeOfVd(U16* blockSize) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getBlockSizeOfVd");
    ArrayList<PhysicalDevice*> drives(32);
    // Without the member list there is no drive to ask: callers read 0 as 512.
    const bool listed = memberDrives(&drives);
    int status = 0;
    U16 size = 0;
    for (U16 i = 0; listed && i < drives.getCount(); ++i) {
        bool missing = false;
        PhysicalDevice* pd = drives.get(i);
        if (!pd || pd->isPdMissing(&missing) != 0 || missing)
            continue;
        // The first drive that is present decides for the whole virtual drive. The loop ends even
        // if this read fails, and its status is then returned with the output untouched.
        status = pd->getBlockSize(&size);
        break;
    }
    if (status == 0)
        *blockSize = size;
    DEBUG_LOG(EVERYTHING, "VdDataOxu::getBlockSizeOfVd blockSize=%u", static_cast<unsigned>(size));
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getBlockSizeOfVd retCode = %d", status);
    return status;
}

// The result is a size rather than a yes or no: the first non-zero emulated block size among the
// drives present, or 0 when there is none. A drive that cannot be asked is passed over, but a
// missing member list fails the call, unlike in getBlockSizeOfVd.
int VdDataOxu::isVdEmulated(U16* isVdemulated) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::isVdEmulated");
    ArrayList<PhysicalDevice*> drives(32);
    int status = memberDrives(&drives) ? 0 : -1;
    U16 emulated = 0;
    for (U16 i = 0; status == 0 && i < drives.getCount() && emulated == 0; ++i) {
        bool missing = false;
        PhysicalDevice* pd = drives.get(i);
        U16 size = 0;
        if (!pd || pd->isPdMissing(&missing) != 0 || missing)
            continue;
        if (pd->getEmulatedBlockSize(&size) == 0)
            emulated = size;
    }
    if (status == 0)
        *isVdemulated = emulated;
    DEBUG_LOG(INFO, "Exiting VdDataOxu::isVdEmulated retCode = %d", status);
    return status;
}

// Counts the entries as listed, without the test for missing drives that the block-size methods
// make.
int VdDataOxu::getNumberOfDrives(U8* count) {
    ArrayList<PhysicalDevice*> drives(32);
    if (!memberDrives(&drives))
        return -1;
    *count = static_cast<U8>(drives.getCount());
    return 0;
}

// One drive of another medium, or one whose medium cannot be read, makes the answer false. A list
// that was read but is empty answers true.
bool VdDataOxu::isVdMadeOfSFM() {
    ArrayList<PhysicalDevice*> drives(32);
    if (!memberDrives(&drives))
        return false;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        U8 media = 0;
        if (!drives.get(i) || drives.get(i)->getPhyDeviceType(&media) != 0 ||
            media != KX_PD_MEDIA_TYPE_SSM_FLASH)
            return false;
    }
    return true;
}

// Disk groups that hold an EPD volume are not numbered, so the count steps
// back once for each.
int VdDataOxu::getDgIndex(U16 targetId, U8* dgNum) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getDgIndex");
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    if (!manager)
        return -1;
    DgList* groups = nullptr;
    int status = manager->cfgDgList(&groups);
    if (status != 0 || !groups)
        return status != 0 ? status : -1;
    // If no group holds the target id, the call still returns 0 and dgNum keeps its old value, so
    // the caller should preset it.
    U8 counter = 0;
    for (U16 g = 0; g < groups->getCount(); ++g) {
        DiskGroup* dg = groups->get(g);
        ArrayList<Array*>* arrays = nullptr;
        if (!dg || (status = dg->getArrayList(&arrays)) != 0 || !arrays)
            return status != 0 ? status : -1;
        for (U16 a = 0; a < arrays->getCount(); ++a) {
            Array* array = arrays->get(a);
            ArrayList<VirtualDisk*>* vds = nullptr;
            if (!array)
                return -1;
            if ((status = array->getVdList(&vds)) != 0)
                return status;
            for (U16 v = 0; vds && v < vds->getCount(); ++v) {
                VirtualDisk* vd = vds->get(v);
                if (!vd)
                    continue;
                if (vd->isVolumeEPD()) {
                    // Cancels the increment at the end of the group. In the first group the
                    // counter goes from 0 to 255 and the increment wraps it back to 0, so the next
                    // group gets number 0.
                    --counter;
                    break;
                }
                if (static_cast<VdId*>(vd->getId())->getTargetId() == targetId) {
                    *dgNum = counter;
                    // Ends just the scan of this array. The remaining arrays and groups are still
                    // walked, so an error there fails the call although the number is already
                    // stored.
                    break;
                }
            }
        }
        ++counter;
    }
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getDgIndex retCode = 0");
    return 0;
}

// Answers for the target id passed in, not for this object's own. The text is "RW", "R" or "-", so
// the buffer needs three bytes; on failure it is not written.
int VdDataOxu::getCacheDetails(U8 targetId, char* text) {
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    if (!manager)
        return -1;
    bool cached = false;
    int status = manager->cfgSsdCachingStatus(targetId, &cached);
    if (status != 0)
        return status;
    if (!cached) {
        std::strcpy(text, "-");
        return 0;
    }
    U8 mode = 0;
    if ((status = manager->cfgAmbertideState(&mode)) != 0)
        return status;
    std::strcpy(text, mode == 2 ? "RW" : mode == 1 ? "R" : "-");
    return 0;
}

// The whole status is handed on: a failure whose low byte is 0 must not read
// as an answer.
int VdDataOxu::getsCCmode(bool* scheduled) {
    Adapter* adapter = adapterOf(controllerPtr_);
    if (!adapter)
        return -1;
    U8 mode = 0;
    const int status = adapter->getCcSchedMode(&mode);
    if (status == 0)
        *scheduled = mode != 0;
    return status;
}

// Asks twice: a fixed-size head tells the count, then a buffer made for that count takes the full
// list. The caller owns the result, which is allocated as a U8 array and so has to be released
// with delete[] through a U8 pointer, not with free().
int VdDataOxu::getSscdTargetIdsList(KX_LD_TARGETID_LIST** list) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getSscdTargetIdsList");
    if (!list || !vdIdOxuPtr_)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = static_cast<U8>(vdIdOxuPtr_->getTargetId() & 0xFF);
    KX_LD_TARGETID_LIST head;
    std::memset(&head, 0, sizeof(head));
    int status = send(KX_DCMD_LD_SSCD_GET_LDS, mbox, &head, sizeof(head));
    if (status != 0)
        return status;
    // Target ids are 8 bits: a longer list is not believed (and no read of
    // gigabytes is tried on its word).
    if (head.count > 256)
        return -1;
    // Sixteen bytes of room per id: a count of 10 asks for 160 bytes, and the largest accepted
    // count, 256, for 4096.
    const size_t bytes = head.count == 0 ? sizeof(head) : size_t(head.count) * 16;
    U8* buffer = new (std::nothrow) U8[bytes]();
    if (!buffer)
        return -1;
    // An empty list needs no second command; the head already holds the whole answer and is
    // copied, so the caller releases both cases alike.
    if (head.count == 0) {
        std::memcpy(buffer, &head, sizeof(head));
    } else if ((status = send(KX_DCMD_LD_SSCD_GET_LDS, mbox, buffer, static_cast<U32>(bytes))) !=
               0) {
        delete[] buffer;
        return status;
    }
    // The callers read up to the list's own size: no further than it was
    // given room for.
    KX_LD_TARGETID_LIST* answer = reinterpret_cast<KX_LD_TARGETID_LIST*>(buffer);
    answer->size = std::min<U32>(answer->size, static_cast<U32>(bytes));
    *list = answer;
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getSscdTargetIdsList retCode = 0");
    return 0;
}

// Sends its own kind of request, without a data buffer: the target id goes in mailbox word 0 and
// the low byte of the state in byte 4, right behind it. The held parameters are not changed, so
// getConsistentState gives the old value until the info record is read again.
int VdDataOxu::setConsistentState(U32 state) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::setConsistentState");
    if (!controllerPtr_ || !vdIdOxuPtr_)
        return -1;
    constexpr U32 kSetConsistent = 0x0305E100;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = vdIdOxuPtr_->getTargetId();
    mbox.b[4] = static_cast<U8>(state & 0xFF);
    DcmdOxuDpPrvParams request(kSetConsistent, mbox, nullptr, 0, 0, 0);
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::setConsistentState retCode = %d", status);
    return status;
}
