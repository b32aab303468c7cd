// Moving files to the Trash: Tidewell's cleanup beside trash-put, on the
// same file system and into the same home Trash, the two alternated round
// by round. Each round makes COUNT fresh small files in folders of 100
// (not timed), syncs the system so that neither side pays for the other's
// writes, then times the move of all of them: Tidewell's recycle_files in
// this process, trash-put as one run with every path as an argument.
//
//   tidewell_trash_bench COUNT RUNS WORK_FOLDER
//
// WORK_FOLDER is emptied and used as HOME (the Trash is then
// WORK_FOLDER/.local/share/Trash); it must be on the file system to measure.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "cleanup/cleanup_fixture.hpp"
#include "cleanup/recycle_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tidewell;
using tidewell::testing::entry_for;

std::vector<fs::path> make_files(const fs::path& root, int count) {
    std::vector<fs::path> paths;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = root / ("d" + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        paths.push_back(folder / ("file " + std::to_string(i) + ".txt"));
        std::ofstream(paths.back()) << "contents of file " << i << '\n';
    }
    ::sync();
    return paths;
}

bool run_trash_put(const std::vector<fs::path>& paths) {
    std::vector<std::string> args{"trash-put", "--"};
    for (const fs::path& path : paths) args.push_back(path.native());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void empty_trash(const fs::path& home) {
    fs::remove_all(home / ".local/share/Trash/files");
    fs::remove_all(home / ".local/share/Trash/info");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COUNT RUNS WORK_FOLDER\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const int runs = std::atoi(argv[2]);
    const fs::path work = fs::absolute(argv[3]);
    fs::remove_all(work);
    fs::create_directories(work / "home");
    ::setenv("HOME", (work / "home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const fs::path data = work / "data";

    int failures = 0;
    const auto round = [&](bool ours) {
        fs::remove_all(data);
        empty_trash(work / "home");
        const std::vector<fs::path> paths = make_files(data, count);
        std::vector<FileEntry> entries;
        for (const fs::path& path : paths) entries.push_back(entry_for(path));
        ::sync();
        return bench::median_ms(1, [&] {
            if (ours) {
                const RecycleOutcome outcome = recycle_files(data, entries);
                if (outcome.moved.size() != entries.size()) ++failures;
            } else if (!run_trash_put(paths)) {
                ++failures;
            }
        });
    };
    std::vector<double> tidewell_ms;
    std::vector<double> trash_put_ms;
    for (int i = 0; i < runs; ++i) {
        tidewell_ms.push_back(round(true));
        trash_put_ms.push_back(round(false));
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    std::printf("%d files, median of %d: tidewell %.0f ms, trash-put %.0f ms\n", count, runs, median(tidewell_ms),
                median(trash_put_ms));
    fs::remove_all(work);
    if (failures != 0) {
        std::fprintf(stderr, "%d rounds did not move every file\n", failures);
        return 1;
    }
    return 0;
}
