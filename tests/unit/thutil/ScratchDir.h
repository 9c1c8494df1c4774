// A fresh temporary working directory for tests that make files, and small
// helpers to read them and to feed standard input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// The working directory belongs to the whole process, so two of these objects alive at once must
// end in the reverse order of their making. Copying is barred because a second destructor would
// remove the same directory again.
class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/tovrane-unit-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/tmp";
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        // Leave the directory before it is removed, so that the process does not stand in a
        // deleted one.
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        // The error_code form reports a failed removal through its argument, where the other form
        // would throw out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string, just as an empty file does; fileExists
    // tells the two apart.
    out << in.rdbuf();
    return out.str();
}

inline bool fileExists(const std::string& name) {
    return std::filesystem::exists(name);
}

inline void writeFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
}

// Standard input reads the given text (or is closed, when closed is set)
// while the object lives.
class StdinFrom {
  public:
    explicit StdinFrom(const std::string& content, bool closed = false) {
        std::fflush(stdin);
        saved_ = dup(0);
        if (closed) {
            close(0);
        } else {
            char name[] = "/tmp/tovrane-stdin-XXXXXX";
            int fd = mkstemp(name);
            if (fd >= 0) {
                if (write(fd, content.data(), content.size()) < 0)
                    ADD_FAILURE() << "cannot prepare standard input";
                // The write left the offset behind the text, so without this the first read would
                // meet the end of the file.
                lseek(fd, 0, SEEK_SET);
                dup2(fd, 0);
                close(fd);
                // Descriptor 0 still refers to the file, which stays readable without a name until
                // the destructor puts the old input back.
                unlink(name);
            }
        }
        clearerr(stdin);
    }
    ~StdinFrom() {
        std::fflush(stdin);
        dup2(saved_, 0);
        close(saved_);
        clearerr(stdin);
    }
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

  private:
    int saved_;
};
