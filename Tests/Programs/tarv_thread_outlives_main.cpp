// A helper whose main thread ends while a second thread goes on writing, as
// a hook's background helper may: `ps` shows its main thread as a zombie
// ("Zl") while the process runs on and holds what it has open.
//
//   tarv_thread_outlives_main FILE
//
// SIGTERM is ignored. FILE (made when missing) is opened for appending and
// stays open; the second thread appends a line to it every 10 ms, for ever.
// The main thread ends (pthread_exit) once the first line is written, so a
// test that has seen a line knows the main thread is ending or has ended.
// Exits with 64 on a wrong call, 70 when FILE cannot be opened.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

int file = -1;
std::atomic<bool> written{false};

void* writeForEver(void*) {
    for (unsigned long line = 0;; ++line) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%lu\n", line);
        if (::write(file, text, static_cast<size_t>(length)) == length) written = true;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    ::signal(SIGTERM, SIG_IGN);
    file = ::open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return 70;
    pthread_t writer;
    if (::pthread_create(&writer, nullptr, writeForEver, nullptr) != 0) return 70;
    while (!written) {
        const timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::pthread_exit(nullptr);
}
