#include "libmods/PelUtil/json/elements.h"

#include <cstdio>

namespace json {

namespace {

const char kLegacyMessage[] = "Legacy Message";

// Model misuse is a programming error, not output: it goes to standard error
// so that standard output stays one well-formed document.
void diagnose(const char* text) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

template <typename T>
T defaultValue() {
    return T();
}
template <>
Number defaultValue<Number>() {
    return Number(0L);
}
template <>
RealNumber defaultValue<RealNumber>() {
    return RealNumber(0ULL);
}
template <>
Boolean defaultValue<Boolean>() {
    return Boolean(false);
}
template <>
String defaultValue<String>() {
    return String(std::string());
}

std::string numberText(const Number& number) {
    long value = number.Value();
    if (value < 0)
        value = 255;
    char text[32];
    if (number.getFlags() == Number::HexDump) {
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value & 0xFFFFFFFFL));
    } else {
        std::snprintf(text, sizeof text, "%ld", value);
    }
    return text;
}

std::string realNumberText(const RealNumber& number) {
    char text[64];  // %.2lf of the largest 64-bit value needs 24 bytes
    if (number.getFlags() == RealNumber::NoDecimal) {
        std::snprintf(text, sizeof text, "%llu", number.Value());
    } else {
        std::snprintf(text, sizeof text, "%.2lf", static_cast<double>(number.Value()));
    }
    return text;
}

}  // namespace

// ---- holders

class UnknownElement::Imp {
  public:
    virtual ~Imp() {}
    virtual Imp* Clone() const = 0;
    virtual bool Compare(const Imp& other) const = 0;
    virtual void Accept(ConstVisitor& visitor) const = 0;
    virtual void Accept(Visitor& visitor) = 0;
};

template <typename ElementTypeT>
class UnknownElement::Imp_T : public UnknownElement::Imp {
  public:
    explicit Imp_T(const ElementTypeT& element) : m_Element(element) {}
    explicit Imp_T(ElementTypeT&& element) : m_Element(std::move(element)) {}

    Imp* Clone() const override { return new Imp_T<ElementTypeT>(*this); }

    bool Compare(const Imp& other) const override {
        ConstCastVisitor_T<ElementTypeT> cast;
        other.Accept(cast);
        return cast.m_pElement != nullptr && m_Element == *cast.m_pElement;
    }

    void Accept(ConstVisitor& visitor) const override { visitor.Visit(m_Element); }
    void Accept(Visitor& visitor) override { visitor.Visit(m_Element); }

  private:
    ElementTypeT m_Element;
};

namespace {

// A null holds nothing, so every null value shares one holder: each member a
// report adds starts as null, and a holder of its own would cost an
// allocation and a free per member. Never freed, so values destroyed at exit
// may still point at it.
UnknownElement::Imp* sharedNull() {
    static UnknownElement::Imp* const holder = new UnknownElement::Imp_T<Null>(Null());
    return holder;
}

UnknownElement::Imp* copyOf(const UnknownElement::Imp* imp) {
    return imp == sharedNull() ? sharedNull() : imp->Clone();
}

void release(UnknownElement::Imp* imp) {
    if (imp != sharedNull())
        delete imp;
}

}  // namespace

// ---- UnknownElement

UnknownElement::UnknownElement() : m_pImp(sharedNull()) {}
UnknownElement::UnknownElement(const UnknownElement& other) : m_pImp(copyOf(other.m_pImp)) {}
UnknownElement::UnknownElement(UnknownElement&& other) : m_pImp(other.m_pImp) {
    other.m_pImp = sharedNull();
}
UnknownElement::UnknownElement(const Object& object) : m_pImp(new Imp_T<Object>(object)) {}
UnknownElement::UnknownElement(Object&& object) : m_pImp(new Imp_T<Object>(std::move(object))) {}
UnknownElement::UnknownElement(const Array& array) : m_pImp(new Imp_T<Array>(array)) {}
UnknownElement::UnknownElement(Array&& array) : m_pImp(new Imp_T<Array>(std::move(array))) {}
UnknownElement::UnknownElement(const Number& number) : m_pImp(new Imp_T<Number>(number)) {}
UnknownElement::UnknownElement(const RealNumber& number) : m_pImp(new Imp_T<RealNumber>(number)) {}
UnknownElement::UnknownElement(const Boolean& boolean) : m_pImp(new Imp_T<Boolean>(boolean)) {}
UnknownElement::UnknownElement(const String& string) : m_pImp(new Imp_T<String>(string)) {}
UnknownElement::UnknownElement(String&& string)
    : m_pImp(new Imp_T<String>(std::move(string))) {}
UnknownElement::UnknownElement(const Null&) : m_pImp(sharedNull()) {}

UnknownElement::~UnknownElement() {
    release(m_pImp);
}

UnknownElement& UnknownElement::operator=(const UnknownElement& other) {
    // Clone first: the source may be this value or live inside it.
    Imp* copy = copyOf(other.m_pImp);
    release(m_pImp);
    m_pImp = copy;
    return *this;
}

UnknownElement& UnknownElement::operator=(UnknownElement&& other) {
    // A swap: a source that lives inside this value is not freed under it.
    std::swap(m_pImp, other.m_pImp);
    return *this;
}

template <typename ElementTypeT>
ElementTypeT& UnknownElement::ConvertTo() {
    CastVisitor_T<ElementTypeT> cast;
    Accept(cast);
    if (cast.m_pElement == nullptr) {
        *this = UnknownElement(defaultValue<ElementTypeT>());
        Accept(cast);
    }
    return *cast.m_pElement;
}

template <typename ElementTypeT>
const ElementTypeT& UnknownElement::CastTo() const {
    ConstCastVisitor_T<ElementTypeT> cast;
    Accept(cast);
    if (cast.m_pElement == nullptr) {
        diagnose("\nBad Cast");
        static const ElementTypeT fallback = defaultValue<ElementTypeT>();
        return fallback;
    }
    return *cast.m_pElement;
}

UnknownElement::operator Object&() {
    return ConvertTo<Object>();
}
UnknownElement::operator Array&() {
    return ConvertTo<Array>();
}
UnknownElement::operator Number&() {
    return ConvertTo<Number>();
}
UnknownElement::operator RealNumber&() {
    return ConvertTo<RealNumber>();
}
UnknownElement::operator Boolean&() {
    return ConvertTo<Boolean>();
}
UnknownElement::operator String&() {
    return ConvertTo<String>();
}
UnknownElement::operator Null&() {
    return ConvertTo<Null>();
}

UnknownElement::operator const Object&() const {
    return CastTo<Object>();
}
UnknownElement::operator const Array&() const {
    return CastTo<Array>();
}
UnknownElement::operator const Number&() const {
    return CastTo<Number>();
}
UnknownElement::operator const RealNumber&() const {
    return CastTo<RealNumber>();
}
UnknownElement::operator const Boolean&() const {
    return CastTo<Boolean>();
}
UnknownElement::operator const String&() const {
    return CastTo<String>();
}
UnknownElement::operator const Null&() const {
    return CastTo<Null>();
}

UnknownElement& UnknownElement::operator[](const std::string& name) {
    return ConvertTo<Object>()[name];
}

const UnknownElement& UnknownElement::operator[](const std::string& name) const {
    return CastTo<Object>()[name];
}

UnknownElement& UnknownElement::operator[](size_t index) {
    return ConvertTo<Array>()[index];
}

const UnknownElement& UnknownElement::operator[](size_t index) const {
    return CastTo<Array>()[index];
}

void UnknownElement::Accept(ConstVisitor& visitor) const {
    static_cast<const Imp*>(m_pImp)->Accept(visitor);
}

void UnknownElement::Accept(Visitor& visitor) {
    m_pImp->Accept(visitor);
}

bool UnknownElement::operator==(const UnknownElement& other) const {
    return m_pImp->Compare(*other.m_pImp);
}

// ---- text conversion

void UnknownElement::const_toStringVisitor::Visit(const Array&) {
    str = "<Array>";
    type = TYPE_NONNUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const Object&) {
    str = "<Object>";
    type = TYPE_NONNUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const Number& number) {
    str = numberText(number);
    type = TYPE_NUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const RealNumber& number) {
    str = realNumberText(number);
    type = TYPE_NUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const String& string) {
    str = string.Value();
    type = TYPE_NONNUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const Boolean& boolean) {
    str = boolean.Value() ? "true" : "false";
    type = TYPE_NONNUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const Null&) {
    str = "<Null>";
    type = TYPE_NONNUMBER;
}

// The mutable visitor converts exactly as the read-only one does.
namespace {
template <class T>
void convertLikeConst(UnknownElement::toStringVisitor& to, const T& value) {
    UnknownElement::const_toStringVisitor from;
    from.Visit(value);
    to.str = from.str;
    to.type = from.type;
}
}  // namespace

void UnknownElement::toStringVisitor::Visit(Array& value) {
    convertLikeConst(*this, value);
}
void UnknownElement::toStringVisitor::Visit(Object& value) {
    convertLikeConst(*this, value);
}
void UnknownElement::toStringVisitor::Visit(Number& value) {
    convertLikeConst(*this, value);
}
void UnknownElement::toStringVisitor::Visit(RealNumber& value) {
    convertLikeConst(*this, value);
}
void UnknownElement::toStringVisitor::Visit(String& value) {
    convertLikeConst(*this, value);
}
void UnknownElement::toStringVisitor::Visit(Boolean& value) {
    convertLikeConst(*this, value);
}
void UnknownElement::toStringVisitor::Visit(Null& value) {
    convertLikeConst(*this, value);
}

// ---- Object

Object& Object::operator=(const Object& other) {
    m_Members = other.m_Members;
    return *this;
}

Object& Object::operator=(Object&& other) {
    m_Members = std::move(other.m_Members);
    return *this;
}

Object::iterator Object::Find(const std::string& name) {
    // Compared in place: a finder would copy the name for every lookup.
    iterator it = Begin();
    for (; it != End(); ++it) {
        if (it->name == name)
            break;
    }
    return it;
}

Object::const_iterator Object::Find(const std::string& name) const {
    return const_cast<Object*>(this)->Find(name);
}

Object::iterator Object::Insert(const Member& member) {
    return Insert(member, End());
}

Object::iterator Object::Insert(const Member& member, iterator where) {
    if (member.name != kLegacyMessage) {
        iterator existing = Find(member.name);
        if (existing != End()) {
            diagnose("\nObject member already exists");
            return existing;
        }
    }
    if (where.isPastEnd()) {
        m_Members.push_back(member);
        iterator last = End();
        --last;
        return last;
    }
    m_Members.insert(member, where);
    ++where;
    return where;
}

Object& Object::operator+=(const Object& other) {
    // Counted up front, so merging an object into itself takes one pass.
    size_t remaining = other.Size();
    for (const_iterator it = other.Begin(); remaining > 0; ++it, --remaining) {
        Member copy = *it;
        Insert(copy, End());
    }
    return *this;
}

UnknownElement& Object::operator[](const std::string& name) {
    iterator it = (name == kLegacyMessage) ? End() : Find(name);
    if (it == End()) {
        m_Members.push_back(Member(name, UnknownElement()));
        it = End();
        --it;
    }
    return it->element;
}

const UnknownElement& Object::operator[](const std::string& name) const {
    const_iterator it = Find(name);
    if (it != End())
        return it->element;
    diagnose("\nObject member not found");
    if (Empty()) {
        static const UnknownElement none;
        return none;
    }
    const_iterator last = End();
    --last;
    return last->element;
}

bool Object::operator==(const Object& other) const {
    if (Size() != other.Size())
        return false;
    for (const_iterator a = Begin(), b = other.Begin(); a != End(); ++a, ++b) {
        if (*a != *b)
            return false;
    }
    return true;
}

// ---- Array

Array& Array::operator=(const Array& other) {
    m_Elements = other.m_Elements;
    return *this;
}

Array& Array::operator=(Array&& other) {
    m_Elements = std::move(other.m_Elements);
    return *this;
}

Array::iterator Array::Insert(const UnknownElement& element) {
    return Insert(element, End());
}

Array::iterator Array::Insert(UnknownElement&& element) {
    m_Elements.push_back(std::move(element));
    iterator last = End();
    --last;
    return last;
}

Array::iterator Array::Insert(const UnknownElement& element, iterator where) {
    if (where.isPastEnd()) {
        m_Elements.push_back(element);
        iterator last = End();
        --last;
        return last;
    }
    m_Elements.insert(element, where);
    ++where;
    return where;
}

UnknownElement& Array::operator[](size_t index) {
    while (Size() < index + 1)
        m_Elements.push_back(UnknownElement());
    return m_Elements[static_cast<uint32_t>(index)];
}

const UnknownElement& Array::operator[](size_t index) const {
    if (index < Size())
        return m_Elements[static_cast<uint32_t>(index)];
    diagnose("\nArray out of bounds");
    if (Empty()) {
        static const UnknownElement none;
        return none;
    }
    const_iterator last = End();
    --last;
    return *last;
}

bool Array::operator==(const Array& other) const {
    if (Size() != other.Size())
        return false;
    for (const_iterator a = Begin(), b = other.Begin(); a != End(); ++a, ++b) {
        if (*a != *b)
            return false;
    }
    return true;
}

}  // namespace json
