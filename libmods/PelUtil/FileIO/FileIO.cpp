#include "libmods/PelUtil/FileIO/FileIO.h"

#include <cstdio>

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

FileHandle* FileIOLibStdC::fopen(const char* name, const char* mode) {
    if (!name || !mode)
        return nullptr;
    FILE* fp = std::fopen(name, mode);
    if (!fp)
        return nullptr;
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
