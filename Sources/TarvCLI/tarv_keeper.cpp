// The keeper of a writing git:
//   tarv-keeper [--drain] [--afterward N STEP [ARGUMENT...]] COUNT PROGRAM [ARGUMENT...]
//
// Holds its descriptors 3 .. 3+COUNT-1 (the repository's write turn, the
// owner mark of a piece of work) for exactly as long as PROGRAM and what it
// started run, and never lets PROGRAM or what it starts have them: so a git
// left running by a copy of the program that died still holds the turn, and
// nothing a git leaves running once it has ended by itself (a hook's
// background job, a daemon) ever does.
//
// - PROGRAM is its only child that runs a program, started with those
//   descriptors closed, in a process group of its own: its hooks and the
//   gits they run are in that group too, so that a signal to the group
//   reaches everything the write started and nothing else.
// - SIGTERM, SIGINT and SIGHUP sent to the keeper go on to PROGRAM's group;
//   the keeper waits for PROGRAM's end whatever it is sent (but SIGKILL).
//   Once PROGRAM has ended after such a signal, what is left of its group
//   (a hook still running) gets the same signal's grace and then SIGKILL,
//   and the keeper goes on only once the group is empty: a write that was
//   stopped never lets the turn go while something it started still runs.
//   Empty means no live process signals reach: a process is alive while
//   any of its threads is (a helper whose main thread ended still writes);
//   a zombie (a hook's helper that left the group without reaping its
//   child; an orphan where process 1 does not reap) holds nothing and
//   cannot be ended, nor can a process of another user (a set-user-id
//   program a hook started), so neither is waited for.
// - A guard, a second child that holds copies of the descriptors, covers
//   the keeper's own death (SIGKILL, which nothing can catch) while PROGRAM
//   may run: it then sends PROGRAM's group SIGTERM (and SIGCONT, so that a
//   stopped git gets to remove its lock files), SIGKILL after a grace, and
//   ends, letting the descriptors go, only once the group is empty. PROGRAM
//   also gets SIGTERM straight from the kernel when the keeper dies
//   (PR_SET_PDEATHSIG), for the moment before the guard runs. Once PROGRAM
//   has ended (and its group, after a stop) the keeper reaps it and only
//   then tells the guard to end and ends it (SIGKILL: a guard that was
//   stopped would never end by itself), before anything else: the guard
//   never signals a group whose id may be another's by then, never waits
//   for anything PROGRAM left running after ending by itself, and never
//   holds the write back.
//   A guard, rather than making the keeper a subreaper: a subreaper dies
//   with the keeper, and only a living process can hold the turn.
//   A process that leaves the group on purpose (setsid, setpgid: a daemon a
//   hook starts) is out of reach of all this, as it is out of a terminal's.
// - Descriptor 3+COUNT, when it is open, is a socket: PROGRAM's process
//   descriptor (pidfd), with PROGRAM's id as the message, is sent on it
//   before PROGRAM runs, so that the program that started the keeper can
//   wait for PROGRAM's end, and stop its group, should the keeper be killed
//   first.
// - The exit status is PROGRAM's: its own, or 128 plus the signal that
//   ended it; 127 when it could not be run.
// - With "--drain" in front, descriptors 4+COUNT, 5+COUNT and 6+COUNT are
//   the read ends of the pipes PROGRAM writes its standard output and
//   error into, and the read end of a pipe whose writers the program that
//   started the keeper alone holds ("gone"). That program reads PROGRAM's
//   output while it lives. Once it is done with it (the run is over, or it
//   died: "gone" reaches its end), whatever still comes through those
//   pipes is read into nothing by a drain, until every writer is gone
//   (PROGRAM, what it started, the keeper and its finishing step): so
//   PROGRAM never blocks on a full pipe nor gets SIGPIPE once nobody else
//   reads, and nothing keeps what it writes. The drain is a third child (a
//   fork of the keeper, as the guard is), started only when it is needed:
//   by the keeper, which watches "gone" while it waits, as soon as that
//   reaches its end; else, when the keeper ends, only if something PROGRAM
//   started still holds the pipes (it then waits for "gone" itself). It
//   holds nothing else (none of the held descriptors), runs in a group of
//   its own, gets none of the signals the keeper forwards, and is waited
//   for by nobody: a job a hook left running that still writes keeps only
//   the drain.
// - With "--afterward N STEP [ARGUMENT...]" (N words) in front, STEP runs
//   once PROGRAM has ended, with PROGRAM's exit status after its arguments,
//   the held descriptors still held (and handed to STEP too): a write's
//   last step on disk runs there even when the program that started the
//   keeper is gone. STEP runs in a group of its own and gets no signal the
//   keeper is sent: a stop of the run once PROGRAM has ended (and the
//   SIGKILL that may follow it on the keeper's group) never cuts it short.
//
// The waits here without a time limit are listed, with their reasons, with
// the program's own (Sources/TarvSystem/Process/ChildProcess.hpp).
//
// It uses nothing but the C library and the rule of whether a process is
// still there, which it shares with the program (compiled in, with nothing
// else: TarvCore/Files/ProcessPresence): one of these starts for every
// writing git, so it must start fast (two forks and two pipes, and no other
// program: the drain, seldom needed, is a fork of its own).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#include "TarvCore/Files/ProcessPresence.hpp"

namespace {

namespace presence = tarv::core::ProcessPresence;

constexpr int forwarded[] = {SIGTERM, SIGINT, SIGHUP};
// The most descriptors a keeper holds (a turn and a few marks).
constexpr int maxHeld = 64;
// How long what is left of a stopped git's group has between the signal
// and SIGKILL (as long as the program that runs the keeper gives).
constexpr long graceMilliseconds = 2000;
// How often an ending group is looked at: at first, then once it has
// taken a while.
constexpr long lookMilliseconds = 5;
constexpr long slowLookMilliseconds = 50;

// PROGRAM's id, which is also its group's; the signal forwarded last.
volatile sig_atomic_t program = 0;
volatile sig_atomic_t stoppedBy = 0;

extern "C" void forward(int signal) {
    stoppedBy = signal;
    if (program > 0) ::kill(-program, signal);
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

// Sends this process's own process descriptor, with its id as the message,
// on the socket `report` (nothing when either is missing).
void reportSelf(int report) {
#ifdef SYS_pidfd_open
    const pid_t pid = ::getpid();
    const int self = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (self < 0) return;
    iovec data{const_cast<pid_t*>(&pid), sizeof pid};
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

// One byte from `fd`; 0 at its end or on an error.
char readByte(int fd) {
    char byte = 0;
    ssize_t n = 0;
    while ((n = ::read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 ? byte : 0;
}

void writeByte(int fd, char byte) {
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

// The descriptors of "--drain": the read ends of PROGRAM's output pipes,
// and the end that tells of the program that started the keeper being done
// with them ("gone"); and whether the drain was started.
struct Drain {
    int out = -1;
    int err = -1;
    int gone = -1;
    bool started = false;

    // Whether the keeper still watches "gone" for the drain's sake.
    bool watched() const { return gone >= 0 && !started; }
};
Drain output;

[[noreturn]] void drain();

// In a child that is not the drain: no descriptor of it, nothing watched.
void forgetDrain() {
    if (output.watched()) {
        for (const int fd : {output.out, output.err, output.gone}) ::close(fd);
    }
    output = Drain{};
}

// Starts the drain, once (see the top of this file); the keeper keeps none
// of its descriptors from then on. The signals the keeper forwards are held
// back until the drain has stood aside, so that it never forwards one.
void startDrain() {
    if (!output.watched()) return;
    output.started = true;
    const sigset_t set = forwardedSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &set, &previous);
    if (::fork() == 0) drain();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    for (const int fd : {output.out, output.err, output.gone}) ::close(fd);
}

// Now on the monotonic clock, in milliseconds.
long now() {
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec * 1000 + time.tv_nsec / 1000000;
}

void sleepFor(long milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Waits until `process` (a process descriptor; -1 for none, with a limit)
// is readable, its process having ended, or `limit` milliseconds have
// passed (-1: no limit), while it watches "gone" (see Drain): the drain
// starts as soon as that reaches its end. Whether `process` became
// readable; false at once when it cannot be watched (the drain then starts
// at once too, and a wait without a process is a plain one).
bool awaitReadable(int process, long limit) {
    const long until = limit < 0 ? -1 : now() + limit;
    for (;;) {
        pollfd entries[2];
        nfds_t count = 0;
        if (process >= 0) entries[count++] = {process, POLLIN, 0};
        const bool watching = output.watched();
        if (watching) entries[count++] = {output.gone, POLLIN, 0};
        const long left = until < 0 ? -1 : until > now() ? until - now() : 0;
        const int ready = ::poll(entries, count, static_cast<int>(left < INT_MAX ? left : INT_MAX));
        if (ready < 0 && errno != EINTR) {
            startDrain();
            if (process < 0) sleepFor(left);
            return false;
        }
        if (ready > 0 && process >= 0 && entries[0].revents != 0) return true;
        if (ready > 0 && watching && entries[count - 1].revents != 0) startDrain();
        if (until >= 0 && now() >= until) return false;
    }
}

// Whether the process /proc/`name` is a live member of the group `group`
// that signals reach (see ProcessPresence): alive while any of its threads
// is (a helper whose main thread ended lives on in the others), while one
// whose every thread has ended holds nothing and can be neither ended nor
// waited for here (its parent alone can reap it, and where process 1 does
// not reap orphans it stays for good), and one this user may not signal
// (another user's, a set-user-id program a hook started) cannot be ended
// from here either.
bool liveMember(const char* name, pid_t group) {
    pid_t pid = 0;
    const std::string_view digits(name);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc{} || end != digits.data() + digits.size() || pid <= 0) return false;
    return presence::of(pid, {.group = group}) == presence::Presence::there;
}

// One pass over /proc: whether no live member of the group `group` was
// seen (see `liveMember`).
bool noMemberSeen(pid_t group) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        if (liveMember(entry->d_name, group)) {
            empty = false;
            break;
        }
    }
    ::closedir(processes);
    return empty;
}

// Whether no live process that signals reach is left in the group `group`.
// The kernel's answer first, which costs one call and is certain: an empty
// group is empty. A group it says is there is looked at member by member,
// through /proc, and called empty only after two passes in a row saw no
// member: a pass goes through the ids in its own order, and a member may
// start a process under an id the pass has gone by (the ids start over once
// they reach their top) and end before the pass reaches it.
bool groupEmpty(pid_t group) {
    for (int pass = 0; pass < 2; ++pass) {
        if (::kill(-group, 0) != 0 && errno == ESRCH) return true;
        if (!noMemberSeen(group)) return false;
    }
    return true;
}

// Waits until the group is empty (see `groupEmpty`) or, with a limit,
// `limit` has passed; whether it is empty. The group is looked at often at
// first, then less often: a long wait reads /proc only now and then.
bool awaitEmpty(pid_t group, long limit) {
    long every = lookMilliseconds;
    for (long waited = 0; !groupEmpty(group); waited += every) {
        if (limit >= 0 && waited >= limit) return false;
        if (waited >= 100) every = slowLookMilliseconds;
        awaitReadable(-1, every);
    }
    return true;
}

// Ends every process of the group `group` and returns once none is left
// (see `groupEmpty`): `signal` (and SIGCONT, so that a stopped process gets
// to act on it), the grace, then SIGKILL, after which only a process in an
// uninterruptible system call is left: it may still write, so it is waited
// for without a limit (a wait listed with the others, see the top of this
// file). The group's id is PROGRAM's, which no new group can take while a
// process of it is left; once it is empty, the id is only reused after the
// system has gone through every other process id.
void endGroup(pid_t group, int signal) {
    if (::kill(-group, signal) != 0 && errno == ESRCH) return;
    ::kill(-group, SIGCONT);
    if (awaitEmpty(group, graceMilliseconds)) return;
    ::kill(-group, SIGKILL);
    awaitEmpty(group, -1);
}

// In a helper forked from the keeper (the guard, the drain): a group of
// its own, so that what signals the keeper's group (a stop, a time limit's
// SIGKILL) leaves it to its work; its standard streams on /dev/null, so
// that it holds no write end of PROGRAM's output; deaf to the signals the
// keeper forwards, and none blocked.
void standAside() {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd <= 2 && null >= 0; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
    for (const int signal : forwarded) ::signal(signal, SIG_IGN);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the guard: holds the descriptors below `watch` until the keeper ends
// or tells it to. The keeper writes a byte on `watch` once PROGRAM has
// ended and been reaped (and its group ended, after a stop); its end
// without that byte is its death, after which PROGRAM's group is ended.
// It stands aside (see `standAside`).
[[noreturn]] void guard(pid_t group, int watch) {
    forgetDrain();
    standAside();
    if (readByte(watch) != 'd') endGroup(group, SIGTERM);
    ::_exit(0);
}

// In the drain: waits until the program that started the keeper is done
// with PROGRAM's output (every writer of "gone" is gone: it never writes
// there), then reads both pipes into nothing until each reaches its end.
// Out of the keeper's group and deaf to what the keeper forwards, like
// the guard; it holds nothing but its three descriptors (which lie right
// above the report socket, the keeper's own pipes above them).
[[noreturn]] void drain() {
    ::close_range(3, static_cast<unsigned>(output.out) - 1, 0);
    ::close_range(static_cast<unsigned>(output.gone) + 1, UINT_MAX, 0);
    standAside();
    readByte(output.gone);
    static char scratch[16384];
    pollfd pipes[] = {{output.out, POLLIN, 0}, {output.err, POLLIN, 0}};
    for (int open = 2; open > 0;) {
        if (::poll(pipes, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& pipe : pipes) {
            if (pipe.fd < 0 || pipe.revents == 0) continue;
            const ssize_t n = ::read(pipe.fd, scratch, sizeof scratch);
            if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
            pipe.fd = -1;  // its end (or an error, taken as its end): poll skips it
            --open;
        }
    }
    ::_exit(0);
}

// In the child: waits for the keeper's go (the guard runs by then), then
// becomes PROGRAM, in a group of its own, with every descriptor but the
// standard three closed, every signal at its default action and none
// blocked.
[[noreturn]] void runProgram(pid_t keeper, int report, int go, char** arguments) {
    ::setpgid(0, 0);
    for (const int signal : forwarded) ::signal(signal, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The keeper died before the line above, or before it could start the
    // guard: PROGRAM must not start.
    if (::getppid() != keeper || readByte(go) != 'g') ::_exit(128 + SIGTERM);
    if (::fcntl(report, F_GETFD) >= 0) reportSelf(report);
    ::close_range(3, UINT_MAX, 0);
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

// Waits until the child `pid` has ended, without reaping it, watching
// "gone" meanwhile (see `awaitReadable`). Where no process descriptor can
// be had, the drain starts at once and the wait is a plain one.
void awaitEnd(pid_t pid) {
    int process = -1;
#ifdef SYS_pidfd_open
    process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
    if (process < 0) startDrain();
    if (process >= 0) {
        awaitReadable(process, -1);
        ::close(process);
    }
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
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
    if (afterward.count == 0) return;
    char code[16] = {};
    std::to_chars(code, code + sizeof code - 1, status);
    afterward.words[afterward.count] = code;
    afterward.words[afterward.count + 1] = nullptr;
    const pid_t step = ::fork();
    if (step < 0) return;
    if (step == 0) {
        // A group of its own: what signals the keeper's group (a stop of
        // the run, and its SIGKILL after the grace) never cuts the step
        // short once PROGRAM has done its part.
        ::setpgid(0, 0);
        for (const int signal : forwarded) ::signal(signal, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(afterward.words[0], afterward.words);
        ::_exit(127);
    }
    awaitEnd(step);
    int ended = 0;
    while (::waitpid(step, &ended, 0) < 0 && errno == EINTR) {
    }
}

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 127;
}

int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Once PROGRAM has ended (not reaped yet): ends what is left of its group
// when the keeper was asked to stop, and then takes its id from the
// handler, with the forwarded signals held back meanwhile, so that no
// signal goes to the group once PROGRAM is reaped. A stop that comes
// later is only noted: the finishing step is not signalled.
void forgetProgram(pid_t child) {
    const sigset_t set = forwardedSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &set, &previous);
    if (stoppedBy != 0) endGroup(child, stoppedBy);
    program = 0;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int cannotStart() {
    say("tarv-keeper: cannot start a process: ");
    say(std::strerror(errno));
    say("\n");
    return 127;
}

// Two pipes, close-on-exec, above `last`, the last descriptor of the
// keeper's numbering (the report socket, or the drain's last end), so that
// nothing of it moves: PROGRAM's go in `go`, the guard's watch in `watch`.
bool makePipes(int last, int go[2], int watch[2]) {
    int made[2][2];
    if (::pipe2(made[0], O_CLOEXEC) != 0) return false;
    if (::pipe2(made[1], O_CLOEXEC) != 0) return false;
    int* ends[] = {&go[0], &go[1], &watch[0], &watch[1]};
    const int* from[] = {&made[0][0], &made[0][1], &made[1][0], &made[1][1]};
    for (int i = 0; i < 4; ++i) {
        *ends[i] = ::fcntl(*from[i], F_DUPFD_CLOEXEC, last + 1);
        ::close(*from[i]);
        if (*ends[i] < 0) return false;
    }
    return true;
}

// Takes "--drain" from the front of the keeper's arguments, leaving `argv`
// as if it had not been there; whether it was there.
bool takeDrain(int& argc, char**& argv) {
    if (argc < 2 || std::string_view(argv[1]) != "--drain") return false;
    argv[1] = argv[0];
    ++argv;
    --argc;
    return true;
}

// When the keeper ends: its own ends of PROGRAM's output pipes go, and the
// drain starts only when something PROGRAM started still holds them (a
// pipe whose every writer is gone hangs up).
void settleDrain() {
    if (!output.watched()) return;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (null >= 0) ::dup2(null, fd);
    }
    pollfd pipes[] = {{output.out, POLLIN, 0}, {output.err, POLLIN, 0}};
    while (::poll(pipes, 2, 0) < 0 && errno == EINTR) {
    }
    if ((pipes[0].revents & POLLHUP) == 0 || (pipes[1].revents & POLLHUP) == 0) startDrain();
}

}  // namespace

int main(int argc, char** argv) {
    Afterward afterward;
    int held = -1;
    const bool drained = takeDrain(argc, argv);
    if (!takeAfterward(argc, argv, afterward)) argc = 0;
    if (argc >= 3) {
        const std::string_view count(argv[1]);
        const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), held);
        if (error != std::errc{} || end != count.data() + count.size()) held = -1;
    }
    if (held < 0 || held > maxHeld) {
        say("usage: tarv-keeper [--drain] [--afterward N STEP [ARGUMENT...]] COUNT PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    const int report = 3 + held;
    if (drained) {
        output = Drain{report + 1, report + 2, report + 3};
        // Neither PROGRAM nor the finishing step gets them.
        for (const int fd : {output.out, output.err, output.gone}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }

    // Blocked until PROGRAM's id is known to the handler (the keeper) or
    // the handlers are gone (the children): none is lost in between.
    const sigset_t set = forwardedSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &set, &previous);
    struct sigaction action {};
    action.sa_handler = forward;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : forwarded) ::sigaction(signal, &action, nullptr);

    int go[2];
    int watch[2];
    if (!makePipes(drained ? output.gone : report, go, watch)) return cannotStart();
    const pid_t keeper = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return cannotStart();
    if (child == 0) {
        // Only the keeper may hold the write ends: their end is its death.
        ::close(go[1]);
        ::close(watch[1]);
        runProgram(keeper, report, go[0], argv + 2);
    }
    // Here too, so that the group is there before the guard or a
    // forwarded signal is sent to it.
    ::setpgid(child, child);
    program = child;
    const pid_t guarding = ::fork();
    if (guarding == 0) {
        ::close(go[1]);
        ::close(watch[1]);
        ::close(report);
        guard(child, watch[0]);
    }
    if (guarding < 0) {
        const int status = cannotStart();
        ::close(go[1]);  // PROGRAM never starts
        reap(child);
        return status;
    }
    writeByte(go[1], 'g');
    ::close(go[1]);
    ::close(watch[0]);
    ::close(report);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);

    // PROGRAM's end, left unreaped: its id, and so its group's, stays its
    // own until it is reaped, so whatever signals the group meanwhile (the
    // handler, `endGroup`) never reaches another process's group.
    awaitEnd(child);
    forgetProgram(child);
    const int status = reap(child);
    const int result = status < 0 ? 127 : statusOf(status);
    // The group is known to be done with: the guard signals it no more
    // (its id may be another group's from now on), and ends.
    writeByte(watch[1], 'd');
    ::close(watch[1]);
    // The guard has nothing left to do: it is ended rather than waited for,
    // so that one that was stopped (SIGSTOP) never holds the write back.
    ::kill(guarding, SIGKILL);
    reap(guarding);
    // The step that finishes the write runs holding the turn, once nothing
    // of PROGRAM's group is left.
    runAfterward(afterward, result);
    settleDrain();
    return result;
}
