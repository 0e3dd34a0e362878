// The suite's entry: runs the tests, or, when started as `test_system --as-second-start ARGS...`,
// acts as a later start of the program that hands ARGS (the program path first) to a running
// instance. Its exit status tells the test what happened.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/system/single_instance.hpp"
#include "platform/system/url_scheme.hpp"
#include "tests/system/second_start.hpp"

using namespace qorvel::platform::system;

namespace {

int run_second_start(int argc, char** argv) {
    HandOff mine = current_hand_off(argc, argv);
    auto instance = acquire_single_instance("com.qorvel.app", mine);
    if (!instance) return kExitFailed;
    switch ((*instance)->role()) {
        case InstanceRole::HandedOff: return kExitHandedOff;
        case InstanceRole::Standalone: return kExitStandalone;
        case InstanceRole::Primary:
            if (std::getenv("QV_HOLD_PRIMARY")) {
                (*instance)->start_listening([](HandOff) {});
                (void)!::write(1, "ready\n", 6);
                while (true) ::pause();
            }
            return kExitPrimary;
    }
    return kExitFailed;
}

int run_replaced_program() {
    auto before = current_executable_path();
    if (!before) return kExitFailed;
    std::string fresh = *before + ".new";
    std::FILE* f = std::fopen(fresh.c_str(), "w");
    if (!f || std::fputs("new program\n", f) < 0 || std::fclose(f) != 0) return kExitFailed;
    if (std::rename(fresh.c_str(), before->c_str()) != 0) return kExitFailed;
    auto after = current_executable_path();
    if (!after) return kExitFailed;
    std::fputs(after->c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], kSecondStartFlag) == 0) return run_second_start(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], kReplacedProgramFlag) == 0) return run_replaced_program();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
