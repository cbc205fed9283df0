// The TOML library's implementation, compiled into this library instead of loaded as a shared
// library: a program that loads no shared C++ library starts in a fraction of the time.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
