/*
 * Hardens the process first, then opens the window when no arguments were given, else runs the
 * command line.
 */
#include "entry/command_line.hpp"
#include "platform/console.hpp"
#include "ui/desktop/window_launch.hpp"

int main(int argc, char** argv) {
    tidewell::platform::harden_process();
    const auto arguments = tidewell::platform::command_line_arguments(argc, argv);
    if (arguments.empty()) return tidewell::launch_window();
    // Only the command-line path attaches the parent's console; the window path returns before it.
    tidewell::platform::attach_parent_console();
    return tidewell::run_command_line(arguments);
}
