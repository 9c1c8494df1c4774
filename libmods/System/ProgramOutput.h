// Runs a helper program of the platform and hands back what it printed. The
// program is named by its absolute path and started directly, never through
// a shell or a search of PATH, so nothing in the caller's environment can
// change which program runs or how its arguments are read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Runs `path` with `args` (argv[1]...), standard input and standard error on
// /dev/null, and collects its standard output, at most `maxBytes` of it (the
// rest is read and dropped, so the program never blocks on a full pipe).
// False, with `out` empty, when the path is not absolute or the program
// could not be started (missing, not executable); a program that started
// gives true whatever its exit status.
bool runProgramOutput(const char* path, const std::vector<std::string>& args,
                      std::string& out, std::size_t maxBytes);
