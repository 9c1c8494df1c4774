// "show file=": the report of a firmware image file on disk. A RAID
// controller image is listed component by component; an MPI image of an IT
// adapter is handed to the MPI image reader. No controller is asked.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/CpMgmt/CmdPro/firmware/MpiImageReader.h"
#include "cli/CpMgmt/CmdPro/system/ShowSystemCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThErrStr/ThError.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace {

// The component names the inspection's scan accepts, in this order.
const char* const kAppChkWordver[] = {"SBR", "APP ", "CTLR", "BCON", "BIOS", "HIIM", "PCLI",
                                      "BOOT", "NVDT", "BTBL", "PSIC", "CBB ", "PBLP"};
constexpr size_t kVersionChars = 49;
// The SBR hardware record of an SBR component and its PCI settings.
constexpr U32 kSbrHwAt = 1024;
constexpr U32 kSbrHwSize = 1280;
constexpr U32 kSbrPceOffsetAt = 4;
constexpr U32 kSbrPceSizeAt = 8;
constexpr U32 kSbrPceSkip = 34;
constexpr U32 kSbrPceEntry = 6;
constexpr U16 kPciIdsDword = 0;
constexpr U16 kPciSubsystemIdsDword = 11;

U32 load32(const U8* p) {
    U32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

bool isInspectedName(U32 name) {
    for (const char* known : kAppChkWordver)
        if (flashimage::nameWord(known) == name)
            return true;
    return false;
}

// The four characters of a name word, shorter when a NUL comes first.
std::string componentName(U32 name) {
    const std::string four = flashimage::nameText(name);
    return four.substr(0, four.find('\0'));
}

std::string offsetText(const char* format, U64 at, U64 value = 0) {
    char text[160];
    std::snprintf(text, sizeof(text), format, static_cast<unsigned long long>(at),
                  static_cast<unsigned long long>(value));
    return text;
}

// The status block of an IT report: the description as given, even empty.
void buildITStatusJson(int statusCode, const std::string& description, json::Object& cmdInfo,
                       json::Object& srcObj) {
    srcObj["Status Code"] = json::Number(statusCode);
    srcObj["Status"] = json::String(statusCode != 0 ? "Failure" : "Success");
    srcObj["Description"] = json::String(description);
    if (!cmdInfo.Empty())
        srcObj["Object Information"] = cmdInfo;
}

}  // namespace

int ShowSystemCp::refuseImage(const std::string& text) {
    DEBUG_LOG(EVERYTHING, "ShowSystemCp: image refused: %s", text.c_str());
    json::Object status;
    getHeadline(status);
    json::Object none;
    ThError::getInstance()->buildStatusJson(-1, text, none, status);
    json::Object response;
    buildnPrintObj(status, response);
    return -1;
}

U8* ShowSystemCp::readFile2Buffer(const char* file_name, U32& filesize) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::readFile2Buffer");
    filesize = 0;
    std::vector<U8> bytes;
    // Sized by the file opened: one larger than any flash is refused before
    // any of it is read.
    const ImageFileRead result = readImageFile(file_name ? file_name : "", kMostImageBytes, &bytes);
    if (result != ImageFileRead::kRead || bytes.empty()) {
        DEBUG_LOG(INFO, "Exiting ShowSystemCp::readFile2Buffer: not read (%d, %zu bytes)",
                  static_cast<int>(result), bytes.size());
        return nullptr;
    }
    fileBytes_.swap(bytes);
    filesize = static_cast<U32>(fileBytes_.size());
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::readFile2Buffer size=%u", filesize);
    return fileBytes_.data();
}

U32 ShowSystemCp::getFlashHeadersInMem(U8* buffer, U32 size) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::getFlashHeadersInMem size=%u", size);
    std::memset(static_cast<void*>(FlashHeader), 0, sizeof(FlashHeader));
    TotalFlashHeaders = 0;
    bool haveWord = false;
    U32 chosen = 0;
    U32 fileOffset = 0;
    U64 cursor = 0;
    while (buffer && cursor + sizeof(U32) <= size && TotalFlashHeaders < kMaxFlashHeaders) {
        const U32 word = load32(buffer + cursor);
        if (!(haveWord ? word == chosen : flashimage::isChkWord(word))) {
            cursor += sizeof(U32);
            continue;
        }
        if (cursor + FLASH_HDR_SIZE > size) {
            imageDamage_ = offsetText(
                "Invalid image: the component header at offset 0x%llX runs past the end of the file",
                cursor);
            break;
        }
        FlashHdrInfo& slot = FlashHeader[TotalFlashHeaders];
        std::memcpy(&slot.hdr, buffer + cursor, sizeof(slot.hdr));
        if (!isInspectedName(slot.hdr.name)) {
            std::memset(static_cast<void*>(&slot), 0, sizeof(slot));
            cursor += FLASH_HDR_SIZE;
            continue;
        }
        // The next component starts flashSize bytes on: a size that does not
        // cover the header or runs past the file would read outside the data
        // or never move on.
        if (slot.hdr.flashSize < FLASH_HDR_SIZE || slot.hdr.flashSize > size - cursor) {
            imageDamage_ = offsetText(
                "Invalid image: the component at offset 0x%llX claims 0x%llX bytes, which do not "
                "fit in the file",
                cursor, slot.hdr.flashSize);
            std::memset(static_cast<void*>(&slot), 0, sizeof(slot));
            break;
        }
        slot.phdr = reinterpret_cast<FLASH_HDR*>(buffer + cursor);
        slot.mem_location = buffer + cursor;
        slot.file_offset = fileOffset;
        DEBUG_LOG(EVERYTHING, "component %s at 0x%llX, 0x%X bytes", componentName(slot.hdr.name).c_str(),
                  static_cast<unsigned long long>(cursor), slot.hdr.flashSize);
        if (!haveWord) {
            chosen = word;
            haveWord = true;
        }
        fileOffset += slot.hdr.flashSize;
        cursor += slot.hdr.flashSize;
        ++TotalFlashHeaders;
    }
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::getFlashHeadersInMem count=%u", TotalFlashHeaders);
    return TotalFlashHeaders;
}

bool ShowSystemCp::isSignedFirmware(U8* imageBuf) {
    return MpiImageReader(imageBuf, imageBuf == file_buffer ? file_size : 0).isSignedFirmware();
}

int ShowSystemCp::CheckSignatureFields(U8* imageBuf) {
    const U32 firstName = TotalFlashHeaders > 0 ? FlashHeader[0].hdr.name : 0;
    return MpiImageReader(imageBuf, imageBuf == file_buffer ? file_size : 0)
        .CheckSignatureFields(TotalFlashHeaders, firstName);
}

bool ShowSystemCp::isCompleteFlashImage(U8* imageBuf, U64 imageSize, bool& flashLayout,
                                        bool determine) {
    MpiImageReader reader(imageBuf, imageSize);
    const bool found = reader.isCompleteFlashImage(flashLayout, determine);
    if (imageDamage_.empty())
        imageDamage_ = reader.damage();
    return found;
}

bool ShowSystemCp::isITFirmware(U8* imageBuf, U64 imageSize, U32 flashHeaders) {
    MpiImageReader reader(imageBuf, imageSize);
    const bool isSigned = reader.isSignedFirmware();
    if (!isSigned && flashHeaders == 0) {
        U32 w[4] = {0, 0, 0, 0};
        std::memcpy(w, imageBuf, static_cast<size_t>(std::min<U64>(sizeof(w), imageSize)));
        const bool mpi2 = w[0] == MPI2_FW_HEADER_SIGNATURE && w[1] == MPI2_FW_HEADER_SIGNATURE0 &&
                          w[2] == MPI2_FW_HEADER_SIGNATURE1 && w[3] == MPI2_FW_HEADER_SIGNATURE2;
        const U32 architecture = w[1] & MPI26_FW_HEADER_SIGNATURE0_MASK;
        return mpi2 || architecture == 0 || architecture == 1;
    }
    if (!isSigned || flashHeaders == 0)
        return false;
    bool flashLayout = false;
    return isCompleteFlashImage(imageBuf, imageSize, flashLayout, true);
}

const char* ShowSystemCp::EnvGet(const char* PtrName, _FW_ENV_DATA* PtrEnvData) {
    return flashimage::envGet(PtrName, PtrEnvData);
}

void ShowSystemCp::rtrim(char* text) {
    if (!text)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])))
        text[--n] = '\0';
}

void ShowSystemCp::extractSBRPnPId(U8* component) {
    // The caller has made sure the whole record lies inside the file.
    const U8* record = component + kSbrHwAt;
    const U32 settingsAt = load32(record + kSbrPceOffsetAt);
    const U8 limit = static_cast<U8>(static_cast<U8>(load32(record + kSbrPceSizeAt)) - kSbrPceSkip);
    U16 vendor = 0, device = 0, subVendor = 0, subDevice = 0;
    for (U32 walked = 0; walked < limit; walked += kSbrPceEntry) {
        const U64 at = static_cast<U64>(settingsAt) + kSbrPceSkip + walked;
        // Entries that would run past the record are not read.
        if (at + kSbrPceEntry > kSbrHwSize)
            break;
        const U32 data = load32(record + at);
        U16 s = 0;
        std::memcpy(&s, record + at + 4, sizeof(s));
        const U16 address = s & 0x3FF;
        if (address == kPciIdsDword) {
            vendor = static_cast<U16>(data & 0xFFFF);
            device = static_cast<U16>(data >> 16);
        } else if (address == kPciSubsystemIdsDword) {
            subVendor = static_cast<U16>(data & 0xFFFF);
            subDevice = static_cast<U16>(data >> 16);
        }
    }
    std::snprintf(pnpId, sizeof(pnpId), "%04X_%04X_%04X_%04X", vendor, device, subVendor,
                  subDevice);
}

bool ShowSystemCp::componentVersion(const FlashHdrInfo& info, std::string& text) {
    const U64 start = static_cast<U64>(info.mem_location - file_buffer);
    const U64 at = start + info.hdr.versionOffset;
    if (at >= file_size) {
        imageDamage_ = offsetText(
            "Invalid image: the version text of the component at offset 0x%llX lies outside the "
            "file",
            start);
        return false;
    }
    const char* from = reinterpret_cast<const char*>(file_buffer + at);
    text.assign(from, strnlen(from, std::min<U64>(kVersionChars, file_size - at)));
    return true;
}

int ShowSystemCp::listImageComponents() {
    json::Object response;
    json::Array rows;
    static const char* const kVersioned4[] = {"HIIM", "APP ", "NVDT", "CTLR",
                                              "PCLI", "BTBL", "PBLP"};
    for (U32 i = 0; i < TotalFlashHeaders; ++i) {
        const FlashHdrInfo& info = FlashHeader[i];
        const std::string name = componentName(info.hdr.name);
        const std::string four = flashimage::nameText(info.hdr.name);
        json::Object row;
        row["Component"] = json::String(name);
        bool versioned = four.compare(0, 3, "CBB") == 0;
        for (const char* known : kVersioned4)
            versioned = versioned || four == known;
        std::string version;
        if (four.compare(0, 3, "SBR") == 0) {
            if (!componentVersion(info, version))
                return refuseImage(imageDamage_);
            row["Version"] = json::String(version);
            rows.Insert(row);
            const U64 start = static_cast<U64>(info.mem_location - file_buffer);
            if (start + kSbrHwAt + kSbrHwSize > file_size)
                return refuseImage(offsetText(
                    "Invalid image: the SBR hardware record of the component at offset 0x%llX "
                    "lies outside the file",
                    start));
            extractSBRPnPId(info.mem_location);
            row["Component"] = json::String("PnP ID");
            row["Version"] = json::String(pnpId);
        } else if (four == "BIOS") {
            if (!componentVersion(info, version))
                return refuseImage(imageDamage_);
            std::vector<char> trimmed(version.begin(), version.end());
            trimmed.push_back('\0');
            rtrim(trimmed.data());
            row["Version"] = json::String(trimmed.data());
        } else if (versioned) {
            if (!componentVersion(info, version))
                return refuseImage(imageDamage_);
            row["Version"] = json::String(version);
        }
        if (four == "APP " && TotalFlashHeaders > 1) {
            FW_ENV_DATA* env = flashimage::envBlockOf(info, file_buffer, file_size);
            const char* package = EnvGet("PACKAGE", env);
            json::Object value;
            value["Version"] = json::String(package ? package : "NA");
            response["Firmware Package Version"] = value;
        }
        rows.Insert(row);
    }
    response["Image Overview"] = rows;
    json::Object status;
    getHeadline(status);
    json::Object none;
    ThError::getInstance()->buildStatusJson(0, "", none, status);
    buildnPrintObj(status, response);
    return 0;
}

int ShowSystemCp::readITImageContents(U8* fwImageFile, U64 imageSize) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::readITImageContents");
    MpiImageReader reader(fwImageFile, imageSize);
    const U32 firstName = TotalFlashHeaders > 0 ? FlashHeader[0].hdr.name : 0;
    const ItImageReport report = reader.readITImageContents(TotalFlashHeaders, firstName);
    json::Object status;
    getHeadline(status);
    json::Object none;
    json::Object response;
    if (report.status == 0) {
        json::Array rows;
        for (const auto& c : report.components) {
            json::Object row;
            row["Component"] = json::String(c.first);
            row["Version"] = json::String(c.second);
            rows.Insert(row);
        }
        if (!rows.Empty())
            response["Image Overview"] = rows;
        if (report.flashImage) {
            json::Array roms;
            for (const opromTable& rom : report.oproms) {
                json::Object row;
                row["OpROM"] = json::String(rom.opromName);
                row["Present"] = json::String(rom.opromPresent ? "Yes" : "No");
                row["Version"] = json::String(rom.opromPresent ? rom.opromVersion : "-");
                roms.Insert(row);
            }
            response["OpROM Overview"] = roms;
        }
    }
    buildITStatusJson(report.status, report.description, none, status);
    buildnPrintObj(status, response);
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::readITImageContents retCode=%d", report.status);
    return report.status;
}

int ShowSystemCp::ShowFirmwareImage(CpController*, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::ShowFirmwareImage");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList noAttributes;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList()
                                                         : noAttributes);
    auto finish = [&](int code) {
        DEBUG_LOG(INFO, "Exiting ShowSystemCp::ShowFirmwareImage retCode=%d", code);
        return code;
    };
    KeyValue* path = attrs.count(TOKEN_FILEPATH) > 0 ? attrs.get(TOKEN_FILEPATH, 0) : nullptr;
    if (!path)
        return finish(refuseImage("File option is missing"));
    const std::string fileName = path->getValue();
    if (fileName.empty())
        return finish(refuseImage("source file name is missing"));
    DEBUG_LOG(EVERYTHING, "ShowSystemCp::ShowFirmwareImage file %s", fileName.c_str());
    imageDamage_.clear();
    file_buffer = readFile2Buffer(fileName.c_str(), file_size);
    if (!file_buffer)
        return finish(refuseImage(withOpenReason("Reading File failed")));

    getFlashHeadersInMem(file_buffer, file_size);
    if (!imageDamage_.empty())
        return finish(refuseImage(imageDamage_));
    const int signature = CheckSignatureFields(file_buffer);
    const std::string firstName =
        TotalFlashHeaders > 0 ? flashimage::nameText(FlashHeader[0].hdr.name) : std::string();
    const bool firstIsBios = firstName == "BIOS";
    DEBUG_LOG(EVERYTHING, "headers=%u first=%s signature=%d", TotalFlashHeaders,
              componentName(TotalFlashHeaders > 0 ? FlashHeader[0].hdr.name : 0).c_str(),
              signature);
    if (TotalFlashHeaders < 2 && !firstIsBios && signature != 0)
        return finish(refuseImage("Invalid image"));
    if (isSignedFirmware(file_buffer) && firstIsBios) {
        FW_ENV_DATA* env = flashimage::envBlockOf(FlashHeader[0], file_buffer, file_size);
        if (!EnvGet("FlashRegion", env))
            return finish(refuseImage("Invalid image"));
    }
    const bool it = isITFirmware(file_buffer, file_size, TotalFlashHeaders);
    if (!imageDamage_.empty())
        return finish(refuseImage(imageDamage_));
    if (it)
        return finish(readITImageContents(file_buffer, file_size));
    if (TotalFlashHeaders == 0)
        return finish(refuseImage("Invalid image"));
    return finish(listImageComponents());
}
