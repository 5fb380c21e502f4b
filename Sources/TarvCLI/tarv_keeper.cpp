// The keeper of a writing git: tarv-keeper COUNT PROGRAM [ARGUMENT...]
//
// Holds its descriptors 3 .. 3+COUNT-1 (the repository's write turn, the
// owner mark of a piece of work) for exactly as long as PROGRAM runs, and
// never lets PROGRAM or what it starts have them: so a git left running by
// a copy of the program that died still holds the turn, and nothing a git
// leaves running (a hook's background job, a daemon) ever does.
//
// - PROGRAM is its only child, started with those descriptors closed, and
//   stopped (SIGTERM, which lets git remove its lock files) when the keeper
//   dies before it, however it dies: a keeper killed with SIGKILL never
//   leaves its git writing without the turn.
// - SIGTERM, SIGINT and SIGHUP sent to the keeper go on to PROGRAM; the
//   keeper itself waits for PROGRAM's end whatever it is sent (but SIGKILL),
//   so a signal to the whole group never lets the turn go while PROGRAM
//   still runs.
// - Descriptor 3+COUNT, when it is open, is a socket: PROGRAM's process
//   descriptor (pidfd) is sent on it before PROGRAM runs, so that the
//   program that started the keeper can wait for PROGRAM's end should the
//   keeper be killed first.
// - The exit status is PROGRAM's: its own, or 128 plus the signal that
//   ended it; 127 when it could not be run.
// - With "--afterward N STEP [ARGUMENT...]" (N words) in front, STEP runs
//   once PROGRAM has ended, with PROGRAM's exit status after its arguments,
//   the held descriptors still held (and handed to STEP too): a write's
//   last step on disk runs there even when the program that started the
//   keeper is gone.
//
// It uses nothing but the C library: one of these starts for every writing
// git, so it must start fast.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

constexpr int forwarded[] = {SIGTERM, SIGINT, SIGHUP};
// The most descriptors a keeper holds (a turn and a few marks).
constexpr int maxHeld = 64;

volatile sig_atomic_t program = 0;

extern "C" void forward(int signal) {
    if (program > 0) ::kill(program, signal);
}

void say(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

sigset_t forwardedSet() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : forwarded) ::sigaddset(&set, signal);
    return set;
}

// Sends this process's own process descriptor on the socket `report`
// (nothing when either is missing).
void reportSelf(int report) {
#ifdef SYS_pidfd_open
    const int self = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (self < 0) return;
    char byte = 'p';
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &self, sizeof self);
    while (::sendmsg(report, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    ::close(self);
#else
    (void)report;
#endif
}

// In the child: becomes PROGRAM, with the held descriptors and the report
// closed, every signal at its default action and none blocked.
[[noreturn]] void runProgram(pid_t keeper, int held, char** arguments) {
    for (const int signal : forwarded) ::signal(signal, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The keeper died before the line above: PROGRAM must not start.
    if (::getppid() != keeper) ::_exit(128 + SIGTERM);
    const int report = 3 + held;
    if (::fcntl(report, F_GETFD) >= 0) reportSelf(report);
    for (int fd = 3; fd <= report; ++fd) ::close(fd);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const char* name = arguments[0];
    if (std::strchr(name, '/') != nullptr) {
        ::execv(name, arguments);
    } else {
        ::execvp(name, arguments);
    }
    const int error = errno;
    say("tarv-keeper: ");
    say(name);
    say(": ");
    say(std::strerror(error));
    say("\n");
    ::_exit(error == ENOENT ? 127 : 126);
}

// The step run once PROGRAM has ended ("--afterward"): its words, then
// PROGRAM's status, then the end of the list.
constexpr int maxAfterward = 16;
struct Afterward {
    char* words[maxAfterward + 2] = {};
    int count = 0;
};

// Takes "--afterward N STEP [ARGUMENT...]" from the front of the keeper's
// arguments, leaving `argv` as if it had not been there; false when it is
// malformed.
bool takeAfterward(int& argc, char**& argv, Afterward& afterward) {
    if (argc < 2 || std::string_view(argv[1]) != "--afterward") return true;
    if (argc < 3) return false;
    const std::string_view text(argv[2]);
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc{} || end != text.data() + text.size() || count < 1 || count > maxAfterward ||
        argc < 3 + count + 2) {
        return false;
    }
    for (int i = 0; i < count; ++i) afterward.words[i] = argv[3 + i];
    afterward.count = count;
    argv[2 + count] = argv[0];
    argv += 2 + count;
    argc -= 2 + count;
    return true;
}

// Runs the step, if any, with PROGRAM's exit status `status` after its
// arguments, and waits for it. It keeps the held descriptors, so what they
// hold stays held until the step has ended too, whatever ends the keeper;
// no signal is forwarded to it, and its own status is not looked at.
void runAfterward(Afterward& afterward, int status) {
    program = 0;
    if (afterward.count == 0) return;
    char code[16] = {};
    std::to_chars(code, code + sizeof code - 1, status);
    afterward.words[afterward.count] = code;
    afterward.words[afterward.count + 1] = nullptr;
    const pid_t step = ::fork();
    if (step < 0) return;
    if (step == 0) {
        for (const int signal : forwarded) ::signal(signal, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(afterward.words[0], afterward.words);
        ::_exit(127);
    }
    int ended = 0;
    while (::waitpid(step, &ended, 0) < 0 && errno == EINTR) {
    }
}

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 127;
}

}  // namespace

int main(int argc, char** argv) {
    Afterward afterward;
    int held = -1;
    if (!takeAfterward(argc, argv, afterward)) argc = 0;
    if (argc >= 3) {
        const std::string_view count(argv[1]);
        const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), held);
        if (error != std::errc{} || end != count.data() + count.size()) held = -1;
    }
    if (held < 0 || held > maxHeld) {
        say("usage: tarv-keeper [--afterward N STEP [ARGUMENT...]] COUNT PROGRAM [ARGUMENT...]\n");
        return 127;
    }

    // Blocked until the child's id is known to the handler (the parent) or
    // the handlers are gone (the child): none is lost in between.
    const sigset_t set = forwardedSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &set, &previous);
    struct sigaction action {};
    action.sa_handler = forward;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : forwarded) ::sigaction(signal, &action, nullptr);

    const pid_t keeper = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        say("tarv-keeper: cannot start a process: ");
        say(std::strerror(errno));
        say("\n");
        return 127;
    }
    if (child == 0) runProgram(keeper, held, argv + 2);
    program = child;
    ::close(3 + held);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    runAfterward(afterward, statusOf(status));
    return statusOf(status);
}
