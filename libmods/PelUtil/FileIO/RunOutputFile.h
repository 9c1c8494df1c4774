// The file a run's printed output goes to (the logfile option). It is opened
// once, at the first need, and stays open to the end of the run: the text
// and result blocks of every controller go down one stream, so a FIFO's
// reader receives the whole output and sees its end only when the run ends,
// and a name swapped meanwhile cannot split the output over two files.
#pragma once

#include <string>

class FileHandle;

namespace runoutput {

// The output file `name`, opened at the first call as the logs are (no link
// followed, a new file 0600; a device or FIFO the user named is written
// where it stands, and a FIFO that nothing reads is refused at once). Null
// when it could not be opened, then and on every later call for that name.
// Callers ask again each time rather than keep the handle.
FileHandle* file(const std::string& name);

// Records that a write or flush to the output file just failed, with errno
// as that write left it.
void noteWriteFailure();

// Why the output file could not be opened or written ("cannot open p: it is
// a FIFO that nothing reads", "cannot write p: Broken pipe"); empty while
// all went well.
const std::string& failure();

// The errno of the first failed write; 0 when none failed.
int writeError();

// Closes the output file and forgets it and its failures, as before a run
// (for a process that runs several, as the tests do).
void reset();

}  // namespace runoutput
