#pragma once
// How the suite starts itself as a second process of the program (see main.cpp).
#include <string>
#include <vector>

inline constexpr const char* kSecondStartFlag = "--as-second-start";
// Started with this flag, the suite renames a new file over its own program file, as an update
// does, and prints the program path that a restart would start.
inline constexpr const char* kReplacedProgramFlag = "--as-replaced-program";
inline constexpr int kExitHandedOff = 0;
inline constexpr int kExitPrimary = 10;
inline constexpr int kExitStandalone = 20;
inline constexpr int kExitFailed = 30;

struct ChildResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string output;
};

// Runs this test binary as a second start handing over `args`, waits for it.
ChildResult run_second_start(const std::vector<std::string>& args, const std::string& cwd = {});

// Starts it as a primary that holds the lock and listens until killed; returns its pid once it
// reports that it is ready.
int start_holding_primary();
