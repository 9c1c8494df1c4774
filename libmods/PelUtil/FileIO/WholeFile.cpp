#include "libmods/PelUtil/FileIO/WholeFile.h"

#include <unistd.h>

#include "libmods/PelUtil/FileIO/FileIO.h"

WholeFileRead readWholeFile(const std::string& path, size_t maxBytes,
                            std::vector<unsigned char>* out) {
    FileIO* io = FileIO::getInstance();
    FileHandle* file = io->fopen(path.c_str(), "rb");
    if (!file)
        return WholeFileRead::kCannotOpen;
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    bool tooLarge = false;
    for (;;) {
        // One byte past the bound is asked for, to tell a full file from a larger one.
        const size_t room = maxBytes + 1 - bytes.size();
        const size_t want = room < sizeof(chunk) ? room : sizeof(chunk);
        const size_t got = io->fread(chunk, 1, static_cast<unsigned>(want), file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxBytes) {
            tooLarge = true;
            break;
        }
        if (got < want)
            break;
    }
    const bool failed = io->ferror(file) != 0;
    io->fclose(file);
    if (tooLarge)
        return WholeFileRead::kTooLarge;
    if (failed)
        return WholeFileRead::kCannotOpen;
    if (out)
        out->swap(bytes);
    return WholeFileRead::kRead;
}

ReplacingFile::ReplacingFile(const std::string& path)
    : path_(path), temp_(path + "." + std::to_string(static_cast<long>(getpid())) + ".part") {
    // "x": made anew or not at all, so a name planted beforehand is never written through.
    file_ = FileIO::getInstance()->fopen(temp_.c_str(), "wbx");
}

ReplacingFile::~ReplacingFile() {
    if (!file_)
        return;
    FileIO* io = FileIO::getInstance();
    io->fclose(file_);
    io->remove(temp_.c_str());
}

bool ReplacingFile::commit(const void* data, size_t size) {
    write(data, size);
    return commit();
}

bool ReplacingFile::write(const void* data, size_t size) {
    if (!file_ || writeFailed_)
        return false;
    if (size != 0 && FileIO::getInstance()->fwrite(data, 1, static_cast<unsigned>(size), file_) != size)
        writeFailed_ = true;
    return !writeFailed_;
}

bool ReplacingFile::commit() {
    if (!file_)
        return false;
    FileIO* io = FileIO::getInstance();
    bool ok = !writeFailed_;
    ok = io->fflush(file_) == 0 && ok;
    ok = io->fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok || io->rename(temp_.c_str(), path_.c_str()) != 0) {
        io->remove(temp_.c_str());
        return false;
    }
    return true;
}
