// One attribute of a parsed command: a token id as key and the text the
// grammar produced. Readers convert the text to the width they need.
#pragma once

#include <string>

#include "libmods/PelUtil/TvTypes.h"

class KeyValue {
  public:
    KeyValue(U16 key, const std::string& value);
    KeyValue(const KeyValue& other);
    KeyValue& operator=(const KeyValue& other);
    virtual ~KeyValue();

    U16 getKey() const { return m_Key; }
    void setKey(U16 key) { m_Key = key; }
    void setValue(const std::string& value) { m_Value = value; }

    std::string getValue() const { return m_Value; }
    std::string& getstringref() { return m_Value; }

    // The stored text itself, valid while the attribute lives.
    operator char*() { return m_Value.data(); }
    operator std::string() const { return m_Value; }

    // The text read as a decimal number the way atoi reads it; a value too
    // large for 32 bits keeps its low bits.
    U32 getIntValue() const;

    operator unsigned char() const { return static_cast<unsigned char>(getIntValue()); }
    operator unsigned short() const { return static_cast<unsigned short>(getIntValue()); }
    operator unsigned int() const { return getIntValue(); }
    operator int() const { return static_cast<int>(getIntValue()); }
    // Read the way atoll reads it, all 64 bits.
    operator unsigned long long() const;

  private:
    U16 m_Key;
    std::string m_Value;
};
