#pragma once

#include <typeinfo>

namespace rv::app {

// Every form that another part opens is reached through this registry of single instances, by
// its interface type: production installs the real forms at start-up, tests install scripted
// fakes. The registry does not own what it holds.
class DialogRegistry final {
public:
    template <class I> static void install(I *impl) { slot<I>() = impl; }
    template <class I> static bool has() { return slot<I>() != nullptr; }
    template <class I> static I &get()
    {
        I *p = slot<I>();
        if (!p)
            missing(typeid(I).name());
        return *p;
    }

private:
    template <class I> static I *&slot()
    {
        static I *p = nullptr;
        return p;
    }
    [[noreturn]] static void missing(const char *name);
};

} // namespace rv::app
