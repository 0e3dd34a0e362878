// Work handed to the event loop from other threads (hand-offs, window queries of the docking
// follower, answers of asynchronous commands) runs on the loop's thread, also when it is queued
// while the program is still starting and the loop does not turn yet.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <thread>

#include "platform/gtk/desktop.hpp"

namespace qorvel::platform::gtk {
namespace {

TEST(EventLoop, WorkQueuedBeforeTheLoopTurnsWaitsForItInsteadOfRunningOnTheSender) {
    std::atomic<int> runs{0};
    std::thread::id ran_on;
    std::thread sender([&] {
        run_on_loop([&] {
            ran_on = std::this_thread::get_id();
            ++runs;
        });
    });
    sender.join();
    EXPECT_EQ(runs.load(), 0) << "ran on the sending thread";

    // This thread turns the default context, as the event loop does once it runs.
    for (int i = 0; i < 100 && runs.load() == 0; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace qorvel::platform::gtk
