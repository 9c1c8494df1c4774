// Helpers of the event, log and diagnostics command rules.
#pragma once

// Verb and processor id of a snapdump command.
void evtSnapdump(int verb);

// db <operation> ...: the operation as an attribute, then the diagnostic-buffer
// verb and processor id.
void evtDiagBuffer(int operation);

// show|delete dpmstat type=...: the type as the text of its token id.
void evtDpmStat(int verb, const char* type);

// show|start|stop repair: the operation as an attribute, the repair flag and,
// for start, force; the verb is given separately since stop keeps show.
void evtRepair(int verb, int operation, bool force);
