#include "libmods/PelUtil/FileIO/WholeFile.h"

#include <sys/stat.h>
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

namespace {

// Ends a file made beside `path`: flushed, closed and renamed over `path`
// when it was written whole (`ok`) and every step succeeds, else removed.
bool closeAndRename(FileHandle** file, bool ok, const std::string& temp, const std::string& path) {
    FileIO* io = FileIO::getInstance();
    ok = io->fflush(*file) == 0 && ok;
    ok = io->fclose(*file) == 0 && ok;
    *file = nullptr;
    if (!ok || io->rename(temp.c_str(), path.c_str()) != 0) {
        io->remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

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
    return file_ && closeAndRename(&file_, !writeFailed_, temp_, path_);
}

AppendingFile::AppendingFile(const std::string& path)
    : path_(path), temp_(path + "." + std::to_string(static_cast<long>(getpid())) + ".part") {
    FileIO* io = FileIO::getInstance();
    FileHandle* old = io->fopen(path_.c_str(), "rb");
    struct stat oldStat {};
    const bool hadFile = old && ::stat(path_.c_str(), &oldStat) == 0;
    if (!old && access(path_.c_str(), F_OK) == 0)
        return;  // there, but not readable: its contents cannot be carried over
    file_ = io->fopen(temp_.c_str(), "wbx");
    if (!file_) {
        if (old)
            io->fclose(old);
        return;
    }
    if (hadFile)
        ::chmod(temp_.c_str(), oldStat.st_mode & 07777);
    bool ok = true;
    if (old) {
        unsigned char chunk[8192];
        for (;;) {
            const size_t got = io->fread(chunk, 1, sizeof(chunk), old);
            if (got > 0 && io->fwrite(chunk, 1, static_cast<unsigned>(got), file_) != got) {
                ok = false;
                break;
            }
            if (got < sizeof(chunk))
                break;
        }
        ok = io->ferror(old) == 0 && ok;
        io->fclose(old);
    }
    if (!ok) {
        io->fclose(file_);
        io->remove(temp_.c_str());
        file_ = nullptr;
    }
}

AppendingFile::~AppendingFile() {
    if (!file_)
        return;
    FileIO* io = FileIO::getInstance();
    io->fclose(file_);
    io->remove(temp_.c_str());
}

bool AppendingFile::commit() {
    return file_ && closeAndRename(&file_, FileIO::getInstance()->ferror(file_) == 0, temp_, path_);
}
