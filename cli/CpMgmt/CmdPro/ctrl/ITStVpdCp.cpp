/*
 * Shows or replaces the vital product data kept in manufacturing page 1 of an IT adapter. On a
 * supported kind of controller a run first reads the page into transfer_ and copies it to page_;
 * the set token then picks the update, and its absence the display. The update encodes a text file
 * into an image, lays it over the start of the VPD area and sends the same buffer back with a
 * write action. The write depends on the head and page the read left behind, so after a failed
 * read the file is still parsed but nothing is written.
 */
#include "cli/CpMgmt/CmdPro/ctrl/ITStVpdCp.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace {

constexpr U32 kTransferBytes = 1024;
constexpr U8 kVpdPageNumber = 1;
constexpr U8 kReadOrModify = 1;
constexpr int kInvalidController = 0x800A;
const char* const kDashLine = "\n-----------------------------------------------------------";

// Both copies between page_ and transfer_ move a whole page to or from the bytes behind the head,
// so a page that outgrew the buffer would run past its end.
static_assert(KX_SAS_CONFIG_PAGE_HEAD + sizeof(MPI2_CONFIG_PAGE_MAN_1) <= kTransferBytes,
              "the page fits the transfer buffer");

// Console text goes through the message table, which escapes it for the XML
// envelope (and keeps it out of a J run's document).
void say(const std::string& text) {
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, text.c_str());
}

}  // namespace

ITStVpdCp::ITStVpdCp() : transfer_(kTransferBytes, 0) {
    std::memset(&page_, 0, sizeof(page_));
}

ITStVpdCp* ITStVpdCp::create(unsigned short ctrlType) {
    return createItProcessor<ITStVpdCp>(ctrlType);
}

ArrayList<unsigned short>* ITStVpdCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

U8 ITStVpdCp::calcVPDChecksum(const U8* bytes, size_t length) {
    return ::calcVPDChecksum(bytes, length);
}

bool ITStVpdCp::parseVpd(const char* text, size_t textSize, std::vector<U8>& image) {
    std::string messages;
    const bool ok = parser_.parse(text, textSize, image, messages);
    if (!messages.empty())
        say(messages);
    return ok;
}

// Sets just the four request fields; the rest of the head goes out as it stands, which is how
// mpiGenVersion from process() reaches the adapter. The reply comes back into the same buffer.
int ITStVpdCp::sendPage(U8 action) {
    auto& head = *reinterpret_cast<KX_SAS_CONFIG_PAGE*>(transfer_.data());
    head.action = action;
    head.pageType = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
    head.pageNumber = kVpdPageNumber;
    head.pageAddress = 0;
    return sendItFirmwareCommand(libKind_, ctrlIndex_, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH,
                                 QJ_DIR_BOTH, transfer_.data(), kTransferBytes, kReadOrModify);
}

int ITStVpdCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    libKind_ = command.libKind;
    ctrlIndex_ = command.ctrlId;
    if (libKind_ == kIr3ControllerKind) {
        const int status = handleOuput(-1, "Un-supported Command");
        itCommonExit(kFrameClass, status);
        return status;
    }

    // The object keeps its buffers between calls, so they are cleared to keep an earlier run's
    // head or page out of this one.
    std::fill(transfer_.begin(), transfer_.end(), 0);
    std::memset(&page_, 0, sizeof(page_));
    auto& head = *reinterpret_cast<KX_SAS_CONFIG_PAGE*>(transfer_.data());
    head.mpiGenVersion = 1;
    const int read = sendPage(KX_MPI2_CONFIG_ACTION_READ_NVRAM);
    // A failed read is reported but does not end the command: page_ stays zeroed, the display
    // works on that, and updateVpd() looks at pageRead_ before it writes.
    pageRead_ = read == 0;
    if (pageRead_) {
        std::memcpy(&page_, transfer_.data() + KX_SAS_CONFIG_PAGE_HEAD, sizeof(page_));
    } else if (read == kInvalidController) {
        say("GetConfigPageInfo: Invalid controller\n");
    } else {
        char line[96];
        std::snprintf(line, sizeof(line), "GetConfigPageInfo: ProcessLibCommandCall failed; rval = 0x%X\n",
                      static_cast<unsigned>(read));
        say(line);
    }

    const int status =
        command.has(TOKEN_SET) ? updateVpd(command.text(TOKEN_FILEPATH)) : showVpd();
    itCommonExit(kFrameClass, status);
    return status;
}

bool ITStVpdCp::PrintVPD(const MPI2_CONFIG_PAGE_MAN_1& page) {
    const ItVpdView view = readVpdArea(page.VPD);
    if (!view.programmed) {
        handleOuput(0, "VPD information is not programmed on this controller");
        return false;
    }
    // An identifier that cannot fit the area: nothing of it is shown, and
    // the status block is left to the caller.
    if (!view.shown)
        return false;
    handleOuput(0, "");
    say(kDashLine);
    say("\n                      VPD Information                      ");
    say(kDashLine);
    say("\n Product Name   : " + view.productName + " ");
    for (const std::string& item : view.items)
        say(item);
    say(kDashLine);
    say("\n");
    if (!view.complete)
        say(std::string("\n") + kBannerName + ": VPD information incomplete.\n");
    return view.complete;
}

// The result of PrintVPD() is dropped, so an unprogrammed or incomplete area still ends the
// command with 0.
int ITStVpdCp::showVpd() {
    PrintVPD(page_);
    return 0;
}

int ITStVpdCp::updateVpd(const std::string& fileName) {
    FileIO* io = FileIO::getInstance();
    FileHandle* file = io->fopen(fileName.c_str(), "r");
    if (!file) {
        say(std::string("\n") + kBannerName +
            withOpenReason(": File does not exists or not a regular file. Name: " + fileName + ".") +
            "\n");
        return -1;
    }
    // Declared after the null check, so the destructor has an open file to close on each return
    // below.
    struct Closer {
        FileIO* io;
        FileHandle* file;
        ~Closer() { io->fclose(file); }
    } closer{io, file};

    long size = -1;
    if (io->fseek(file, 0, FILE_IO_SEEK_END) == 0)
        size = io->ftell(file);
    if (size == 0)
        return handleOuput(-1, "Invalid VPD data.");
    // A size the stream cannot tell (a folder, a pipe), or more than the
    // text of any page the adapter keeps could take (or than memory holds),
    // reads as nothing, before any of it is read.
    constexpr long kMostVpdText = 1L << 20;
    if (size < 0 || size > kMostVpdText || !memoryFor(static_cast<size_t>(size) + 1) ||
        io->fseek(file, 0, FILE_IO_SEEK_SET) != 0)
        return -1;
    std::vector<char> text;
    try {
        // One byte more than the file, zeroed, so the text ends in a NUL: 300 bytes of file take a
        // 301-byte buffer. The parser gets the count really read, which may be below size.
        text.assign(static_cast<size_t>(size) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const size_t got = io->fread(text.data(), 1, static_cast<unsigned>(size), file);
    if (got == 0)
        return -1;

    std::vector<U8> image;
    if (!parseVpd(text.data(), got, image))
        return handleOuput(-1, "VPD File parse failed.\n");
    // Without the adapter's page there is no header, and no old VPD to keep
    // past the image: writing over a zeroed page would lose both.
    if (!pageRead_)
        return handleOuput(-1, "VPD write failed.\n");

    // An image shorter than the area replaces just its beginning: 40 bytes of image change bytes 0
    // to 39 and keep the rest as read. A longer one is cut at the end of the area.
    std::memcpy(page_.VPD, image.data(), std::min(image.size(), sizeof(page_.VPD)));
    std::memcpy(transfer_.data() + KX_SAS_CONFIG_PAGE_HEAD, &page_, sizeof(page_));
    if (sendPage(KX_MPI2_CONFIG_ACTION_WRITE_NVRAM) != 0)
        return handleOuput(-1, "VPD write failed.\n");
    return handleOuput(0, "VPD Information Written successfully On the Controller.\n");
}
