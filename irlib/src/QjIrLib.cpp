/*
 * Holds the integrated-RAID library's system and debug objects and gives the library its logging
 * calls, its settings and a pause outside a controller's mutex. A static binder names both objects
 * during start-up. IrReadIniFile then looks for the settings file in the current directory, the
 * environment's directory and /var/log, and passes each setting to applyIrSetting, which fills the
 * debug object it was given. The log file name is set only after that, because the settings can
 * change the directory.
 */
#include "irlib/src/QjIrLib.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "hbalib/src/core/QjThread.h"

namespace qjir {

qjcore::CQJSystem gQJSystemIR;
qjcore::CQJDebug gQJDebugIR;

std::atomic<U32> gQuitAEN{0};
std::atomic<U8> gQJExitEnclosureMonitor{0};

namespace {

// The text goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void systemLogSink(U32, const char* text) { DebugLog("%s", text); }

// Names and prefixes of this library, bound before any command can run.
struct Binder {
    // gBinder is defined below both globals in this file, so they are already constructed when
    // this runs. Moved above them, their constructors could overwrite these values.
    Binder() {
        gQJSystemIR.idPrefix = QJ_IR_CTRL_ID_PREFIX;
        gQJSystemIR.logSink = systemLogSink;
        gQJDebugIR.logFileName = QJ_IR_LOG_FILE;
        gQJDebugIR.iniFileName = QJ_IR_INI_FILE;
        gQJDebugIR.levelless = true;
    }
} gBinder;

// A decimal number at the start of a word (as the settings file gives it).
bool decimal(const std::string& word, long long* out) {
    if (word.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 10);
    // Only a word with no leading number fails here; text after the digits is accepted, so 12abc
    // gives 12.
    if (end == word.c_str() || errno == ERANGE)
        return false;
    *out = v;
    return true;
}

struct IniState {
    qjcore::CQJDebug* d;
    bool dirGiven = false;
    bool dirTooLong = false;
};

void applyIrSetting(void* ctx, const std::string& key, const std::vector<std::string>& words) {
    auto* st = static_cast<IniState*>(ctx);
    qjcore::CQJDebug* d = st->d;
    if (words.empty())
        return;
    const std::string& value = words[0];
    // A value that is not a number leaves its setting as it was. A DEBUGLEVEL outside 0 to 2
    // becomes 0, so 5 turns logging off.
    long long n = 0;
    if (key == "DEBUGLEVEL") {
        if (decimal(value, &n))
            d->level.store(n < 0 || n > 2 ? 0 : U8(n));
    } else if (key == "OVERWRITE") {
        // The sense is turned round: OVERWRITE 1 stores append 0, and other numbers store 1.
        if (decimal(value, &n))
            d->append.store(n == 1 ? 0 : 1);
    } else if (key == "DEBUGDIR") {
        st->dirGiven = true;
        // A directory too long for a path here is no directory at all.
        st->dirTooLong = value.size() > qjcore::QJ_MAX_PATH_CHARS;
        d->debugDir = st->dirTooLong ? std::string() : value;
    } else if (key == "SCSI_COMMAND_RETRY_COUNT") {
        if (decimal(value, &n))
            d->scsiRetryCount = U8(n);
    } else if (key == "MAXMANPAGECOUNT") {
        if (decimal(value, &n)) {
            const U8 low = U8(n);
            // The largest page count kept is 64: 64 stays and 100 becomes 64.
            d->maxManPage = low >= 65 ? 64 : low;
        }
    }
    // SIMULATION and LIBPATH are accepted without effect; other keys are ignored.
}

std::string currentDirectory() {
    std::vector<char> buf(PATH_MAX + 1, '\0');
    if (::getcwd(buf.data(), buf.size()) == nullptr)
        return std::string();
    return std::string(buf.data());
}

}  // namespace

U32 DebugLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    U32 rc = qjcore::CQJDebug_VLog(&gQJDebugIR, qjcore::QJ_DBG_DETAIL, format, args);
    va_end(args);
    return rc;
}

void DebugHexDump(const char* name, const void* data, U32 length) {
    qjcore::CQJDebug_HexDump(&gQJDebugIR, qjcore::QJ_DBG_DUMP, name, data, length);
}

U8 IrScsiRetryCount() { return gQJDebugIR.scsiRetryCount; }
U8 IrMaxManPage() { return gQJDebugIR.maxManPage; }

void IrReadIniFile(qjcore::CQJDebug* d) {
    DebugLog("ReadIniFile : Looking for envirnoment variable CORBELIX_INI_FILE_PATH\n");
    const char* env = std::getenv(QJ_IR_INI_ENV);
    DebugLog("ReadIniFile : envirnoment path = %s\n", env ? env : "(null)");
    std::string candidate;
    if (env != nullptr) {
        // Built apart from the environment, and only when it fits a path.
        std::string path = std::string(env) + "/" + QJ_IR_INI_FILE;
        if (path.size() <= qjcore::QJ_MAX_PATH_CHARS)
            candidate = path;
        DebugLog("ReadIniFile : ini file path = %s\n", candidate.c_str());
    }
    // Set before the search, so the early returns below leave logging off and append on.
    d->level.store(0);
    d->append.store(1);

    // A file that is ignored is as one that is not there: only one that is
    // there but cannot be opened is tried again.
    using State = SettingsFileState;
    std::string text;
    std::string opened;
    const State here = qjcore::QJReadSettingsFile(QJ_IR_INI_FILE, &text);
    State there = State::kAbsent;
    if (here == State::kTrusted) {
        DebugLog("ReadIniFile : successfully opened INI file from current dir\n");
        opened = QJ_IR_INI_FILE;
    } else {
        DebugLog("ReadIniFile : can't open INI file from current dir. Looking for ini file at path "
                 "specified by envirnoment variable\n");
        if (!candidate.empty())
            there = qjcore::QJReadSettingsFile(candidate, &text);
        if (there == State::kTrusted) {
            DebugLog("ReadIniFile : successfully opened INI file from env dir \n");
            opened = candidate;
        }
    }
    if (opened.empty()) {
        DebugLog("ReadIniFile : can't open corbelixconf.ini file from env dir \n");
        // /var/log is tried only when neither place is unreadable. Otherwise both are read again,
        // the current directory first, leaving out one that was ignored; a place found absent the
        // first time is read again too.
        const bool anyExists = here == State::kUnreadable || there == State::kUnreadable;
        if (!anyExists) {
            DebugLog("ReadIniFile : couldn't find corbelixconf.ini file from current/env dir\n");
            const std::string varLog = std::string("/var/log/") + QJ_IR_INI_FILE;
            const State last = qjcore::QJReadSettingsFile(varLog, &text);
            if (last == State::kAbsent || last == State::kIgnored) {
                DebugLog("ReadIniFile : couldn't find corbelixconf.ini file from /var/log\n");
                return;
            }
            if (last != State::kTrusted) {
                DebugLog("ReadIniFile : can't open corbelixconf.ini file from /var/log\n");
                return;
            }
            opened = varLog;
        } else if (here != State::kIgnored &&
                   qjcore::QJReadSettingsFile(QJ_IR_INI_FILE, &text) == State::kTrusted) {
            opened = QJ_IR_INI_FILE;
        } else if (there != State::kIgnored && !candidate.empty() &&
                   qjcore::QJReadSettingsFile(candidate, &text) == State::kTrusted) {
            opened = candidate;
        } else {
            DebugLog("ReadIniFile : can't open corbelixconf.ini file from env dir \n");
            DebugLog("ReadIniFile : can't open corbelixconf.ini file from current dir\n");
            return;
        }
    }

    IniState st{d};
    qjcore::QJForEachIniSetting(text.data(), text.size(), applyIrSetting, &st);
    // A directory that is not kept counts as not given, so at a nonzero level the current
    // directory takes its place below.
    if (st.dirGiven && !qjcore::QJKeepTrustedDebugDir(d, opened))
        st.dirGiven = false;
    std::string dir = d->debugDir;
    if (d->level.load() != 0 && !st.dirGiven)
        dir = currentDirectory();
    if (qjcore::CQJDebug_SetDebugFileName(d, dir.c_str()) != 0) {
        d->level.store(0);
        return;
    }
    // Comes after the file name is set, and runs only with logging on and OVERWRITE 1.
    if (d->level.load() != 0 && d->append.load() == 0)
        qjcore::CQJDebug_DeleteLogIfOverwrite(d);
}

void PauseOutsideController(U32 ctrlId, U32 milliseconds) {
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    // Must be a named local so that it lives until after the sleep; a temporary would end with its
    // own statement. An unknown controller gives a null mutex, and the pause still happens.
    qjcore::QJMutexSetAside aside(ctrl ? &ctrl->ctrlMutex : nullptr);
    qjcore::Sleep(milliseconds);
}

}  // namespace qjir
