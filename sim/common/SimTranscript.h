// The request transcript: one JSON line per request, appended to the state
// folder's transcript file. Data buffers are never written, only their sizes,
// so keys and pass phrases that travel in them stay out of it.
#pragma once

#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/common/SimJson.h"

namespace simcommon {

// One request's line as it is built: members in the order they were first
// set, written out as the compact JSON object a Json of them dumps to. Every
// request builds one, so each value is kept as its JSON text rather than in
// a document of its own.
class TranscriptLine {
    struct Member {
        const char* name;  // a literal of the code that builds the line
        size_t nameSize;
        // The value as JSON or, for a text, as it stands (written out with
        // its quotes and escapes); empty for a member never given a value.
        std::string value;
        bool text = false;
    };

  public:
    // A member's value; assigning a number, a truth value, a text or any
    // other JSON value sets it.
    class Value {
      public:
        explicit Value(Member& m) : m_(m) {}
        void operator=(bool v) { set(v ? "true" : "false", v ? 4 : 5, false); }
        void operator=(const char* v) { set(v, std::strlen(v), true); }
        void operator=(const std::string& v) { set(v.data(), v.size(), true); }
        template <typename T,
                  std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
        void operator=(T v) {
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof(buf), v);
            set(buf, static_cast<size_t>(r.ptr - buf), false);
        }
        void operator=(const Json& v) {
            const std::string text = v.dump();
            set(text.data(), text.size(), false);
        }

      private:
        void set(const char* v, size_t n, bool text) {
            m_.value.assign(v, n);
            m_.text = text;
        }
        Member& m_;
    };

    TranscriptLine() { members_.reserve(16); }
    // The member named by the literal `key`, added at the end when it is not
    // there yet.
    Value operator[](const char* key);
    // Appends the line's JSON text (no newline); throws as a dump does (a
    // text that is no UTF-8), leaving `out` as it was.
    void appendTo(std::string& out) const;

  private:
    std::vector<Member> members_;
};

class Transcript {
  public:
    Transcript() = default;
    ~Transcript() { release(); }
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Lines go to dir/fileName; an empty folder writes nothing.
    void setFolder(const std::string& dir, const char* fileName) {
        if (dir != dir_ || fileName_ != fileName)
            release();
        dir_ = dir;
        fileName_ = fileName;
    }
    const std::string& folder() const { return dir_; }

    // Keeps the file open from here to release() (a session) and holds the
    // session's lines back, so that a request costs neither an open nor a
    // write: they reach the file in large writes, at the latest as the
    // session ends (release(), also when the process that holds it leaves
    // through exit() without ending it). A forked child writes none of the
    // lines its parent held back.
    void hold();
    void release();
    // Writes what is held back, for a reader in the middle of a session.
    void flush();

    // Appends one line. Lines are only ever written whole, so lines of
    // processes that share the folder never interleave. Failures are
    // ignored: the transcript is a witness, not part of the controller.
    void append(const TranscriptLine& line);

    // Moves an overgrown transcript aside (to its name with .1), so the
    // per-user default folder does not grow without end.
    void rotateIfLarge() const;

  private:
    std::string dir_;
    std::string fileName_;
    int fd_ = -1;  // held open for the session, else -1
    long holder_ = 0;      // the process that holds the file open
    std::string pending_;  // lines of the session not yet written
};

}  // namespace simcommon
