// Linked into every test program: before the program ends, it waits for the asynchronous command
// tasks that its tests started, so that none is still releasing its state while the process
// tears down the libraries and static objects that state uses.
#include <gtest/gtest.h>

#include "shell/dispatch/dispatch.hpp"

namespace {

class CommandTasksEnd : public testing::Environment {
public:
    void TearDown() override { qorvel::shell::wait_for_running_commands(); }
};

[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment(new CommandTasksEnd);

}  // namespace
