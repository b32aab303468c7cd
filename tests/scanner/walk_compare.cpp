// Walks and scans one folder with both walk modes and compares: the item
// sequences must be identical, and so must the reports apart from the
// elapsed time. Exit 0 when they are, 1 with the first difference.
//
//   tidewell_walk_compare FOLDER
#include <cstdio>

#include "support/walk_record.hpp"

int main(int argc, char** argv) {
    using namespace tidewell;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto single = testing::record_walk(root, WalkMode::single_thread);
    const auto ahead = testing::record_walk(root, WalkMode::read_ahead);
    if (const long i = testing::first_difference(single, ahead); i >= 0) {
        const auto at = [&](const auto& items) {
            return static_cast<std::size_t>(i) < items.size() ? testing::describe(items[static_cast<std::size_t>(i)])
                                                               : std::string("(end)");
        };
        std::printf("item %ld differs:\n  single thread: %s\n  read-ahead:    %s\n", i, at(single).c_str(),
                    at(ahead).c_str());
        return 1;
    }
    std::size_t errors = 0;
    for (const auto& item : single) errors += item.is_error;
    if (testing::report_without_seconds(root, WalkMode::single_thread) !=
        testing::report_without_seconds(root, WalkMode::read_ahead)) {
        std::printf("the reports differ\n");
        return 1;
    }
    std::printf("%zu items, %zu errors, identical\n", single.size(), errors);
    return 0;
}
