// The suite's entry: runs the tests, or, when started as `test_system --as-second-start ARGS...`,
// acts as a later start of the program that hands ARGS (the program path first) to a running
// instance. Its exit status tells the test what happened.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "platform/system/single_instance.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], kSecondStartFlag) == 0) return run_second_start(argc - 2, argv + 2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
