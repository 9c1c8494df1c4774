/*
 * Defines the two output-file failure flags, both false at program start.
 */
#include "libmods/PelUtil/OutputFlags.h"

bool DriveFull = false;
bool errorCase = false;
