#include "libmods/PelUtil/FileIO/RunOutputFile.h"

#include <cerrno>
#include <cstring>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace runoutput {
namespace {

struct State {
    std::string name;
    bool tried = false;
    FileHandle* file = nullptr;  // null once tried: it could not be opened
    std::string failure;
    int writeError = 0;
};

// Kept for the life of the process: the print service writes what it still
// holds from its destructor at exit, after other statics may be gone. The
// stream is flushed and closed by the exit itself.
State& state() {
    static State* kept = new State;
    return *kept;
}

}  // namespace

FileHandle* file(const std::string& name) {
    State& s = state();
    if (s.tried && s.name == name)
        return s.file;
    if (s.tried)
        reset();  // another name: a new output of its own
    if (name.empty())
        return nullptr;
    s.name = name;
    s.tried = true;
    s.file = openLogFile(name, false, true, &s.failure);
    return s.file;
}

void noteWriteFailure() {
    const int error = errno != 0 ? errno : EIO;
    State& s = state();
    if (s.writeError != 0)
        return;
    s.writeError = error;
    if (s.failure.empty())
        s.failure = "cannot write " + s.name + ": " + std::strerror(error);
}

const std::string& failure() {
    return state().failure;
}

int writeError() {
    return state().writeError;
}

void reset() {
    State& s = state();
    if (s.file)
        FileIO::getInstance()->fclose(s.file);
    s = State();
}

}  // namespace runoutput
