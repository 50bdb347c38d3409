#pragma once
// A shared constant that is built the first time anyone reads it.
//
// The game's tables are read from the static initialisers of other files
// (handler tables keyed by words, controller names...). C++ gives no order
// between files, so a table that is a plain global could be read before it
// is constructed. A Lazy is a constant-initialised handle around a function
// that returns a function-local static: it is valid from the first
// instruction of the program, whatever file asks first.

template <class T>
struct Lazy {
    const T& (*build)();

    const T& get() const { return build(); }
    operator const T&() const { return build(); }
    const T& operator*() const { return build(); }
    const T* operator->() const { return &build(); }
};

// Defines the Lazy list `name` of element type T holding the values given.
#define LAZY_LIST(T, name, ...)                                        \
    const Lazy<std::vector<T>> name{[]() -> const std::vector<T>& {    \
        static const std::vector<T> list{__VA_ARGS__};                 \
        return list;                                                   \
    }}
