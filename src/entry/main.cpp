#include "entry/command_line.hpp"
#include "platform/console.hpp"

int main(int argc, char** argv) {
    tidewell::platform::harden_process();
    const auto arguments = tidewell::platform::command_line_arguments(argc, argv);
    if (arguments.empty()) {
        tidewell::platform::write_error("Tidewell failed to start: this build has no window yet\n");
        return 1;
    }
    tidewell::platform::attach_parent_console();
    return tidewell::run_command_line(arguments);
}
