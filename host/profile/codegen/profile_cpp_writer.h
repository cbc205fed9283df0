// Writes a parsed profile as C++ source that constructs the same Profile, so that a program can
// carry a machine parsed when it was built instead of parsing its text on every run.
#pragma once

#include <string>

#include "profile/profile.h"

namespace profile {

// A C++ expression of type profile::Profile equal, member by member, to `machine`.
std::string ProfileAsCpp(const Profile& machine);

}  // namespace profile
