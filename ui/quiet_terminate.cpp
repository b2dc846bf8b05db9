// The window program has no console, so the C++ runtime's own terminate
// handler, which prints the exception's type to standard error, would print
// to nowhere and only bring its 46 KB name demangler into the program. This
// one ends the program as that one does, without the words. GCC's runtime
// only; the linker takes this definition in place of the library's.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    std::abort();
}

}  // namespace __gnu_cxx
