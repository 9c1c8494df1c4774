// The commands that act on the system as a whole (no object path).
#pragma once

// The help request for one system command: verb, processor and its three
// help tags in order.
void sysHelp(int firstTag, int secondTag, int thirdTag);

// A system command: verb and processor, with the new-syntax flag set again.
void sysCommand(int verb, int processorId);
