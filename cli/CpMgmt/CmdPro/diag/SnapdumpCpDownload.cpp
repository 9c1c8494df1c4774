// The snapdump download: get snapdump [id=all | id=n file=name] [norttdump].
// Each snapdump is copied chunk by chunk, as the firmware delivers it, into a
// file that only takes its name once every byte is in it: a download that
// fails part way leaves no partial file behind.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/diag/SnapdumpCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The allocation in handleGetSnapdump, the clearing in copySnapdump and the length passed to
// getSnapDumpData all use this size. They have to change together, or the clear or the read could
// run past the allocation.
constexpr U32 kChunkBufferBytes = 0x8000;
// Payload space once the head of the record is taken off. A count up to this value keeps head plus
// payload within 0x8000 (32768) bytes.
constexpr U32 kChunkRoom = kChunkBufferBytes - KX_SNAPDUMP_DATA_HEAD;
constexpr unsigned long long kLargestId = 0xFF;

// Controller, id and time together tell the files of one id=all run apart. The time parts are
// zero-padded, so the names of one id sort by time: month 5 and hour 9 become 05 and 09. A format
// other than KX_SNAPDUMP_TEXT gets the zip ending.
std::string generatedName(U8 displayId, const KX_SNAPDUMP_HDR& h) {
    char name[96];
    std::snprintf(name, sizeof(name), "snapdump_c%d_id%d_%04d_%02d_%02d_%02d_%02d_%02d.%s",
                  displayId, h.snapDumpNum, h.snapDumpTime.year, h.snapDumpTime.month,
                  h.snapDumpTime.day, h.snapDumpTime.hour, h.snapDumpTime.min, h.snapDumpTime.sec,
                  h.snapDumpDataFormat == KX_SNAPDUMP_TEXT ? "txt" : "zip");
    return name;
}

}  // namespace

// The caller owns the buffer and the file, and reports the failure. For a 50000-byte snapdump
// answered with counts of 20000, 20000 and 10000, the reads start at 0, 20000 and 40000, and the
// loop ends at 50000. A header size of 0 skips the loop and commits an empty file.
int SnapdumpCp::copySnapdump(Adapter* adapter, const KX_SNAPDUMP_HDR& header, U8* chunk,
                             ReplacingFile& file, std::string* errText) {
    // Counted in 64 bits: the last chunk of a snapdump near 4 GiB must not
    // wrap the offset back to its start.
    U64 offset = 0;
    while (offset < header.snapDumpSizeBytes) {
        // The buffer is reused for each chunk. Clearing it keeps bytes of the previous chunk from
        // passing as part of this one.
        std::memset(chunk, 0, kChunkBufferBytes);
        const U32 room = kChunkRoom;
        // actualByteCount works in both directions: it goes in as the room for payload and is read
        // back after the call as the number of bytes delivered. It has to be set again for each
        // chunk, because the clear above wipes it.
        std::memcpy(chunk + offsetof(KX_SNAPDUMP_DATA, actualByteCount), &room, sizeof(room));
        // The loop condition keeps the offset below the snapdump's size, so narrowing it to 32
        // bits here loses nothing.
        const int status = adapter->getSnapDumpData(chunk, header.snapDumpNum,
                                                    static_cast<U32>(offset), kChunkBufferBytes);
        if (status != 0) {
            DEBUG_LOG(4, "SnapdumpCp::copySnapdump id=%d offset=%llu status=%d", header.snapDumpNum,
                      static_cast<unsigned long long>(offset), status);
            *errText = getfwerrordescription(status);
            return status;
        }
        U32 count = 0;
        std::memcpy(&count, chunk + offsetof(KX_SNAPDUMP_DATA, actualByteCount), sizeof(count));
        // The count is the loop's only progress and the only bound on what
        // is copied out of the buffer: nothing, or more than the buffer
        // holds, ends the snapdump.
        if (count == 0 || count > kChunkRoom) {
            DEBUG_LOG(4, "SnapdumpCp::copySnapdump id=%d offset=%llu bad count=%u",
                      header.snapDumpNum, static_cast<unsigned long long>(offset), count);
            *errText = "Invalid snapdump data from the controller.";
            return -1;
        }
        if (!file.write(chunk + KX_SNAPDUMP_DATA_HEAD, count)) {
            *errText = withReason("File write failed.", file.error());
            return -1;
        }
        offset += count;
    }
    // Reached only when the chunks cover the whole size. The error returns above leave without a
    // commit, which is what keeps a partial download from taking the file's name.
    if (!file.commit()) {
        *errText = withReason("File write failed.", file.error());
        return -1;
    }
    return 0;
}

// Parses the attributes, optionally triggers a new snapdump, reads the header list, then copies
// the chosen entries through copySnapdump. If both all and an id are given, all wins, since the id
// is consulted only when all is false.
int SnapdumpCp::handleGetSnapdump(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SnapdumpCp::handleGetSnapdump");
    const std::string title = isOEMzr ? "Download Support Log" : "Get Snapdump";
    std::string errText = "-";
    bool all = false;
    bool idGiven = false;
    unsigned long long idTyped = 0;
    std::string fileName;

    KeyValueAdapter attrs(attributesOf(parsedObjectPtr));
    for (int i = 0; i < attrs.count(); ++i) {
        KeyValue* kv = attrs.get(i);
        if (!kv)
            continue;
        switch (kv->getKey()) {
            case TOKEN_ALL:
                all = true;
                break;
            case TOKEN_FILEPATH:
                fileName = kv->getValue();
                break;
            case TOKEN_ID:
                // The first id counts; a repeated one is ignored. For the file name it is the last
                // one that stays.
                if (!idGiven)
                    idTyped = *kv;
                idGiven = true;
                break;
            case TOKEN_NORTTDUMP:
                if (isOEMzr)
                    return handleOuput(-1, "Unsupported Command");
                break;
            default:
                break;
        }
    }
    auto fail = [this, &title](int code, const std::string& text) {
        addStatRow(code, title, text);
        return code;
    };

    Adapter* adapter = reachAdapter(cpControllerPtr);
    if (!adapter) {
        // reachAdapter leaves its reason in opStat. The text is taken out and the member emptied
        // first, so that the reason ends up as the message of a result row.
        const std::string why = opStat;
        opStat.clear();
        return fail(-1, why);
    }
    if (!adapter->isSnapDumpSupported())
        return fail(-1, "Snapdump not supported");
    // Neither an id nor all means on demand: a snapdump is triggered first, and the run then goes
    // on as if all had been typed, so it downloads every snapdump listed, not just the new one.
    if (!idGiven && !all) {
        if (!adapter->isOnDemandSnapDumpSupported())
            return fail(
                -1, "On demand snapdump not supported, please provide a valid snapdump Id or All.");
        const int status = handleTriggerSnapdump(cpControllerPtr);
        if (status != 0) {
            fail(-1, getfwerrordescription(status));
            return status;
        }
        all = true;
    } else if (isOEMzr) {
        return handleOuput(-1, "Unsupported Command");
    }

    size_t capacity = 1;
    std::unique_ptr<U8[]> info(new (std::nothrow) U8[sizeof(KX_SNAPDUMP_INFO)]());
    if (!info)
        return fail(-1, "Mem allocation failed");
    // The first read has room for a single header and serves mainly to learn the count, which is
    // the first byte of the answer. With 0 or 1 snapdumps it is already the complete list.
    int status = adapter->getSnapDumpHDR(info.get(), sizeof(KX_SNAPDUMP_INFO));
    if (status != 0) {
        fail(-1, getfwerrordescription(status));
        return -1;
    }
    if (all && info[0] == 0)
        return handleOuput(0, "No snapdumps present");
    if (info[0] >= 2) {
        capacity = info[0];
        // Room for exactly the number of headers the first answer announced. A count of 3 gives
        // the fixed part plus three headers.
        const size_t length =
            offsetof(KX_SNAPDUMP_INFO, snapInfo) + sizeof(KX_SNAPDUMP_HDR) * capacity;
        info.reset(new (std::nothrow) U8[length]());
        if (!info)
            return fail(-1, "Mem allocation failed");
        status = adapter->getSnapDumpHDR(info.get(), static_cast<U32>(length));
        if (status != 0)
            return fail(status, getfwerrordescription(status));
    }
    // The count of the answer in hand, held to the room that answer had.
    const size_t count = info[0] < capacity ? info[0] : capacity;
    auto headerAt = [&info](size_t i) {
        KX_SNAPDUMP_HDR h;
        // Copied out instead of cast in place, because a header inside a byte buffer need not be
        // aligned for its type.
        std::memcpy(&h, info.get() + offsetof(KX_SNAPDUMP_INFO, snapInfo) + i * sizeof(h),
                    sizeof(h));
        return h;
    };
    DEBUG_LOG(4, "SnapdumpCp::handleGetSnapdump all=%d id=%llu count=%zu file=%s", all ? 1 : 0,
              idTyped, count, fileName.c_str());

    if (!all) {
        // Snapdump ids are bytes: a larger number names none of them, never
        // the one its low byte would.
        bool found = false;
        for (size_t i = 0; i < count && idTyped <= kLargestId; ++i)
            found = found || headerAt(i).snapDumpNum == idTyped;
        if (!found)
            return fail(-1, "User given ID is not found in the snapdump database.");
    }

    int finalStatus = 0;
    for (size_t i = 0; i < count; ++i) {
        const KX_SNAPDUMP_HDR header = headerAt(i);
        std::string path;
        if (all) {
            path = generatedName(getctrlId(), header);
        } else {
            if (header.snapDumpNum != idTyped)
                continue;
            if (fileName.empty())
                return fail(-1, "file name is not given.");
            path = fileName;
        }
        // Declared inside the loop, so each snapdump has its own file object, and that object is
        // gone before the next one starts.
        ReplacingFile file(path);
        if (!file.opened())
            return fail(-1, file.error());
        std::unique_ptr<U8[]> chunk(new (std::nothrow) U8[kChunkBufferBytes]);
        if (!chunk)
            return fail(-1, "Mem allocation failed");
        std::string text;
        const int copied = copySnapdump(adapter, header, chunk.get(), file, &text);
        DEBUG_LOG(4, "SnapdumpCp::handleGetSnapdump id=%d size=%u path=%s status=%d",
                  header.snapDumpNum, header.snapDumpSizeBytes, path.c_str(), copied);
        // A failed copy does not stop the remaining snapdumps. The single result row carries the
        // status and text of the last failure, or 0 and "-" when all copies succeed. A file that
        // can't be opened, by contrast, ends the command at once.
        if (copied != 0) {
            finalStatus = copied;
            errText = text;
        }
    }
    addStatRow(finalStatus, title, errText);
    DEBUG_LOG(3, "Exiting SnapdumpCp::handleGetSnapdump status=%d", finalStatus);
    return finalStatus;
}
