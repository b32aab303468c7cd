// The comparison's worker: it reads the saved report, compares it with its
// own copy of the scan and sends exactly one result; a refusal is one line,
// and a worker nobody waits for any more sends nothing.
#include "scanner/comparison_job.hpp"

#include <gtest/gtest.h>

#include "core/text.hpp"
#include "scanner/json_report.hpp"
#include "support/fixture.hpp"
#include "support/refused_threads.hpp"
#include "support/report_with_map.hpp"
#include "support/wait.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

ScanReport scan(std::uint64_t video_bytes) {
    ScanReport report;
    report.root = "/home";
    report.totals = ScanProgress{"", 3, video_bytes + 100, 0};
    report.folder_map = {FolderEntry{"/home", video_bytes + 100, 3}, FolderEntry{"/home/video", video_bytes, 2},
                         FolderEntry{"/home/docs", 100, 1}};
    report.folders = {FolderEntry{"/home/video", video_bytes, 2}, FolderEntry{"/home/docs", 100, 1}};
    return report;
}

TEST(ComparisonJob, ReadsComparesAndSendsOneResult) {
    testing::TempTree tree;
    const fs::path saved = tree.file_with_text("saved.json", testing::render_with_folder_map(scan(1000)));
    ComparisonHandle job = spawn_comparison(saved, std::make_shared<const ScanReport>(scan(5000)));
    const auto result = testing::receive_within(job.receiver, "the comparison");
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result) << result->error();
    const ComparedReports& compared = **result;
    EXPECT_EQ(compared.changes.logical_bytes.before, 1100u);
    EXPECT_EQ(compared.changes.logical_bytes.after, 5100u);
    ASSERT_TRUE(compared.folders.contains(fs::path("/home/video")));
    EXPECT_EQ(compared.folders.at(fs::path("/home/video")).bytes.after, 5000u);
    EXPECT_EQ(compared.folders.size(), compared.changes.folders.size());
    // The report read once serves the next comparison without the file.
    fs::remove(saved);
    EXPECT_TRUE(compare_with_saved(compared.saved, scan(6000)));
    // One result, then the channel closes.
    EXPECT_FALSE(testing::receive_within(job.receiver, "the worker to end"));
}

TEST(ComparisonJob, RefusalsAreOneLine) {
    testing::TempTree tree;
    ScanReport other = scan(1000);
    other.root = "/srv";
    other.folder_map.clear();
    other.folders.clear();
    const fs::path foreign = tree.file_with_text("srv.json", testing::render_with_folder_map(other));
    const auto refused = compare_with_saved(foreign, scan(1000));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "it is a report of /srv, not of /home");
    const auto missing = compare_with_saved(tree / "nothing.json", scan(1000));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().find('\n'), std::string::npos);
}

TEST(ComparisonJob, AWorkerWithoutAThreadClosesItsChannel) {
    testing::RefusedThreadStarts refused;
    ComparisonHandle job = spawn_comparison(fs::path("/nothing.json"), std::make_shared<const ScanReport>(scan(1)));
    std::optional<ComparisonResult> result;
    EXPECT_EQ(job.receiver.try_receive(result), TryReceive::disconnected);
}

}  // namespace
}  // namespace tidewell
