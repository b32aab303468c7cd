#include "scanner/completed_identity.hpp"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/file_system.hpp"

namespace tidewell {
namespace {

// A late read takes a few system calls; starting a thread costs about as
// much as a few dozen of them.
constexpr std::size_t READS_FOR_A_SECOND_THREAD = 32;

}  // namespace

std::optional<FileIdentity> completed_identity(const std::filesystem::path& path, const ListedFile& listed) {
    // One open handle answers every field and reads the generation, so
    // nothing can be swapped between the comparison and that read.
    const auto now = platform::read_file_identity(path);
    if (!now || (now->attributes & attribute::NOT_A_PLAIN_FILE) != 0) return std::nullopt;
    // A replacement can reuse the inode number and whole-second time and be
    // given the size and last-write time; its change time says when it
    // came, which nobody can set.
    if (now->identity.volume_serial != listed.identity.volume_serial ||
        now->identity.file_index != listed.identity.file_index ||
        now->identity.birth_time != listed.identity.birth_time || now->bytes != listed.bytes ||
        now->modified != listed.modified || now->changed != listed.changed) {
        return std::nullopt;
    }
    return now->identity;
}

void read_late_identities(std::vector<LateRead>& reads, const CancelFlag& cancel, bool second_thread,
                          const std::function<void()>& meanwhile) {
    // Each thread claims the next file; each file is written by one thread.
    std::atomic<std::size_t> next{0};
    const auto read_claimed = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < reads.size();) {
            if (cancel.is_set()) return;
            reads[i].identity = completed_identity(std::filesystem::path(reads[i].path), reads[i].listed);
        }
    };
    std::exception_ptr helper_error;
    std::thread helper;
    if (second_thread && reads.size() >= READS_FOR_A_SECOND_THREAD) {
        try {
            helper = std::thread([&] {
                try {
                    read_claimed();
                } catch (...) {
                    helper_error = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: this one reads them all.
        }
    }
    // Whatever leaves early, the helper is stopped at its next file and
    // waited for: it reads into `reads`.
    struct StopAndJoin {
        std::thread& helper;
        std::atomic<std::size_t>& next;
        std::size_t end;
        ~StopAndJoin() {
            next.store(end, std::memory_order_relaxed);
            if (helper.joinable()) helper.join();
        }
    };
    {
        const StopAndJoin stop_and_join{helper, next, reads.size()};
        meanwhile();
        read_claimed();
    }
    if (helper_error) std::rethrow_exception(helper_error);
}

}  // namespace tidewell
