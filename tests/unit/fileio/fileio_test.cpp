/*
 * Tests of the file service that `FileIO::getInstance()` hands out, run against real files. The
 * fixture gives a test its own scratch folder and fetches the service; a test then opens a handle
 * through it, passes that handle back to the other operations and closes it. Contents are prepared
 * and checked with separate helpers, so a fault in the service's reading cannot hide one in its
 * writing. Null and foreign handles are covered too, as are streams that fail.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

class FileIOTest : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X's in place with the name it made; a
        // string literal could not be changed.
        char pattern[] = "/tmp/tovrane-fileio-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir_ = made;
    }
    void TearDown() override {
        // The error_code overload reports a failed removal here instead of throwing, so cleanup
        // cannot fail a test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    void write(const char* name, const std::string& content) const {
        testsupport::writeFile(path(name), content);
    }
    std::string read(const char* name) const { return testsupport::readFile(path(name)); }

    // Borrowed from the service and never deleted here. A new fixture object is built for each
    // test, but they share the one instance.
    FileIO* io = FileIO::getInstance();
    fs::path dir_;
};

// A handle that some other service made.
class ForeignHandle : public FileHandle {
  public:
    explicit ForeignHandle(bool* destroyed) : destroyed_(destroyed) {}
    ~ForeignHandle() override { *destroyed_ = true; }

  private:
    // The caller's flag, written by the destructor, so it must outlive the handle.
    bool* destroyed_;
};

TEST_F(FileIOTest, OneInstance) {
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io, FileIO::getInstance());
    EXPECT_NE(dynamic_cast<FileIOLibStdC*>(io), nullptr);
}

TEST_F(FileIOTest, OpenMissingForReadGivesNoneForAppendCreates) {
    EXPECT_EQ(io->fopen(path("missing").c_str(), "r"), nullptr);
    EXPECT_FALSE(fs::exists(path("missing")));

    FileHandle* h = io->fopen(path("missing").c_str(), "a");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(dynamic_cast<FileHandleLibStdC*>(h), nullptr);
    EXPECT_EQ(io->fclose(h), 0);
    EXPECT_TRUE(fs::exists(path("missing")));
    EXPECT_EQ(fs::file_size(path("missing")), 0u);
}

// Every handle operation, run on a handle that is not one of ours.
void expectAllInert(FileIO* io, FileHandle* h) {
    // Known contents, so that a call which returns zero but still writes to the buffer is noticed.
    char buffer[16] = "unchanged";
    EXPECT_EQ(io->fread(buffer, 1, sizeof(buffer), h), 0u);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(io->fwrite("abc", 1, 3, h), 0u);
    EXPECT_EQ(io->fseek(h, 10, FILE_IO_SEEK_SET), 0);
    EXPECT_EQ(io->ftell(h), 0);
    EXPECT_EQ(io->fprintf(h, "%d", 42), 0);
    EXPECT_EQ(io->fgets(buffer, sizeof(buffer), h), nullptr);
    EXPECT_EQ(io->ferror(h), 0);
    // A non-zero start shows that fscanf stored nothing, not even a zero.
    int value = 7;
    EXPECT_EQ(io->fscanf(h, "%d", &value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(io->feof(h), 0);
    EXPECT_EQ(io->fflush(h), 0);
    EXPECT_EQ(io->fclose(h), 0);
}

TEST_F(FileIOTest, EveryOperationWithoutAHandleGivesZero) {
    expectAllInert(io, nullptr);
}

TEST_F(FileIOTest, AHandleOfAnotherKindIsLeftAlone) {
    bool destroyed = false;
    auto* foreign = new ForeignHandle(&destroyed);
    expectAllInert(io, foreign);
    EXPECT_FALSE(destroyed) << "fclose must not delete a handle it did not make";
    // The test still owns the handle, since fclose left it alone.
    delete foreign;
}

TEST_F(FileIOTest, SeekToEndTellsTheLengthAndSeekSetReturns) {
    write("data", "0123456789");
    FileHandle* h = io->fopen(path("data").c_str(), "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(io->fseek(h, 0, FILE_IO_SEEK_END), 0);
    EXPECT_EQ(io->ftell(h), 10);
    EXPECT_EQ(io->fseek(h, 0, FILE_IO_SEEK_SET), 0);
    EXPECT_EQ(io->ftell(h), 0);
    char c = 0;
    EXPECT_EQ(io->fread(&c, 1, 1, h), 1u);
    EXPECT_EQ(c, '0');
    EXPECT_EQ(io->fclose(h), 0);
}

TEST_F(FileIOTest, SeekAcceptsTheCLibraryOrigins) {
    write("data", "0123456789");
    FileHandle* h = io->fopen(path("data").c_str(), "rb");
    ASSERT_NE(h, nullptr);
    // The order matters, as SEEK_CUR counts from where the step before ended. In the ten-byte
    // file: 4, then 4 + 3 = 7, then 10 - 2 = 8, then 2, then 10 - 1 = 9.
    const struct {
        long offset;
        int origin;
        long position;
    } steps[] = {{4, SEEK_SET, 4},
                 {3, SEEK_CUR, 7},
                 {-2, SEEK_END, 8},
                 {2, FILE_IO_SEEK_SET, 2},
                 {-1, FILE_IO_SEEK_END, 9}};
    for (const auto& s : steps) {
        EXPECT_EQ(io->fseek(h, s.offset, s.origin), 0) << s.origin;
        EXPECT_EQ(io->ftell(h), s.position) << s.origin;
    }
    // A position before the start of the file is refused with a non-zero result.
    EXPECT_NE(io->fseek(h, -100, SEEK_SET), 0);
    io->fclose(h);
}

TEST_F(FileIOTest, WriteThenReadBack) {
    FileHandle* h = io->fopen(path("out").c_str(), "w");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(io->fprintf(h, "%s %d\n", "line", 1), 7);
    const char raw[] = {'a', '\0', 'b', '\n'};
    // The result counts items, not bytes: four bytes as two items of two give 2.
    EXPECT_EQ(io->fwrite(raw, 2, 2, h), 2u);
    EXPECT_EQ(io->fprintf(h, "%u 0x%x\n", 77u, 255u), 8);
    EXPECT_EQ(io->fflush(h), 0);
    EXPECT_EQ(io->fclose(h), 0);
    // The length is given because the text holds a NUL, which would otherwise end it early: 7 + 4
    // + 8 = 19 bytes.
    EXPECT_EQ(read("out"), std::string("line 1\na\0b\n77 0xff\n", 19));

    h = io->fopen(path("out").c_str(), "r");
    ASSERT_NE(h, nullptr);
    char line[32];
    EXPECT_EQ(io->fgets(line, sizeof(line), h), line);
    EXPECT_STREQ(line, "line 1\n");
    char pair[4] = {};
    // Read by count, since the NUL in these bytes would cut short a comparison as a C string.
    EXPECT_EQ(io->fread(pair, 1, 4, h), 4u);
    EXPECT_EQ(std::string(pair, 4), std::string("a\0b\n", 4));
    unsigned number = 0, hex = 0;
    EXPECT_EQ(io->fscanf(h, "%u 0x%x", &number, &hex), 2);
    EXPECT_EQ(number, 77u);
    EXPECT_EQ(hex, 255u);
    // The scan stops at the newline after ff, so one byte is left and the end has not been met.
    EXPECT_EQ(io->feof(h), 0);
    EXPECT_EQ(io->fgets(line, sizeof(line), h), line);  // the last newline
    EXPECT_EQ(io->fgets(line, sizeof(line), h), nullptr);
    // The end shows only after a read has run into it, here the fgets that returned null.
    EXPECT_NE(io->feof(h), 0);
    EXPECT_EQ(io->ferror(h), 0);
    EXPECT_EQ(io->fclose(h), 0);
}

TEST_F(FileIOTest, ReadingAWriteOnlyStreamSetsTheError) {
    FileHandle* h = io->fopen(path("wo").c_str(), "w");
    ASSERT_NE(h, nullptr);
    char buffer[8];
    EXPECT_EQ(io->fread(buffer, 1, sizeof(buffer), h), 0u);
    // A zero from fread alone could also mean end of file; the error flag tells the two apart.
    EXPECT_NE(io->ferror(h), 0);
    io->fclose(h);
}

TEST_F(FileIOTest, FullDeviceFailsTheWrite) {
    FileHandle* h = io->fopen("/dev/full", "w");
    ASSERT_NE(h, nullptr);
    // More than the stream holds back, so the device is written during the call.
    const std::string big(1 << 16, 'x');
    EXPECT_LT(io->fprintf(h, "%s", big.c_str()), 0);
    EXPECT_NE(io->ferror(h), 0);
    io->fclose(h);

    // A short text waits in the stream buffer; the device refuses it on flush
    // and on close, and the handle is released either way.
    h = io->fopen("/dev/full", "w");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(io->fprintf(h, "%s", "short"), 5);
    EXPECT_EQ(io->fflush(h), EOF);
    // The failed flush leaves the handle open, and this print still succeeds because its text only
    // reaches the buffer.
    EXPECT_EQ(io->fprintf(h, "%s", "again"), 5);
    EXPECT_EQ(io->fclose(h), EOF);
}

TEST_F(FileIOTest, RemoveAndRenameGiveTheCLibraryResult) {
    write("a", "content");
    EXPECT_EQ(io->rename(path("a").c_str(), path("b").c_str()), 0);
    EXPECT_FALSE(fs::exists(path("a")));
    EXPECT_EQ(read("b"), "content");
    // The first rename took the name away, so the same source now fails.
    EXPECT_NE(io->rename(path("a").c_str(), path("c").c_str()), 0);
    EXPECT_EQ(io->remove(path("b").c_str()), 0);
    EXPECT_FALSE(fs::exists(path("b")));
    EXPECT_NE(io->remove(path("b").c_str()), 0);
}

}  // namespace
