// The in-memory result tree of every command: one generic value that always
// holds exactly one typed value, ordered objects, arrays, flagged scalars and
// null, with the visitors through which the writers walk a tree.
//
// Nothing is shared: constructing, assigning and inserting all deep-copy,
// except from a value that is about to go away (a temporary or one the caller
// hands over with std::move), which is taken over instead.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "libmods/PelUtil/List/list.h"

namespace json {

class Object;
class Array;
class Null;
template <typename DataTypeT>
class TrivialType_T;

typedef TrivialType_T<long> Number;
typedef TrivialType_T<unsigned long long> RealNumber;
typedef TrivialType_T<bool> Boolean;
typedef TrivialType_T<std::string> String;

// What a text conversion found; the text-table writer right-aligns numbers.
enum _ElementType {
    TYPE_DEFAULT = 0,  // nothing converted yet
    TYPE_NONNUMBER = 1,
    TYPE_NUMBER = 2,
};
typedef _ElementType ElementType;

// Room for the text of any number as a table cell shows it.
constexpr size_t kNumberTextRoom = 64;

// The text of a number as a table cell shows it, written into `text` (of
// kNumberTextRoom bytes, no NUL added); its length. The table writer asks for
// it of every numeric cell twice (its width, then its text), so no string is
// made for it.
size_t numberCellText(const Number& number, char* text);
size_t numberCellText(const RealNumber& number, char* text);

// Whether a member name is one of the model's fixed names ("Legacy Message",
// "Begin Table"...): the lengths first, since the writers ask it of every
// member and most names differ from these in length.
template <size_t N>
inline bool isName(const std::string& name, const char (&fixed)[N]) {
    return name.size() == N - 1 && name.compare(0, N - 1, fixed, N - 1) == 0;
}

class ConstVisitor {
  public:
    virtual ~ConstVisitor() {}
    virtual void Visit(const Array& array) = 0;
    virtual void Visit(const Object& object) = 0;
    virtual void Visit(const Number& number) = 0;
    virtual void Visit(const RealNumber& number) = 0;
    virtual void Visit(const String& string) = 0;
    virtual void Visit(const Boolean& boolean) = 0;
    virtual void Visit(const Null& null) = 0;
};

class Visitor {
  public:
    virtual ~Visitor() {}
    virtual void Visit(Array& array) = 0;
    virtual void Visit(Object& object) = 0;
    virtual void Visit(Number& number) = 0;
    virtual void Visit(RealNumber& number) = 0;
    virtual void Visit(String& string) = 0;
    virtual void Visit(Boolean& boolean) = 0;
    virtual void Visit(Null& null) = 0;
};

class UnknownElement {
  public:
    UnknownElement();
    UnknownElement(const UnknownElement& other);
    // The source is left holding null.
    UnknownElement(UnknownElement&& other);
    UnknownElement(const Object& object);
    UnknownElement(Object&& object);
    UnknownElement(const Array& array);
    UnknownElement(Array&& array);
    UnknownElement(const Number& number);
    UnknownElement(const RealNumber& number);
    UnknownElement(const Boolean& boolean);
    UnknownElement(const String& string);
    // A text value made for the member it is assigned to is taken over.
    UnknownElement(String&& string);
    UnknownElement(const Null& null);
    ~UnknownElement();

    UnknownElement& operator=(const UnknownElement& other);
    // The source is left holding what this value held.
    UnknownElement& operator=(UnknownElement&& other);

    // Mutable views replace a value of another type by a default of theirs.
    operator Object&();
    operator Array&();
    operator Number&();
    operator RealNumber&();
    operator Boolean&();
    operator String&();
    operator Null&();

    // Read-only views never change the value; a mismatch is reported and
    // yields a shared default of the asked type.
    operator const Object&() const;
    operator const Array&() const;
    operator const Number&() const;
    operator const RealNumber&() const;
    operator const Boolean&() const;
    operator const String&() const;
    operator const Null&() const;

    UnknownElement& operator[](const std::string& name);
    const UnknownElement& operator[](const std::string& name) const;
    UnknownElement& operator[](size_t index);
    const UnknownElement& operator[](size_t index) const;

    void Accept(ConstVisitor& visitor) const;
    void Accept(Visitor& visitor);

    bool operator==(const UnknownElement& other) const;
    bool operator!=(const UnknownElement& other) const { return !(*this == other); }

    class Imp;
    template <typename ElementTypeT>
    class Imp_T;

    class ConstCastVisitor : public ConstVisitor {
      public:
        void Visit(const Array&) override {}
        void Visit(const Object&) override {}
        void Visit(const Number&) override {}
        void Visit(const RealNumber&) override {}
        void Visit(const String&) override {}
        void Visit(const Boolean&) override {}
        void Visit(const Null&) override {}
    };

    class CastVisitor : public Visitor {
      public:
        void Visit(Array&) override {}
        void Visit(Object&) override {}
        void Visit(Number&) override {}
        void Visit(RealNumber&) override {}
        void Visit(String&) override {}
        void Visit(Boolean&) override {}
        void Visit(Null&) override {}
    };

    // Catches the address of the visited value when it has type ElementTypeT.
    template <typename ElementTypeT>
    class ConstCastVisitor_T : public ConstCastVisitor {
      public:
        using ConstCastVisitor::Visit;
        void Visit(const ElementTypeT& element) override { m_pElement = &element; }
        const ElementTypeT* m_pElement = nullptr;
    };

    template <typename ElementTypeT>
    class CastVisitor_T : public CastVisitor {
      public:
        using CastVisitor::Visit;
        void Visit(ElementTypeT& element) override { m_pElement = &element; }
        ElementTypeT* m_pElement = nullptr;
    };

    // The short text of a value: "<Object>", "<Array>", "<Null>", a scalar's
    // table-cell form; `type` tells numbers from everything else.
    class const_toStringVisitor : public ConstVisitor {
      public:
        void Visit(const Array& array) override;
        void Visit(const Object& object) override;
        void Visit(const Number& number) override;
        void Visit(const RealNumber& number) override;
        void Visit(const String& string) override;
        void Visit(const Boolean& boolean) override;
        void Visit(const Null& null) override;

        std::string str;
        ElementType type = TYPE_DEFAULT;
    };

    class toStringVisitor : public Visitor {
      public:
        void Visit(Array& array) override;
        void Visit(Object& object) override;
        void Visit(Number& number) override;
        void Visit(RealNumber& number) override;
        void Visit(String& string) override;
        void Visit(Boolean& boolean) override;
        void Visit(Null& null) override;

        std::string str;
        ElementType type = TYPE_DEFAULT;
    };

  private:
    template <typename ElementTypeT>
    ElementTypeT& ConvertTo();
    template <typename ElementTypeT>
    const ElementTypeT& CastTo() const;

    bool heldInPlace() const { return static_cast<const void*>(m_pImp) == m_place; }
    // Destroys the holder; the value holds nothing until m_pImp is set again.
    void releaseImp();
    // Takes over what `other` holds and leaves it holding null.
    void takeFrom(UnknownElement& other);

    // Room for a scalar's holder (a text is the largest) in the value itself:
    // most values of a report are scalars, and a holder of their own would
    // cost an allocation and a free each. Objects and arrays live apart, so
    // handing one over stays a pointer's move and a reference into one
    // stays valid.
    static constexpr size_t kPlaceSize = 6 * sizeof(void*);

    Imp* m_pImp;  // never null; points at m_place for a holder kept in place
    alignas(void*) unsigned char m_place[kPlaceSize];
};

template <typename DataTypeT>
class TrivialType_T {
  public:
    enum TypeFlags {
        TypeDefault = 0,
        HexDump = 1,
        NoDecimal = 2,
    };

    TrivialType_T(const DataTypeT& value) : m_tValue(value), flags(TypeDefault) {}
    TrivialType_T(DataTypeT&& value) : m_tValue(std::move(value)), flags(TypeDefault) {}
    TrivialType_T(const DataTypeT& value, TypeFlags typeFlags)
        : m_tValue(value), flags(typeFlags) {}

    operator DataTypeT&() { return m_tValue; }
    operator const DataTypeT&() const { return m_tValue; }
    DataTypeT& Value() { return m_tValue; }
    const DataTypeT& Value() const { return m_tValue; }
    int getFlags() const { return flags; }

    // Flags only shape the printing; they take no part in equality.
    bool operator==(const TrivialType_T& other) const { return m_tValue == other.m_tValue; }
    bool operator!=(const TrivialType_T& other) const { return !(*this == other); }

  private:
    DataTypeT m_tValue;
    TypeFlags flags;
};

class Null {
  public:
    bool operator==(const Null&) const { return true; }
    bool operator!=(const Null&) const { return false; }
};

class Object {
  public:
    struct Member {
        // The default exists for the list's sentinels.
        Member() {}
        // A member added by name starts as null.
        Member(const std::string& memberName) : name(memberName) {}
        Member(const std::string& memberName, const UnknownElement& memberElement)
            : name(memberName), element(memberElement) {}
        Member(const Member& other) : name(other.name), element(other.element) {}
        Member(Member&& other) : name(std::move(other.name)), element(std::move(other.element)) {}
        Member& operator=(const Member& other) = default;
        Member& operator=(Member&& other) = default;

        bool operator==(const Member& other) const {
            return name == other.name && element == other.element;
        }
        bool operator!=(const Member& other) const { return !(*this == other); }

        std::string name;
        UnknownElement element;
    };

    class Finder {
      public:
        explicit Finder(const std::string& name) : m_name(name) {}
        bool operator()(const Member& member) const { return member.name == m_name; }

      private:
        std::string m_name;
    };

    typedef UTILS::List<Member> Members;
    typedef UTILS::ListItr<Member> iterator;
    typedef UTILS::ListItr<Member> const_iterator;

    Object() : m_pIndex(nullptr) {}
    Object(const Object& other) : m_Members(other.m_Members), m_pIndex(nullptr) {}
    // The index goes with the members: their nodes move, they are not copied.
    Object(Object&& other) : m_Members(std::move(other.m_Members)), m_pIndex(other.m_pIndex) {
        other.m_pIndex = nullptr;
    }
    ~Object();
    Object& operator=(const Object& other);
    Object& operator=(Object&& other);

    iterator Begin() { return m_Members.begin(); }
    iterator End() { return m_Members.end(); }
    const_iterator Begin() const { return m_Members.begin(); }
    const_iterator End() const { return m_Members.end(); }

    size_t Size() const { return m_Members.getCount(); }
    bool Empty() const { return m_Members.isEmpty(); }
    void Clear();

    iterator Find(const std::string& name);
    const_iterator Find(const std::string& name) const;

    iterator Insert(const Member& member);
    iterator Insert(const Member& member, iterator where);

    Object& operator+=(const Object& other);

    UnknownElement& operator[](const std::string& name);
    const UnknownElement& operator[](const std::string& name) const;

    bool operator==(const Object& other) const;
    bool operator!=(const Object& other) const { return !(*this == other); }

    class NameIndex;

  private:
    // Adds a member that was just linked in to the index, when there is one.
    void indexMember(iterator member);

    Members m_Members;
    // Name to member for an object of many members (a drive's details hold
    // about a hundred), made by the first lookup that finds it worth it.
    // Members are never renamed in place and only "Legacy Message" may
    // repeat, so it is left out and each other name has one member.
    mutable NameIndex* m_pIndex;
};

class Array {
  public:
    typedef UTILS::List<UnknownElement> Elements;
    typedef UTILS::ListItr<UnknownElement> iterator;
    typedef UTILS::ListItr<UnknownElement> const_iterator;

    Array() {}
    Array(const Array& other) : m_Elements(other.m_Elements) {}
    Array(Array&& other) : m_Elements(std::move(other.m_Elements)) {}
    Array& operator=(const Array& other);
    Array& operator=(Array&& other);

    iterator Begin() { return m_Elements.begin(); }
    iterator End() { return m_Elements.end(); }
    const_iterator Begin() const { return m_Elements.begin(); }
    const_iterator End() const { return m_Elements.end(); }

    size_t Size() const { return m_Elements.getCount(); }
    bool Empty() const { return m_Elements.isEmpty(); }
    void Clear() { m_Elements.makeEmpty(); }

    iterator Insert(const UnknownElement& element);
    iterator Insert(UnknownElement&& element);
    iterator Insert(const UnknownElement& element, iterator where);

    UnknownElement& operator[](size_t index);
    const UnknownElement& operator[](size_t index) const;

    bool operator==(const Array& other) const;
    bool operator!=(const Array& other) const { return !(*this == other); }

  private:
    Elements m_Elements;
};

}  // namespace json
