// Runs one child the way the program runs a git that writes (a child that
// must outlive its caller), for tests that kill this process half-way and
// then look at what the child did.
//
//   tarv_outliving_run [--hold FILE] INPUT_BYTES PROGRAM [ARGUMENTS...]
//
// The child gets INPUT_BYTES bytes ("0123456789" over and over) on its
// standard input when INPUT_BYTES is above zero. With --hold, FILE (made
// when missing) is opened and its keeper holds it, as a write's keeper
// holds the repository's write turn. Exits with the child's exit code once
// it has ended, 70 when it could not be run.

#include <fcntl.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

int main(int argc, char** argv) {
    tarv::core::ProcessSpec spec;
    if (argc >= 3 && std::string_view(argv[1]) == "--hold") {
        const int held = ::open(argv[2], O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (held < 0) return 70;
        spec.inheritedDescriptors = {held};
        spec.keeperHoldsDescriptors = true;
        argv += 2;
        argc -= 2;
    }
    if (argc < 3) return 64;
    // As the program itself does at start.
    ::signal(SIGPIPE, SIG_IGN);
    spec.executable = argv[2];
    for (int i = 3; i < argc; ++i) spec.arguments.emplace_back(argv[i]);
    spec.outlivesCaller = true;
    if (const long size = std::strtol(argv[1], nullptr, 10); size > 0) {
        tarv::core::Bytes input(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>('0' + i % 10);
        spec.stdin = std::move(input);
    }
    try {
        return tarv::system::PosixProcessRunner().run(spec, {}).exitCode;
    } catch (const std::exception&) {
        return 70;
    }
}
