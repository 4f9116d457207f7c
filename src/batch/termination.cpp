#include "batch/termination.hpp"

#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace batch {
namespace {

int wake_fd = -1;

// The caller may have closed 0, 1 or 2: a pipe there would be read as the input, or
// take a signal's wake-up byte with it.
int above_standard(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

extern "C" void on_termination(int signal) {
    const int saved = errno;
    const char number = static_cast<char>(signal);
    (void)!::write(wake_fd, &number, 1);
    errno = saved;
}

}  // namespace

TerminationGuard::TerminationGuard(Output& output, Progress& progress)
    : output_(output), progress_(progress) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) return;  // then signals act as they would have
    wake_[0] = above_standard(wake_[0]);
    wake_[1] = above_standard(wake_[1]);
    if (wake_[0] < 0 || wake_[1] < 0) {
        if (wake_[0] >= 0) ::close(wake_[0]);
        if (wake_[1] >= 0) ::close(wake_[1]);
        return;
    }
    wake_fd = wake_[1];
    watcher_ = std::thread([this] { watch(); });
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        if (::sigaction(signals[i], nullptr, &before_[i]) != 0 || before_[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = on_termination;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        caught_[i] = ::sigaction(signals[i], &action, nullptr) == 0;
    }
}

TerminationGuard::~TerminationGuard() {
    if (!watcher_.joinable()) return;
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        if (caught_[i]) ::sigaction(signals[i], &before_[i], nullptr);
    }
    const char end = 0;
    (void)!::write(wake_[1], &end, 1);
    watcher_.join();
    wake_fd = -1;
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TerminationGuard::watch() {
    char number = 0;
    ssize_t n;
    do {
        n = ::read(wake_[0], &number, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || number == 0) return;
    const int signal = static_cast<unsigned char>(number);
    const auto held = output_.hold();  // the record in hand is out
    progress_.erase();
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the signal's default action ends the process
}

}  // namespace batch
