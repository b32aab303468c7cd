// Times comparing a scan with a saved report: two reports of 20,000 folders
// (a folder map of every depth) and 3,000 largest files each are written as
// JSON files, then read back and compared, as `--compare` does. Prints the
// time of each step (best of the runs) and the peak resident memory.
//
//   tidewell_compare_bench [FOLDERS] [RUNS]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "core/text.hpp"
#include "scanner/json_report.hpp"
#include "scanner/report_compare.hpp"
#include "scanner/report_reader.hpp"
#include "support/report_with_map.hpp"

namespace {

using namespace tidewell;
using Clock = std::chrono::steady_clock;

// A tree of `folders` folders four levels deep under /home/user, with the
// sizes of one week: `seed` varies them.
ScanReport make_report(std::size_t folders, std::uint64_t seed) {
    // Both reports come from this function with seeds 1 and 2; folder paths depend only on the
    // index, so the two reports name the same folders and differ in their sizes and counts.
    std::mt19937_64 random(seed);
    ScanReport report;
    report.root = "/home/user";
    report.scanned_at = file_time_now();
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < folders; ++i) {
        // Every path is distinct through its build suffix. For example, i = 745 gives
        // "/home/user/projects-25/module-45/build-745", since 745 % 40 = 25 and 745 % 700 = 45.
        const std::string path = "/home/user/projects-" + std::to_string(i % 40) + "/module-" +
                                 std::to_string(i % 700) + "/build-" + std::to_string(i);
        // From 1,000,000 up to 5,000,999,999 bytes, because the remainder ranges from 0 to
        // 4,999,999,999.
        const std::uint64_t bytes = 1'000'000 + random() % 5'000'000'000ULL;
        report.folder_map.push_back(FolderEntry{path_from_utf8(path), bytes, 1 + random() % 5000});
        total += bytes;
    }
    // Each of the 40 top folders gets a fiftieth of the total, so together they hold four fifths
    // of it.
    for (std::size_t i = 0; i < 40; ++i) {
        report.folders.push_back(FolderEntry{path_from_utf8("/home/user/projects-" + std::to_string(i)), total / 50, 10});
    }
    // The random part of each name changes with the seed, so most largest-file paths differ
    // between the two reports.
    for (std::size_t i = 0; i < LARGEST_FILES_LIMIT; ++i) {
        FileEntry file;
        file.path = path_from_utf8("/home/user/projects-" + std::to_string(i % 40) + "/big-" +
                                   std::to_string(random() % 4000) + "-" + std::to_string(i) + ".bin");
        file.bytes = 1'000 + random() % 100'000'000;
        report.largest_files.push_back(file);
    }
    report.totals.logical_bytes = total;
    // With the default of 20,000 folders, this is 50,000,000 files.
    report.totals.files_scanned = folders * 2500;
    // Largest first. The stable sort keeps equal sizes in generated order, so a given seed always
    // yields the same folder map.
    std::stable_sort(report.folder_map.begin(), report.folder_map.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; });
    return report;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time, which a busy machine does not inflate as it does
// the wall-clock time.
double cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric FOLDERS parses as 0. With RUNS of zero or less, the loop never runs and every
    // printed time stays at 1e9.
    const std::size_t folders = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // The process id in the name keeps simultaneous runs from writing into the same folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tidewell-compare-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto before_file = folder / "before.json", after_file = folder / "after.json";
    {
        const ScanReport before = make_report(folders, 1), after = make_report(folders, 2);
        std::FILE* out = std::fopen(before_file.c_str(), "w");
        const std::string b = testing::render_with_folder_map(before), a = testing::render_with_folder_map(after);
        std::fwrite(b.data(), 1, b.size(), out);
        std::fclose(out);
        out = std::fopen(after_file.c_str(), "w");
        std::fwrite(a.data(), 1, a.size(), out);
        std::fclose(out);
        std::printf("reports: %zu folders each, %zu and %zu bytes of JSON\n", folders, b.size(), a.size());
    }
    // Each best starts high, so the first run's value always replaces it.
    double best_read = 1e9, best_compare = 1e9, best_total = 1e9;
    double cpu_read = 1e9, cpu_compare = 1e9;
    std::size_t changed = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const double cpu_start = cpu_ms();
        const auto before = read_report(before_file);
        const auto after = read_report(after_file);
        // Wall time for reading and parsing both files; every run reads them from disk again.
        const double read = ms_since(start);
        const double cpu_after_read = cpu_ms();
        // The error printed is from the first report that failed to read.
        if (!before || !after) {
            std::fprintf(stderr, "read failed: %s\n", (!before ? before.error() : after.error()).c_str());
            return 1;
        }
        const auto compare_start = Clock::now();
        const ReportChanges changes = compare_reports(before->report, after->report);
        const double compare = ms_since(compare_start);
        // Each minimum is taken on its own, so the best read and the best compare may come from
        // different runs. Likewise, best_total need not equal their sum.
        cpu_read = std::min(cpu_read, cpu_after_read - cpu_start);
        cpu_compare = std::min(cpu_compare, cpu_ms() - cpu_after_read);
        // The inputs are the same on every run, so this count is the same whichever run sets it.
        changed = changes.folders.size();
        best_read = std::min(best_read, read);
        best_compare = std::min(best_compare, compare);
        // The total also covers the failure check and the time between the two measured steps.
        best_total = std::min(best_total, ms_since(start));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("read both: %.1f ms, compare: %.1f ms, together: %.1f ms (best of %d); %zu folders compared\n",
                best_read, best_compare, best_total, runs, changed);
    std::printf("CPU time: read both %.1f ms, compare %.1f ms\n", cpu_read, cpu_compare);
    // On Linux, ru_maxrss is in kibibytes, hence the division by 1024. The peak includes building
    // and rendering the reports, not only the timed runs.
    std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::filesystem::remove_all(folder);
    return 0;
}
