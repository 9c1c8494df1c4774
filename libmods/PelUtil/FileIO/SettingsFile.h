// Settings files (the tool's debug-log settings, both access libraries'
// settings) and the folders they send logs to, judged as ssh and sudo judge
// their own: a file that another user could have written, or a folder where
// another user could place what a log is written through, must not decide
// where a run as root writes. Ignoring one is told in one line on standard
// error, "tovrane: ignoring <what>: <why>", standard output being the XML
// document.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

enum class SettingsFileState {
    kTrusted,     // read: a regular file of the reader or of root, writable by them alone
    kAbsent,      // nothing at the name
    kUnreadable,  // there, but it could not be opened (another user's 0600 file)
    kIgnored,     // there, but not to be trusted; told on standard error
};

// Why a settings file of this type and mode, owned by `owner`, may not be
// trusted by a process of effective user `euid`; empty when it may: a
// regular file owned by euid or root that neither group nor others may
// write.
std::string settingsFileDistrust(mode_t mode, uid_t owner, uid_t euid);

// The same for a folder a setting sends files to, judged as ssh judges a
// home: a directory owned by euid or root that neither group nor others may
// write, unless it is sticky (/tmp), where only a file's owner may remove or
// rename it and the rules every log is opened by (no link followed, a
// regular file only) protect the files made in it.
std::string settingsFolderDistrust(mode_t mode, uid_t owner, uid_t euid);

// Opens the settings file `path` for reading without following a link at
// its name and without waiting on a FIFO, nor a file with more than one
// name (as a log is not), and judges the descriptor it
// opened, so that the file judged is the file read. Every folder on its way
// from "/" (those above the working folder too, for a relative name) must
// be root's or the running user's and written by no other user, a sticky
// folder excepted for entries of theirs: a file another user could have
// renamed into place is ignored however it stands itself. kTrusted: *fd is
// open (closed by the caller). Otherwise *fd is -1 and, for kIgnored and
// kUnreadable, *why says why.
SettingsFileState openSettingsFile(const std::string& path, int* fd, std::string* why);

// The text of the settings file `path`, its first maxBytes bytes at most,
// in *text when it is trusted. An ignored file is told on standard error.
SettingsFileState readSettingsFile(const std::string& path, size_t maxBytes, std::string* text);

// Why the folder a setting names at `path` may not take the files made in
// it; empty when it may, and when nothing or something other than a
// directory stands there (the reader's own rule for a missing folder then
// holds). A link at the name (also as "lnk/.") is refused, never followed;
// every folder on the way is judged as a settings file's are.
std::string settingsFolderProblem(const std::string& path);

// Why a file a setting names at `path` may not be opened as a log: its
// folder judged as settingsFolderProblem judges one (every folder on the
// way from "/" too), then a link or anything but a regular file at the
// name, or another user's entry in a sticky folder; empty when it may
// (nothing there included).
std::string settingsLogFileProblem(const std::string& path);

// "tovrane: ignoring <what>: <why>" on standard error.
void reportIgnoredSetting(const std::string& what, const std::string& why);
