#include "libmods/PelUtil/FileIO/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "libmods/PelUtil/FileIO/NamedFile.h"

namespace {

// A handle that this service did not make is treated like no handle at all.
FILE* streamOf(FileHandle* handle) {
    auto* own = dynamic_cast<FileHandleLibStdC*>(handle);
    return own ? own->getFp() : nullptr;
}

}  // namespace

FileIO* FileIO::getInstance() {
    static FileIOLibStdC instance;
    return &instance;
}

// Every name goes through the rules of namedfile: a read follows a link
// only as they allow and takes a regular file only; a write never follows a
// link at the name, never waits on a FIFO and never touches what another
// user placed in a folder others may write.
FileHandle* FileIOLibStdC::fopen(const char* name, const char* mode) {
    if (!name || !mode || !*mode)
        return nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    std::string why;
    int fd = -1;
    if (mode[0] == 'r' && !update) {
        // What the tool reads by a typed name is an image, a key, a saved
        // configuration or a certificate: a FIFO or a device at the name is
        // refused before it is opened, so that no writer that never comes
        // (or an endless device) holds the run.
        fd = namedfile::openRegularForReading(name, &why);
    } else {
        int flags = update ? O_RDWR : O_WRONLY;
        if (mode[0] == 'w')
            flags |= O_CREAT | O_TRUNC;
        else if (mode[0] == 'a')
            flags |= O_CREAT | O_APPEND;
        else if (mode[0] != 'r')
            return nullptr;
        struct stat st {};
        fd = namedfile::openAsItStands(name, flags, &st, &why);
        if (fd >= 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            ::close(fd);
            why = std::string("cannot open ") + name + ": it is " + namedfile::kindOf(st.st_mode);
            fd = -1;
            errno = EISDIR;
        }
    }
    if (fd < 0) {
        namedfile::noteFailure(why);
        return nullptr;
    }
    FILE* fp = ::fdopen(fd, mode);
    if (!fp) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    auto* handle = new FileHandleLibStdC;
    handle->setFp(fp);
    return handle;
}

int FileIOLibStdC::fclose(FileHandle* handle) {
    FILE* fp = streamOf(handle);
    if (!fp)
        return 0;
    int rc = std::fclose(fp);
    delete handle;
    return rc;
}

size_t FileIOLibStdC::fread(void* buffer, unsigned size, unsigned count, FileHandle* handle) {
    FILE* fp = streamOf(handle);
    return fp ? std::fread(buffer, size, count, fp) : 0;
}

size_t FileIOLibStdC::fwrite(const void* buffer, unsigned size, unsigned count,
                             FileHandle* handle) {
    FILE* fp = streamOf(handle);
    return fp ? std::fwrite(buffer, size, count, fp) : 0;
}

int FileIOLibStdC::fseek(FileHandle* handle, long offset, int origin) {
    FILE* fp = streamOf(handle);
    if (!fp)
        return 0;
    if (origin == FILE_IO_SEEK_SET) {
        origin = SEEK_SET;
    } else if (origin == FILE_IO_SEEK_END) {
        origin = SEEK_END;
    }
    return std::fseek(fp, offset, origin);
}

long FileIOLibStdC::ftell(FileHandle* handle) {
    FILE* fp = streamOf(handle);
    return fp ? std::ftell(fp) : 0;
}

int FileIOLibStdC::fprintf(FileHandle* handle, const char* format, ...) {
    FILE* fp = streamOf(handle);
    if (!fp || !format)
        return 0;
    va_list args;
    va_start(args, format);
    int rc = std::vfprintf(fp, format, args);
    va_end(args);
    return rc;
}

char* FileIOLibStdC::fgets(char* buffer, int size, FileHandle* handle) {
    FILE* fp = streamOf(handle);
    return fp ? std::fgets(buffer, size, fp) : nullptr;
}

int FileIOLibStdC::ferror(FileHandle* handle) {
    FILE* fp = streamOf(handle);
    return fp ? std::ferror(fp) : 0;
}

int FileIOLibStdC::vfscanf_(FileHandle* handle, const char* format, va_list args) {
    FILE* fp = streamOf(handle);
    return (fp && format) ? std::vfscanf(fp, format, args) : 0;
}

int FileIOLibStdC::fscanf(FileHandle* handle, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int rc = vfscanf_(handle, format, args);
    va_end(args);
    return rc;
}

int FileIOLibStdC::feof(FileHandle* handle) {
    FILE* fp = streamOf(handle);
    return fp ? std::feof(fp) : 0;
}

int FileIOLibStdC::remove(const char* name) {
    return std::remove(name);
}

int FileIOLibStdC::rename(const char* from, const char* to) {
    return std::rename(from, to);
}

int FileIOLibStdC::fflush(FileHandle* handle) {
    FILE* fp = streamOf(handle);
    return fp ? std::fflush(fp) : 0;
}
