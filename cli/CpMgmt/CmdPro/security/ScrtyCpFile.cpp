// The key file of the security-key processor: lines of a name and a value
// (SECURITYKEY, OLDSECURITYKEY, PASSPHRASE, KEYID, VOLATILEKEY), "#" lines
// being comments.
//
// The file is read whole, unbuffered, into a buffer of its own of bounded
// size, so that the only copies of the keys it holds are the ones this
// processor wipes; a value is taken whole or the file is refused, never cut,
// and then goes through the same checks as a key typed on the command line.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/security/ScrtyCp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"

namespace {

// Closes the file however the read ends.
struct OpenFile {
    FileIO* io;
    FileHandle* handle;
    ~OpenFile() {
        if (handle)
            io->fclose(handle);
    }
};

// The value bytes a key may hold: 0x10 to 0x7F; tabs, carriage returns and
// every byte of the upper half are dropped.
void keepKeyBytes(const char* value, SecretText& out) {
    SecretText kept;
    kept.assign(value, std::strlen(value));
    std::string& bytes = kept.text();
    size_t n = 0;
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x10 && u <= 0x7F)
            bytes[n++] = c;
    }
    out.assign(bytes.data(), n);
}

}  // namespace

// The drive layer trims the same way (blanks as isspace has them, the first
// character never cleared from the end).
char* ScrtyCp::rtrim(char* text) {
    return PdDataOxu::rtrim(text);
}

char* ScrtyCp::ltrim(char* text) {
    return PdDataOxu::ltrim(text);
}

char* ScrtyCp::trim(char* text) {
    return PdDataOxu::trim(text);
}

int ScrtyCp::takeFileValue(const std::string& name, const SecretText& value) {
    if (name == "SECURITYKEY") {
        securityKey.assign(value);
    } else if (name == "OLDSECURITYKEY") {
        oldSecurityKey.assign(value);
    } else if (name == "PASSPHRASE") {
        passPhraseTemp.assign(value);
    } else if (name == "KEYID") {
        strKeyid = value.text();
    } else if (name == "VOLATILEKEY") {
        if (!isVolKeySupp) {
            handleOuput(-1, "VolatileKey is not supported");
            return -1;
        }
        isVolKey = strcasecmp(value.text().c_str(), "ON") == 0;
    } else {
        handleOuput(-1, "invalid input");
        return -1;
    }
    return 0;
}

int ScrtyCp::processTokenFile(std::string fileName, bool isCompare) {
    DEBUG_LOG(3, "Entering ScrtyCp::processTokenFile compare=%d", isCompare ? 1 : 0);
    FileIO* io = FileIO::getInstance();
    OpenFile file{io, io->fopen(fileName.c_str(), "rb")};
    if (!file.handle) {
        DEBUG_LOG(3, "Exiting ScrtyCp::processTokenFile cannot open");
        handleOuput(-1, withOpenReason("source file not found"));
        return -1;
    }
    // Unbuffered, the library keeps no copy of the file's bytes of its own.
    if (auto* plain = dynamic_cast<FileHandleLibStdC*>(file.handle))
        std::setvbuf(plain->getFp(), nullptr, _IONBF, 0);

    SecretText content;
    std::string& bytes = content.text();
    bytes.resize(static_cast<size_t>(kMaxKeyFileBytes) + 1);
    size_t got = 0;
    for (;;) {
        const size_t n = io->fread(&bytes[got], 1, static_cast<unsigned>(bytes.size() - got),
                                   file.handle);
        got += n;
        if (n == 0 || got == bytes.size())
            break;
    }
    const bool readError = io->ferror(file.handle) != 0;
    bytes.resize(got);
    if (readError) {
        DEBUG_LOG(3, "Exiting ScrtyCp::processTokenFile read error");
        handleOuput(-1, "key file could not be read");
        return -1;
    }
    if (got > static_cast<size_t>(kMaxKeyFileBytes)) {
        DEBUG_LOG(3, "Exiting ScrtyCp::processTokenFile file too large");
        handleOuput(-1, "key file is larger than 16384 bytes");
        return -1;
    }

    SecretText line;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        const char first = bytes[at];
        line.assign(bytes.data() + at, end - at);
        at = end + 1;
        if (first == '#' || first == '\0' || first == '\n' || line.empty())
            continue;
        // The C-string steps below would end the line at a NUL byte and so
        // cut what follows; the value filter drops such bytes anyway.
        std::string& text = line.text();
        size_t kept = 0;
        for (char c : text) {
            if (c != '\0')
                text[kept++] = c;
        }
        text.resize(kept);

        char* start = trim(&text[0]);
        char* blank = std::strchr(start, ' ');
        if (!blank)
            continue;
        *blank = '\0';
        char* name = trim(start);
        char* value = trim(blank + 1);
        if (*name == '\0' || *value == '\0')
            continue;
        for (char* p = name; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        SecretText keyBytes;
        keepKeyBytes(value, keyBytes);
        if (takeFileValue(name, keyBytes) != 0) {
            DEBUG_LOG(3, "Exiting ScrtyCp::processTokenFile refused a line");
            return -1;
        }
    }

    const bool s = !securityKey.empty(), o = !oldSecurityKey.empty(),
               p = !passPhraseTemp.empty(), k = !strKeyid.empty();
    const bool allowed = isCompare ? (s && !o && !p && !k) : (s || (!p && !o));
    if (!allowed) {
        DEBUG_LOG(3, "Exiting ScrtyCp::processTokenFile wrong combination");
        handleOuput(-1, "invalid options present in the file");
        return -1;
    }
    DEBUG_LOG(3, "Exiting ScrtyCp::processTokenFile");
    return 0;
}
