// Writing every byte through partial writes, a full non-blocking descriptor and interruptions.
#include "base/write_all.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace {

std::string patternOf(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<char>(at * 7 % 251);
    }
    return bytes;
}

// A pipe of one page, so that a large write is taken in many pieces.
struct SmallPipe {
    int fds[2] = {-1, -1};
    SmallPipe() {
        if (pipe(fds) == 0) {
            fcntl(fds[1], F_SETPIPE_SZ, 4096);
        }
    }
    ~SmallPipe() {
        close(fds[0]);
        close(fds[1]);
    }
};

// Reads everything until the writing end closes, a little at a time and slowly.
std::string readSlowly(int fd) {
    std::string got;
    char bytes[1000];
    for (;;) {
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) {
            continue;  // the alarm of the interrupted tests reaches this thread too
        }
        if (count <= 0) {
            return got;
        }
        got.append(bytes, static_cast<std::size_t>(count));
        usleep(20);
    }
}

// Writes `bytes` into the pipe while a slow reader takes them; they must all arrive, in order.
void expectAllArrive(SmallPipe& pipe, const std::string& bytes) {
    std::string got;
    std::thread reader([&] { got = readSlowly(pipe.fds[0]); });
    EXPECT_TRUE(writeAll(pipe.fds[1], bytes.data(), bytes.size()));
    close(pipe.fds[1]);
    pipe.fds[1] = -1;
    reader.join();
    EXPECT_TRUE(got == bytes) << got.size() << " bytes arrived";
}

void noteAlarm(int) {}

TEST(WriteAllTest, EveryByteArrivesInOrder) {
    const std::string bytes = patternOf(1 << 20);
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "a full non-blocking pipe" : "a blocking pipe");
        SmallPipe pipe;
        ASSERT_GE(pipe.fds[0], 0);
        if (nonBlocking) {
            fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
        }
        expectAllArrive(pipe, bytes);
    }
}

// Signals that interrupt a write which waits for the reader: the write goes on, unless `stop`
// says otherwise.
class Interrupted : public ::testing::Test {
  protected:
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = noteAlarm;  // no SA_RESTART: a blocked write fails with EINTR
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &saved);
        itimerval every{{0, 500}, {0, 500}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    void TearDown() override {
        itimerval none{};
        setitimer(ITIMER_REAL, &none, nullptr);
        sigaction(SIGALRM, &saved, nullptr);
    }
    struct sigaction saved {};
};

TEST_F(Interrupted, TheWriteGoesOnThroughSignals) {
    const std::string bytes = patternOf(256 << 10);
    SmallPipe pipe;
    expectAllArrive(pipe, bytes);
}

TEST_F(Interrupted, StopEndsAWriteThatNobodyTakes) {
    SmallPipe pipe;
    const std::string bytes = patternOf(64 << 10);
    EXPECT_FALSE(writeAll(pipe.fds[1], bytes.data(), bytes.size(), [] { return true; }));
}

// A signal that came while the descriptor took every byte given (no write was interrupted) still
// ends the next write before it starts.
TEST(WriteAllTest, StopIsAskedBeforeAWriteThatWouldSucceed) {
    SmallPipe pipe;
    EXPECT_FALSE(writeAll(pipe.fds[1], "x", 1, [] { return true; }));
    int waiting = -1;
    ASSERT_EQ(ioctl(pipe.fds[0], FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0);
}

TEST(WriteAllTest, FailsOnADescriptorThatTakesNothing) {
    SmallPipe pipe;
    close(pipe.fds[0]);
    pipe.fds[0] = -1;
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(writeAll(pipe.fds[1], "x", 1));
    EXPECT_FALSE(writeAll(-1, "x", 1));
}

}  // namespace
