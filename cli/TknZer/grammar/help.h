// The help command: help tags, and the attributes and effects that end a
// help, version or help-on-help request.
#pragma once

// One help tag: the decimal text of a token id.
void addHelpTag(int tag);

// Ends a help request with the tag of the text wanted (the one-line syntax or
// the detailed text); sets the help verb and processor.
void helpRequest(int kindTag);

// The word pleh inside a help request: asks for the general list of commands.
void helpOnHelpWord();

// A command that is only the help on help, or only the version banner.
void helpOnHelp();
void versionRequest();
