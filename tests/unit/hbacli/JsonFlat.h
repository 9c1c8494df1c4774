// A response object as one line of text, members in order, so that a test
// states a whole section at once: name=value; objects in {}, arrays in [].
#pragma once

#include <string>

#include "libmods/PelUtil/json/elements.h"

namespace hbaclitest {

class Flattener : public json::ConstVisitor {
  public:
    std::string text;
    void Visit(const json::Array& array) override {
        text += "[";
        for (auto it = array.Begin(); it != array.End(); ++it) {
            if (it != array.Begin())
                text += ",";
            it->Accept(*this);
        }
        text += "]";
    }
    void Visit(const json::Object& object) override {
        text += "{";
        for (auto it = object.Begin(); it != object.End(); ++it) {
            if (it != object.Begin())
                text += ";";
            text += it->name + "=";
            it->element.Accept(*this);
        }
        text += "}";
    }
    void Visit(const json::Number& number) override { text += std::to_string(number.Value()); }
    void Visit(const json::RealNumber& number) override {
        text += std::to_string(number.Value());
    }
    void Visit(const json::String& string) override { text += "'" + string.Value() + "'"; }
    void Visit(const json::Boolean& boolean) override {
        text += boolean.Value() ? "true" : "false";
    }
    void Visit(const json::Null&) override { text += "null"; }
};

inline std::string flat(const json::Object& object) {
    Flattener f;
    f.Visit(object);
    return f.text;
}

}  // namespace hbaclitest
