// Callback functors: small copyable values that call a plain function or a
// member function of one object. The self-registering factories store them in
// their tables and call them later.
//
//   CBFunctor1wRet<U16, CommandProcessor*> creator =
//       makeFunctor((CBFunctor1wRet<U16, CommandProcessor*>*)0, &MyCp::create);
//   if (creator) cp = creator(kind);
#pragma once

#include <cstdint>
#include <cstring>

// Type-erased storage shared by all functors. A null callee means memFunc holds a plain function
// pointer; a non-null callee means it holds the bytes of a member-function pointer to call on that
// object. The typed thunk kept by the derived class knows how to turn these bytes back into a
// callable.
class CBFunctorBase {
  public:
    typedef void (*_Func)();
    typedef void (CBFunctorBase::*_MemFunc)();
    enum { MEM_FUNC_SIZE = 16 };

    // Only its null pointer is used: it selects the empty-functor constructor.
    class DummyInit {};

    CBFunctorBase() : callee(nullptr) { std::memset(memFunc, 0, sizeof(memFunc)); }

    // callee selects the form: with an object, f is ignored and mf is copied; without one, mf and
    // size are ignored and f is stored.
    CBFunctorBase(const void* c, _Func f, const void* mf, unsigned long size) : callee(c) {
        // Zeroing first gives the bytes past a shorter pointer a fixed value, which the memcmp
        // calls in the comparisons below depend on.
        std::memset(memFunc, 0, sizeof(memFunc));
        if (callee != nullptr) {
            if (size > sizeof(memFunc))
                size = sizeof(memFunc);
            if (mf != nullptr)
                std::memcpy(memFunc, mf, size);
        } else {
            std::memcpy(memFunc, &f, sizeof(f));
        }
    }

    // Set when it holds a function or a bound object.
    operator int() const { return callee != nullptr || getFunc() != nullptr; }

    const void* getCallee() const { return callee; }
    // Meaningful only while callee is null; for a bound functor these bytes are part of a
    // member-function pointer. memcpy reads them without alignment or aliasing trouble.
    _Func getFunc() const {
        _Func f;
        std::memcpy(&f, memFunc, sizeof(f));
        return f;
    }
    const void* getMemFunc() const { return memFunc; }

  protected:
    // Address only, not owned: the bound object must outlive every copy of the functor that may
    // still be called.
    const void* callee;
    // The plain function pointer in its first bytes (callee null), or the
    // bytes of a member-function pointer.
    unsigned char memFunc[MEM_FUNC_SIZE];

    friend bool operator==(const CBFunctorBase& a, const CBFunctorBase& b);
    friend bool operator<(const CBFunctorBase& a, const CBFunctorBase& b);
};

static_assert(sizeof(CBFunctorBase::_Func) <= CBFunctorBase::MEM_FUNC_SIZE,
              "a function pointer must fit the functor's area");

// Equal means same form and same target; a plain functor never equals a bound one, and two empty
// functors are equal. The thunk takes no part.
inline bool operator==(const CBFunctorBase& a, const CBFunctorBase& b) {
    if (a.callee == nullptr && b.callee == nullptr)
        return a.getFunc() == b.getFunc();
    if (a.callee != nullptr && b.callee != nullptr)
        return a.callee == b.callee && std::memcmp(a.memFunc, b.memFunc, sizeof(a.memFunc)) == 0;
    return false;
}

inline bool operator!=(const CBFunctorBase& a, const CBFunctorBase& b) {
    return !(a == b);
}

// Orders plain functors, the empty one included, before bound ones. Plain functors sort by
// function address, bound ones by object address and then by member bytes. The order can therefore
// differ from run to run.
inline bool operator<(const CBFunctorBase& a, const CBFunctorBase& b) {
    if (a.callee == nullptr && b.callee == nullptr)
        return reinterpret_cast<std::uintptr_t>(a.getFunc()) <
               reinterpret_cast<std::uintptr_t>(b.getFunc());
    // Exactly one callee is null here, so a sorts first just when it is the plain one.
    if (a.callee == nullptr || b.callee == nullptr)
        return a.callee == nullptr;
    if (a.callee != b.callee)
        return reinterpret_cast<std::uintptr_t>(a.callee) <
               reinterpret_cast<std::uintptr_t>(b.callee);
    return std::memcmp(a.memFunc, b.memFunc, sizeof(a.memFunc)) < 0;
}

// Adds the call signature to the untyped storage. Calls go through a stored thunk instead of a
// virtual function, so a functor can be copied by value as this type and still reach its target.
template <class P1, class RT>
class CBFunctor1wRet : public CBFunctorBase {
  public:
    typedef RT (*Thunk)(const CBFunctorBase&, P1);

    // The empty functor; a free factory slot holds one. Must not be called.
    CBFunctor1wRet(DummyInit* = 0) : thunk(nullptr) {}

    RT operator()(P1 p1) const { return thunk(*this, p1); }

  protected:
    CBFunctor1wRet(Thunk t, const void* c, _Func f, const void* mf, unsigned long size)
        : CBFunctorBase(c, f, mf, size), thunk(t) {}

  private:
    // Must match the form and pointer type of the stored bytes; the protected constructor leaves
    // that pairing to the translators.
    Thunk thunk;
};

// The two-argument counterpart, with the same storage and thunk scheme.
template <class P1, class P2, class RT>
class CBFunctor2wRet : public CBFunctorBase {
  public:
    typedef RT (*Thunk)(const CBFunctorBase&, P1, P2);

    // The empty functor; a free factory slot holds one. Must not be called.
    CBFunctor2wRet(DummyInit* = 0) : thunk(nullptr) {}

    RT operator()(P1 p1, P2 p2) const { return thunk(*this, p1, p2); }

  protected:
    CBFunctor2wRet(Thunk t, const void* c, _Func f, const void* mf, unsigned long size)
        : CBFunctorBase(c, f, mf, size), thunk(t) {}

  private:
    Thunk thunk;
};

// Builds a functor for a plain function. It adds no data members, so slicing it to CBFunctor1wRet
// on assignment loses nothing.
template <class P1, class RT, class Func>
class CBFunctionTranslator1wRet : public CBFunctor1wRet<P1, RT> {
  public:
    // Here thunk names the static function below, not the base's private pointer. The null callee
    // makes the base store f.
    explicit CBFunctionTranslator1wRet(Func f)
        : CBFunctor1wRet<P1, RT>(thunk, nullptr, reinterpret_cast<CBFunctorBase::_Func>(f), nullptr,
                                 0) {}

    static RT thunk(const CBFunctorBase& ftor, P1 p1) {
        // The pointer is cast back to its exact type Func before the call, as calling through
        // _Func would be undefined. The outer cast lets the function return another type
        // convertible to RT.
        return static_cast<RT>((reinterpret_cast<Func>(ftor.getFunc()))(p1));
    }
};

template <class P1, class P2, class RT, class Func>
class CBFunctionTranslator2wRet : public CBFunctor2wRet<P1, P2, RT> {
  public:
    explicit CBFunctionTranslator2wRet(Func f)
        : CBFunctor2wRet<P1, P2, RT>(thunk, nullptr, reinterpret_cast<CBFunctorBase::_Func>(f),
                                     nullptr, 0) {}

    static RT thunk(const CBFunctorBase& ftor, P1 p1, P2 p2) {
        return static_cast<RT>((reinterpret_cast<Func>(ftor.getFunc()))(p1, p2));
    }
};

// Binds one object and one of its member functions; like the function translators it has no data
// of its own, so it survives slicing.
template <class P1, class RT, class Callee, class MemFunc>
class CBMemberTranslator1wRet : public CBFunctor1wRet<P1, RT> {
  public:
    // Without this check the base constructor would cut a larger pointer to MEM_FUNC_SIZE bytes,
    // and thunk would read past the area.
    static_assert(sizeof(MemFunc) <= CBFunctorBase::MEM_FUNC_SIZE,
                  "a member-function pointer must fit the functor's area");

    CBMemberTranslator1wRet(Callee& object, const MemFunc& member)
        : CBFunctor1wRet<P1, RT>(thunk, &object, nullptr, &member, sizeof(MemFunc)) {}

    static RT thunk(const CBFunctorBase& ftor, P1 p1) {
        // The const was added only for storage; Callee carries the object's real constness, so a
        // const object comes back as a pointer to const.
        Callee* object = static_cast<Callee*>(const_cast<void*>(ftor.getCallee()));
        MemFunc member;
        std::memcpy(&member, ftor.getMemFunc(), sizeof(member));
        return static_cast<RT>((object->*member)(p1));
    }
};

// The tag pointer is always null; it only names the functor type wanted.
template <class P1, class RT, class Func>
inline CBFunctionTranslator1wRet<P1, RT, Func> makeFunctor(CBFunctor1wRet<P1, RT>*, Func f) {
    return CBFunctionTranslator1wRet<P1, RT, Func>(f);
}

template <class P1, class P2, class RT, class Func>
inline CBFunctionTranslator2wRet<P1, P2, RT, Func> makeFunctor(CBFunctor2wRet<P1, P2, RT>*,
                                                               Func f) {
    return CBFunctionTranslator2wRet<P1, P2, RT, Func>(f);
}

// Chosen by its third argument. The object is taken by reference, so callee is never null and the
// functor always tests as set.
template <class P1, class RT, class Callee, class MemFunc>
inline CBMemberTranslator1wRet<P1, RT, Callee, MemFunc> makeFunctor(CBFunctor1wRet<P1, RT>*,
                                                                    Callee& object,
                                                                    const MemFunc& member) {
    return CBMemberTranslator1wRet<P1, RT, Callee, MemFunc>(object, member);
}
