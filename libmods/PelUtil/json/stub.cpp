#include <cstring>
#include <string>

#include "libmods/PelUtil/json/Lwriter.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"

json::Array* g__arrStat = nullptr;
json::Object* g__objObj = nullptr;
json::Array* g__arrObjObj = nullptr;
std::string* g__errorDesc = nullptr;
std::string* g__OprStr = nullptr;

// Runs during static initialisation, so everything it makes is a
// function-local static: created once, alive until the process ends.
void gConstructor() {
    std::memset(json::Writer::string_buff, 0, sizeof json::Writer::string_buff);
    json::Writer::string_buff_len = 0;

    static std::string errorDesc;
    static std::string OprStr;
    g__errorDesc = &errorDesc;
    g__OprStr = &OprStr;

    static json::JWriter g__jwriter;
    static json::LWriter g__lwriter;
    static json::UnknowWriter g__uwriter;

    static json::Array arrStat;
    static json::Object objObj;
    static json::Array arrObjObj;
    g__arrStat = &arrStat;
    g__objObj = &objObj;
    g__arrObjObj = &arrObjObj;

    json::WriterFactory factory(&g__jwriter, &g__lwriter, &g__uwriter);
    (void)factory;
}
