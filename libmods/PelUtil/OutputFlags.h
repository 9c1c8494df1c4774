// Failures of the output file, raised by whichever printer hit them and
// reported (then cleared) by the command-status output.
#pragma once

// Writing the output file failed (a full disk, a write error).
extern bool DriveFull;
// Output was due for the output file but the file could not be opened.
extern bool errorCase;
