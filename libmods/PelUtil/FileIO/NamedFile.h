// The one door through which the tool opens a file by a name someone gave
// it: a file=, subject=, src= or key file, an image, a saved configuration,
// logfile=, a settings file or a log. A run as root in a folder that others
// may write (/tmp, a shared working folder) must neither read what another
// user's link points at nor hand its output to a file that another user
// placed, and hosts often run with the kernel's protected_symlinks,
// protected_regular and protected_hardlinks off, so the names are judged
// here, the way those would judge them:
//
//  - a symbolic link met on the way (in a folder of the path or at its end,
//    when a read follows it) found in a folder that group or others may
//    write is followed only when the running user or that folder's owner
//    owns the link;
//  - in such a folder, an existing entry of another user (a file, a link, a
//    FIFO, a device) is never written, replaced or appended to, and a file
//    with more than one name (a hard link, which anybody may make to a file
//    they cannot read) is neither read nor written;
//  - nothing is opened so that it waits on a FIFO: what the tool reads by
//    a typed name (an image, a key, a saved configuration, a certificate)
//    is a regular file, anything else refused before it is opened, and a
//    FIFO written to needs its reader already there; what is judged is
//    the descriptor that was opened (each folder is held open while the
//    next name is looked up in it), so nothing can be swapped in between;
//  - a settings file, and the folder a setting sends logs to, is trusted
//    only when no other user could have written it or any folder on its
//    way (resolveTrusted).
//
// Every refusal is a text for the user: "cannot open /tmp/s/x: it is a link
// of another user (uid 12345) in a folder others may write".
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace namedfile {

// The folder that holds a name's last component, held open, and what stands
// at that component (not followed).
class Place {
  public:
    Place() = default;
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // Resolves every folder of `path`; false with *why when one cannot be
    // reached or a link on the way may not be followed.
    bool resolve(const std::string& path, std::string* why);
    // The same for `path` taken from the folder `base`, the links followed
    // counted in *links (for a link's target).
    bool resolveFrom(int base, const std::string& path, int* links, std::string* why);
    // The same, the path taken from "/" (a relative one from the working
    // folder's own place), with every folder on the way judged as for a
    // name whose contents decide what a run does: each must be root's or
    // the running user's, and one that group or others may write must be
    // sticky with its entry on the way theirs too. The first folder that
    // fails is told in *distrust ("the folder /w is owned by another user
    // (uid 12345)"), and the walk still goes on to the name.
    bool resolveTrusted(const std::string& path, std::string* why, std::string* distrust);
    // Why the latest resolve failed, without the name ("No such file or
    // directory", "d is a link of another user ...").
    const std::string& reason() const { return reason_; }

    int folder() const { return folder_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    const struct stat& folderStat() const { return folderStat_; }
    // Something stands at the name; entry() says what (a link not followed).
    bool exists() const { return exists_; }
    const struct stat& entry() const { return entry_; }
    // Looks at the name again (after a file was made or replaced there).
    void refresh();
    // Group or others may write the folder: its entries may be anyone's.
    bool shared() const;

  private:
    int folder_ = -1;
    std::string name_;
    std::string path_;
    std::string reason_;
    struct stat folderStat_ {};
    struct stat entry_ {};
    bool exists_ = false;
};

// Why a link owned by `linkOwner` in a folder of this mode and owner may
// not be followed by a process of effective user `euid`; empty when it may.
std::string linkDistrust(uid_t linkOwner, mode_t folderMode, uid_t folderOwner, uid_t euid);

// Why the entry `entry` in a folder of `folder` may not be written or
// replaced by `euid`; empty when it may.
std::string writeDistrust(const struct stat& entry, const struct stat& folder, uid_t euid);

// What a log may be appended to: a regular file of euid or root with one
// name (with `streams`, a character device or FIFO of euid or root too).
std::string logDistrust(const struct stat& entry, uid_t euid, bool streams);

// Something stands at `path` (a link there not followed), its folders
// reached by the rules above: a look that opens nothing at the name, so a
// FIFO there holds nothing up.
bool standsAt(const std::string& path);

// `path` is a folder reached by the rules above (a link on the way, or at
// the end, followed only as they allow).
bool isFolder(const std::string& path);

// "a directory", "a FIFO", ... for a refusal.
const char* kindOf(mode_t mode);

// The file `path` opened for reading, following links as the rules above
// allow: a regular file, or a FIFO or character device (a pipe, /dev/stdin)
// that is no other user's in a folder others may write (a FIFO is read as
// the pipe it is, its open waiting for the writer). -1 with *why ("cannot
// open p: it is a directory") otherwise.
int openForReading(const std::string& path, std::string* why);

// The same, taking a regular file only: anything else at the name (a FIFO,
// a device) is refused before it is opened, so nothing waits on it. For a
// file whose size is read from what was opened (fstat), as an image is.
int openRegularForReading(const std::string& path, std::string* why);

// A regular file as a C stream ("rb"), for code that reads through one;
// null with the reason in lastFailure().
std::FILE* fopenForReading(const char* path);

// The entry at `path` opened as it stands, no link followed at the name,
// with `flags` (O_RDONLY, or O_WRONLY with O_CREAT, O_APPEND ...; O_TRUNC
// is done only once the open file was judged): for a settings file or a
// file written in place. *st is what was opened. A link at the name fails
// with ELOOP in *err (and *why); -1 on any failure.
int openAsItStands(const std::string& path, int flags, struct stat* st, std::string* why,
                   int* err = nullptr);

// A log opened for appending (emptied first with `truncate`): only a
// regular file of the running user or root with one name, or one made anew
// with mode 0600; with `streams`, a character device or FIFO of theirs is
// written where it stands. -1 with *why otherwise ("cannot open p: it is
// owned by another user (uid 12345)"); when the rules refused what stands
// at the name (not when the system failed the open), the reason alone in
// *refusal. A log that another run's rotation moved away or removed while
// it was opened is opened again by its name (a few times), never refused.
int openLog(const std::string& path, bool truncate, bool streams, std::string* why,
            std::string* refusal = nullptr);

// Why what stands at `path` may not be a log (by openLog's rules); empty
// when it may, or when nothing is there. For the steps of a rotation, which
// rename and remove the old logs by name: none of them may be another
// user's file or a name of a file elsewhere.
std::string logNameProblem(const std::string& path);

// The rotation of a log through its generations (path.1, path.2, ...), its
// steps done on the log's folder held open, so that a folder swapped on
// the way cannot send a rename or a removal elsewhere. A generation that
// may not be a log (another user's file, a name of a file elsewhere)
// stops the rotation, and that is told once per log and run on standard
// error: the log then grows on.
class LogRotation {
  public:
    LogRotation(const std::string& path, unsigned generations);
    // The rotation may run: every name is one a log may be; otherwise the
    // line "tovrane: not rotating the log P: P.2: it is ..." was told.
    bool allowed() const { return allowed_; }
    // Generation k (0: the log itself) stands.
    bool exists(unsigned k) const;
    // 0 or the errno of the step.
    int remove(unsigned k) const;
    int move(unsigned from, unsigned to) const;
    // The path of generation k, for a message.
    std::string path(unsigned k) const;

  private:
    std::string name(unsigned k) const;
    Place place_;
    std::string path_;
    bool allowed_ = false;
};

// The text of the latest refusal or failure of an open through this door
// in this thread, for callers that reach it through a layer that returns a
// handle or a status only (FileIO::fopen); noteFailure records one.
const std::string& lastFailure();
void noteFailure(const std::string& why);
// The latest open of this thread that the rules above refused (not one the
// system failed: a file that is not there is no refusal), its text; empty
// when it was not refused.
const std::string& lastRefusal();

}  // namespace namedfile
