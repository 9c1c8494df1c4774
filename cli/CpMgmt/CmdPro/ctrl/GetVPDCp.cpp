// The VPD dump. The record is read first and the file is written beside its
// name and renamed into place at the end, so a failed read never empties a
// file that was there before.
#include "cli/CpMgmt/CmdPro/ctrl/GetVPDCp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr size_t kVpdSize = 256;
constexpr U8 kIdentifierTag = 0x82;
constexpr U8 kReadOnlyTag = 0x90;
constexpr U8 kRegion0End = 0x79;
constexpr U8 kRegion1End = 0x78;
constexpr U8 kFirstLargeTag = 0x81;
// Longest value printed for region 0, in characters.
constexpr size_t kRegion0ValueMax = 99;
// A keyword length is a single byte, at most 255, so this limit never shortens a value. It sizes
// the buffer in VpdParseResTag, which has one more byte for the NUL.
constexpr size_t kKeywordValueMax = 259;

std::string repeat(char ch, size_t n) {
    return std::string(n, ch);
}

// The format must contain one %s for each string passed: two when b is given, otherwise one.
// Results longer than 399 characters are cut.
std::string formatted(const char* format, const char* a, const char* b = nullptr) {
    char line[400];
    if (b)
        std::snprintf(line, sizeof(line), format, a, b);
    else
        std::snprintf(line, sizeof(line), format, a);
    return line;
}

// Accepts a raw byte in either case: for 'V' both 0x56 and 0x76 match. The argument must be an
// upper-case letter, since the lower-case form is computed from it.
bool isLetter(U8 ch, char upper) {
    return ch == static_cast<U8>(upper) || ch == static_cast<U8>(upper - 'A' + 'a');
}

}  // namespace

GetVPDCp::GetVPDCp() {
    OprStr = "Get VPD";
    formatbuffer[0] = '\0';
}

GetVPDCp* GetVPDCp::create(U16 ctlType) {
    return createForRaidController<GetVPDCp>(ctlType);
}

ArrayList<unsigned short>* GetVPDCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_GET_VPD);
    return ids;
}

// Keeps used_ at 2999 or less with a NUL at that index, and drops what does not fit. With used_ at
// 2990 there is room for 9, so a text of 20 characters loses 11 and later calls add nothing.
// process writes used_ bytes to the file, so text must enter the buffer through here.
void GetVPDCp::append(const std::string& text) {
    const size_t room = kFormatSize - 1 - used_;
    const size_t n = text.size() < room ? text.size() : room;
    std::memcpy(formatbuffer + used_, text.data(), n);
    used_ += n;
    formatbuffer[used_] = '\0';
}

void GetVPDCp::banner() {
    append(repeat('*', 76) + "\n");
    append("\tTovrane storage controller VPD dump\n");
    append("\tVital product data as read from the controller's firmware\n");
    append(repeat('*', 76) + "\n");
}

// retBuf needs room for bufLen + 1 bytes.
void GetVPDCp::VpdParseStrCpy(U8* retBuf, U8* buffer, U16 bufLen) {
    std::memcpy(retBuf, buffer, bufLen);
    retBuf[bufLen] = '\0';
}

// Each entry is two name bytes, a length byte and the value. An entry at 0 with length 5 has its
// value at 3 to 7, and the next entry starts at 8. recordEnd_ must already be set for the record
// strBuf points into, which getFormattedData does first.
void GetVPDCp::VpdParseResTag(U16 bufLen, U8* strBuf) {
    // The resource may claim more than the record holds; only what lies
    // inside is read.
    const size_t inside = recordEnd_ > strBuf ? static_cast<size_t>(recordEnd_ - strBuf) : 0;
    const size_t end = bufLen < inside ? bufLen : inside;
    size_t i = 0;
    while (i < end) {
        const U8 c0 = strBuf[i];
        // The last entry may begin on the final byte of the record, so a missing second letter or
        // length is taken as 0.
        const U8 c1 = i + 1 < inside ? strBuf[i + 1] : 0;
        const size_t len = i + 2 < inside ? strBuf[i + 2] : 0;
        const size_t start = i + 3;
        size_t take = len < kKeywordValueMax ? len : kKeywordValueMax;
        // The value is cut at the end of the record, not at the end of the resource. With 20 bytes
        // inside and an entry at 10 claiming 30, the value starts at 13 and 7 bytes are taken.
        if (start >= inside)
            take = 0;
        else if (take > inside - start)
            take = inside - start;
        U8 value[kKeywordValueMax + 1];
        VpdParseStrCpy(value, strBuf + (start < inside ? start : 0), static_cast<U16>(take));
        char line[400];
        // The RV value is a checksum byte and not text, so its first byte is printed in hex. Other
        // values print as text up to their first NUL.
        if (c0 == 'R' && c1 == 'V')
            std::snprintf(line, sizeof(line), "\n %c%c             : 0x%02x ", c0, c1,
                          take > 0 ? value[0] : 0);
        else
            std::snprintf(line, sizeof(line), "\n %c%c             : %s", c0, c1,
                          reinterpret_cast<char*>(value));
        append(line);
        // Steps by the claimed length and not by the bytes taken, so an entry that overruns the
        // record ends the loop. Each turn moves on at least 3 bytes, even for an empty value.
        i = start + len;
    }
}

// The two regions are read by different rules. Region 0 must hold the name, the read-only tag, V0
// to V7, RV and the end tag in that order, and the first departure returns true. Region 1 accepts
// any sequence of large resources up to its end tag. Text composed before a true result is left in
// formatbuffer, but process does not write it.
bool GetVPDCp::getFormattedData(U8* buffer, int region, bool* isVpdProgrammed) {
    used_ = 0;
    formatbuffer[0] = '\0';
    recordEnd_ = buffer + kVpdSize;
    if (region == 0) {
        *isVpdProgrammed = true;
        // An 8-bit position: every byte it names lies inside the record.
        auto at = [buffer](unsigned pos) { return buffer[pos & 0xFF]; };
        // The value of `len` bytes at pos, cut to 99 characters and to the record.
        auto value = [buffer](unsigned pos, size_t len) {
            // The position wraps like that of at, then the length is cut: at position 250 a length
            // of 40 gives 6 bytes. The text also ends at its first NUL.
            pos &= 0xFF;
            size_t take = len < kRegion0ValueMax ? len : kRegion0ValueMax;
            if (take > kVpdSize - pos)
                take = kVpdSize - pos;
            std::string text(reinterpret_cast<const char*>(buffer + pos), take);
            return text.substr(0, text.find('\0'));
        };
        banner();
        append("\n" + repeat('-', 59) + "\n");
        append("\t\t\t  VPD Information\n");
        append(repeat('-', 59) + "\n");
        // The position is 8 bits wide on purpose of the walk: sums wrap within the 256-byte
        // record. A 20-byte name puts the read-only tag at 23 and V0 at 26, and if V0 is 8 bytes
        // long, V1 is at 26 + 3 + 8 = 37.
        U8 pos = 0;
        if (at(pos) != kIdentifierTag)
            return true;
        // The length is stored low byte first: 0x14 0x00 is 20.
        size_t len = at(pos + 1) | (at(pos + 2) << 8);
        append(formatted("%-16s ", "Product Name") + formatted(": %s\n", value(pos + 3, len).c_str()));
        pos = static_cast<U8>(pos + 3 + len);
        if (at(pos) != kReadOnlyTag)
            return true;
        pos = static_cast<U8>(pos + 3);
        for (int k = 0; k < 8; ++k) {
            if (!isLetter(at(pos), 'V') || at(pos + 1) != static_cast<U8>('0' + k))
                return true;
            const char keyword[3] = {static_cast<char>(at(pos)), static_cast<char>(at(pos + 1)), 0};
            len = at(pos + 2);
            append(formatted("%-16s : %s\n", keyword, value(pos + 3, len).c_str()));
            pos = static_cast<U8>(pos + 3 + len);
        }
        if (!isLetter(at(pos), 'R') || !isLetter(at(pos + 1), 'V'))
            return true;
        const char keyword[3] = {static_cast<char>(at(pos)), static_cast<char>(at(pos + 1)), 0};
        char checksum[16];
        std::snprintf(checksum, sizeof(checksum), "%0#x", at(pos + 3));
        append(formatted("%-16s : ", keyword) + checksum + "\n" + repeat('-', 59) + "\n");
        pos = static_cast<U8>(pos + 4);
        // The end tag is expected right after the two letters, the length byte and one checksum
        // byte.
        return at(pos) != kRegion0End;
    }

    // In region 1 a missing identifier means that nothing was programmed. In region 0 the same
    // finding is a broken layout, and the raw bytes are dumped.
    if (buffer[0] != kIdentifierTag) {
        *isVpdProgrammed = false;
        return true;
    }
    *isVpdProgrammed = true;
    size_t idLen = buffer[1] | (buffer[2] << 8);
    if (idLen > 255)
        idLen = 255;
    // After both limits the name has at most 253 bytes, so the copy below ends within the record
    // and pos starts at 256 or less.
    if (idLen > kVpdSize - 3)
        idLen = kVpdSize - 3;
    const std::string identifier(reinterpret_cast<const char*>(buffer + 3), idLen);
    banner();
    append("\n" + repeat('-', 77) + "\n");
    append(repeat('\t', 8) + "VPD Information\n");
    append(repeat('-', 77) + "\n");
    append(formatted("\n Product Name   : %s ", identifier.substr(0, identifier.find('\0')).c_str()));
    bool invalid = false;
    size_t pos = 3 + idLen;
    while (pos < kVpdSize) {
        const U8 tag = buffer[pos];
        // A tag below 0x81 ends the walk, and only 0x78 ends it as valid. The resource kinds from
        // 0x81 up are not told apart: each is searched for keywords.
        if (tag < kFirstLargeTag) {
            invalid = tag != kRegion1End;
            break;
        }
        // Length bytes beyond the record count as 0. The position is a size_t here and does not
        // wrap, so an overlong resource simply ends the loop.
        const size_t len = (pos + 1 < kVpdSize ? buffer[pos + 1] : 0) |
                           ((pos + 2 < kVpdSize ? buffer[pos + 2] : 0) << 8);
        if (pos + 3 < kVpdSize)
            VpdParseResTag(static_cast<U16>(len), buffer + pos + 3);
        pos += 3 + len;
    }
    append("\n" + repeat('-', 79) + "\n");
    return invalid;
}

// Checks the region, reads the record, composes the text and only then opens the output file.
// Failures up to that point return before the file is touched.
int GetVPDCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering GetVPDCp::process");
    setctrlId(cpControllerPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Failed to get RAID Manager Instance");
    rmPtr_ = rm;
    rm->initialize();
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to communicate with the adapter.");

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    KeyValue* regionKv = attrs.get(TOKEN_REGION, 0);
    // The whole number is judged: 256 is not region 0.
    const U32 typedRegion = regionKv ? regionKv->getIntValue() : 0;
    KeyValue* pathKv = attrs.get(TOKEN_FILEPATH, 0);
    const std::string path = pathKv ? pathKv->getValue() : "";
    DEBUG_LOG(4, "GetVPDCp::process region=%u", typedRegion);
    if (typedRegion > 1)
        return handleOuput(-1, "Invalid VPD region");
    const U8 region = static_cast<U8>(typedRegion);
    // Only region 1 depends on this adapter feature; region 0 is read without asking.
    if (region == 1 && !adapter->isExtMfgVPDFlashSupported())
        return handleOuput(-1, "Controller does not support flashing VPD in MPB");

    U8 record[kVpdSize];
    // Bytes the command does not fill stay 0. An all-zero region 1 has no identifier tag and is
    // therefore reported as not programmed.
    std::memset(record, 0, sizeof(record));
    DcmdOxuDpParams request(KX_DCMD_CTRL_MFC_MFG_VPD_GET, region, 0, 0, record, kVpdSize, 0, 0,
                            kVpdSize);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "GetVPDCp::process read status=%d", status);
    // A bad MPB checksum does not stop the dump. The record is still parsed and written, and the
    // final message mentions the checksum.
    if (status != 0 && status != OXU_STAT_MPB_INVALID_CHECKSUM)
        return handleOuput(status, "Get VPD Failed");

    bool programmed = false;
    const bool invalid = getFormattedData(record, region, &programmed);
    ReplacingFile out(path);
    if (!out.opened()) {
        PRINT_MESSAGE(MSGID_CP_FILEOPEN_FAIL, path.c_str());
        return handleOuput(-1, withReason("Get VPD Failed", out.error()));
    }
    bool written = true;
    // This case must come first, because getFormattedData also returns true for a region that is
    // not programmed. The file is then written empty, not with the 256 raw bytes.
    if (!programmed)
        written = out.commit("", 0);
    else if (invalid)
        written = out.commit(record, sizeof(record));
    else
        written = out.commit(formatbuffer, used_);
    if (!written)
        return handleOuput(-1, withReason("Get VPD Failed", out.error()));
    const bool badChecksum = status == OXU_STAT_MPB_INVALID_CHECKSUM;
    std::string text;
    if (!programmed)
        text = badChecksum ? "The checksum for MPB is invalid, VPD information is not programmed on "
                             "this controller"
                           : "VPD information is not programmed on this controller";
    else if (badChecksum)
        text = "Get VPD is success. The checksum for MPB is invalid.";
    DEBUG_LOG(3, "Exiting GetVPDCp::process");
    // The text is empty after an ordinary dump and also when raw bytes were written.
    return handleOuput(0, text);
}
