// Process start-up and the console streams of the command line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

struct Argument {
    std::filesystem::path path;  // as the system passed it
    std::string text;            // the same as UTF-8, invalid parts replaced
};

// Start-up hardening that must happen before anything else is loaded.
void harden_process();

// The arguments after the program name.
std::vector<Argument> command_line_arguments(int argc, char** argv);

// Makes the parent's console the output for the command line.
void attach_parent_console();

// UTF-8 text to the error stream (unbuffered) or to standard output.
void write_error(std::string_view text);
void write_output(std::string_view text);

}  // namespace tidewell::platform
