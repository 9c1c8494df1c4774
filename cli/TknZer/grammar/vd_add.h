// Helpers of the virtual-drive creation and deletion commands.
#pragma once

// Start of every add vd form: verb and processor are set before the level is
// read, and the drive count of the first drives= list starts at zero.
void vdAddStart();
