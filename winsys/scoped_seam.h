// A test's override of one of the program's replaceable seams (the probers,
// the shell folder lookup, the grant, the payload, ...), put back when the
// scope ends: a failing assertion that leaves the test early leaves the next
// test the program's own.
#pragma once

#include <type_traits>

namespace kiv {

// `replace` installs a value and returns the one it replaced, as every
// replace_* seam does. Constructed, it installs `value`; destroyed, it puts
// back what was there. Overrides of one seam nest: the inner one puts back
// the outer one's value.
template <typename T>
class scoped_seam {
public:
    using replace_function = T (*)(T);

    scoped_seam(replace_function replace, std::type_identity_t<T> value)
        : replace_(replace), previous_(replace(value)) {}
    ~scoped_seam() { replace_(previous_); }

    scoped_seam(scoped_seam const&) = delete;
    scoped_seam& operator=(scoped_seam const&) = delete;

private:
    replace_function replace_;
    T previous_;
};

}  // namespace kiv
