/*
 * Checks the shared table of user-facing texts, where each row holds a Windows text and a Linux
 * text and `tr` returns the column of the running build. Two local helpers do the checking:
 * `placeholders` counts "{}" slots and `says` looks for a phrase as whole words in any case. With
 * them the tests check that no Linux text names Windows things and that both columns take the same
 * number of values. They also check how `fill` puts values into a text and how `labelled` adds a
 * suffix.
 */
#include "core/texts.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// Counts non-overlapping "{}" pairs by resuming the search two bytes past each match, so "{}{}"
// gives 2 and "{{}}" gives 1.
std::size_t placeholders(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++count;
    return count;
}

// Whether `words` stands in `text` as words of its own, in any case: "Windows"
// and "windows" count, "windowsill" does not.
bool says(std::string_view text, std::string_view words) {
    // Folds only ASCII A–Z, so every other byte, including each byte of a UTF-8 character, must
    // match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only ASCII letters join onto a word, so a space, colon, digit or non-ASCII byte beside a
    // match still counts as a boundary.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The bound keeps `text[at + i]` in range; when `words` is longer than `text` no start is
    // tried and the result is false.
    for (std::size_t at = 0; at + words.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; same && i < words.size(); ++i) same = lower(text[at + i]) == lower(words[i]);
        // A match must also be preceded by the start of the text or a non-letter, and followed by
        // the end or a non-letter; "windowsill" fails because 's' follows "windows".
        const bool starts = at == 0 || !letter(text[at - 1]);
        const bool ends = at + words.size() == text.size() || !letter(text[at + words.size()]);
        if (same && starts && ends) return true;
    }
    return false;
}

// Each case pins one rule of `says`: folding in both directions, a colon as a boundary, and
// refusal when letters follow the match.
TEST(Texts, WordsAreFoundWholeInAnyCase) {
    EXPECT_TRUE(says("Use windows or the uninstaller.", "Windows"));
    EXPECT_TRUE(says("Open the RECYCLE BIN", "Recycle Bin"));
    EXPECT_TRUE(says("Explorer: ", "Explorer"));
    EXPECT_FALSE(says("a windowsill", "Windows"));
    EXPECT_FALSE(says("Recycle binary", "Recycle Bin"));
}

// Every row, window, command line and platform messages alike: the Linux
// build speaks of the Trash, the file manager and this computer.
TEST(Texts, NoLinuxTextNamesWindowsThings) {
    // Walks all of `TEXT_TABLE` through `linux_text`, so every row is checked, whatever the
    // table's length.
    for (const TextRow& row : TEXT_TABLE) {
        const std::string_view text = linux_text(row);
        for (const std::string_view word : {"Windows", "Explorer", "Recycle Bin", "this PC"}) {
            // The streamed row name and text identify the row that failed.
            EXPECT_FALSE(says(text, word)) << row.name << ": " << text;
        }
    }
}

TEST(Texts, BothBuildsTakeTheSameValues) {
    for (const TextRow& row : TEXT_TABLE) {
        // Both columns must hold the same number of "{}" slots, so the same values can be filled
        // into either build's text.
        EXPECT_EQ(placeholders(row.windows), placeholders(linux_text(row))) << row.windows;
    }
}

TEST(Texts, ThisBuildSaysItsOwnColumn) {
    // The row is reached by casting the `TextId` to an index into `TEXT_TABLE`.
    const TextRow& row = TEXT_TABLE[static_cast<std::size_t>(TextId::open_bin)];
#ifdef _WIN32
    EXPECT_EQ(tr(TextId::open_bin), "Open Recycle Bin");
#else
    EXPECT_EQ(tr(TextId::open_bin), "Open Trash");
#endif
    // The Windows column is read directly, so it is checked on every build, while `tr` only shows
    // the running build's column.
    EXPECT_EQ(row.windows, "Open Recycle Bin");
    EXPECT_EQ(tr(TextId::scan), "Scan") << "a shared text is the same on both";
}

TEST(Texts, FillPutsTheValuesInOrder) {
    // Values fill the "{}" slots from left to right.
    EXPECT_EQ(fill(TextId::review_subtitle, {"2 files", "3 KiB"}), "2 files · 3 KiB in total. Check every path below.");
    EXPECT_EQ(fill(TextId::scan_path, {"{}"}), "Scan {}") << "a value is not searched again";
    // A value with no slot left to receive it is dropped without error.
    EXPECT_EQ(fill(TextId::scan, {"ignored"}), "Scan");
    // `labelled` appends "##" and the suffix to the text.
    EXPECT_EQ(labelled(TextId::cancel, "review"), "Cancel##review");
}

}  // namespace
}  // namespace tidewell
