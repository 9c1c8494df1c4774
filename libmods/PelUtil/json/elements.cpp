#include "libmods/PelUtil/json/elements.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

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

}  // namespace

// ---- holders

class UnknownElement::Imp {
  public:
    virtual ~Imp() {}
    // A copy, made in `place` when the holder is one kept in place.
    virtual Imp* CloneInto(void* place) const = 0;
    // Moves a holder kept in place to `place`; this one is left to destroy.
    virtual Imp* MoveInto(void* place) = 0;
    virtual bool Compare(const Imp& other) const = 0;
    virtual void Accept(ConstVisitor& visitor) const = 0;
    virtual void Accept(Visitor& visitor) = 0;
    virtual bool IsNull() const = 0;
};

template <typename ElementTypeT>
class UnknownElement::Imp_T : public UnknownElement::Imp {
  public:
    static constexpr bool kInPlace =
        !std::is_same<ElementTypeT, Object>::value && !std::is_same<ElementTypeT, Array>::value;

    explicit Imp_T(const ElementTypeT& element) : m_Element(element) {}
    explicit Imp_T(ElementTypeT&& element) : m_Element(std::move(element)) {}

    template <typename ArgT>
    static Imp* Make(void* place, ArgT&& element) {
        if constexpr (kInPlace)
            return new (place) Imp_T<ElementTypeT>(std::forward<ArgT>(element));
        return new Imp_T<ElementTypeT>(std::forward<ArgT>(element));
    }

    Imp* CloneInto(void* place) const override { return Make(place, m_Element); }
    Imp* MoveInto(void* place) override { return Make(place, std::move(m_Element)); }
    bool IsNull() const override { return std::is_same<ElementTypeT, Null>::value; }

    bool Compare(const Imp& other) const override {
        ConstCastVisitor_T<ElementTypeT> cast;
        other.Accept(cast);
        return cast.m_pElement != nullptr && m_Element == *cast.m_pElement;
    }

    void Accept(ConstVisitor& visitor) const override { visitor.Visit(m_Element); }
    void Accept(Visitor& visitor) override { visitor.Visit(m_Element); }

  private:
    ElementTypeT m_Element;

    static_assert(!kInPlace || sizeof(ElementTypeT) + sizeof(void*) <= kPlaceSize,
                  "a scalar holder must fit in the value");
};

namespace {

template <typename ElementTypeT, typename ArgT>
UnknownElement::Imp* make(void* place, ArgT&& element) {
    return UnknownElement::Imp_T<ElementTypeT>::Make(place, std::forward<ArgT>(element));
}

UnknownElement::Imp* makeNull(void* place) {
    return make<Null>(place, Null());
}

}  // namespace

// ---- UnknownElement

UnknownElement::UnknownElement() : m_pImp(makeNull(m_place)) {}
UnknownElement::UnknownElement(const UnknownElement& other)
    : m_pImp(other.m_pImp->CloneInto(m_place)) {}
UnknownElement::UnknownElement(UnknownElement&& other) : m_pImp(nullptr) {
    takeFrom(other);
}
UnknownElement::UnknownElement(const Object& object) : m_pImp(make<Object>(m_place, object)) {}
UnknownElement::UnknownElement(Object&& object)
    : m_pImp(make<Object>(m_place, std::move(object))) {}
UnknownElement::UnknownElement(const Array& array) : m_pImp(make<Array>(m_place, array)) {}
UnknownElement::UnknownElement(Array&& array) : m_pImp(make<Array>(m_place, std::move(array))) {}
UnknownElement::UnknownElement(const Number& number) : m_pImp(make<Number>(m_place, number)) {}
UnknownElement::UnknownElement(const RealNumber& number)
    : m_pImp(make<RealNumber>(m_place, number)) {}
UnknownElement::UnknownElement(const Boolean& boolean) : m_pImp(make<Boolean>(m_place, boolean)) {}
UnknownElement::UnknownElement(const String& string) : m_pImp(make<String>(m_place, string)) {}
UnknownElement::UnknownElement(String&& string)
    : m_pImp(make<String>(m_place, std::move(string))) {}
UnknownElement::UnknownElement(const Null&) : m_pImp(makeNull(m_place)) {}

UnknownElement::~UnknownElement() {
    releaseImp();
}

void UnknownElement::releaseImp() {
    if (heldInPlace())
        m_pImp->~Imp();
    else
        delete m_pImp;
}

void UnknownElement::takeFrom(UnknownElement& other) {
    if (other.heldInPlace()) {
        m_pImp = other.m_pImp->MoveInto(m_place);
        other.releaseImp();
    } else {
        m_pImp = other.m_pImp;
    }
    other.m_pImp = makeNull(other.m_place);
}

UnknownElement& UnknownElement::operator=(const UnknownElement& other) {
    if (this == &other)
        return *this;
    // Copy first: the source may live inside this value.
    UnknownElement copy(other);
    releaseImp();
    takeFrom(copy);
    return *this;
}

UnknownElement& UnknownElement::operator=(UnknownElement&& other) {
    if (this == &other)
        return *this;
    // Most assignments fill a member that was just added as null. A null
    // holds nothing the source could live in, and the swap below would hand
    // the source a null anyway: take the source over and leave it null.
    if (heldInPlace() && m_pImp->IsNull()) {
        releaseImp();
        takeFrom(other);
        return *this;
    }
    // A swap: a source that lives inside this value is not freed under it.
    if (!heldInPlace() && !other.heldInPlace()) {
        std::swap(m_pImp, other.m_pImp);
        return *this;
    }
    UnknownElement mine(std::move(*this));
    releaseImp();
    takeFrom(other);
    other.releaseImp();
    other.takeFrom(mine);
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

size_t numberCellText(const Number& number, char* text) {
    long value = number.Value();
    if (value < 0)
        value = 255;
    char* end;
    if (number.getFlags() == Number::HexDump) {
        text[0] = '0';
        text[1] = 'x';
        end = std::to_chars(text + 2, text + kNumberTextRoom,
                            static_cast<unsigned>(value & 0xFFFFFFFFL), 16)
                  .ptr;
        for (char* digit = text + 2; digit != end; ++digit) {
            if (*digit >= 'a')
                *digit = static_cast<char>(*digit - 'a' + 'A');
        }
    } else {
        end = std::to_chars(text, text + kNumberTextRoom, value).ptr;
    }
    return static_cast<size_t>(end - text);
}

size_t numberCellText(const RealNumber& number, char* text) {
    // %.2lf of the largest 64-bit value needs 24 bytes.
    const int length = number.getFlags() == RealNumber::NoDecimal
                           ? std::snprintf(text, kNumberTextRoom, "%llu", number.Value())
                           : std::snprintf(text, kNumberTextRoom, "%.2lf",
                                           static_cast<double>(number.Value()));
    return length > 0 ? static_cast<size_t>(length) : 0;
}

void UnknownElement::const_toStringVisitor::Visit(const Array&) {
    str = "<Array>";
    type = TYPE_NONNUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const Object&) {
    str = "<Object>";
    type = TYPE_NONNUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const Number& number) {
    char text[kNumberTextRoom];
    str.assign(text, numberCellText(number, text));
    type = TYPE_NUMBER;
}
void UnknownElement::const_toStringVisitor::Visit(const RealNumber& number) {
    char text[kNumberTextRoom];
    str.assign(text, numberCellText(number, text));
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

namespace {
// Below this many members a walk is cheaper than hashing the name; it also
// leaves a drive's table row (fourteen cells, each filled by name once) to
// its walk instead of an index made for its last few cells.
constexpr size_t kIndexFrom = 16;
}  // namespace

// Open addressing over the members' nodes; an object never loses a member
// but by Clear, so nothing is ever taken out of it.
class Object::NameIndex {
  public:
    explicit NameIndex(size_t members) {
        size_t capacity = 32;
        while (capacity < members * 2)
            capacity *= 2;
        m_slots.resize(capacity);
    }

    iterator find(const std::string& name, iterator end) const {
        const size_t hash = hashOf(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.member == iterator())
                return end;
            if (slot.hash == hash && slot.member->name == name)
                return slot.member;
        }
    }

    // `member` is the only one of its name.
    void add(iterator member) {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        place(hashOf(member->name), member);
        ++m_used;
    }

  private:
    struct Slot {
        size_t hash = 0;
        iterator member;  // a position in no list marks a free slot
    };

    static size_t hashOf(const std::string& name) { return std::hash<std::string>()(name); }

    void place(size_t hash, iterator member) {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].member != iterator())
            i = (i + 1) & mask;
        m_slots[i].hash = hash;
        m_slots[i].member = member;
    }

    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.member != iterator())
                place(slot.hash, slot.member);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

Object::~Object() {
    delete m_pIndex;
}

Object& Object::operator=(const Object& other) {
    if (this == &other)
        return *this;
    m_Members = other.m_Members;
    delete m_pIndex;
    m_pIndex = nullptr;
    return *this;
}

Object& Object::operator=(Object&& other) {
    // The members are swapped, so the indexes are too.
    m_Members = std::move(other.m_Members);
    std::swap(m_pIndex, other.m_pIndex);
    return *this;
}

void Object::Clear() {
    m_Members.makeEmpty();
    delete m_pIndex;
    m_pIndex = nullptr;
}

void Object::indexMember(iterator member) {
    if (m_pIndex != nullptr && !isName(member->name, kLegacyMessage))
        m_pIndex->add(member);
}

Object::iterator Object::Find(const std::string& name) {
    if (!isName(name, kLegacyMessage)) {
        if (m_pIndex == nullptr && Size() >= kIndexFrom) {
            m_pIndex = new NameIndex(Size());
            for (iterator it = Begin(); it != End(); ++it) {
                if (!isName(it->name, kLegacyMessage))
                    m_pIndex->add(it);
            }
        }
        if (m_pIndex != nullptr)
            return m_pIndex->find(name, End());
    }
    // Compared in place: a finder would copy the name for every lookup. The
    // rows of a report are filled by name, each name walking the members
    // already there: most differ in length or in their last character.
    const size_t length = name.size();
    const char last = length ? name[length - 1] : '\0';
    iterator it = Begin();
    for (; it != End(); ++it) {
        const std::string& other = it->name;
        if (other.size() == length && (length == 0 || other[length - 1] == last) &&
            other.compare(0, length, name) == 0)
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
    if (!isName(member.name, kLegacyMessage)) {
        iterator existing = Find(member.name);
        if (existing != End()) {
            diagnose("\nObject member already exists");
            return existing;
        }
    }
    iterator added = m_Members.insertAfter(where, member);
    indexMember(added);
    return added;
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
    iterator it = isName(name, kLegacyMessage) ? End() : Find(name);
    if (it == End()) {
        it = m_Members.emplace_back(name);
        indexMember(it);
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
