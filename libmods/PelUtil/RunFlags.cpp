/*
 * Defines the process-wide run flags, all false at program start.
 */
#include "libmods/PelUtil/RunFlags.h"

bool isFWDownload = false;
bool isEraseCommand = false;
bool isGetCommand = false;
bool isKXOnly = false;
bool isOEMzr = false;
