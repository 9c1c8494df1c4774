#include "cli/CpMgmt/CmdPro/ctrl/ITStCtPrCp.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/RunOptions.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U8 kManufacturingPage = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
constexpr U8 kReadOrModify = 1;
constexpr U32 kMan0Bytes = sizeof(MPI2_CONFIG_PAGE_MAN_0);
constexpr U8 kMan0Words = kMan0Bytes / KX_MPI2_PAGE_WORD;
// The board texts are 16-byte fields that need not end in a NUL.
constexpr size_t kBoardTextMax = 16;

// The bits of PCIe IO unit page 1's ControlFlags each override takes.
constexpr unsigned kRefClockShift = 9;
constexpr unsigned kPerstShift = 12;
constexpr U16 kOverrideMask = 0x7;

static_assert(kMan0Bytes == 76, "manufacturing page 0");
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardAssembly) == 44, "BoardAssembly");
static_assert(offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardTracerNumber) == 60, "BoardTracerNumber");
static_assert(offsetof(MPI26_CONFIG_PAGE_PIOUNIT_1, ControlFlags) == 8, "ControlFlags");

// Manufacturing page 5: the phy count, then one 16-byte entry per phy.
constexpr U32 kMan5HeaderRecordBytes = 40;
constexpr U32 kMan5FirstEntry = offsetof(MPI2_CONFIG_PAGE_MAN_5, Phy);
constexpr U32 kMan5EntryBytes = sizeof(MPI2_MANUFACTURING5_ENTRY);
static_assert(kMan5FirstEntry == 16 && kMan5EntryBytes == 16, "manufacturing page 5 entries");
static_assert(offsetof(MPI2_MANUFACTURING5_ENTRY, WWID) == 0, "WWID");
static_assert(offsetof(MPI2_MANUFACTURING5_ENTRY, DeviceName) == 8, "DeviceName");
// SAS IO unit page 1: the phy count at 16, one 12-byte entry per phy from 20.
constexpr U32 kIoUnit1NumPhys = offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, NumPhys);
constexpr U32 kIoUnit1FirstEntry = offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, PhyData);
constexpr U32 kIoUnit1EntryBytes = sizeof(MPI2_SAS_IO_UNIT1_PHY_DATA);
static_assert(offsetof(MPI2_SAS_IO_UNIT1_PHY_DATA, Port) == 0, "Port");
// The high/low form: 7 digits of NAA and company identifier, at most 9 of
// the vendor-specific part below them.
constexpr size_t kSasHighDigits = 7;
constexpr size_t kSasLowDigits = 9;
constexpr unsigned kSasLowBits = 36;
constexpr size_t kSasWholeDigits = 16;

// One configuration-page request in a zeroed record of the head and
// `pageBytes`; the page bytes follow the head.
struct ConfigRecord {
    std::vector<U8> bytes;

    ConfigRecord(U8 action, U8 pageNumber, U8 pageLength, U32 pageBytes)
        : bytes(KX_SAS_CONFIG_PAGE_HEAD + pageBytes, 0) {
        KX_SAS_CONFIG_PAGE& h = head();
        h.action = action;
        h.mpiGenVersion = 1;
        h.pageType = kManufacturingPage;
        h.pageNumber = pageNumber;
        h.pageLength = pageLength;
    }
    KX_SAS_CONFIG_PAGE& head() { return *reinterpret_cast<KX_SAS_CONFIG_PAGE*>(bytes.data()); }
    U8* page() { return bytes.data() + KX_SAS_CONFIG_PAGE_HEAD; }
    U32 pageBytes() const { return static_cast<U32>(bytes.size() - KX_SAS_CONFIG_PAGE_HEAD); }

    int send(int libKind, unsigned int ctrlId) {
        return sendItFirmwareCommand(libKind, ctrlId, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH,
                                     QJ_DIR_BOTH, bytes.data(), static_cast<U32>(bytes.size()),
                                     kReadOrModify);
    }
};

void putU64(U8* at, U64 value) {
    std::memcpy(at, &value, sizeof(value));
}

// The keys of the adapter's settings: each setting's own key and those that
// go with it. The serial boot ROM's form is a rule of its own, with file
// options of its own.
const std::vector<int>& itSettingKeys() {
    static const std::vector<int> keys = {
        TOKEN_ASSEMBLYNUMBER, TOKEN_TRACERNUMBER, TOKEN_SBR,        TOKEN_SASADD,
        TOKEN_SASADDHI,       TOKEN_SASADDLOW,    TOKEN_DEVICENAME, TOKEN_METHODPORT,
        TOKEN_HTB,            TOKEN_HTB_MAX,      TOKEN_HTB_MIN,    TOKEN_HTB_DEC_SIZE,
        TOKEN_REFCLOCK,       TOKEN_PERST,        TOKEN_OBJ_CONTROLLER};
    return keys;
}

// The controller-property list lets refclk= and perst= follow properties of
// the RAID controllers, which an adapter does not serve: passed over, the
// command would write the override and answer Success for all, and a second
// override behind the first would never be judged. A command that carries
// any such property is refused whole before anything is sent.
bool onlyAdapterSettings(const ItCommand& command) {
    if (command.has(TOKEN_SBR))
        return true;
    const std::vector<int>& keys = itSettingKeys();
    for (int i = 0; i < command.options.count(); ++i) {
        const KeyValue* kv = command.options.get(i);
        const int key = kv ? kv->getKey() : 0;
        if (!isRunOption(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) {
            DEBUG_LOG(4, "ITStCtPrCp: key %d is no setting of the adapter", key);
            return false;
        }
    }
    return true;
}

std::string kbText(long long size) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lldKB", size);
    return text;
}

}  // namespace

ITStCtPrCp* ITStCtPrCp::create(unsigned short ctrlType) {
    return createItProcessor<ITStCtPrCp>(ctrlType);
}

ArrayList<unsigned short>* ITStCtPrCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

bool ITStCtPrCp::ComparePageData(const U8* pOne, const U8* pTwo, U32 length) {
    return std::memcmp(pOne, pTwo, length) == 0;
}

void ITStCtPrCp::formOpStat(U8 adpDisplayId, int retCode, std::string key, std::string msg,
                            json::Object& objStat) {
    itPropertyRow(adpDisplayId, retCode, key, msg, objStat);
}

void ITStCtPrCp::addFailureRow(const std::string& key, const std::string& msg, json::Array& into) {
    json::Object row;
    formOpStat(static_cast<U8>(ctrlIndex_), -1, key, msg, row);
    into.Insert(row);
}

void ITStCtPrCp::addSuccessRow(const std::string& key, const std::string& value) {
    json::Object row;
    formOpStat(static_cast<U8>(ctrlIndex_), 0, key, value, row);
    arrStat.Insert(row);
}

int ITStCtPrCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    libKind_ = command.libKind;
    ctrlIndex_ = command.ctrlId;
    description_.clear();
    optionErrors_.Clear();
    partial_ = false;
    gDevicename = false;
    int status = 0;

    if (!onlyAdapterSettings(command)) {
        status = handleOuput(-1, "Un-supported Command");
        itCommonExit(kFrameClass, status);
        return status;
    }
    if (command.has(TOKEN_ASSEMBLYNUMBER) || command.has(TOKEN_TRACERNUMBER)) {
        const bool assembly = command.has(TOKEN_ASSEMBLYNUMBER);
        status = SetManufacturingPage0(cpControllerPtr, parsedObjectPtr, command.ctrlId);
        const std::string key = assembly ? "Assembly Number" : "Tracer Number";
        if (status != 0) {
            // After a refused length the block stands printed; the row then
            // reaches nobody.
            addFailureRow(key,
                          assembly ? "Failed to programmed Assembly Number"
                                   : "Failed to programmed Tracer Number ",
                          arrStat);
            itCommonExit(kFrameClass, status);
            return status;
        }
        addSuccessRow(key, command.text(assembly ? TOKEN_ASSEMBLYNUMBER : TOKEN_TRACERNUMBER));
    } else if (command.has(TOKEN_SBR)) {
        int updated = 0;
        status = SetSbr(cpControllerPtr, parsedObjectPtr, command.ctrlId, &updated);
        if (status != 0) {
            addFailureRow("SBR", "Failed to update the SBR.", arrStat);
            itCommonExit(kFrameClass, status);
            return status;
        }
        addSuccessRow("SBR", updated ? "SBR has been updated.Please reset the adapter."
                                     : "SBR update is not required.");
    } else if (command.has(TOKEN_SASADD) || command.has(TOKEN_SASADDHI)) {
        std::string shown;
        status = setSasAddress(cpControllerPtr, parsedObjectPtr, command, shown);
        if (status != 0) {
            // A failure that printed its own block leaves this row unseen.
            addFailureRow("SAS Address", "Failed to programmed SAS Address ", arrStat);
            itCommonExit(kFrameClass, status);
            return status;
        }
        addSuccessRow("SAS Address", shown);
    } else if (command.has(TOKEN_HTB)) {
        status = setHostTraceBuffer(command);
    } else if (command.has(TOKEN_REFCLOCK) || command.has(TOKEN_PERST)) {
        status = setPcieOverride(command, command.has(TOKEN_REFCLOCK));
    } else {
        status = handleOuput(-1, "Un-supported Command");
        itCommonExit(kFrameClass, status);
        return status;
    }
    // (A setting refused for the kind has printed its block; the call below
    // then prints nothing.)
    if (!optionErrors_.Empty())
        arrStat = optionErrors_;
    else if (!arrStat.Empty() && status == 0)
        objObj["Controller Properties"] = arrStat;
    handleOuput(partial_ ? 1 : 0, description_);
    itCommonExit(kFrameClass, status);
    return status;
}

int ITStCtPrCp::SetManufacturingPage0(CpController*, ParsedObject* parsedObjectPtr, U32 ctrlId) {
    DEBUG_LOG(INFO, "Entering ITStCtPrCp::SetManufacturingPage0");
    ItCommand command(parsedObjectPtr);
    const bool assembly = command.has(TOKEN_ASSEMBLYNUMBER);
    ConfigRecord record(KX_MPI2_CONFIG_ACTION_READ_NVRAM, 0, kMan0Words, kMan0Bytes);
    if (record.send(libKind_, ctrlId) != 0) {
        PRINT_MESSAGE(MSGID_CP_ADP_COMMON_OPERATION_FAILED, static_cast<int>(getctrlId()));
        return -1;
    }
    auto* man0 = reinterpret_cast<MPI2_CONFIG_PAGE_MAN_0*>(record.page());
    const std::string value = command.text(assembly ? TOKEN_ASSEMBLYNUMBER : TOKEN_TRACERNUMBER);
    // A longer text would be stored cut while the user is told it was
    // programmed as typed.
    if (value.size() > kBoardTextMax) {
        handleOuput(-1, assembly ? "Invalid Assembly Number. \n" : "Invalid Tracer Number. \n");
        return -1;
    }
    U8* field = assembly ? man0->BoardAssembly : man0->BoardTracerNumber;
    std::memset(field, 0, kBoardTextMax);
    std::memcpy(field, value.data(), value.size());

    record.head().action = KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    record.head().pageLength = man0->Header.PageLength;
    if (record.send(libKind_, ctrlId) != 0) {
        PRINT_MESSAGE(MSGID_CP_ADP_COMMON_OPERATION_FAILED, static_cast<int>(getctrlId()));
        return -1;
    }
    DEBUG_LOG(INFO, "Exiting ITStCtPrCp::SetManufacturingPage0");
    return 0;
}

int ITStCtPrCp::SetSbr(CpController*, ParsedObject*, U32 ctrlId, int* isSbrUpdated) {
    DEBUG_LOG(INFO, "Entering ITStCtPrCp::SetSbr");
    if (!isSbrUpdated)
        return -1;
    *isSbrUpdated = 0;
    ConfigRecord header(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, 2, 0, sizeof(MPI2_CONFIG_PAGE_HEADER));
    if (header.send(libKind_, ctrlId) != 0)
        return -1;
    const U8 words = reinterpret_cast<const MPI2_CONFIG_PAGE_HEADER*>(header.page())->PageLength;
    if (words == 0)
        return 0;
    const U32 bytes = KX_MPI2_PAGE_WORD * words;
    ConfigRecord current(KX_MPI2_CONFIG_ACTION_READ_CURRENT, 2, words, bytes);
    if (current.send(libKind_, ctrlId) != 0)
        return -1;
    ConfigRecord nvram(KX_MPI2_CONFIG_ACTION_READ_NVRAM, 2, words, bytes);
    if (nvram.send(libKind_, ctrlId) != 0)
        return -1;
    if (ComparePageData(current.page(), nvram.page(), bytes))
        return 0;
    // Writing the persistent copy makes the adapter rebuild its serial boot
    // ROM from it at the next reset.
    nvram.head().action = KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    const int written = nvram.send(libKind_, ctrlId);
    if (written != 0)
        return written;
    *isSbrUpdated = 1;
    DEBUG_LOG(INFO, "Exiting ITStCtPrCp::SetSbr");
    return 0;
}

int ITStCtPrCp::setHostTraceBuffer(const ItCommand& command) {
    if (libKind_ == kIr3ControllerKind)
        return handleOuput(-1, "Un-supported Command");
    const bool off = command.number(TOKEN_HTB) == TOKEN_OFF;
    long long maxSize = 0, minSize = 0, decSize = 0;
    if (!off) {
        // Each size is judged as typed, so that no value wraps into range.
        maxSize = command.number(TOKEN_HTB_MAX);
        minSize = command.number(TOKEN_HTB_MIN);
        decSize = command.number(TOKEN_HTB_DEC_SIZE);
        const char* key = nullptr;
        const char* msg = nullptr;
        if (maxSize < 128 || maxSize > 65535) {
            key = "Host Trace Buffer maximum size";
            msg = "valid range of Host trace buffer max size is 128<=val<=65535 KB";
        } else if (minSize < 0 || minSize > 65535) {
            key = "Host Trace Buffer minimum size";
            msg = "valid range of Host trace buffer min size is 0<=val<=65535 KB";
        } else if (minSize > maxSize) {
            key = "Host Trace Buffer minimum size";
            msg = "Minimum trace buffer size is greater than maximum size";
        } else if (decSize < 0 || decSize > 255) {
            key = "Host Trace Buffer decrement size";
            msg = "valid range of Host trace buffer decrement size is 0<=val<=255 KB";
        }
        if (key) {
            addFailureRow(key, msg, optionErrors_);
            partial_ = true;
            return -1;
        }
    }
    const int status = SetHTBInfo(libKind_, ctrlIndex_, static_cast<int>(maxSize),
                                  static_cast<int>(minSize), static_cast<int>(decSize));
    if (status != 0) {
        description_ =
            status == -1 ? "man page 11 is not supported." : getfwerrordescription(status);
        addFailureRow("Host Trace Buffer parameters", description_, arrStat);
        partial_ = true;
        return status;
    }
    if (off) {
        description_ =
            "Host Trace Buffer disabled successfully on this controller. Please reboot the system "
            "for the changes to take effect.";
        return 0;
    }
    addSuccessRow("Host Trace Buffer Maximum Size", kbText(maxSize));
    addSuccessRow("Host Trace Buffer Minimum Size", kbText(minSize));
    addSuccessRow("Host Trace Buffer Decrement Size", kbText(decSize));
    description_ =
        "Host Trace Buffer parameters successfully programmed on this controller. Please reboot "
        "the system for the changes to take effect.";
    return 0;
}

int ITStCtPrCp::setPcieOverride(const ItCommand& command, bool referenceClock) {
    if (libKind_ == kIr3ControllerKind)
        return handleOuput(-1, "Un-supported Command");
    const char* key = referenceClock ? "PCIe Reference Clock" : "PERST";
    const unsigned shift = referenceClock ? kRefClockShift : kPerstShift;
    // Judged as typed: narrowed first, 65536 would pass as 0.
    const long long value = command.number(referenceClock ? TOKEN_REFCLOCK : TOKEN_PERST);
    if (value < 0 || value > 2) {
        addFailureRow(key,
                      referenceClock ? "Valid range for reference clock is from 0 to 2"
                                     : "Valid range for PERST is from 0 to 2",
                      optionErrors_);
        partial_ = true;
        return -1;
    }
    MPI26_CONFIG_PAGE_PIOUNIT_1* page = nullptr;
    int status = getPcieIoUnitPage1(libKind_, ctrlIndex_, &page);
    if (status != 0 || !page) {
        if (status == 0)
            status = -1;
        addFailureRow(key, "Failed to get PcieIo Unit Page1", arrStat);
        partial_ = true;
        std::free(page);
        return status;
    }
    const U16 flags = page->ControlFlags;
    if (((flags >> shift) & kOverrideMask) == static_cast<U16>(value)) {
        addSuccessRow(key, "Requested value is already set.");
        std::free(page);
        return 0;
    }
    page->ControlFlags =
        static_cast<U16>((flags & ~(kOverrideMask << shift)) | (static_cast<U16>(value) << shift));
    status = setPcieIoUnitPage1(libKind_, ctrlIndex_, &page);
    std::free(page);
    if (status != 0) {
        addFailureRow(key,
                      referenceClock ? "Failed to set Reference clock " : "Failed to set PERST ",
                      arrStat);
        partial_ = true;
        return status;
    }
    addSuccessRow(key, "Please reboot the system for the changes to take effect");
    return 0;
}

int ITStCtPrCp::setSasAddress(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                              const ItCommand& command, std::string& shown) {
    gSAS_ADDRESS_PROGRAM_METHOD = false;
    sasaddhi = false;
    if (command.has(TOKEN_DEVICENAME))
        gDevicename = true;
    else if (command.has(TOKEN_METHODPORT))
        gSAS_ADDRESS_PROGRAM_METHOD = true;
    std::string text = command.text(TOKEN_SASADD);
    if (command.has(TOKEN_SASADDHI)) {
        sasaddhi = true;
        text = command.text(TOKEN_SASADDHI);
    }
    if (sasaddhi) {
        if (text.size() != kSasHighDigits)
            return handleOuput(-1, "Partial SAS Address should be 7 hex digits only\n");
        // Cut to its field, a longer low part would be written as another
        // address than the one typed.
        const std::string low = command.text(TOKEN_SASADDLOW);
        if (low.size() > kSasLowDigits)
            return handleOuput(-1, "Partial SAS Address low part should be at most 9 hex digits\n");
        text += low;
    } else if (text.size() != kSasWholeDigits) {
        return handleOuput(-1, "Invalid SAS Address \n");
    }
    shown = text;
    return SetManufacturingPage5(cpControllerPtr, parsedObjectPtr, command.ctrlId);
}

std::string ITStCtPrCp::getSASaddress(CpController*, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    return command.text(sasaddhi ? TOKEN_SASADDHI : TOKEN_SASADD);
}

bool ITStCtPrCp::ConvertHex(const char* text, U32* low, U32* high) {
    if (!text || !low || !high)
        return false;
    size_t length = 0;
    while (text[length] != '\0' && text[length] != ' ')
        ++length;
    if (length > kSasWholeDigits)
        return false;
    size_t at = 0;
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        at = 2;
    // The digits are read as one number: split by position, a text of fewer
    // than 16 digits would put digits of the low word into the high one.
    U64 value = 0;
    for (; at < length; ++at) {
        const unsigned char digit = CharToInt(text[at], 16);
        if (digit == 255)
            return false;
        value = value << 4 | digit;
    }
    *low = static_cast<U32>(value);
    if (length > 8)
        *high = static_cast<U32>(value >> 32);
    return true;
}

bool ITStCtPrCp::sasBaseAddress(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                                U64& base) {
    const std::string text = getSASaddress(cpControllerPtr, parsedObjectPtr);
    U32 low = 0, high = 0;
    if (!sasaddhi) {
        if (!ConvertHex(text.substr(0, kSasWholeDigits).c_str(), &low, &high))
            return false;
        base = static_cast<U64>(high) << 32 | low;
        return true;
    }
    // The high part carries the upper 28 bits and the low part the lower 36,
    // however few digits it has.
    if (!ConvertHex(text.substr(0, kSasHighDigits).c_str(), &low, &high))
        return false;
    const U64 upper = low;
    ItCommand command(parsedObjectPtr);
    const std::string lowPart = command.text(TOKEN_SASADDLOW);
    for (char c : lowPart)
        if (CharToInt(c, 16) == 255)
            return false;
    low = high = 0;
    if (!ConvertHex(lowPart.c_str(), &low, &high))
        return false;
    base = upper << kSasLowBits | (static_cast<U64>(high) << 32 | low);
    return true;
}

namespace {

// SAS IO unit page 1 from NVRAM, whole: the extended header for its length,
// then the page. 0 with the page bytes in `page`, -1 for an unreadable
// header, else the read's status.
int readSasIoUnit1(int libKind, unsigned int ctrlId, std::vector<U8>& page) {
    ConfigRecord header(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, 1, 4, 32);
    header.head().pageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    header.head().extPageType = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT;
    if (header.send(libKind, ctrlId) != 0)
        return -1;
    const U16 words = header.head().extPageLength;
    ConfigRecord read(KX_MPI2_CONFIG_ACTION_READ_NVRAM, 1, 0, KX_MPI2_PAGE_WORD * words);
    read.head().pageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    read.head().extPageType = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT;
    read.head().extPageLength = words;
    const int status = read.send(libKind, ctrlId);
    if (status != 0)
        return status;
    // Its count names the ports programmed: a page whose count disagrees
    // with the phys it holds is not read.
    if (!ioUnitPage1Whole(read.page(), read.pageBytes()))
        return -1;
    page.assign(read.page(), read.page() + read.pageBytes());
    return 0;
}

}  // namespace

int ITStCtPrCp::SetManufacturingPage5(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                                      U32 ctrlId) {
    DEBUG_LOG(INFO, "Entering ITStCtPrCp::SetManufacturingPage5");
    ConfigRecord header(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, 5, 4, kMan5HeaderRecordBytes);
    if (header.send(libKind_, ctrlId) != 0)
        return -1;
    const U8 words = reinterpret_cast<const MPI2_CONFIG_PAGE_HEADER*>(header.page())->PageLength;
    // A page too short to hold its own phy count has nothing to program.
    if (words < 2)
        return -1;
    const U32 bytes = KX_MPI2_PAGE_WORD * words;
    ConfigRecord page(KX_MPI2_CONFIG_ACTION_READ_NVRAM, 5, words, bytes);
    if (page.send(libKind_, ctrlId) != 0)
        return -1;
    std::vector<U8> work(page.page(), page.page() + bytes);
    if (reinterpret_cast<const MPI2_CONFIG_PAGE_HEADER*>(work.data())->PageLength != words)
        return -1;

    std::vector<U8> ioUnit1;
    U32 portEntries = 0;
    if (gSAS_ADDRESS_PROGRAM_METHOD) {
        const int status = readSasIoUnit1(libKind_, ctrlId, ioUnit1);
        if (status != 0) {
            handleOuput(status, "Failed to get GetSasIoUnit1");
            return status;
        }
        // Only the entries the page holds, whatever its count says.
        if (ioUnit1.size() > kIoUnit1FirstEntry)
            portEntries = std::min<U32>(ioUnit1[kIoUnit1NumPhys],
                                        static_cast<U32>(ioUnit1.size() - kIoUnit1FirstEntry) /
                                            kIoUnit1EntryBytes);
    }

    U64 base = 0;
    if (!sasBaseAddress(cpControllerPtr, parsedObjectPtr, base)) {
        handleOuput(-1, "Invalid SAS Address");
        return -1;
    }
    const U32 maxPhys = bytes > kMan5FirstEntry ? (bytes - kMan5FirstEntry) / kMan5EntryBytes : 0;
    U8& numPhys = work[offsetof(MPI2_CONFIG_PAGE_MAN_5, NumPhys)];
    if (numPhys > maxPhys)
        numPhys = static_cast<U8>(maxPhys);

    const U32 baseLow = static_cast<U32>(base);
    U32 high = static_cast<U32>(base >> 32);
    for (U32 i = 0; i < numPhys; ++i) {
        U8* entry = work.data() + kMan5FirstEntry + kMan5EntryBytes * i;
        if (gDevicename)
            putU64(entry + offsetof(MPI2_MANUFACTURING5_ENTRY, DeviceName),
                   static_cast<U64>(high) << 32 | baseLow);
        U64 wwid = 0;
        if (gSAS_ADDRESS_PROGRAM_METHOD) {
            // A phy the page has no entry for has no port to derive from.
            if (i >= portEntries) {
                DEBUG_LOG(CRITICAL, "ITStCtPrCp::SetManufacturingPage5 no port for phy %u", i);
                return -1;
            }
            const U8 port = ioUnit1[kIoUnit1FirstEntry + kIoUnit1EntryBytes * i];
            wwid = static_cast<U64>(high) << 32 | static_cast<U32>(baseLow + port);
        } else {
            const U32 low = baseLow + i;
            wwid = static_cast<U64>(high) << 32 | low;
            // The vendor-specific part wraps within its 36 bits: the company
            // identifier above it never changes.
            if (low == 0xFFFFFFFFu)
                high = (high & 0xFu) == 0xFu ? high & ~0xFu : high + 1;
        }
        putU64(entry + offsetof(MPI2_MANUFACTURING5_ENTRY, WWID), wwid);
    }

    page.head().action = KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    page.head().pageLength = words;
    page.head().pageAddress = 0;
    std::memcpy(page.page(), work.data(), bytes);
    const int written = page.send(libKind_, ctrlId);
    if (written != 0)
        return written;

    // The new addresses take effect only through a reset of the controller.
    QJ_LIB_CMD_PARAM_T reset =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_RESET_CONTROLLER, ctrlId, nullptr, 0);
    const int resetStatus = sendItLibCommand(libKind_, reset);
    if (resetStatus != 0) {
        // The page was written before the reset was asked for: what NVRAM
        // holds now tells the user whether the address waits for the next
        // reset.
        ConfigRecord back(KX_MPI2_CONFIG_ACTION_READ_NVRAM, 5, words, bytes);
        const bool stored =
            back.send(libKind_, ctrlId) == 0 &&
            std::equal(work.begin() + sizeof(MPI2_CONFIG_PAGE_HEADER), work.end(),
                       back.page() + sizeof(MPI2_CONFIG_PAGE_HEADER));
        handleOuput(resetStatus, stored ? "The SAS address is stored and takes effect at the next "
                                          "reset: the controller reset failed."
                                        : "Reset Controller failed.");
        return -1;
    }
    DEBUG_LOG(INFO, "Exiting ITStCtPrCp::SetManufacturingPage5");
    return 0;
}
