// The Overview's File types card and the one-type view of Largest files.
#include <gtest/gtest.h>

#include "support/ui_harness.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/window/views.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Installs one report with four largest files and four type rows before each test.
class FileTypesCard : public testing::UiTest {
protected:
    FileTypesCard() {
        report.root = "/r";
        // Indices 0 to 3 are a.iso, b.TXT, c.iso and README, so the expected row lists below are
        // positions in this order.
        for (const auto& [name, bytes] : {std::pair{"a.iso", 900}, {"b.TXT", 500}, {"c.iso", 300}, {"README", 100}}) {
            FileEntry entry;
            entry.path = fs::path("/r") / name;
            entry.bytes = static_cast<std::uint64_t>(bytes);
            report.largest_files.push_back(entry);
        }
        // iso sums 900 plus 300 over 2 files; the empty extension matches README; the last row,
        // with its flag set, is the combined Other types row. Its 40 bytes bring the total to
        // 1840.
        report.file_types = {{"iso", 1200, 2, false}, {"txt", 500, 1, false}, {"", 100, 1, false}, {"", 40, 7, true}};
        report.totals.logical_bytes = 1840;
        app().report = report;
        ++app().report_generation;
    }
    ScanReport report;
};

TEST_F(FileTypesCard, ListsTypesAndOpensLargestFilesForOne) {
    frame();
    EXPECT_NE(ItemProbe::find("File types"), nullptr);
    EXPECT_NE(ItemProbe::find("2 files"), nullptr);
    EXPECT_NE(ItemProbe::find("No extension##type"), nullptr);
    click("Other types##type");  // counted together: nothing to open
    EXPECT_EQ(app().tab, Tab::Overview);

    click(".iso##type");
    EXPECT_EQ(app().tab, Tab::LargestFiles);
    EXPECT_EQ(app().type_filter, std::optional<std::string>("iso"));
    frame();
    // Rows 0 and 2 are a.iso and c.iso.
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{0, 2}));
    EXPECT_NE(ItemProbe::find("Showing only .iso files."), nullptr);

    // Upper-case names count as their lower-case type.
    app().apply(ui_action::ShowFileType{"txt"});
    frame();
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{1}));
    app().apply(ui_action::ShowFileType{""});
    frame();
    // An empty type keeps only README, the one name with no extension.
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{3}));

    click("Show all types");
    EXPECT_FALSE(app().type_filter);
    frame();
    EXPECT_EQ(views.list.rows.size(), 4u);
}

}  // namespace
}  // namespace tidewell
