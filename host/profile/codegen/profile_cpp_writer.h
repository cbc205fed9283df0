// Writes a parsed profile as C++ source that constructs the same Profile, so that a program can
// carry a machine parsed when it was built instead of parsing its text on every run.
#pragma once

#include <string>

#include "profile/profile.h"

namespace profile {

// A C++ expression of type profile::Profile equal, member by member, to `machine`. It uses the
// definitions ProfileCppHelpers gives, which its source must hold before it.
std::string ProfileAsCpp(const Profile& machine);
std::string ProfileCppHelpers();

}  // namespace profile
