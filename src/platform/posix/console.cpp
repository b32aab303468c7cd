/*
 * Gives the command line as paths with lossy UTF-8 text beside them, and writes text to stderr or
 * stdout, flushing after each write so nothing waits in a buffer; the other two calls do nothing
 * here.
 */
#include "platform/console.hpp"

#include <cstdio>

#include "core/text.hpp"

namespace tidewell::platform {

void harden_process() {}

std::vector<Argument> command_line_arguments(int argc, char** argv) {
    std::vector<Argument> arguments;
    // Starting at 1 skips the program's own name, and each argument keeps its raw bytes as a path.
    for (int i = 1; i < argc; ++i) arguments.push_back({std::filesystem::path(argv[i]), lossy_utf8(argv[i])});
    return arguments;
}

void attach_parent_console() {}

void write_error(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void write_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace tidewell::platform
