// Runs one child the way the program runs a git that writes (a child that
// must outlive its caller), for tests that kill this process half-way and
// then look at what the child did.
//
//   tarv_outliving_run INPUT_BYTES PROGRAM [ARGUMENTS...]
//
// The child gets INPUT_BYTES bytes ("0123456789" over and over) on its
// standard input when INPUT_BYTES is above zero. Exits with the child's exit
// code once it has ended, 70 when it could not be run.

#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    // As the program itself does at start.
    ::signal(SIGPIPE, SIG_IGN);
    tarv::core::ProcessSpec spec;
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
