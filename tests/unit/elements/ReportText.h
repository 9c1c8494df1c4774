// A report object as the tool's text view prints it, for golden files of
// element reports.
#pragma once

#include <cstdio>
#include <string>

#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"

namespace elemtest {

inline std::string legacyText(const json::Object& obj) {
    gConstructor();
    json::WriterFactory::setWriterType(json::WriterFactory::LegacyWriter);
    testsupport::FdCapture out(1);
    json::WriterFactory::getWriter()->Write_i(obj);
    json::Writer::flush_string_buff();
    std::fflush(stdout);
    return out.finish();
}

}  // namespace elemtest
