// How platform-sim ends, for scripts: one table of exit codes for every subcommand, after the
// conventions of diff(1) (0 same, 1 different, 2 trouble) and sysexits (64 a wrong command line).
#pragma once

namespace exit_code {

constexpr int kOk = 0;  // the boot ran to its end; the reports are the same; every row booted
constexpr int kDifferent = 1;    // diff: the boots differ; sweep: a machine of the family failed
constexpr int kTrouble = 2;      // an input could not be read or was refused, a file not written
constexpr int kHalted = 3;       // boot: the driver halted the machine
constexpr int kEntryFailed = 4;  // boot: the driver's entry point returned an error
constexpr int kUsage = 64;       // the command line is wrong

// The list as --help and the README show it.
constexpr const char* kHelp =
    "Exit codes:\n"
    "  0   the boot ran to its end (diff: the same; sweep: every machine booted)\n"
    "  1   diff: the boots differ; sweep: a machine of the family failed\n"
    "  2   trouble: an input could not be read or was refused, a file could not be written\n"
    "  3   boot: the driver halted the machine (the report says where)\n"
    "  4   boot: the driver's entry point returned an error\n"
    "  64  the command line is wrong\n";

}  // namespace exit_code
