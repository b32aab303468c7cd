#include "ui/lists/list_view.hpp"

#include <gtest/gtest.h>

#include "core/text.hpp"
#include "support/null_services.hpp"
#include "ui/app/selected_files.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Paths in the target's own syntax, so that names and folders split as the lists see them.
fs::path at(const std::string& relative) {
#ifdef _WIN32
    std::string text = "\\\\?\\C:\\r\\" + relative;
    for (char& c : text) if (c == '/') c = '\\';
    return path_from_utf8(text);
#else
    return path_from_utf8("/r/" + relative);
#endif
}

FileEntry file(const std::string& relative, std::uint64_t bytes, std::optional<FileTime> modified,
               bool can_recycle = true) {
    FileEntry e;
    e.path = at(relative);
    e.bytes = bytes;
    e.modified = modified;
    e.can_recycle = can_recycle;
    return e;
}

ScanReport fixture() {
    ScanReport r;
    r.root = at("");
    r.largest_files = {
        file("b/Report.TXT", 50, 300),         // 0
        file("a/alpha.bin", 100, std::nullopt),  // 1
        file("c/Zeta.dat", 50, 100),           // 2
        file("report-final.doc", 100, 200),    // 3
        file("\xC3\xA9/\xC3\x89" "clair.txt", 10, std::nullopt),  // 4: "é/Éclair.txt"
    };
    r.temporary_files = {file("t/old.tmp", 7, 1), file("t/older.tmp", 9, 0)};
    r.folders = {FolderEntry{at("a"), 100, 3}, FolderEntry{at("b"), 50, 3}, FolderEntry{at("c"), 300, 1}};
    return r;
}

TEST(ListView, FilterAndSortCases) {
    const ScanReport report = fixture();
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    struct Case {
        Tab tab;
        std::string filter;
        unsigned column;
        bool descending;
        std::vector<std::size_t> rows;
    };
    const Case cases[] = {
        // Equal sizes keep their list order in both directions.
        {Tab::LargestFiles, "", SORT_SIZE, true, {1, 3, 0, 2, 4}},
        {Tab::LargestFiles, "", SORT_SIZE, false, {4, 0, 2, 1, 3}},
        // Names lower-cased and compared as UTF-8 bytes: "-" sorts before ".", "é" after ASCII.
        {Tab::LargestFiles, "", SORT_NAME, false, {1, 3, 0, 2, 4}},
        {Tab::LargestFiles, "", SORT_NAME, true, {4, 2, 0, 3, 1}},
        // Files without a time come first ascending, last descending, in list order either way.
        {Tab::LargestFiles, "", SORT_MODIFIED_OR_FILES, false, {1, 4, 2, 3, 0}},
        {Tab::LargestFiles, "", SORT_MODIFIED_OR_FILES, true, {0, 3, 2, 1, 4}},
        // The filter is trimmed, lower-cased and matched anywhere in the whole path.
        {Tab::LargestFiles, "  REPORT \t", SORT_SIZE, true, {3, 0}},
        {Tab::LargestFiles, "report", SORT_SIZE, true, {3, 0}},
        {Tab::LargestFiles, sep + "a" + sep, SORT_SIZE, true, {1}},
        {Tab::LargestFiles, "\xC3\x89" "CLAIR", SORT_SIZE, true, {4}},
        {Tab::LargestFiles, "   ", SORT_SIZE, true, {1, 3, 0, 2, 4}},
        {Tab::LargestFiles, "nothing", SORT_SIZE, true, {}},
        // Each tab has its own list; on Folders the third column is the file count.
        {Tab::TemporaryFiles, "", SORT_MODIFIED_OR_FILES, true, {0, 1}},
        {Tab::Folders, "", SORT_MODIFIED_OR_FILES, true, {0, 1, 2}},
        {Tab::Folders, "", SORT_MODIFIED_OR_FILES, false, {2, 0, 1}},
        {Tab::Folders, "", SORT_SIZE, true, {2, 0, 1}},
        {Tab::Folders, "b", SORT_SIZE, true, {1}},
        {Tab::Overview, "", SORT_SIZE, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compute_rows(report, c.tab, filter_needle(c.filter), c.column, c.descending), c.rows)
            << "tab " << tr(tab_title(c.tab)) << ", filter '" << c.filter << "', column " << c.column
            << (c.descending ? " descending" : " ascending");
    }
}

TEST(ListView, NeedleTrimsUnicodeWhiteSpaceAndLowerCases) {
    EXPECT_EQ(filter_needle("  Report\t\n"), "report");
    EXPECT_EQ(filter_needle("\xC2\xA0" "Foo Bar" "\xE3\x80\x80"), "foo bar");  // no-break and ideographic spaces
    EXPECT_EQ(filter_needle(" \t "), "");
    EXPECT_EQ(filter_needle("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
}

TEST(ListView, NamesAreTheLastComponentOrTheWholePath) {
    EXPECT_EQ(entry_name(at("a/alpha.bin")), "alpha.bin");
#ifdef _WIN32
    EXPECT_EQ(entry_name(path_from_utf8("\\\\?\\C:\\")), "\\\\?\\C:\\");
#else
    EXPECT_EQ(entry_name("/"), "/");
    // Bytes that are not UTF-8 are matched and shown as U+FFFD.
    ScanReport report;
    report.largest_files = {file("ok", 1, 1), FileEntry{}};
    report.largest_files[1].path = fs::path(std::string("/r/bad\xFF" "name"));
    EXPECT_EQ(compute_rows(report, Tab::LargestFiles, "\xEF\xBF\xBD", SORT_SIZE, true), std::vector<std::size_t>{1});
#endif
}

TEST(ListView, FolderShare) {
    EXPECT_DOUBLE_EQ(folder_share(5, 0), 0.0);
    EXPECT_DOUBLE_EQ(folder_share(50, 200), 0.25);
    EXPECT_DOUBLE_EQ(folder_share(200, 200), 1.0);
    EXPECT_DOUBLE_EQ(folder_share(300, 200), 1.0);
}

TEST(ListView, RecomputedOnlyWhenTheKeyChanges) {
    // A bare App is enough: the view reads only its fields.
    App app(std::make_unique<testing::NullServices>(), FontSet{});
    ListPageState page;
    app.tab = Tab::LargestFiles;
    EXPECT_TRUE(refresh_view(app, page));
    EXPECT_TRUE(page.rows.empty());  // no report yet

    app.report = fixture();
    ++app.report_generation;
    EXPECT_TRUE(refresh_view(app, page));
    EXPECT_EQ(page.rows.size(), 5u);

    page.filter_text = "report";
    EXPECT_TRUE(refresh_view(app, page));
    EXPECT_EQ(page.rows, (std::vector<std::size_t>{3, 0}));
    // Case and white space at the ends leave the view alone, and so does the selection.
    page.filter_text = "  REPORT ";
    app.selection.insert(app.report->largest_files[0].path);
    EXPECT_FALSE(refresh_view(app, page));
    // Each field of the key rebuilds it.
    const auto changes = std::vector<std::function<void()>>{
        [&] { app.sort_descending = false; },
        [&] { app.sort_column = SORT_NAME; },
        [&] { app.tab = Tab::TemporaryFiles; },
        [&] { ++app.report_generation; },
        [&] { page.filter_text = "repo"; },
    };
    for (const auto& change : changes) {
        change();
        EXPECT_TRUE(refresh_view(app, page));
        EXPECT_FALSE(refresh_view(app, page));
    }
}

TEST(Selection, TotalsCountEachPathOnceWithTheFirstEntry) {
    std::optional<ScanReport> report = fixture();
    // The same file in both lists, recorded with different sizes.
    report->temporary_files.push_back(file("a/alpha.bin", 1, 1));
    PathSet selection;
    EXPECT_EQ(selection_totals(report, selection).files, 0u);
#ifndef _WIN32
    // Keys compare by component: doubled separators and "." do not make another file.
    selection.insert(fs::path("/r//a/./alpha.bin"));
#else
    selection.insert(at("a/alpha.bin"));
#endif
    selection.insert(at("t/old.tmp"));
    EXPECT_TRUE(selection.contains(at("a/alpha.bin")));
    const SelectionTotals totals = selection_totals(report, selection);
    EXPECT_EQ(totals.files, 2u);
    EXPECT_EQ(totals.bytes, 107u);
    EXPECT_EQ(selection_totals(std::nullopt, selection).files, 0u);
}

TEST(Selection, ReviewListIsLargestFirstStableAndRecyclableOnly) {
    std::optional<ScanReport> report;
    report.emplace();
    report->largest_files = {file("x", 5, 1), file("y", 9, 1), file("locked", 50, 1, false)};
    report->temporary_files = {file("z", 5, 1), file("x", 5, 1)};
    PathSet selection{at("x"), at("y"), at("z"), at("locked")};
    const auto review = review_list(report, selection);
    ASSERT_EQ(review.size(), 3u);
    EXPECT_EQ(review[0].path, at("y"));
    EXPECT_EQ(review[1].path, at("x"));
    EXPECT_EQ(review[2].path, at("z"));
    EXPECT_TRUE(review_list(std::nullopt, selection).empty());
}

TEST(Selection, RangeFollowsTheViewOrderAndSkipsProtectedRows) {
    const std::vector<FileEntry> list = {file("a", 1, 1), file("b", 2, 1), file("locked", 3, 1, false),
                                         file("c", 4, 1), file("d", 5, 1)};
    const std::vector<std::size_t> view = {4, 3, 2, 1, 0};  // d c locked b a, as sorted by size
    struct Case {
        const char* name;
        std::vector<std::size_t> rows;
        std::optional<std::string> anchor;
        std::string target;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"downwards", view, "c", "a", {"c", "b", "a"}},
        {"upwards, both ends included", view, "a", "c", {"c", "b", "a"}},
        {"anchor is the target", view, "b", "b", {"b"}},
        {"no anchor: the target alone", view, std::nullopt, "b", {"b"}},
        {"anchor hidden by the filter: the target alone", {3, 1, 0}, "d", "a", {"a"}},
        {"rows hidden between the ends are not added", {4, 0}, "d", "a", {"d", "a"}},
        {"target not shown: nothing", {4, 3}, "d", "a", {}},
        {"protected target", view, "d", "locked", {"d", "c"}},
        {"rows out of the list are skipped", {4, 9, 3}, "d", "c", {"d", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto anchor = c.anchor ? std::optional<fs::path>(at(*c.anchor)) : std::nullopt;
        std::vector<fs::path> expected;
        for (const std::string& name : c.expected) expected.push_back(at(name));
        EXPECT_EQ(range_paths(list, c.rows, anchor, at(c.target)), expected);
    }
}

}  // namespace
}  // namespace tidewell
