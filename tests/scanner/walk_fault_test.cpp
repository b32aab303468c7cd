// Failures injected into the read-ahead walk's shared metadata reads: each
// chunk in turn fails, on each thread and in each of its roles (reading its
// own batch, or helping with the other thread's), and the walk's user then
// goes on, skips every folder from there, or drops the walker. No case may
// hang, and none may lose an item: a failure on the helper ends the helper
// and never reaches the user; one on the walk's thread reaches the user,
// who may ask for the next item again and gets what was left.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/directory_walker.hpp"
#include "scanner/tree_walker_seams.hpp"
#include "scanner/walk_folders.hpp"
#include "support/fixture.hpp"
#include "support/wait.hpp"
#include "support/walk_record.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::RecordedItem;

enum class Role { walk_reads, walk_joins, helper_reads, helper_joins };
enum class Then { go_on, skip, cancel };

struct InjectedFailure {};

const char* name_of(Then then) {
    switch (then) {
        case Then::go_on: return "goes on";
        case Then::skip: return "skips every folder from there";
        case Then::cancel: return "drops the walker";
    }
    return "";
}

Role role_of(bool on_helper, bool joining) {
    if (on_helper) return joining ? Role::helper_joins : Role::helper_reads;
    return joining ? Role::walk_joins : Role::walk_reads;
}

bool on_walk(Role role) { return role == Role::walk_reads || role == Role::walk_joins; }

// Fails the `fail_at`th chunk read in `role` (counting from 0), once. Every
// other chunk is slowed down a little, so that the role under test takes
// many: a reader's chunks give the other thread the time to join, a
// joiner's leave more to the reader, and one thread's leave the other the
// time to reach the next big folder first.
class ChunkFault {
public:
    ChunkFault(Role role, int fail_at) : role_(role), fail_at_(fail_at) {
        metadata_chunk_hook = [this](bool on_helper, bool joining) {
            if (role_of(on_helper, joining) != role_) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                return;
            }
            if (seen_.fetch_add(1) == fail_at_) {
                injected_.store(true);
                throw InjectedFailure{};
            }
        };
    }
    ~ChunkFault() { metadata_chunk_hook = nullptr; }
    ChunkFault(const ChunkFault&) = delete;
    ChunkFault& operator=(const ChunkFault&) = delete;

    bool injected() const { return injected_.load(); }

private:
    Role role_;
    int fail_at_;
    std::atomic<int> seen_{0};
    std::atomic<bool> injected_{false};
};

// What a walk under an injected failure gave its user.
struct Outcome {
    std::vector<RecordedItem> items;
    bool injected = false;
    int thrown = 0;  // failures that reached the user
    // The first item the user received once it knew of the failure; from
    // there on it skips every folder (with Then::skip).
    std::size_t noticed_at = SIZE_MAX;
};

Outcome walk_with_fault(const fs::path& root, Role role, int fail_at, Then then) {
    Outcome out;
    ChunkFault fault(role, fail_at);
    {
        auto walker = TreeWalker::open(root, WalkMode::read_ahead);
        if (!walker) return out;
        for (;;) {
            const WalkItem* item = nullptr;
            try {
                item = walker->next();
            } catch (const InjectedFailure&) {
                ++out.thrown;
                out.noticed_at = std::min(out.noticed_at, out.items.size());
                if (then == Then::cancel) break;
                continue;
            }
            if (item == nullptr) break;
            out.items.push_back(testing::RecordedItem{NativeString(item->path), item->depth, item->is_error,
                                                      item->metadata.has_value(),
                                                      item->metadata.value_or(EntryMetadata{})});
            if (fault.injected() && out.noticed_at == SIZE_MAX) {
                out.noticed_at = out.items.size() - 1;
                if (then == Then::cancel) break;
            }
            if (then == Then::skip && out.items.size() - 1 >= out.noticed_at) walker->skip_contents();
        }
    }  // the walker goes here, and with it the helper
    out.injected = fault.injected();
    return out;
}

// The single-thread walk of a user that skips every folder from item
// `skip_from` on.
std::vector<RecordedItem> reference_walk(const fs::path& root, std::size_t skip_from) {
    std::size_t index = 0;
    return testing::record_walk(root, WalkMode::single_thread, [&](const RecordedItem&, TreeWalker& walker) {
        if (index++ >= skip_from) walker.skip_contents();
    });
}

// Runs one case on a thread of its own, so that a walk that hangs fails the
// test instead of stopping the suite.
Outcome under_watchdog(const fs::path& root, Role role, int fail_at, Then then) {
    std::packaged_task<Outcome()> task([&] { return walk_with_fault(root, role, fail_at, then); });
    auto result = task.get_future();
    std::thread worker(std::move(task));
    const bool ended = testing::wait_until("the walk with an injected failure to end", [&] {
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (!ended) {
        ADD_FAILURE() << "the walk hangs: chunk " << fail_at << ", then the user " << name_of(then);
        std::_Exit(1);  // the hung threads cannot be joined
    }
    worker.join();
    return result.get();
}

class WalkFaults : public ::testing::TestWithParam<Role> {
protected:
    // Big batches (64 entries or more) are read by both threads: the root's
    // own, which the walk reads; the first folder's, which the walk reads
    // too (the helper leaves it the next one); and those of the folders
    // after it, which the helper reads ahead of the walk. Small folders and
    // files between them, and a folder in each, give the walk something to
    // enter and come back from.
    void SetUp() override {
        if (platform::NAMES_COME_WITH_METADATA) GTEST_SKIP() << "this system reads no metadata apart from the names";
        for (int i = 0; i < 80; ++i) tree.file("root/f" + std::to_string(i), i);
        for (int folder = 0; folder < 4; ++folder) {
            const std::string big = "root/big" + std::to_string(folder);
            for (int i = 0; i < 70; ++i) tree.file(big + "/g" + std::to_string(i), i + folder);
            tree.file(big + "/inner/x", 3);
            tree.file("root/small" + std::to_string(folder) + "/y", 4);
        }
    }

    testing::TempTree tree;
    fs::path root = tree / "root";
};

std::string role_name(const ::testing::TestParamInfo<Role>& info) {
    constexpr std::array<const char*, 4> names{"WalkReads", "WalkJoins", "HelperReads", "HelperJoins"};
    return names[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Roles, WalkFaults,
                         ::testing::Values(Role::walk_reads, Role::walk_joins, Role::helper_reads, Role::helper_joins),
                         role_name);

TEST_P(WalkFaults, EveryChunkFailsInTurnWithoutAHangOrALostItem) {
    const Role role = GetParam();
    const auto whole = reference_walk(root, SIZE_MAX);
    ASSERT_GT(whole.size(), 350u);
    for (const Then then : {Then::go_on, Then::skip, Then::cancel}) {
        SCOPED_TRACE(std::string("the user ") + name_of(then));
        int failed_chunks = 0;
        // Chunk after chunk, until walks read no chunk that far in this
        // role. Which thread takes which chunk depends on timing (a loaded
        // machine may not run the helper for a while), so a chunk that a
        // walk did not reach is given more walks; the first, many more.
        for (int fail_at = 0, misses = 0; fail_at < 200 && misses < (fail_at == 0 ? 20 : 4);) {
            SCOPED_TRACE("failing chunk " + std::to_string(fail_at));
            const Outcome out = under_watchdog(root, role, fail_at, then);
            if (!out.injected) {
                ++misses;
                continue;
            }
            misses = 0;
            ++failed_chunks;
            ++fail_at;
            EXPECT_EQ(out.thrown, on_walk(role) ? 1 : 0) << "a failure on the walk's thread, and only there, "
                                                            "reaches the user";
            switch (then) {
                case Then::go_on:
                    ASSERT_EQ(testing::first_difference(whole, out.items), -1);
                    break;
                case Then::skip:
                    ASSERT_EQ(testing::first_difference(reference_walk(root, out.noticed_at), out.items), -1);
                    break;
                case Then::cancel: {
                    ASSERT_LE(out.items.size(), whole.size());
                    const std::vector<RecordedItem> prefix(whole.begin(),
                                                           whole.begin() + static_cast<long>(out.items.size()));
                    ASSERT_EQ(testing::first_difference(prefix, out.items), -1);
                    break;
                }
            }
        }
        EXPECT_GT(failed_chunks, 0) << "no walk read a chunk in this role";
    }
}

// The fields that live under the read-ahead lock check, in Debug builds,
// that the thread reaching them holds it; the walk's tests then catch a
// change that breaks a lock rule on any path they take.
TEST(WalkLockRules, AFieldUnderTheLockIsReachedOnlyUnderIt) {
    walk::BriefLock lock;
    walk::Folder folder;
    folder.guard = &lock;
    {
        std::lock_guard held(lock);
        folder.locked().busy = true;
    }
    EXPECT_DEBUG_DEATH(folder.locked().busy = false, "held_here");
    // Another thread's hold does not count.
    std::promise<void> taken, release;
    std::thread holder([&] {
        std::lock_guard held(lock);
        taken.set_value();
        release.get_future().wait();
    });
    taken.get_future().wait();
    EXPECT_DEBUG_DEATH(folder.locked().busy = false, "held_here");
    release.set_value();
    holder.join();
    // The single-thread walk's folders have no lock to hold.
    walk::Folder alone;
    alone.locked().busy = true;
    EXPECT_TRUE(alone.locked().busy);
}

}  // namespace
}  // namespace tidewell
