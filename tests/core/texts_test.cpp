#include "core/texts.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

std::size_t placeholders(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++count;
    return count;
}

TEST(Texts, NoLinuxTextNamesWindowsThings) {
    for (const TextRow& row : TEXT_TABLE) {
        const std::string_view text = linux_text(row);
        for (const std::string_view word : {"Windows", "Explorer", "Recycle Bin", "this PC"}) {
            EXPECT_EQ(text.find(word), std::string_view::npos) << "row " << static_cast<int>(row.id) << ": " << text;
        }
    }
}

TEST(Texts, BothBuildsTakeTheSameValues) {
    for (const TextRow& row : TEXT_TABLE) {
        EXPECT_EQ(placeholders(row.windows), placeholders(linux_text(row))) << row.windows;
    }
}

TEST(Texts, ThisBuildSaysItsOwnColumn) {
    const TextRow& row = TEXT_TABLE[static_cast<std::size_t>(TextId::open_bin)];
#ifdef _WIN32
    EXPECT_EQ(tr(TextId::open_bin), "Open Recycle Bin");
#else
    EXPECT_EQ(tr(TextId::open_bin), "Open Trash");
#endif
    EXPECT_EQ(row.windows, "Open Recycle Bin");
    EXPECT_EQ(tr(TextId::scan), "Scan") << "a shared text is the same on both";
}

TEST(Texts, FillPutsTheValuesInOrder) {
    EXPECT_EQ(fill(TextId::review_subtitle, {"2 files", "3 KiB"}), "2 files · 3 KiB in total. Check every path below.");
    EXPECT_EQ(fill(TextId::scan_path, {"{}"}), "Scan {}") << "a value is not searched again";
    EXPECT_EQ(fill(TextId::scan, {"ignored"}), "Scan");
    EXPECT_EQ(labelled(TextId::cancel, "review"), "Cancel##review");
}

}  // namespace
}  // namespace tidewell
