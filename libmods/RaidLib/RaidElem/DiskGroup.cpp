#include "libmods/RaidLib/RaidElem/DiskGroup.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U64 kAllOnes = std::numeric_limits<U64>::max();

// Reports count in KiB; an unset block size counts as 512 bytes.
U64 blocksToKib(U64 blocks, U16 blockSize) {
    if (blockSize == 0 || blockSize == 512)
        return blocks >> 1;
    return U64(blockSize / 1024) * blocks;
}

std::string sizeText(U64 kib, bool oemUnits) {
    char text[64] = {};
    if (oemUnits)
        ConvertVdSizetoGiBUnits(kib, text);
    else
        ConvertSizetoUnits(kib, text);
    return text;
}

std::string yesNo(bool yes) {
    return yes ? "Y" : "N";
}

// A cell of a report row as text, whatever scalar it holds.
std::string cellText(const json::Object& row, const std::string& key) {
    json::Object::const_iterator it = row.Find(key);
    if (it == row.End())
        return std::string();
    json::UnknownElement::const_toStringVisitor visitor;
    (*it).element.Accept(visitor);
    return visitor.str;
}

// The array unless it is null or missing (a failed test counts as present).
Array* presentArray(Array* array) {
    if (!array)
        return nullptr;
    bool missing = false;
    array->isArrMissing(&missing);
    return missing ? nullptr : array;
}

// Whether test answers yes for one of the group's arrays (*found), walking
// them in order. -1 without the list or for a null array, else the status of
// the first failing test; *found is then left as it was.
template <typename Test>
int findArray(DiskGroup& dg, Test test, bool* found) {
    ArrayList<Array*>* arrays = nullptr;
    int status = dg.getArrayList(&arrays);
    if (status != 0)
        return status;
    if (!arrays)
        return -1;
    for (U16 i = 0; i < arrays->getCount(); ++i) {
        Array* array = arrays->get(i);
        if (!array)
            return -1;
        bool yes = false;
        status = test(array, &yes);
        if (status != 0)
            return status;
        if (yes) {
            *found = true;
            return 0;
        }
    }
    *found = false;
    return 0;
}

json::UnknownElement cell(const json::Object& row, const std::string& key) {
    json::Object::const_iterator it = row.Find(key);
    if (it == row.End())
        return json::UnknownElement();
    return (*it).element;
}

void setText(json::Object& row, const char* key, const std::string& value) {
    row[key] = json::String(value);
}

void setNumber(json::Object& row, const char* key, long value) {
    row[key] = json::Number(value);
}

// The topology record is refilled cell by cell for every row: a cell that
// already holds text is given the new text in place, keeping its room, rather
// than a value made anew and swapped in.
template <typename Text>
void setText(json::UnknownElement& cell, const Text& value) {
    json::String& text = cell;
    if (text.getFlags() == json::String::TypeDefault)
        text.Value() = value;
    else
        text = json::String(std::string(value));
}

void setNumber(json::UnknownElement& cell, long value) {
    static_cast<json::Number&>(cell) = json::Number(value);
}

// The cells of the topology record, looked up once: the disk group's row
// makes every one of them, and each later row only changes some.
struct TopologyCells {
    explicit TopologyCells(json::Object& row)
        : arr(row["Arr"]),
          rowNo(row["Row"]),
          eidSlot(row["EID:Slot"]),
          did(row["DID"]),
          type(row["Type"]),
          state(row["State"]),
          bt(row["BT"]),
          size(row["Size"]),
          pdc(row["PDC"]),
          pi(row["PI"]),
          sed(row["SED"]),
          gf3(row["GF3"]),
          fspace(row["FSpace"]),
          tr(row["TR"]) {}
    json::UnknownElement &arr, &rowNo, &eidSlot, &did, &type, &state, &bt, &size, &pdc, &pi, &sed,
        &gf3, &fspace, &tr;
};

// Every drive of the array there and online, as its own state tells.
bool allDrivesOnline(Array* array) {
    ArrayList<PhysicalDevice*>* pds = nullptr;
    if (array->getPdList(&pds) != 0 || !pds || pds->getCount() == 0)
        return false;
    for (U16 k = 0; k < pds->getCount(); ++k) {
        PhysicalDevice* pd = pds->get(k);
        bool missing = true;
        U16 state = 0;
        if (!pd || pd->isPdMissing(&missing) != 0 || missing || pd->getFwState(&state) != 0 ||
            state != KX_PD_STATE_ONLINE)
            return false;
    }
    return true;
}

}  // namespace

std::string getpowpolstr(U8 powpol) {
    switch (powpol) {
        case 1:
            return "auto";
        case 2:
            return "max";
        case 6:
            return "maxnchc";
        case 254:
            return "none";
        default:
            return "dflt";
    }
}

DiskGroup::DiskGroup(RaidElementData* dataPtr, Controller* controllerPtr)
    : RaidElement(dataPtr, controllerPtr), arrayListPtr_(nullptr) {}

DiskGroup::~DiskGroup() {
    delete arrayListPtr_;
}

RaidElement* DiskGroup::create(RaidElementData* dataPtr, Controller* controllerPtr) {
    return new DiskGroup(dataPtr, controllerPtr);
}

int DiskGroup::assignArray(Array* arrayPtr) {
    if (!arrayListPtr_)
        arrayListPtr_ = new ArrayList<Array*>(4);
    arrayListPtr_->add(arrayPtr);
    return 0;
}

int DiskGroup::getArrayList(ArrayList<Array*>** arrayListPtrP) {
    if (!arrayListPtr_)
        return -1;
    *arrayListPtrP = arrayListPtr_;
    return 0;
}

int DiskGroup::getTotalArray() {
    return arrayListPtr_ ? static_cast<int>(arrayListPtr_->getCount()) : 0;
}

Array* DiskGroup::arrayAt(int arr_index) {
    if (!arrayListPtr_ || arr_index < 0 || arr_index >= arrayListPtr_->getCount())
        return nullptr;
    return arrayListPtr_->get(static_cast<U16>(arr_index));
}

bool DiskGroup::isArrMissing(U8 arr_index) {
    Array* array = arrayAt(arr_index);
    if (!array)
        return false;
    bool missing = false;
    array->isArrMissing(&missing);
    return missing;
}

int DiskGroup::isDiskGrpForeign(bool* foreign) {
    // A missing array is passed over.
    return findArray(
        *this,
        [](Array* array, bool* arrayForeign) {
            bool missing = false;
            const int status = array->isArrMissing(&missing);
            if (status != 0 || missing)
                return status;
            return array->isArrForeign(arrayForeign);
        },
        foreign);
}

int DiskGroup::isDskGrpOptimal(bool* optimal) {
    bool degraded = false;
    const int status = findArray(
        *this,
        [](Array* array, bool* notOptimal) {
            bool arrayOptimal = false;
            const int status = array->isArrOptimal(&arrayOptimal);
            *notOptimal = !arrayOptimal;
            return status;
        },
        &degraded);
    if (status == 0)
        *optimal = !degraded;
    return status;
}

U64 DiskGroup::getMinPDSize() {
    if (!arrayListPtr_)
        return 0;
    U64 smallest = kAllOnes;
    for (U16 i = 0; i < arrayListPtr_->getCount(); ++i) {
        Array* array = presentArray(arrayListPtr_->get(i));
        if (!array)
            continue;
        U64 size = 0;
        if (array->getSize(&size) == 0 && size < smallest)
            smallest = size;
    }
    // Without a present array there is no member size at all.
    return smallest == kAllOnes ? 0 : smallest;
}

U64 DiskGroup::getArraySize(int arr_index) {
    Array* array = arrayAt(arr_index);
    if (!array)
        return 0;
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (array->getVdList(&vds) != 0 || !vds || vds->getCount() == 0 || !vds->get(0))
        return 0;
    U8 prl = 255;
    if (vds->get(0)->getPrl(&prl) != 0)
        return 0;
    U64 ownSize = 0;
    if (array->getSize(&ownSize) != 0)
        return 0;
    ArrayList<PhysicalDevice*>* pds = nullptr;
    const U64 drives = (array->getPdList(&pds) == 0 && pds) ? pds->getCount() : 0;
    const U64 memberSize = getMinPDSize();
    // Too few drives for the level's redundancy leave no data space (rather
    // than a count that wraps below zero).
    switch (prl) {
        case 0:
            return drives * memberSize;
        case 1:
            return (drives / 2) * memberSize;
        case 5:
            return drives > 1 ? (drives - 1) * memberSize : 0;
        case 6:
            return drives > 2 ? (drives - 2) * memberSize : 0;
        default:
            return 0;
    }
}

U64 DiskGroup::getTotalSize() {
    if (!arrayListPtr_)
        return 0;
    U64 smallest = kAllOnes;
    const U16 count = arrayListPtr_->getCount();
    for (U16 i = 0; i < count; ++i) {
        if (presentArray(arrayListPtr_->get(i)) == nullptr)
            continue;
        const U64 size = getArraySize(i);
        if (size < smallest)
            smallest = size;
    }
    if (smallest == kAllOnes)
        return 0;
    return smallest * count;
}

U64 DiskGroup::getArrayFreeSpace(int arr_index) {
    Array* array = arrayAt(arr_index);
    if (!array)
        return 0;
    ArrayList<ArraySpaceInfo*>* segments = nullptr;
    if (array->getFreeSpaceInfo(&segments) != 0 || !segments)
        return 0;
    ArrayHmg* hmg = dynamic_cast<ArrayHmg*>(array);
    U64 total = 0;
    for (U16 i = 0; i < segments->getCount(); ++i) {
        ArraySpaceInfo* segment = segments->get(i);
        U64 usable = 0;
        if (hmg && segment && hmg->getFullSpaceInElement(segment, &usable) == 0)
            total += usable;
        delete segment;
    }
    delete segments;
    return total;
}

U64 DiskGroup::getTotalFreeSpace() {
    U64 total = 0;
    for (int i = 0; i < getTotalArray(); ++i)
        total += getArrayFreeSpace(i);
    return total;
}

std::string DiskGroup::toString() {
    if (!arrayListPtr_)
        return std::string();
    char text[64];
    std::snprintf(text, sizeof(text), "Number of Spans: %d\n", getTotalArray());
    return text;
}

std::string DiskGroup::getlegend() {
    if (isOEMzr)
        return "DG=Array|VD=Logical Drive|Slot=Drive Bay No|Span=Span Index|Row=Row Index|"
               "EID=Enclosure Device ID\n"
               "DID=Device ID|Type=Physical Drive or RAID Type|Onln=Online|Rbld=Rebuild|"
               "Optl=Optimal|Dgrd=Degraded\n"
               "Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
               "PDC=Drive Cache|PI=Data Integrity Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
               "GF3=Glowfade 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
               "TR=Transport Ready\n";
    return "DG=Disk Group Index|Arr=Array Index|Row=Row Index|EID=Enclosure Device ID\n"
           "DID=Device ID|Type=Drive or RAID Type|Onln=Online|Rbld=Rebuild|Optl=Optimal\n"
           "Dgrd=Degraded|Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
           "PDC=PD Cache|PI=Protection Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
           "GF3=Glowfade 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
           "TR=Transport Ready\n";
}

void DiskGroup::getDgTopology(json::Array& arr, U8 dgindex, bool isambertide, U8 foreignUID,
                              bool isforeign) {
    (void)foreignUID;
    RaidManager* rm = RaidManager::getInstance(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return;
    // Without the answer the spans cannot be laid out: the topology shows
    // nothing, as for an unread array list.
    bool enhancedR1E = false;
    if (adapter->isEnhancedRaid1Esupported(&enhancedR1E) != 0)
        return;

    ArrayList<Array*>* arrays = nullptr;
    if (getArrayList(&arrays) != 0 || !arrays)
        return;

    // The first present array and its first virtual drive speak for the whole
    // disk group; a disk group without one has nothing to show.
    Array* refArray = nullptr;
    for (U16 i = 0; i < arrays->getCount() && !refArray; ++i)
        refArray = presentArray(arrays->get(i));
    if (!refArray)
        return;
    ArrayList<VirtualDisk*>* refVds = nullptr;
    if (refArray->getVdList(&refVds) != 0 || !refVds || refVds->getCount() == 0)
        return;
    VirtualDisk* refVd = refVds->get(0);
    if (!refVd)
        return;
    if (isambertide && !refVd->isVdSSCD())
        return;
    if (refVd->isVolumeEPD())
        return;

    json::Object vdRow;
    refVd->getVdInfo(vdRow);
    U8 piType = 0;
    U8 encryption = 0;
    U8 powerPolicy = 0;
    U8 diskCache = 0;
    U8 accessPolicy = 0;
    U8 prl = 0;
    refVd->getDsblPIInfo(&piType);
    refVd->getEncryptionType(&encryption);
    refVd->getPowerPolicy(&powerPolicy);
    refVd->getDiskCachePolicy(&diskCache);
    refVd->getCurrentAccessPolicy(&accessPolicy);
    VD_PROGRESS vdProgress;
    std::memset(&vdProgress, 0, sizeof(vdProgress));
    refVd->getProgress(&vdProgress);
    U32 vdActive = 0;
    std::memcpy(&vdActive, &vdProgress, sizeof(vdActive));
    refVd->getPrl(&prl);
    char raidText[16];
    std::snprintf(raidText, sizeof(raidText), "RAID%d", prl);

    U16 blockSize = 0;
    ArrayList<PhysicalDevice*>* refPds = nullptr;
    if (refArray->getPdList(&refPds) == 0 && refPds) {
        for (U16 i = 0; i < refPds->getCount(); ++i) {
            PhysicalDevice* pd = refPds->get(i);
            if (!pd)
                continue;
            bool missing = true;
            pd->isPdMissing(&missing);
            if (!missing) {
                pd->getBlockSize(&blockSize);
                break;
            }
        }
    }

    const std::string dgSize = sizeText(blocksToKib(getTotalSize(), blockSize), isOEMzr);
    const std::string missingSize = sizeText(blocksToKib(getMinPDSize(), blockSize), false);
    const std::string pdcText = diskCache == 1 ? "enbl" : diskCache == 0 ? "dflt" : "dsbl";
    const std::string piText = yesNo(piType != 0);
    const std::string sedText = yesNo(encryption != 0);
    const std::string gf3Text = getpowpolstr(powerPolicy);
    const bool r1eMode = enhancedR1E && prl == 1;

    // One record serves every row: a cell a row does not set shows what the
    // row before it had. Each array row sets every cell of its own, so that a
    // span never shows the last drive of the span before it.
    json::Object row;
    setNumber(row, "DG", dgindex);
    setText(row, "Arr", "-");
    setText(row, "Row", "-");
    setText(row, "EID:Slot", "-");
    setText(row, "DID", "-");
    row["Type"] = cell(vdRow, "TYPE");
    if (isforeign)
        setText(row, "State", "Frgn");
    else
        row["State"] = cell(vdRow, "State");
    setText(row, "BT", yesNo(vdActive != 0));
    setText(row, "Size", dgSize);
    setText(row, "PDC", pdcText);
    setText(row, "PI", piText);
    setText(row, "SED", sedText);
    setText(row, "GF3", gf3Text);
    setText(row, "FSpace", yesNo(getTotalFreeSpace() != 0));
    setText(row, "TR", yesNo(accessPolicy == KX_LD_ACCESS_TRANSPORT_READY));
    arr.Insert(row);
    TopologyCells cells(row);

    // The running drive count numbers the rows across arrays in RAID-1E mode.
    long driveCount = 0;
    for (U16 a = 0; a < arrays->getCount(); ++a) {
        Array* array = arrays->get(a);
        if (!array)
            return;
        setText(cells.type, raidText);
        setNumber(cells.arr, r1eMode ? 0 : a);
        std::string arraySize = dgSize;
        if (!r1eMode)
            arraySize = sizeText(blocksToKib(getArraySize(a), blockSize), isOEMzr);
        setText(cells.eidSlot, "-");
        setText(cells.did, "-");
        setText(cells.rowNo, "-");
        setText(cells.fspace, yesNo(getArrayFreeSpace(a) != 0));
        setText(cells.size, arraySize);
        setText(cells.bt, yesNo(vdActive != 0));
        setText(cells.pdc, pdcText);
        setText(cells.pi, piText);
        setText(cells.sed, sedText);
        setText(cells.gf3, gf3Text);

        bool optimal = false;
        bool missing = false;
        array->isArrOptimal(&optimal);
        if (array->isArrMissing(&missing) != 0)
            return;
        // The virtual drive's state is that of its worst span: a span whose
        // own drives are all online is optimal while another is degraded.
        if (!optimal && !missing)
            optimal = allDrivesOnline(array);
        if (missing)
            setText(cells.state, "Misng");
        else if (isforeign)
            setText(cells.state, "Frgn");
        else
            setText(cells.state, optimal ? "Optl" : "Dgrd");
        if (!r1eMode || a == 0)
            arr.Insert(row);
        if (missing)
            continue;

        int lastForeignStatus = 0;
        ArrayList<PhysicalDevice*>* pds = nullptr;
        if (array->getPdList(&pds) == 0 && pds) {
            for (U16 k = 0; k < pds->getCount(); ++k, ++driveCount) {
                PhysicalDevice* pd = pds->get(k);
                if (!pd)
                    continue;
                const long position = r1eMode ? driveCount : k;
                bool pdMissing = false;
                pd->isPdMissing(&pdMissing);
                if (pdMissing) {
                    setNumber(cells.rowNo, position);
                    setText(cells.eidSlot, "-");
                    setText(cells.did, "-");
                    setText(cells.type, "DRIVE");
                    setText(cells.state, "Msng");
                    setText(cells.bt, "-");
                    setText(cells.size, missingSize);
                    setText(cells.pdc, "-");
                    setText(cells.pi, "-");
                    setText(cells.sed, "-");
                    setText(cells.gf3, "-");
                    setText(cells.fspace, "-");
                    arr.Insert(row);
                    continue;
                }
                json::Object pdRow;
                if (pd->PdInfo(pdRow) != 0)
                    continue;
                PD_PROGRESS pdProgress;
                std::memset(&pdProgress, 0, sizeof(pdProgress));
                pd->getProgress(&pdProgress);
                U32 pdActive = 0;
                std::memcpy(&pdActive, &pdProgress, sizeof(pdActive));
                bool foreignCfg = false;
                lastForeignStatus = pd->doesPdContainFrnCfg(&foreignCfg);
                setNumber(cells.rowNo, position);
                cells.eidSlot = cell(pdRow, "EID:Slt");
                cells.did = cell(pdRow, "DID");
                setText(cells.type, "DRIVE");
                setText(cells.state, foreignCfg ? "Frgn" : cellText(pdRow, "State"));
                setText(cells.bt, yesNo(pdActive != 0));
                cells.size = cell(pdRow, "Size");
                setText(cells.pdc, pdcText);
                setText(cells.pi, piText);
                setText(cells.sed, sedText);
                setText(cells.gf3, gf3Text);
                setText(cells.fspace, "-");
                arr.Insert(row);
            }
        }
        if (lastForeignStatus != 0)
            return;
    }

    setText(cells.pi, "-");
    setText(cells.sed, "-");
    setText(cells.gf3, "-");
    setText(cells.arr, "-");
    setText(cells.bt, "-");
    ArrayList<Spare*>* spares = nullptr;
    if (arrays->getCount() == 0 || !arrays->get(0) || arrays->get(0)->getSpareList(&spares) != 0 ||
        !spares)
        return;
    for (U16 s = 0; s < spares->getCount(); ++s) {
        Spare* spare = spares->get(s);
        PhysicalDevice* pd = nullptr;
        if (!spare || spare->getPd(&pd) != 0 || !pd)
            continue;
        bool pdMissing = false;
        pd->isPdMissing(&pdMissing);
        const bool removalPrepared = pd->isPDdisabledForRemoval() != 0;
        json::Object pdRow;
        if (!pdMissing && pd->PdInfo(pdRow) != 0)
            continue;
        setText(cells.rowNo, "-");
        setText(cells.type, "DRIVE");
        setText(cells.pdc, "-");
        setText(cells.fspace, "-");
        setText(cells.tr, yesNo(removalPrepared));
        if (pdMissing) {
            setText(cells.eidSlot, "-");
            setText(cells.did, "-");
            setText(cells.state, "Msng");
            setText(cells.size, "-");
        } else {
            cells.eidSlot = cell(pdRow, "EID:Slt");
            cells.did = cell(pdRow, "DID");
            setText(cells.state, isforeign ? "Frgn" : "DHS");
            cells.size = cell(pdRow, "Size");
        }
        arr.Insert(row);
    }
}
