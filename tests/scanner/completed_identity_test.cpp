#include "scanner/completed_identity.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "platform/file_system.hpp"
#include "support/fixture.hpp"
#include "support/wait.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using testing::wait_until;

// What a listing records of the file: its identity without the generation.
ListedFile listed_now(const fs::path& file) {
    const auto snapshot = platform::read_file_identity(file);
    EXPECT_TRUE(snapshot) << snapshot.error();
    FileIdentity identity = snapshot->identity;
    identity.generation.reset();
    return ListedFile{identity, snapshot->bytes, snapshot->modified, snapshot->changed};
}

TEST(CompletedIdentity, AnUntouchedFileGetsTheIdentityAnOpenReads) {
    TempTree tree;
    const fs::path file = tree.file("f.bin", 10);
    const auto completed = completed_identity(file, listed_now(file));
    ASSERT_TRUE(completed);
    EXPECT_EQ(*completed, platform::read_file_identity(file)->identity);
}

// Between the listing and the late read the file is changed or replaced,
// each time keeping what a replacement can keep (the name, the size, the
// last-write time, often the freed inode and its whole-second time): the
// late read must refuse, not prove the file now there.
TEST(CompletedIdentity, AFileChangedOrReplacedSinceItWasListedIsNotProven) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const auto rewrite = [](const fs::path& file, const char* text) {
        const auto modified = fs::last_write_time(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        fs::last_write_time(file, modified);
    };
    const Case cases[] = {
        {"rewritten with the same size, last-write time set back", [&](const fs::path& f) { rewrite(f, "0123456789"); }},
        {"replaced by a new file of that size and time",
         [&](const fs::path& f) {
             const auto modified = fs::last_write_time(f);
             fs::remove(f);
             std::ofstream(f, std::ios::binary) << "abcdefghij";
             fs::last_write_time(f, modified);
         }},
        {"its permissions changed", [](const fs::path& f) { ASSERT_EQ(::chmod(f.c_str(), 0600), 0); }},
        {"removed", [](const fs::path& f) { fs::remove(f); }},
        {"replaced by a link to it",
         [](const fs::path& f) {
             if (fs::is_symlink(f)) return;
             fs::rename(f, f.string() + ".kept");
             fs::create_symlink(f.string() + ".kept", f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const fs::path file = tree.file("f.bin", 10);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        const ListedFile listed = listed_now(file);
        // The system's clock for change times is coarse: change the file
        // until the change shows, as it would for any change made later.
        ASSERT_TRUE(wait_until("the change to show", [&] {
            c.change(file);
            const auto now = platform::read_file_identity(file);
            return !now || now->changed != listed.changed || now->identity.file_index != listed.identity.file_index;
        }));
        EXPECT_FALSE(completed_identity(file, listed));
    }
}

// Files due for the late read, every seventh of them removed after it was
// listed, so that its read must come back empty.
struct LateReadFixture {
    TempTree tree;
    std::vector<fs::path> files;
    std::vector<LateRead> reads;
    std::vector<bool> removed;

    explicit LateReadFixture(int count) {
        for (int i = 0; i < count; ++i) {
            files.push_back(tree.file("d" + std::to_string(i % 5) + "/f" + std::to_string(i), 10 + i));
        }
        for (const fs::path& file : files) reads.push_back({file.native(), listed_now(file), std::nullopt});
        for (std::size_t i = 0; i < reads.size(); ++i) {
            removed.push_back(i % 7 == 3);
            if (removed.back()) fs::remove(files[i]);
        }
    }
};

TEST(LateIdentityReads, EveryFileIsReadOnceOnOneThreadOrTwo) {
    // 10 files stay under what is worth a second thread; 200 do not.
    for (const int files : {10, 200}) {
        for (const bool second_thread : {false, true}) {
            SCOPED_TRACE(std::to_string(files) + (second_thread ? " files, two threads" : " files, one thread"));
            LateReadFixture f(files);
            int meanwhile_runs = 0;
            read_late_identities(f.reads, CancelFlag{}, second_thread, [&] { ++meanwhile_runs; });
            EXPECT_EQ(meanwhile_runs, 1);
            for (std::size_t i = 0; i < f.reads.size(); ++i) {
                SCOPED_TRACE(f.files[i].native());
                if (f.removed[i]) {
                    EXPECT_FALSE(f.reads[i].identity);
                } else {
                    ASSERT_TRUE(f.reads[i].identity);
                    EXPECT_EQ(*f.reads[i].identity, platform::read_file_identity(f.files[i])->identity);
                }
            }
        }
    }
}

TEST(LateIdentityReads, ACancelLeavesTheFilesUnreadAndAFailureBesideTheReadsReachesTheCaller) {
    for (const bool second_thread : {false, true}) {
        SCOPED_TRACE(second_thread ? "two threads" : "one thread");
        LateReadFixture cancelled(200);
        CancelFlag cancel;
        cancel.set();
        int meanwhile_runs = 0;
        read_late_identities(cancelled.reads, cancel, second_thread, [&] { ++meanwhile_runs; });
        EXPECT_EQ(meanwhile_runs, 1);
        for (const LateRead& r : cancelled.reads) EXPECT_FALSE(r.identity);

        // The helper is stopped and waited for before the failure leaves:
        // the sanitizers see any read into the files after that.
        LateReadFixture failing(200);
        EXPECT_THROW(read_late_identities(failing.reads, CancelFlag{}, second_thread,
                                          [] { throw std::runtime_error("out of memory, say"); }),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace tidewell
