#include "scanner/duplicate_finder.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "core/detached_thread.hpp"
#include "platform/content_reader.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_system.hpp"

namespace tidewell {
namespace {

// Bytes read from each end of a file to tell most same-size files apart.
constexpr std::size_t SAMPLE_BYTES = 4096;
constexpr std::size_t CHUNK_BYTES = 1 << 20;
// Up to this many copies are read side by side, a chunk of each at a time,
// so that a file stops being read at its first differing chunk; a larger
// group is first split by a full hash.
constexpr std::size_t SIDE_BY_SIDE = 16;

struct HashOf128 {
    std::size_t operator()(const XXH128_hash_t& h) const { return static_cast<std::size_t>(h.low64 ^ h.high64); }
};
struct SameHash {
    bool operator()(const XXH128_hash_t& a, const XXH128_hash_t& b) const { return XXH128_isEqual(a, b) != 0; }
};

// One copy: a file and the other links to it that the scan met.
struct Copy {
    std::vector<const DuplicateCandidate*> links;
    const DuplicateCandidate& first() const { return *links.front(); }
};

class Progress {
public:
    explicit Progress(const std::function<void(const DuplicateProgress&)>& report) : report_(report) {}

    void plan(std::uint64_t bytes) { to_read_.fetch_add(bytes, std::memory_order_relaxed); }
    void done(std::uint64_t bytes) {
        read_.fetch_add(bytes, std::memory_order_relaxed);
        if (!report_) return;
        const auto now = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        report_(snapshot());
    }
    DuplicateProgress snapshot() const {
        return {read_.load(std::memory_order_relaxed), to_read_.load(std::memory_order_relaxed)};
    }

private:
    const std::function<void(const DuplicateProgress&)>& report_;
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> to_read_{0};
    std::mutex mutex_;
    std::chrono::steady_clock::time_point last_{};
};

// What one worker needs while it compares: the candidates' paths, the
// shared progress and counters, and buffers of its own.
class Comparer {
public:
    Comparer(const DuplicateCandidates& candidates, Progress& progress, const CancelFlag& cancel,
             std::atomic<std::uint64_t>& unreadable)
        : candidates_(candidates), progress_(progress), cancel_(cancel), unreadable_(unreadable) {}

    // The sample hash of a copy, or nothing when it cannot be read as the
    // file the scan recorded.
    std::optional<std::uint64_t> sample(const Copy& copy) {
        auto reader = open(copy);
        if (!reader) return std::nullopt;
        const std::uint64_t bytes = copy.first().bytes;
        const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SAMPLE_BYTES));
        const std::uint64_t tail_at = bytes > SAMPLE_BYTES ? std::max<std::uint64_t>(bytes - SAMPLE_BYTES, head) : bytes;
        const std::size_t tail = static_cast<std::size_t>(bytes - tail_at);
        buffer(0, head + tail);
        auto& b = buffers_[0];
        if (!read_exactly(*reader, 0, std::span(b.data(), head)) ||
            !read_exactly(*reader, tail_at, std::span(b.data() + head, tail))) {
            return std::nullopt;
        }
        return XXH3_64bits(b.data(), head + tail);
    }

    // Splits copies of one size into groups proved identical byte for byte.
    std::vector<std::vector<const Copy*>> partition(std::vector<const Copy*> copies) {
        std::vector<std::vector<const Copy*>> proved;
        while (copies.size() >= 2 && !cancel_.is_set()) {
            if (copies.size() <= SIDE_BY_SIDE) {
                for (auto& group : side_by_side(copies)) proved.push_back(std::move(group));
                break;
            }
            copies = split_large(std::move(copies), proved);
        }
        return proved;
    }

private:
    std::optional<platform::ContentReader> open(const Copy& copy) {
        const DuplicateCandidate& c = copy.first();
        auto reader = platform::ContentReader::open(candidates_.path_of(c),
                                                    FileSnapshot{0, 0, c.bytes, c.modified, c.identity});
        if (!reader) {
            unreadable_.fetch_add(1, std::memory_order_relaxed);
            return std::nullopt;
        }
        return std::move(*reader);
    }

    bool read_exactly(platform::ContentReader& reader, std::uint64_t offset, std::span<std::byte> into) {
        if (into.empty()) return true;
        const auto got = reader.read_at(offset, into);
        progress_.done(got ? *got : 0);
        if (!got || *got != into.size()) {
            // A file that shrank, or broke off, is not the file the scan saw.
            unreadable_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }

    std::vector<std::byte>& buffer(std::size_t index, std::size_t bytes) {
        if (buffers_.size() <= index) buffers_.resize(index + 1);
        if (buffers_[index].size() < bytes) buffers_[index].resize(bytes);
        return buffers_[index];
    }

    // Reads every copy a chunk at a time and splits them wherever chunks
    // differ; a copy left alone is read no further. Returns the groups of
    // two or more that stayed together to the last byte.
    std::vector<std::vector<const Copy*>> side_by_side(const std::vector<const Copy*>& copies) {
        const std::uint64_t bytes = copies.front()->first().bytes;
        struct Member {
            const Copy* copy;
            std::optional<platform::ContentReader> reader;
        };
        std::vector<Member> members;
        for (const Copy* copy : copies) {
            auto reader = open(*copy);
            if (reader) {
                members.push_back({copy, std::move(reader)});
            } else {
                progress_.done(bytes);
            }
        }
        std::vector<std::vector<std::size_t>> classes(1);
        for (std::size_t i = 0; i < members.size(); ++i) classes[0].push_back(i);
        std::uint64_t offset = 0;
        while (offset < bytes) {
            if (cancel_.is_set()) return {};
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK_BYTES, bytes - offset));
            std::vector<std::vector<std::size_t>> next;
            for (const auto& members_of_class : classes) {
                if (members_of_class.size() < 2) {
                    progress_.done((bytes - offset) * members_of_class.size());
                    continue;
                }
                std::vector<std::vector<std::size_t>> split;  // each led by its first member
                for (const std::size_t i : members_of_class) {
                    auto& b = buffer(i, chunk);
                    if (!read_exactly(*members[i].reader, offset, std::span(b.data(), chunk))) {
                        progress_.done(bytes - offset - chunk);
                        continue;
                    }
                    auto same = std::find_if(split.begin(), split.end(), [&](const auto& s) {
                        return std::memcmp(buffers_[s.front()].data(), b.data(), chunk) == 0;
                    });
                    if (same == split.end()) {
                        split.push_back({i});
                    } else {
                        same->push_back(i);
                    }
                }
                for (auto& s : split) {
                    if (s.size() < 2) {
                        progress_.done(bytes - offset - chunk);
                        continue;
                    }
                    next.push_back(std::move(s));
                }
            }
            classes = std::move(next);
            if (classes.empty()) return {};
            offset += chunk;
        }
        std::vector<std::vector<const Copy*>> proved;
        for (const auto& members_of_class : classes) {
            std::vector<const Copy*> group;
            for (const std::size_t i : members_of_class) group.push_back(members[i].copy);
            proved.push_back(std::move(group));
        }
        return proved;
    }

    // A group too large to read side by side: a full hash of each copy
    // splits it, then each hash group is proved by reading its copies
    // beside its first one, SIDE_BY_SIDE - 1 at a time. Copies that do not
    // match the first (a hash collision, or a file that changed) are
    // returned to be partitioned again.
    std::vector<const Copy*> split_large(std::vector<const Copy*> copies, std::vector<std::vector<const Copy*>>& proved) {
        const std::uint64_t bytes = copies.front()->first().bytes;
        std::unordered_map<XXH128_hash_t, std::vector<const Copy*>, HashOf128, SameHash> by_hash;
        for (const Copy* copy : copies) {
            if (cancel_.is_set()) return {};
            if (auto hash = full_hash(*copy)) by_hash[*hash].push_back(copy);
        }
        std::vector<const Copy*> again;
        for (auto& [hash, group] : by_hash) {
            if (group.size() < 2) continue;
            const Copy* first = group.front();
            std::vector<const Copy*> same{first};
            for (std::size_t at = 1; at < group.size(); at += SIDE_BY_SIDE - 1) {
                const std::size_t end = std::min(group.size(), at + SIDE_BY_SIDE - 1);
                std::vector<const Copy*> batch{first};
                batch.insert(batch.end(), group.begin() + static_cast<std::ptrdiff_t>(at),
                             group.begin() + static_cast<std::ptrdiff_t>(end));
                progress_.plan(bytes * batch.size());
                std::vector<const Copy*> matched;
                bool first_matched = false;
                for (auto& result : side_by_side(batch)) {
                    if (std::find(result.begin(), result.end(), first) == result.end()) continue;
                    first_matched = true;
                    for (const Copy* c : result) {
                        if (c != first) matched.push_back(c);
                    }
                }
                if (cancel_.is_set()) return {};
                for (std::size_t i = at; i < end; ++i) {
                    if (std::find(matched.begin(), matched.end(), group[i]) == matched.end()) again.push_back(group[i]);
                }
                same.insert(same.end(), matched.begin(), matched.end());
                if (!first_matched) {
                    // The first copy could not be read, or matches nobody
                    // here: the rest are partitioned again without it.
                    again.insert(again.end(), group.begin() + static_cast<std::ptrdiff_t>(end), group.end());
                    break;
                }
            }
            if (same.size() >= 2) proved.push_back(std::move(same));
        }
        return again;
    }

    std::optional<XXH128_hash_t> full_hash(const Copy& copy) {
        const std::uint64_t bytes = copy.first().bytes;
        auto reader = open(copy);
        if (!reader) {
            progress_.done(bytes);
            return std::nullopt;
        }
        XXH3_state_t state;
        XXH3_128bits_reset(&state);
        auto& b = buffer(0, CHUNK_BYTES);
        for (std::uint64_t offset = 0; offset < bytes; offset += CHUNK_BYTES) {
            if (cancel_.is_set()) return std::nullopt;
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK_BYTES, bytes - offset));
            if (!read_exactly(*reader, offset, std::span(b.data(), chunk))) {
                progress_.done(bytes - offset - chunk);
                return std::nullopt;
            }
            XXH3_128bits_update(&state, b.data(), chunk);
        }
        return XXH3_128bits_digest(&state);
    }

    const DuplicateCandidates& candidates_;
    Progress& progress_;
    const CancelFlag& cancel_;
    std::atomic<std::uint64_t>& unreadable_;
    std::vector<std::vector<std::byte>> buffers_;
};

// Runs `work(i)` for every i below `count` on up to `workers` threads, the
// caller's among them; a thread the system refuses leaves the work to the
// others.
void run_on_workers(unsigned workers, std::size_t count, const std::function<void(std::size_t, unsigned)>& work) {
    std::atomic<std::size_t> next{0};
    const auto drain = [&](unsigned worker) {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i, worker);
    };
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers && w < count; ++w) {
        try {
            threads.emplace_back(drain, w);
        } catch (...) {
            break;
        }
    }
    drain(0);
    for (auto& t : threads) t.join();
}

std::vector<std::vector<Copy>> size_groups(const DuplicateCandidates& candidates, std::uint64_t floor) {
    std::vector<const DuplicateCandidate*> files;
    for (const DuplicateCandidate& c : candidates.files()) {
        if (c.bytes >= floor && c.bytes > 0) files.push_back(&c);
    }
    // Equal sizes together; within a size, links of one file together, each
    // file's links in the order the scan met them.
    std::sort(files.begin(), files.end(), [](const DuplicateCandidate* a, const DuplicateCandidate* b) {
        if (a->bytes != b->bytes) return a->bytes < b->bytes;
        if (a->identity.volume_serial != b->identity.volume_serial) return a->identity.volume_serial < b->identity.volume_serial;
        if (a->identity.file_index != b->identity.file_index) return a->identity.file_index < b->identity.file_index;
        return a < b;
    });
    std::vector<std::vector<Copy>> groups;
    for (std::size_t at = 0; at < files.size();) {
        std::size_t end = at;
        std::vector<Copy> copies;
        while (end < files.size() && files[end]->bytes == files[at]->bytes) {
            const DuplicateCandidate* f = files[end];
            if (!copies.empty() && copies.back().first().identity.volume_serial == f->identity.volume_serial &&
                copies.back().first().identity.file_index == f->identity.file_index) {
                copies.back().links.push_back(f);
            } else {
                copies.push_back(Copy{{f}});
            }
            ++end;
        }
        if (copies.size() >= 2) groups.push_back(std::move(copies));
        at = end;
    }
    return groups;
}

DuplicateGroup make_group(const DuplicateCandidates& candidates, std::vector<const Copy*> copies) {
    DuplicateGroup group;
    group.bytes = copies.front()->first().bytes;
    for (const Copy* copy : copies) {
        DuplicateCopy out;
        for (const DuplicateCandidate* link : copy->links) out.paths.push_back(candidates.path_of(*link));
        const DuplicateCandidate& c = copy->first();
        out.identity = c.identity;
        out.modified = c.modified;
        out.allocated_bytes = c.allocated_bytes;
        // Where the listing gave no link counts, they are read for the copies
        // of a group alone: a copy with links outside the scan frees nothing.
        out.links = platform::LISTING_READS_LINKS || c.links != 0
                        ? c.links
                        : platform::read_link_count(out.paths.front().path()).value_or(0);
        out.can_recycle = c.can_recycle;
        group.copies.push_back(std::move(out));
    }
    group.reclaimable_bytes = reclaimable_bytes_of(group.copies);
    std::sort(group.copies.begin(), group.copies.end(), [](const DuplicateCopy& a, const DuplicateCopy& b) {
        return compare_paths(CompactPath(a.paths.front()), CompactPath(b.paths.front())) < 0;
    });
    return group;
}

}  // namespace

std::uint64_t reclaimable_bytes_of(const std::vector<DuplicateCopy>& copies) {
    std::uint64_t total = 0;
    std::uint64_t least = UINT64_MAX;
    for (const DuplicateCopy& copy : copies) {
        const std::uint64_t frees = copy.links > copy.paths.size() ? 0 : copy.allocated_bytes;
        total = saturating_add(total, frees);
        least = std::min(least, frees);
    }
    return copies.empty() ? 0 : total - least;
}

DuplicateSearch find_duplicates(const DuplicateCandidates& candidates, const DuplicateSearchOptions& options,
                                const CancelFlag& cancel) {
    DuplicateSearch search;
    search.floor = std::max(options.floor, candidates.floor());
    const unsigned workers =
        options.workers != 0 ? options.workers : std::min(2u, platform::usable_processors());
    Progress progress(options.progress);
    std::atomic<std::uint64_t> unreadable{0};

    // File-system order: the groups by the first copy's place on its volume.
    std::vector<std::vector<Copy>> groups = size_groups(candidates, search.floor);
    std::sort(groups.begin(), groups.end(), [](const std::vector<Copy>& a, const std::vector<Copy>& b) {
        return std::pair(a.front().first().identity.volume_serial, a.front().first().identity.file_index) <
               std::pair(b.front().first().identity.volume_serial, b.front().first().identity.file_index);
    });
    for (const auto& g : groups) {
        for (const Copy& c : g) progress.plan(std::min<std::uint64_t>(c.first().bytes, 2 * SAMPLE_BYTES));
    }

    // The samples: copies whose first and last bytes agree stay together.
    std::vector<std::vector<std::vector<const Copy*>>> sampled(groups.size());
    std::vector<Comparer> comparers;
    for (unsigned w = 0; w < std::max(workers, 1u); ++w) comparers.emplace_back(candidates, progress, cancel, unreadable);
    run_on_workers(workers, groups.size(), [&](std::size_t i, unsigned worker) {
        if (cancel.is_set()) return;
        std::vector<std::pair<std::uint64_t, const Copy*>> keyed;
        for (const Copy& copy : groups[i]) {
            if (const auto hash = comparers[worker].sample(copy)) keyed.emplace_back(*hash, &copy);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t at = 0; at < keyed.size();) {
            std::size_t end = at;
            std::vector<const Copy*> same;
            while (end < keyed.size() && keyed[end].first == keyed[at].first) same.push_back(keyed[end++].second);
            if (same.size() >= 2) sampled[i].push_back(std::move(same));
            at = end;
        }
    });

    // The proof: every byte of every copy that is still in a group.
    std::vector<std::vector<const Copy*>*> to_prove;
    for (auto& per_size : sampled) {
        for (auto& same : per_size) {
            to_prove.push_back(&same);
            progress.plan(same.front()->first().bytes * same.size());
        }
    }
    std::vector<std::vector<std::vector<const Copy*>>> proved(to_prove.size());
    run_on_workers(workers, to_prove.size(), [&](std::size_t i, unsigned worker) {
        if (cancel.is_set()) return;
        proved[i] = comparers[worker].partition(*to_prove[i]);
    });

    for (auto& per_group : proved) {
        for (auto& copies : per_group) {
            search.groups.push_back(make_group(candidates, std::move(copies)));
            search.reclaimable_bytes = saturating_add(search.reclaimable_bytes, search.groups.back().reclaimable_bytes);
        }
    }
    std::stable_sort(search.groups.begin(), search.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.reclaimable_bytes != b.reclaimable_bytes) return a.reclaimable_bytes > b.reclaimable_bytes;
        return a.bytes > b.bytes;
    });
    search.files_unreadable = unreadable.load();
    search.cancelled = cancel.is_set();
    if (options.progress) options.progress(progress.snapshot());
    return search;
}

DuplicateSearchHandle spawn_duplicate_search(std::shared_ptr<const DuplicateCandidates> candidates,
                                             std::uint64_t floor) {
    auto [sender, receiver] = make_channel<DuplicateMessage>();
    CancelFlag cancel;
    start_detached_thread([sender = std::move(sender), candidates = std::move(candidates), floor, cancel] {
        // As with a scan, nothing may escape the worker: a failure closes the
        // channel without a result, which the window reports.
        try {
            DuplicateSearchOptions options;
            options.floor = floor;
            options.progress = [&](const DuplicateProgress& p) { sender.send(DuplicateMessage{p}); };
            DuplicateSearch search = find_duplicates(*candidates, options, cancel);
            sender.send(DuplicateMessage{std::make_unique<DuplicateSearch>(std::move(search))});
        } catch (...) {
        }
    });
    return DuplicateSearchHandle{std::move(receiver), cancel};
}

}  // namespace tidewell
