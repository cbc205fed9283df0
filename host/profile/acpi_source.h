// The DSDT of a profile: the built-in one (its source and its AML compiled at build time), and
// ASL that a profile brings, compiled with iasl when the profile is loaded.
#pragma once

#include <string>

#include "profile/profile.h"

namespace profile {

const char* BuiltInDsdtSource();
Bytes BuiltInDsdtAml();

// Compiles ASL text with iasl; `options` go on its command line (for example "-on", which keeps
// name paths as written). Throws std::runtime_error carrying iasl's messages when the compiler
// fails or cannot be run.
Bytes CompileAsl(const std::string& asl, const std::string& name, const std::string& options = "");

}  // namespace profile
