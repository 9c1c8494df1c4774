// Serves both access libraries' page readers: a zero-filled malloc page
// buffer that a getter may hand back enlarged, and a copy of a page's fixed
// part out of it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "hbalib/src/core/QjAlloc.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

using PageBuf = std::unique_ptr<U8, decltype(&std::free)>;

inline PageBuf newPage(U32 length) {
    return PageBuf(static_cast<U8*>(qjcore::QJZeroAlloc(length)), &std::free);
}

// Runs getter(U8**) over the buffer, which it may replace.
template <typename Getter>
U32 readInto(PageBuf& buf, Getter getter) {
    U8* raw = buf.release();
    const U32 rc = getter(&raw);
    buf.reset(raw);
    return rc;
}

// The page's fixed part (the buffer holds at least sizeof(Page) bytes).
template <typename Page>
Page viewOf(const U8* p) {
    Page page;
    std::memcpy(&page, p, sizeof page);
    return page;
}

}  // namespace qjcore
