#pragma once

// A child process on a pseudo-terminal of its own, for tests of terminal
// code against a real terminal device: the test reads everything the child
// writes to the terminal byte for byte, types into it, resizes it, and
// watches the child stop, continue and end. Nothing it started outlives it:
// at the end the child's session (its id is the child's) is killed group by
// group until nothing of it is left.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::testing {

class PtyProcess {
public:
    // Runs `body` in a forked child whose standard input, output and error
    // are the new terminal; the child exits with what `body` returns. `body`
    // may write lines to its `report` descriptor for the test to read.
    static PtyProcess run(const std::function<int(int report)>& body, unsigned short columns = 80,
                          unsigned short rows = 24);
    // Runs an executable on a new terminal.
    static PtyProcess spawn(const std::vector<std::string>& argv, unsigned short columns = 80,
                            unsigned short rows = 24);

    PtyProcess(PtyProcess&& other) noexcept;
    PtyProcess& operator=(PtyProcess&&) = delete;
    ~PtyProcess();

    pid_t pid() const { return pid_; }
    int master() const { return master_; }

    // Types bytes into the terminal.
    void write(std::string_view bytes);

    // The waits below without a limit wait as long as it takes: a hang is
    // the test's own timeout to catch, and a wait that has gone on for a
    // minute says once on standard error what it has seen, so that the
    // timeout's output shows where the test stood. A limit is for a test
    // that checks that something did not come.

    // Reads the terminal's output until `done` holds for everything read so
    // far (since the last `clearOutput`); false when the limit passed or the
    // child's side of the terminal was closed first.
    bool readUntil(const std::function<bool(const std::string&)>& done,
                   std::optional<std::chrono::milliseconds> limit = std::nullopt);
    bool readUntilContains(std::string_view text, std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // Reads whatever arrives during `duration`.
    void readFor(std::chrono::milliseconds duration);
    // Reads until the child's side of the terminal is closed: once the child
    // has ended, everything it wrote.
    void readToEnd();
    const std::string& output() const { return output_; }
    void clearOutput() { output_.clear(); }

    // The next line the body reported (the terminal is kept drained
    // meanwhile); none when the limit passed or the body can report no more.
    std::optional<std::string> nextReport(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // Waits for a reported line equal to `line`, collecting the others.
    bool waitForReport(std::string_view line, std::optional<std::chrono::milliseconds> limit = std::nullopt);
    const std::vector<std::string>& reports() const { return reports_; }

    // The child's next change of state as a waitpid status: its end, or with
    // `stops` also a stop. None only when there is no child to wait for.
    std::optional<int> wait(bool stops = false);

    // The terminal's current attributes, as the child's side sees them.
    termios attributes() const;
    void resize(unsigned short columns, unsigned short rows);
    // Closes the test's side of the terminal: the child's reads then fail.
    void hangUp();

private:
    PtyProcess() = default;
    // Waits up to `timeoutMs` for the terminal or the report pipe to have
    // something, and takes what each has.
    void pump(int timeoutMs);
    // Says once on standard error what a wait without a limit, begun at
    // `start`, has seen when it has gone on for a minute.
    void noteLongWait(const char* what, std::chrono::steady_clock::time_point start, bool& noted) const;

    pid_t pid_ = -1;
    int master_ = -1;
    int reportRead_ = -1;
    bool reaped_ = false;
    // The child's side of the terminal is closed: nothing more will come.
    bool terminalEnded_ = false;
    bool reportsEnded_ = false;
    std::string output_;
    std::string reportBuffer_;
    std::vector<std::string> reports_;
    std::size_t reportCursor_ = 0;
};

// Writes one line to a report descriptor (from the child).
void report(int fd, std::string_view line);

}  // namespace tarv::testing
