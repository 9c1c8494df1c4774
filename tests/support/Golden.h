// Golden files: byte-exact expected text kept beside the tests. Run the tests
// with TOVRANE_UPDATE_GOLDEN=1 to rewrite the files from the current output
// after an intended change, then review the difference before committing.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace golden {

// Empty when `text` equals the file at `path`, else what differs and where.
// Under TOVRANE_UPDATE_GOLDEN the file is written instead.
inline std::string mismatch(const std::filesystem::path& path, const std::string& text) {
    if (std::getenv("TOVRANE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "golden file " + path.string() + " is missing (TOVRANE_UPDATE_GOLDEN=1)";
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string want = ss.str();
    if (want == text)
        return {};
    size_t i = 0;
    while (i < want.size() && i < text.size() && want[i] == text[i])
        ++i;
    const size_t line = 1 + static_cast<size_t>(std::count(want.begin(), want.begin() + i, '\n'));
    return path.filename().string() + " differs at byte " + std::to_string(i) + " (line " +
           std::to_string(line) + ")\n--- want\n" + want + "\n--- got\n" + text;
}

}  // namespace golden

#ifdef TOVRANE_FIXTURES
// Unit tests keep their golden files under tests/fixtures/golden/.
#define EXPECT_FIXTURE_GOLDEN(name, text) \
    EXPECT_EQ(::golden::mismatch(std::filesystem::path(TOVRANE_FIXTURES) / "golden" / (name), (text)), "")
#endif
