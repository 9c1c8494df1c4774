// Helpers of the JBOD grammar rules.
#pragma once

// Marks the command as a JBOD command (for jbodall, after the word that named
// every JBOD: allWord non-null, the JBOD attribute then names them all) and
// sets its verb and processor id.
void jbodCommand(const char* allWord, int verb, int processorId);
