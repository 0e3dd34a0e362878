// The single-instance check between real processes: this test process plays the running
// instance, a second start of this binary plays the later start.
#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/system/single_instance.hpp"
#include "tests/system/second_start.hpp"

using namespace qorvel::platform::system;
namespace fs = std::filesystem;

// Forks, puts the pipe in place of the child's standard output and executes this same binary
// again. The output is read to its end before waitpid, because a child that fills the pipe would
// otherwise block while the parent waits for it.
ChildResult run_second_start(const std::vector<std::string>& args, const std::string& cwd) {
    int out[2];
    if (::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        // 99 here and 98 after a failed execv lie outside the kExit values, so a child that never
        // ran is not mistaken for an instance role.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(99);
        std::vector<char*> argv;
        static char self[] = "/proc/self/exe";
        argv.push_back(self);
        argv.push_back(const_cast<char*>(kSecondStartFlag));
        // The flag takes the place after the program name and main skips both, so args[0] arrives
        // as the program path of the later start. execv does not write to the strings, which is
        // why the const_cast is acceptable.
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(98);
    }
    ::close(out[1]);
    ChildResult result;
    char buf[256];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Works like run_second_start but reads only the first message, since this child stays alive. On
// success the caller owns the process and has to kill and reap it.
int start_holding_primary() {
    int out[2];
    if (::pipe(out) != 0) return -1;
    pid_t pid = ::fork();
    // The variable is set after the fork, in the child alone, so that other second starts do not
    // inherit it and wait forever too.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::setenv("QV_HOLD_PRIMARY", "1", 1);
        static char self[] = "/proc/self/exe";
        char* argv[] = {self, const_cast<char*>(kSecondStartFlag), self, nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(98);
    }
    ::close(out[1]);
    char buf[16] = {};
    // Blocks until the child reports or ends. The six bytes of "ready\n" are below the pipe's
    // atomic write size and so arrive in one read.
    ssize_t n = ::read(out[0], buf, sizeof buf - 1);
    ::close(out[0]);
    // End of file or any other text means the child did not become a listening primary; it is
    // killed and reaped here so that no process is left over.
    if (n <= 0 || std::string_view(buf, static_cast<size_t>(n)) != "ready\n") {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

namespace {

// Collects the hand-offs the listener delivers.
class Inbox {
public:
    // Runs on the listener's side while the test thread waits or reads, so every access to items_
    // takes the mutex.
    void put(HandOff h) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(h));
        cv_.notify_all();
    }
    // The count is the total since the inbox was made, not the number of new arrivals: after
    // wait_for(1) the next hand-off is awaited with wait_for(2). Returns false when the time runs
    // out.
    bool wait_for(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return items_.size() >= count; });
    }
    // Returns a copy, so the caller can look at it without the lock. An element taken from it by
    // reference lives only as long as that copy.
    std::vector<HandOff> items() {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<HandOff> items_;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    // Each test gets its own runtime folder, which keeps its lock and socket apart from a real
    // instance and from other tests. The child processes inherit the variable and so look in the
    // same folder.
    void SetUp() override {
        char tmpl[] = "/tmp/qv-si-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        runtime_ = tmpl;
        old_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        // An unset variable was saved as an empty string, so empty means unset here.
        if (old_runtime_.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
        fs::remove_all(runtime_);
    }

    // The listener keeps a reference to the inbox, so the inbox must outlive the returned
    // instance. The tests declare it first, and locals are destroyed in reverse order.
    std::unique_ptr<SingleInstance> primary(Inbox& inbox) {
        auto instance = acquire_single_instance("com.qorvel.app", HandOff{"/", {"/usr/bin/qorvel"}});
        EXPECT_TRUE(instance.ok()) << (instance.ok() ? "" : instance.error());
        if (!instance) return nullptr;
        EXPECT_EQ((*instance)->role(), InstanceRole::Primary);
        (*instance)->start_listening([&inbox](HandOff h) { inbox.put(std::move(h)); });
        return std::move(instance).value();
    }

    // A raw connection to the running instance's socket.
    int connect_raw() {
        // The caller closes the descriptor. SOCK_CLOEXEC keeps second starts from inheriting it,
        // since an inherited copy would hold the connection open after the close here.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = runtime_ + "/com.qorvel.app-sic";
        // The extra byte copies the terminating NUL. The path is 17 + 1 + 18 = 36 characters, well
        // within the 108 bytes of sun_path on Linux.
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    std::string runtime_;
    std::string old_runtime_;
};

TEST_F(SingleInstanceTest, LaterStartHandsOverItsDirectoryAndArgumentsAndEndsWithZero) {
    Inbox inbox;
    auto running = primary(inbox);
    ASSERT_TRUE(running);
    // The space and the bar in the folder name, like the empty argument below, show that fields
    // travel by length and not by separator.
    fs::path cwd = fs::path(runtime_) / "a folder|with bar";
    fs::create_directories(cwd);

    std::vector<std::string> args = {"/opt/Qorvel/qorvel", "qorvel://auth/callback?code=x|y", "", "two words"};
    ChildResult later = run_second_start(args, cwd.string());
    EXPECT_EQ(later.status, kExitHandedOff);

    ASSERT_TRUE(inbox.wait_for(1));
    HandOff got = inbox.items().at(0);
    EXPECT_EQ(got.working_directory, cwd.string());
    EXPECT_EQ(got.args, args);

    // A working directory that is not valid UTF-8 goes over as empty; the arguments still do.
    fs::path odd = fs::path(runtime_) / "caf\xe9";
    fs::create_directories(odd);
    EXPECT_EQ(run_second_start({"/opt/Qorvel/qorvel", "a"}, odd.string()).status, kExitHandedOff);
    ASSERT_TRUE(inbox.wait_for(2));
    EXPECT_EQ(inbox.items().at(1).working_directory, "");
    EXPECT_EQ(inbox.items().at(1).args, (std::vector<std::string>{"/opt/Qorvel/qorvel", "a"}));

    // Several later starts in a row are all taken.
    EXPECT_EQ(run_second_start({"/opt/Qorvel/qorvel"}).status, kExitHandedOff);
    EXPECT_EQ(run_second_start({"/opt/Qorvel/qorvel", "b"}).status, kExitHandedOff);
    ASSERT_TRUE(inbox.wait_for(4));
    EXPECT_EQ(inbox.items().at(3).args, (std::vector<std::string>{"/opt/Qorvel/qorvel", "b"}));
}

TEST_F(SingleInstanceTest, LaterStartWaitsUntilTheHandOffIsHandled) {
    // The callback uses these by reference, so they are declared before the instance and destroyed
    // after it.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    auto instance = acquire_single_instance("com.qorvel.app", HandOff{"/", {"/q"}});
    ASSERT_TRUE(instance.ok());
    (*instance)->start_listening([&](HandOff) {
        std::unique_lock lock(m);
        // Holds the callback until the test sets release, which stands for a running instance that
        // is busy with the hand-off.
        cv.wait(lock, [&] { return release; });
    });

    pid_t pid = ::fork();
    if (pid == 0) {
        static char self[] = "/proc/self/exe";
        char* argv[] = {self, const_cast<char*>(kSecondStartFlag), self, nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(98);
    }
    // While the running instance is busy with it, the later start does not end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    // With WNOHANG, 0 means that the child exists and has not ended; its pid would mean that it
    // ended without waiting for the callback.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);
    {
        std::lock_guard lock(m);
        // Changed under the mutex, so the callback cannot check the old value and then miss the
        // notification.
        release = true;
    }
    cv.notify_all();
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitHandedOff);
}

// A later start gives up when no receipt comes within a few seconds and then opens a second
// instance, so a start must get its receipt even while an earlier hand-off is still being handled
// (the running instance's event loop may be busy or not yet running).
TEST_F(SingleInstanceTest, ReceiptComesWhileAnEarlierHandOffIsStillBeingHandled) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::string> order;
    auto instance = acquire_single_instance("com.qorvel.app", HandOff{"/", {"/q"}});
    ASSERT_TRUE(instance.ok());
    (*instance)->start_listening([&](HandOff h) {
        std::unique_lock lock(m);
        order.push_back(h.args.back());
        // Tells the test that this hand-off is now inside the callback; the wait below then keeps
        // it there.
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    // Declared after the instance and therefore destroyed before it, so a blocked callback is
    // freed before the instance goes away, even when an ASSERT returns early.
    struct Release {  // lets the callback return on every way out of this test
        std::mutex& m;
        std::condition_variable& cv;
        bool& release;
        ~Release() {
            {
                std::lock_guard lock(m);
                release = true;
            }
            cv.notify_all();
        }
    } release_at_end{m, cv, release};

    pid_t first = ::fork();
    if (first == 0) {
        static char self[] = "/proc/self/exe";
        char arg[] = "first";
        char* argv[] = {self, const_cast<char*>(kSecondStartFlag), self, arg, nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(98);
    }
    {
        std::unique_lock lock(m);
        // The second frame is sent only once the first is inside the callback. That fixes the
        // order and makes sure the receipt is asked for while the callback is occupied.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !order.empty(); }));
    }

    // A raw connection is used in place of a second process because it shows the two answers
    // separately: RECV once the frame is taken in, DONE once the callback has returned.
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    std::string frame = encode_hand_off(HandOff{"/w", {"/q", "second"}});
    ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    pollfd p{fd, POLLIN, 0};
    char ack[4] = {};
    // Polling first turns a missing receipt into a failure after two seconds, where a plain read
    // would hang.
    ASSERT_EQ(::poll(&p, 1, 2000), 1) << "no receipt while the first hand-off is handled";
    ASSERT_EQ(::read(fd, ack, sizeof ack), 4);
    EXPECT_EQ(std::string_view(ack, 4), "RECV");

    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitHandedOff);
    // The second is handled after the first, and its sender hears so.
    p = {fd, POLLIN, 0};
    // release is already set when the callback gets the second hand-off, so it returns at once and
    // DONE needs no further signal.
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    ASSERT_EQ(::read(fd, ack, sizeof ack), 4);
    EXPECT_EQ(std::string_view(ack, 4), "DONE");
    ::close(fd);
    // order is shared with the callback, so it is read under the same mutex.
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SingleInstanceTest, FirstStartIsPrimaryAndFreesTheLockWhenItEnds) {
    Inbox inbox;
    {
        // The inner scope ends the instance. After it the socket file must be gone and the lock
        // free, so the next start finds nobody to hand over to and reports itself as primary.
        auto running = primary(inbox);
        ASSERT_TRUE(running);
        EXPECT_EQ(run_second_start({"/q"}).status, kExitHandedOff);
    }
    EXPECT_FALSE(fs::exists(runtime_ + "/com.qorvel.app-sic"));
    EXPECT_EQ(run_second_start({"/q"}).status, kExitPrimary);
}

TEST_F(SingleInstanceTest, StaleSocketOfAKilledInstanceIsReplaced) {
    int pid = start_holding_primary();
    ASSERT_GT(pid, 0);
    // Shows that the held primary really answers before it is killed, so the socket left behind is
    // one that was in use.
    EXPECT_EQ(run_second_start({"/q", "x"}).status, kExitHandedOff);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // SIGKILL runs no destructor, so the socket file stays, while the kernel drops the lock with
    // the process. The next primary has to take over a path that already exists.
    ASSERT_TRUE(fs::exists(runtime_ + "/com.qorvel.app-sic"));  // left behind

    Inbox inbox;
    auto running = primary(inbox);
    ASSERT_TRUE(running);
    EXPECT_EQ(run_second_start({"/q", "after"}).status, kExitHandedOff);
    ASSERT_TRUE(inbox.wait_for(1));
    EXPECT_EQ(inbox.items().at(0).args.back(), "after");
}

TEST_F(SingleInstanceTest, LockHeldButNobodyAnswersGoesOnAsOrdinaryInstance) {
    // The test takes the lock file itself, so a later start finds the lock held although no
    // instance is behind it.
    int lock = ::open((runtime_ + "/com.qorvel.app-sim").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    // No socket at all.
    EXPECT_EQ(run_second_start({"/q"}).status, kExitStandalone);

    // A socket that accepts connections but never reads or answers.
    int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = runtime_ + "/com.qorvel.app-sic";
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes connections from the backlog without any accept call, so the later
    // start connects, gets no receipt and goes on as standalone.
    ASSERT_EQ(::listen(silent, 4), 0);
    EXPECT_EQ(run_second_start({"/q"}).status, kExitStandalone);

    ::close(silent);
    ::close(lock);
}

TEST_F(SingleInstanceTest, MalformedFramesAreDroppedAndTheListenerGoesOn) {
    Inbox inbox;
    auto running = primary(inbox);
    ASSERT_TRUE(running);

    std::string good = encode_hand_off(HandOff{"/w", {"/q", "ok"}});
    std::string wrong_tag = good;
    wrong_tag[0] = 7;
    // The length bytes read low byte first give 2147483647, the largest positive 32-bit value,
    // with no body behind them.
    std::string huge = good.substr(0, 4) + std::string("\xff\xff\xff\x7f", 4);
    // The header still promises the full body, but the last three bytes never come.
    std::string cut = good.substr(0, good.size() - 3);
    std::string bad_field = good;
    bad_field[8] = '\x7f';  // the working directory's length runs past the frame
    // "garbage" with 7 bytes and the three zero bytes are both shorter than the eight-byte header.
    const std::string cases[] = {"garbage", wrong_tag, huge, cut, bad_field, std::string(3, '\0')};
    for (const auto& frame : cases) {
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        ::shutdown(fd, SHUT_WR);
        // Only the sending side was shut down: the listener sees the end of the input at once and
        // need not wait for missing bytes, while an answer could still be read here.
        char ack[4];
        // 0 is an orderly close and -1 a reset; both mean that no answer was sent.
        EXPECT_LE(::read(fd, ack, sizeof ack), 0) << "no acknowledgement for a malformed frame";
        ::close(fd);
    }

    // A peer that connects and sends nothing holds the listener only until its read time-out.
    int silent = connect_raw();
    ASSERT_GE(silent, 0);
    EXPECT_EQ(run_second_start({"/q", "ok"}).status, kExitHandedOff);
    ::close(silent);

    ASSERT_TRUE(inbox.wait_for(1));
    // wait_for returns at the first arrival, so this pause gives a wrongly accepted frame time to
    // show up before the exact count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(inbox.items().size(), 1u);
    EXPECT_EQ(inbox.items().at(0).args, (std::vector<std::string>{"/q", "ok"}));
}

TEST_F(SingleInstanceTest, IdleAndSlowClientsNeverDelayALaterStartsReceipt) {
    Inbox inbox;
    auto running = primary(inbox);
    ASSERT_TRUE(running);

    // Two clients that connect and say nothing, and one that sends half a frame and stops.
    std::vector<int> idle = {connect_raw(), connect_raw(), connect_raw()};
    for (int fd : idle) ASSERT_GE(fd, 0);
    const std::string frame = encode_hand_off(HandOff{"/w", {"/q", "slow"}});
    // The third client stops in the middle of a frame, so the listener has data from it but
    // nothing it can deliver.
    ASSERT_EQ(::write(idle[2], frame.data(), frame.size() / 2), static_cast<ssize_t>(frame.size() / 2));
    EXPECT_EQ(run_second_start({"/q", "first"}).status, kExitHandedOff);
    ASSERT_TRUE(inbox.wait_for(1));

    // Far more idle clients than are held at once: the oldest are pushed out, and a later start
    // still gets its receipt.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(connect_raw());
        ASSERT_GE(idle.back(), 0);
    }
    EXPECT_EQ(run_second_start({"/q", "second"}).status, kExitHandedOff);
    ASSERT_TRUE(inbox.wait_for(2));
    // Position 0 holds "first" and position 1 "second", so the half frame marked "slow" was not
    // delivered in between.
    EXPECT_EQ(inbox.items().at(0).args, (std::vector<std::string>{"/q", "first"}));
    EXPECT_EQ(inbox.items().at(1).args, (std::vector<std::string>{"/q", "second"}));
    // Connections the listener has dropped still have an open descriptor on this side, so all 43
    // are closed here.
    for (int fd : idle) ::close(fd);
}

TEST_F(SingleInstanceTest, HandOffFromAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    Inbox inbox;
    auto running = primary(inbox);
    ASSERT_TRUE(running);
    // Let the other user reach the socket, so that only the credential check stands in the way.
    ASSERT_EQ(::chmod(runtime_.c_str(), 0755), 0);
    // Connecting needs write permission on the socket file and search permission on its folder.
    ASSERT_EQ(::chmod((runtime_ + "/com.qorvel.app-sic").c_str(), 0666), 0);

    std::string frame = encode_hand_off(HandOff{"/w", {"/q", "qorvel://auth/callback?code=evil"}});
    std::string path = runtime_ + "/com.qorvel.app-sic";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    pid_t pid = ::fork();
    // The child leaves through _exit on every path, so it runs neither the destructor of its
    // copied instance nor the test framework's reporting. Status 0 stands for a refusal; 3 to 6
    // tell which step went otherwise.
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(4);
        // The listener may drop us before the frame is written whole: that is a refusal too.
        ::signal(SIGPIPE, SIG_IGN);
        if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            ::_exit(errno == EPIPE || errno == ECONNRESET ? 0 : 5);
        char ack[4];
        ::_exit(::read(fd, ack, sizeof ack) <= 0 ? 0 : 6);  // closed without acknowledgement
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The same user still gets through, and the foreign frame never arrived.
    EXPECT_EQ(run_second_start({"/q", "mine"}).status, kExitHandedOff);
    ASSERT_TRUE(inbox.wait_for(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(inbox.items().size(), 1u);
    EXPECT_EQ(inbox.items().at(0).args.back(), "mine");
}

TEST(SingleInstanceFallbackFolder, PrivateFolderUnderTmpWhenNoRuntimeDir) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    std::string keep = saved ? saved : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    // A made-up identifier keeps this away from a real instance's folder.
    std::string id = "com.qorvel.test-" + std::to_string(::getpid());
    std::string dir = "/tmp/" + id + "-" + std::to_string(::geteuid());
    {
        // The scope ends the instance before its folder is removed, so the second half of the test
        // starts without a lock or a folder.
        auto instance = acquire_single_instance(id, HandOff{"/", {"/q"}});
        ASSERT_TRUE(instance.ok()) << instance.error();
        EXPECT_EQ((*instance)->role(), InstanceRole::Primary);
        EXPECT_EQ((*instance)->socket_path(), dir + "/" + id + "-sic");
        // lstat does not follow a symbolic link, so the mode checked is that of the entry itself.
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    fs::remove_all(dir);

    // A folder of that name that others may enter is not used.
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ::chmod(dir.c_str(), 0777);
    // mkdir's mode is reduced by the umask, for example to 0755 with 022, so chmod opens the
    // folder fully before this call, which has to fail and not tighten or use it.
    auto refused = acquire_single_instance(id, HandOff{"/", {"/q"}});
    EXPECT_FALSE(refused.ok());
    fs::remove_all(dir);
    if (!keep.empty()) ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
