// The simulated library holds a session's transcript lines back and writes
// them in large writes, at the latest as the session ends. A test that reads
// the transcript while a session of its own process runs has them written
// first; one that reads it after the session (or its process) ended needs
// nothing.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace simtranscript {

// Writes the lines the library loaded beside this program holds back; does
// nothing when it is not loaded.
inline void flushHeldLines() {
    const std::string lib =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libcorbelix.so").string();
    void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        return;
    using Flush = void (*)();
    if (auto flush = reinterpret_cast<Flush>(::dlsym(handle, "CorbelixSimFlushTranscript")))
        flush();
    ::dlclose(handle);
}

}  // namespace simtranscript
