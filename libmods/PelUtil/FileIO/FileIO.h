// The one door to files: a stdio-like service handing out opaque handles.
#pragma once

#include <cstdarg>
#include <cstdio>

// Seek origins of the service; the C library's own 0, 1 and 2 pass through.
enum FileIOSeekOrigin : int {
    FILE_IO_SEEK_SET = -2,
    FILE_IO_SEEK_END = -1,
};

class FileHandle {
  public:
    virtual ~FileHandle() {}
};

class FileHandleLibStdC : public FileHandle {
  public:
    FILE* getFp() const { return _fp; }
    void setFp(FILE* fp) { _fp = fp; }

  private:
    FILE* _fp = nullptr;
};

class FileIO {
  public:
    static FileIO* getInstance();

    virtual FileHandle* fopen(const char* name, const char* mode) = 0;
    virtual int fclose(FileHandle* handle) = 0;
    virtual size_t fread(void* buffer, unsigned size, unsigned count, FileHandle* handle) = 0;
    virtual size_t fwrite(const void* buffer, unsigned size, unsigned count,
                          FileHandle* handle) = 0;
    virtual int fseek(FileHandle* handle, long offset, int origin) = 0;
    virtual long ftell(FileHandle* handle) = 0;
    virtual int fprintf(FileHandle* handle, const char* format, ...)
        __attribute__((format(printf, 3, 4))) = 0;
    virtual char* fgets(char* buffer, int size, FileHandle* handle) = 0;
    virtual int ferror(FileHandle* handle) = 0;
    virtual int fscanf(FileHandle* handle, const char* format, ...)
        __attribute__((format(scanf, 3, 4))) = 0;
    virtual int feof(FileHandle* handle) = 0;
    virtual int remove(const char* name) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int fflush(FileHandle* handle) = 0;
    virtual ~FileIO() {}
};

class FileIOLibStdC : public FileIO {
  public:
    FileHandle* fopen(const char* name, const char* mode) override;
    int fclose(FileHandle* handle) override;
    size_t fread(void* buffer, unsigned size, unsigned count, FileHandle* handle) override;
    size_t fwrite(const void* buffer, unsigned size, unsigned count, FileHandle* handle) override;
    int fseek(FileHandle* handle, long offset, int origin) override;
    long ftell(FileHandle* handle) override;
    int fprintf(FileHandle* handle, const char* format, ...) override
        __attribute__((format(printf, 3, 4)));
    char* fgets(char* buffer, int size, FileHandle* handle) override;
    int ferror(FileHandle* handle) override;
    int fscanf(FileHandle* handle, const char* format, ...) override
        __attribute__((format(scanf, 3, 4)));
    int feof(FileHandle* handle) override;
    int remove(const char* name) override;
    int rename(const char* from, const char* to) override;
    int fflush(FileHandle* handle) override;

    int vfscanf_(FileHandle* handle, const char* format, va_list args);
};
