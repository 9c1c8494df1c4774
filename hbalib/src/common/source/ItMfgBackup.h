// The pieces of the manufacturing-page backup behind StoreOrRestoreConfigPage
// (ItFlash.h): the backup of each controller is built page by page, written
// to its file, and written back from the copy in memory.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"

namespace qjit {

// Builds the controller's backup and writes its file: 1, or 0 when a file
// was made but could not be written whole (it is removed then). A file that
// cannot be created leaves the backup in memory only, and 1.
U32 SaveManPages(U32 ctrlId);
// Writes the saved pages back from the copy in memory: 1 when every page
// record went back, else 0; the copy is dropped once it was scanned.
U32 RestoreManPages(U32 ctrlId);
// Appends page `page` to the backup when its NVRAM copy differs from its
// default.
void CompareManPageToSave(U32 ctrlId, U8 page);
// The backup's name from manufacturing page 5's first SAS address.
void GenerateSaveFileName(U32 ctrlId);
// Writes one saved page (`length` bytes) back over its NVRAM copy: 1 when
// the adapter took it, else 0.
U32 CheckIfPageExistsAndRestore(U32 ctrlId, const U8* bytes, U8 page, U32 length);
// Manufacturing page `page` with configuration action `action` into
// `buffer` (`length` bytes), and written to NVRAM with `length` bytes.
U32 ReadManPage(U32 ctrlId, U8 page, U32 length, U8 action, U8* buffer);
U32 WriteManPage(U32 ctrlId, U8 page, U32 length, U8* buffer);
// 1 when the buffers are equal.
U32 ComparePageData(const U8* a, const U8* b, U32 length);
// 1 when the 8 bytes are the 8-character tag.
bool CheckTag(const U8* bytes, const char* tag);
// A formatted print bounded by `size`; nothing for a null buffer or size 0.
void PrintToBuffer(U32 size, char* buffer, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace qjit
