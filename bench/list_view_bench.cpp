// Times the file lists without a window: the view computation (filter and
// stable sort) for each column and direction, and whole frames of the
// Temporary files tab drawn headless, at 1,000 and 10,000 rows.
//
//   tidewell_list_bench [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "core/text.hpp"
#include "imgui.h"
#include "support/headless_imgui.hpp"
#include "support/null_services.hpp"
#include "ui/app/app.hpp"
#include "ui/lists/list_view.hpp"

namespace {

using namespace tidewell;
using bench::median_ms;

// Mixed-case names, some of them not ASCII, in a few folders of realistic depth.
FileEntry make_entry(std::mt19937_64& random, std::size_t i, bool temporary) {
    // The stems mix letter case, and some hold bytes beyond ASCII, so name sorting and the filter
    // meet non-ASCII text.
    static const char* stems[] = {"Report", "photo_IMG", "Vid\xC3\xA9o", "\xC3\x89T\xC3\x89-notes", "archive",
                                  "Backup", "setup", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "cache", "Mañana"};
    static const char* folders[] = {"/home/user/Downloads", "/home/user/Documents/Work/2024",
                                    "/home/user/.cache/app/blobs", "/tmp/build-artifacts/objects"};
    static const char* extensions[] = {".tmp", ".log", ".iso", ".JPG", ".bin", ".dat"};
    FileEntry e;
    // A name is folder, stem, "_", index, then extension, so the index makes every name in a list
    // distinct.
    e.path = path_from_utf8(std::string(folders[random() % 4]) + "/" + stems[random() % 10] + "_" +
                            std::to_string(i) + extensions[random() % 6]);
    e.bytes = random() % 4'000'000'000ULL;
    // About one entry in ten keeps the default modified value, so sorting by that column meets
    // entries without a set time.
    if (random() % 10 != 0) e.modified = 133'000'000'000'000'000ULL + random() % 10'000'000'000'000ULL;
    e.temporary = temporary;
    e.can_recycle = random() % 7 != 0;
    return e;
}

ScanReport make_report(std::size_t temporary_files) {
    // The fixed seed makes each call build the same entries. Temporary files are drawn first, so
    // their count shifts the largest files that follow.
    std::mt19937_64 random(42);
    ScanReport report;
    report.root = "/home/user";
    for (std::size_t i = 0; i < temporary_files; ++i) report.temporary_files.push_back(make_entry(random, i, true));
    for (std::size_t i = 0; i < 3000; ++i) report.largest_files.push_back(make_entry(random, i, false));
    std::sort(report.largest_files.begin(), report.largest_files.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.bytes > b.bytes; });
    return report;
}


// Twelve timings in all: two filters, three columns and two directions.
void time_views(const ScanReport& report, int repeats) {
    std::printf("view computation, Temporary files (%zu rows), median of %d:\n", report.temporary_files.size(),
                repeats);
    const char* columns[] = {"size", "name", "modified"};
    for (const char* filter : {"", "report"}) {
        for (unsigned column = 0; column < 3; ++column) {
            for (const bool descending : {true, false}) {
                std::size_t shown = 0;
                const double ms = median_ms(repeats, [&] {
                    // The column is passed by its index into the names above. The shown count is
                    // taken from the last repeat.
                    shown = compute_rows(report, Tab::TemporaryFiles, filter_needle(filter), column, descending).size();
                });
                std::printf("  %-9s %-10s filter '%s': %7.3f ms (%zu shown)\n", columns[column],
                            descending ? "descending" : "ascending", filter, ms, shown);
            }
        }
    }
}

double time_frames(std::size_t rows, int repeats) {
    // The app gets no working services and an empty font set; only the list tab's layout and
    // drawing are exercised.
    App app(std::make_unique<testing::NullServices>(), FontSet{});
    ViewState views;
    app.report = make_report(rows);
    app.report_generation = 1;
    app.tab = Tab::TemporaryFiles;
    // Some selected files, so the selection bar and its totals are part of the frame.
    if (std::getenv("NOSEL") == nullptr) for (std::size_t i = 0; i < rows; i += 50) app.selection.insert(app.report->temporary_files[i].path);
    // One full frame: start, build the app's UI, then render the draw data.
    const auto frame = [&] {
        ImGui::NewFrame();
        app.update(platform::FrameInput{}, views);
        ImGui::Render();
    };
    frame();  // the view is computed once, outside the timing
    return median_ms(repeats, frame);
}

}  // namespace

int main(int argc, char** argv) {
    // The default of 21 is odd, so median_ms returns the true middle time, index 10 of the sorted
    // 21.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    testing::create_headless_context();

    time_views(make_report(10000), repeats);
    const double small = time_frames(1000, repeats);
    const double large = time_frames(10000, repeats);
    std::printf("frame, Temporary files tab, 1,000 rows:  %7.3f ms\n", small);
    // The ratio of the two medians; for example, 2.0 ms over 0.5 ms prints 4.00.
    std::printf("frame, Temporary files tab, 10,000 rows: %7.3f ms (%.2f x the 1,000-row frame)\n", large,
                large / small);
    ImGui::DestroyContext();
    return 0;
}
