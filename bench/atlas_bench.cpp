// Measures the font atlas for a report of 13,000 names in mixed scripts
// (Latin, Cyrillic, Greek, Chinese, Japanese, Korean, Arabic, Hebrew,
// Devanagari, emoji): the characters collected and the time to collect them,
// then the atlas rebuild time and size at several scales, with the faces
// this machine has.
//
//   tidewell_atlas_bench [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "bench_timing.hpp"
#include "core/text.hpp"
#include "imgui.h"
#include "support/headless_imgui.hpp"
#include "ui/text/report_characters.hpp"
#include "ui/widgets/style.hpp"

namespace {

using namespace tidewell;
using bench::median_ms;

struct Script {
    const char* name;
    char32_t first;
    char32_t last;
};

// Blocks names are drawn from; Chinese draws from the common ideographs, so
// a few thousand distinct ones appear, as in a real collection of documents.
constexpr Script SCRIPTS[] = {
    {"Latin", U'a', U'z'},           {"Cyrillic", 0x0410, 0x044F}, {"Greek", 0x0391, 0x03C9},
    {"Chinese", 0x4E00, 0x5DFF},     {"Japanese", 0x3041, 0x30FA}, {"Korean", 0xAC00, 0xAFFF},
    {"Arabic", 0x0621, 0x064A},      {"Hebrew", 0x05D0, 0x05EA},   {"Devanagari", 0x0905, 0x0939},
    {"emoji", 0x1F600, 0x1F64F},
};

void append_utf8(std::string& out, char32_t c) {
    utf8proc_uint8_t bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes));
}

std::string random_name(std::mt19937_64& random) {
    const Script& script = SCRIPTS[random() % std::size(SCRIPTS)];
    std::string name;
    const int length = 3 + static_cast<int>(random() % 10);
    // Common characters more often than rare ones.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < length; ++i) {
        const double skew = unit(random) * unit(random);
        append_utf8(name, script.first + static_cast<char32_t>(skew * (script.last - script.first + 1)));
    }
    return name + "_" + std::to_string(random() % 100) + ".dat";
}

ScanReport make_report() {
    std::mt19937_64 random(7);
    ScanReport report;
    report.root = "/home/user";
    const auto entry = [&] {
        FileEntry file;
        file.path = path_from_utf8("/home/user/" + random_name(random) + "/" + random_name(random));
        file.bytes = random() % 4'000'000'000ULL;
        return file;
    };
    for (int i = 0; i < 3000; ++i) report.largest_files.push_back(entry());
    for (int i = 0; i < 10000; ++i) report.temporary_files.push_back(entry());
    for (int i = 0; i < 200; ++i) report.folders.push_back(FolderEntry{path_from_utf8("/home/user/" + random_name(random)), 0, 0});
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    testing::create_headless_context();
    const ScanReport report = make_report();

    std::vector<char32_t> characters;
    const double collect = median_ms(repeats, [&] {
        characters = window_characters(&report, report.root, {}, MAX_NAME_CHARACTERS);
    });
    const std::vector<char32_t> all = window_characters(&report, report.root, {}, 1'000'000);
    std::printf("13,200 names: %zu distinct characters beyond the fixed set, %zu kept (bound %zu); collected in %.2f ms\n",
                all.size(), characters.size(), MAX_NAME_CHARACTERS, collect);

    const platform::FontFiles files = platform::find_font_files();
    std::printf("%-6s %-9s %-12s %-10s %-12s %-12s %s\n", "scale", "glyphs", "atlas", "baked", "alpha8", "RGBA32",
                "rebuild (median)");
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        for (const bool with_names : {false, true}) {
            FontSet set(files, platform::find_fallback_faces);
            if (with_names) set.need_characters(characters);
            const double ms = median_ms(repeats, [&] { set.build(scale); });
            const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
            int glyphs = 0;
            for (const ImFont* font : atlas.Fonts) glyphs += font->Glyphs.Size;
            const double pixels = static_cast<double>(atlas.TexWidth) * atlas.TexHeight;
            std::printf("%-6.1f %-9d %5dx%-6d %-10zu %7.1f MiB %7.1f MiB %8.1f ms%s\n", scale, glyphs, atlas.TexWidth,
                        atlas.TexHeight, set.baked_characters().size(), pixels / 1048576.0, pixels * 4 / 1048576.0, ms,
                        with_names ? "" : "  (fixed set only)");
        }
    }
    ImGui::DestroyContext();
    return 0;
}
