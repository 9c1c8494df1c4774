#include "cli/Parser/PrsdObj/KeyValue.h"

namespace {

// atoi/atoll reading (white space, a sign, digits up to the first other
// character), but wrapping modulo 2^64 where the C functions would overflow.
U64 readDecimal(const std::string& text) {
    std::string::size_type i = 0;
    const std::string::size_type n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    U64 value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<U64>(text[i] - '0');
    return negative ? 0u - value : value;
}

}  // namespace

KeyValue::KeyValue(U16 key, const std::string& value) : m_Key(key), m_Value(value) {}

KeyValue::KeyValue(const KeyValue& other) : m_Key(other.m_Key), m_Value(other.m_Value) {}

KeyValue& KeyValue::operator=(const KeyValue& other) {
    m_Key = other.m_Key;
    m_Value = other.m_Value;
    return *this;
}

KeyValue::~KeyValue() {}

U32 KeyValue::getIntValue() const {
    return static_cast<U32>(readDecimal(m_Value));
}

KeyValue::operator unsigned long long() const {
    return readDecimal(m_Value);
}
