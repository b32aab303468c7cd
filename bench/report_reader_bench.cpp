// Reads one saved report and prints the time and the peak resident memory,
// for the reader's bound. The reports are made here:
//   tidewell_report_reader_bench wide FILE   a report past any bound on the
//                                            file's size (57 MB): 130,000
//                                            folders with long names directly
//                                            inside the root and 3,000 files
//                                            1,024 folders deep
//   tidewell_report_reader_bench deep FILE   a hostile 30 MB file: 1,000 paths
//                                            each 15,000 names deep
//   tidewell_report_reader_bench many FILE   a hostile 30 MB file: 750,000
//                                            top folders with the shortest
//                                            entries
//   tidewell_report_reader_bench read FILE   read FILE only
// Run each in its own process: the peak is the process's.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/json.hpp"
#include "scanner/json_report.hpp"
#include "scanner/report_reader.hpp"
#include "support/widest_report.hpp"

namespace {

using namespace tidewell;

void make_wide(const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary) << render_report(testing::widest_report());
}

void make_deep(const std::filesystem::path& file) {
    std::string out;
    JsonWriter json(out);
    json.begin_object();
    json.member("cancelled", false);
    json.member("files_scanned", std::uint64_t{1000});
    json.key("folders");
    json.begin_array();
    std::string deep = "/r";
    for (int level = 0; level < 15'000; ++level) deep += "/a";
    for (int i = 0; i < 1000; ++i) {
        json.begin_object();
        json.member("bytes", std::uint64_t{0});
        json.member("files", std::uint64_t{0});
        json.member("path", std::string_view(deep + "/" + std::to_string(i)));
        json.end_object();
    }
    json.end_array();
    json.key("largest_files");
    json.begin_array();
    json.end_array();
    json.member("logical_bytes", std::uint64_t{0});
    json.member("notes", "");
    json.member("root", "/r");
    json.member("seconds", 0.0);
    json.member("skipped_entries", std::uint64_t{0});
    json.key("temporary_files");
    json.begin_array();
    json.end_array();
    json.end_object();
    std::ofstream(file, std::ios::binary) << out;
}

void make_many(const std::filesystem::path& file) {
    std::string folders;
    std::size_t count = 0;
    while (folders.size() < 30'000'000) {
        folders += std::string(count == 0 ? "" : ",") + "{\"bytes\":0,\"files\":0,\"path\":\"/r/" + std::to_string(count) + "\"}";
        ++count;
    }
    std::ofstream(file, std::ios::binary)
        << "{\"cancelled\":false,\"files_scanned\":0,\"folders\":[" << folders
        << "],\"largest_files\":[],\"logical_bytes\":0,\"notes\":\"\",\"root\":\"/r\",\"seconds\":0.0,"
           "\"skipped_entries\":0,\"temporary_files\":[]}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s wide|deep|many|read FILE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path file = argv[2];
    if (mode == "wide") make_wide(file);
    if (mode == "deep") make_deep(file);
    if (mode == "many") make_many(file);
    if (mode != "read") return 0;
    const auto start = std::chrono::steady_clock::now();
    const auto read = read_report(file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %.0f MB, %s in %.2f s, peak RSS %ld KiB\n", file.filename().string().c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6,
                read ? "read" : ("refused (" + read.error() + ")").c_str(), seconds, usage.ru_maxrss);
    return read ? 0 : 1;
}
