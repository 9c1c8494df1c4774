// Records of the run that an access library could not take as true (a page
// that arrived cut, a reply shorter than it declares, a page every adapter
// holds that was not there), as texts a user reads. The library that judged
// the record notes it; the tool names it in the failure it reports, since
// the status that travels back alone does not say which record it was.
#pragma once

#include <string>

namespace recordnotes {

// Kept once however often the same text is noted.
void note(const std::string& text);
// The texts noted so far, in order, joined with "; " ("" for none).
std::string joined();
// A command of the tool begins: what its failure names is what is noted from
// here on (what came before, while controllers were detected, is the
// failure of a controller's detection).
void beginCommand();
// The texts noted since the command began, joined as above.
std::string joinedInCommand();
// Forgets every text (a new session of the libraries, a test).
void clear();

}  // namespace recordnotes
