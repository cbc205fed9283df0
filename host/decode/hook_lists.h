// The driver's hook lists as the host finds them in the loaded module: constant, null-terminated
// arrays of hook functions, each exported under its list's name.
#pragma once

#include <cstdint>

namespace decode {

// A hook takes its runner's two arguments and returns a status that the runner discards.
using HookFunction = uint64_t (*)(void* argument1, void* argument2);

// The lists' symbol names, in the order the report shows them.
inline constexpr const char* kHookListNames[] = {"InitHookList", "LegacyBootHookList",
                                                 "ReadyToBootHookList", "AcpiReadyHookList"};

}  // namespace decode
