// A checked downcast that tries the exact class first. Request records,
// controller ids and element facades are nearly always of the very class a
// caller asks for, and the full cast walks the class tree on every request:
// tens of thousands of walks on a diagnostic report. Anything else (a
// subclass, another class, null) still goes through dynamic_cast, so the
// answer is the same.
#pragma once

#include <type_traits>
#include <typeinfo>

template <typename To, typename From>
To* exactCast(From* from) {
    static_assert(std::is_polymorphic<From>::value, "the source class has a vtable");
    using Target = std::remove_cv_t<To>;
    if (from != nullptr && typeid(*from) == typeid(Target))
        return static_cast<To*>(from);
    return dynamic_cast<To*>(from);
}
