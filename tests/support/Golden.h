// Golden files: byte-exact expected text kept beside the tests. Run the tests
// with TOVRANE_UPDATE_GOLDEN=1 to rewrite the files from the current output
// after an intended change, then review the difference before committing.
#pragma once

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace golden {

// The kernel release and node name that the end-to-end runs' preloaded
// uname answers (support/HostMask.c): no machine has them.
inline const char* const kMaskedRelease = "0.0.0-tovrane-test";

// The text with what belongs to the machine that ran it written as a
// placeholder: the operating system and host name fields, any kernel
// release (this machine's or the masked one), and the scratch folders of
// the tests. A golden file is written and compared in this form, so it
// holds on every machine.
inline std::string hostMasked(std::string text) {
    static const std::regex osText("Operating ([Ss])ystem( +)= [^\n]*");
    static const std::regex osJson("\"Operating ([Ss])ystem( ?)\" : \"[^\"]*\"");
    static const std::regex hostText("Host Name = [^\n]*");
    static const std::regex hostJson("\"Host Name\" : \"[^\"]*\"");
    static const std::regex scratch("[^\\s\"']*/tovrane-e2e-[A-Za-z0-9]{6}");
    text = std::regex_replace(text, osText, "Operating $1ystem$2= <os>");
    text = std::regex_replace(text, osJson, "\"Operating $1ystem$2\" : \"<os>\"");
    text = std::regex_replace(text, hostText, "Host Name = <host>");
    text = std::regex_replace(text, hostJson, "\"Host Name\" : \"<host>\"");
    text = std::regex_replace(text, scratch, "<scratch>");
    utsname id{};
    std::string releases[2] = {kMaskedRelease, uname(&id) == 0 ? id.release : ""};
    for (const std::string& release : releases)
        for (size_t at = release.empty() ? std::string::npos : text.find(release);
             at != std::string::npos; at = text.find(release, at))
            text.replace(at, release.size(), "<kernel>");
    return text;
}

// Empty when `output`, with the machine's own text masked, equals the file
// at `path`, else what differs and where. Under TOVRANE_UPDATE_GOLDEN the
// file is written instead.
inline std::string mismatch(const std::filesystem::path& path, const std::string& output) {
    const std::string text = hostMasked(output);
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
