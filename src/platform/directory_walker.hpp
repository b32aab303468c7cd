// What the tree walk needs from the system, and nothing more: open the scan
// root once, open a folder listed in an open folder, read a folder's listing
// in batches with each entry's own metadata, and read a listed file's
// identity. The order of the walk (pending folders, skipping, read-ahead)
// is portable code built on top (scanner/tree_walker.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_info.hpp"
#include "core/text.hpp"

namespace tidewell::platform {

// Whether a folder is opened by its full path (else relative to its open
// parent, from its name alone).
// Whether a listing's names come with their metadata (else each entry's
// metadata is a read of its own, which two threads can share).
// Whether an entry's metadata holds its number of hard links (else it is 0,
// and read_link_count reads it for the few files that need it).
#ifdef _WIN32
inline constexpr bool OPENS_FOLDERS_BY_PATH = true;
inline constexpr bool NAMES_COME_WITH_METADATA = true;
inline constexpr bool LISTING_READS_LINKS = false;
#else
inline constexpr bool OPENS_FOLDERS_BY_PATH = false;
inline constexpr bool NAMES_COME_WITH_METADATA = false;
inline constexpr bool LISTING_READS_LINKS = true;
#endif

// Whether every listing this process has read so far gave each entry's
// space on disk. True on Linux; on Windows until a folder's system refused
// the listing that carries it, after which folders are listed without it.
bool listing_reads_allocation();

// What a folder was when its parent listed it, checked again when it is
// opened, so that a folder swapped in between is never walked. Empty
// where the system lists by path and offers nothing to compare.
struct FolderKey {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FolderKey&) const = default;
};

// The flags sit together at the end: a batch's entries are written on one
// thread and read on the other, so every byte of padding is traffic.
struct ListedEntry {
    std::uint32_t name_offset = 0;  // into ListingBatch::names
    std::uint32_t name_size = 0;
    EntryMetadata metadata;
    FolderKey key;
    FileIdentity identity;
    // As in FileSnapshot: the change time, and whether the identity's
    // generation was left for a later read.
    FileTime changed = 0;
    bool generation_deferred = false;
    bool has_metadata = false;  // false when the entry's metadata could not be read
    // Where the listing read the entry's identity with its metadata (the
    // entry itself, links not followed): then no second read is needed, and
    // the identity matches the metadata by construction.
    bool has_identity = false;
};

// Consecutive entries of one listing, names packed in one string, each
// followed by a NUL so that it can be handed to the system as it is.
struct ListingBatch {
    NativeString names;
    std::vector<ListedEntry> entries;

    NativeView name(const ListedEntry& e) const { return NativeView(names).substr(e.name_offset, e.name_size); }
    void add_name(NativeView name, ListedEntry& e) {
        e.name_offset = static_cast<std::uint32_t>(names.size());
        e.name_size = static_cast<std::uint32_t>(name.size());
        names.append(name);
        names.push_back(NativeChar(0));
    }
    void clear() {
        names.clear();
        entries.clear();
    }
    std::size_t bytes() const {
        return sizeof(ListingBatch) + names.capacity() * sizeof(NativeChar) + entries.capacity() * sizeof(ListedEntry);
    }
};

enum class ListingStatus {
    more,    // entries were added; the listing goes on
    end,     // the listing is complete (entries may have been added)
    failed,  // the listing broke off (entries read before the break were added)
};

// An open folder: its place in its own listing, and what its children are
// opened relative to. Move-only; closes what it holds.
class FolderListing {
public:
    FolderListing();
    ~FolderListing();
    FolderListing(FolderListing&&) noexcept;
    FolderListing& operator=(FolderListing&&) noexcept;

    // Opens `name`, listed in this folder with `key`, for listing; never
    // follows a link. `path` is the child's full path. Fails when the child
    // cannot be opened or is no longer the folder that was listed.
    std::expected<FolderListing, std::string> open_child(NativeView name, const FolderKey& key, NativeView path) const;

    // Appends the next entries of the listing (at most a few hundred, so
    // that a huge folder is read a piece at a time).
    ListingStatus read_batch(ListingBatch& out);
    // The same in two steps: the next names alone, then the metadata of the
    // entries [from, to) of that batch. Different ranges may be read on
    // different threads at once.
    ListingStatus read_names(ListingBatch& out);
    void read_metadata(ListingBatch& batch, std::size_t from, std::size_t to) const;

    // read_file_identity for `name` in this folder (full path `path`),
    // opened relative to the open folder where the system allows it.
    std::expected<FileSnapshot, std::string> read_identity(NativeView name, NativeView path) const;

    // Whether the folder holds a system handle now. A held folder can have
    // its handle given up (release) and taken again (reacquire), so that
    // deep trees do not run out of handles; the place in the listing is kept.
    bool is_held() const;
    void release();
    // Takes the handle again through `child`'s parent link (`child` is an
    // open folder listed in this one), checked against `key`.
    bool reacquire_through_child(const FolderListing& child, const FolderKey& key);
    // Takes the handle again by opening `names` one below the other from the
    // open folder `ancestor`, each checked against its key in `keys`.
    bool reacquire_from(const FolderListing& ancestor, const std::vector<NativeView>& names,
                        const std::vector<FolderKey>& keys);

    struct State;

private:
    explicit FolderListing(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    friend class ScanRoot;
};

// The folder the user chose, opened once without following a link. Every
// check of the root reads this open object, and the walk starts from it,
// so the folder that passed the checks is the folder that is walked.
class ScanRoot {
public:
    // Fails with the system error text when the path cannot be opened.
    static std::expected<ScanRoot, std::string> open(const std::filesystem::path& path);

    ScanRoot(ScanRoot&&) noexcept;
    ScanRoot& operator=(ScanRoot&&) noexcept;
    ~ScanRoot();

    // The root's own metadata, read through the open object. A mount point
    // or drive root chosen as the root is the folder it is, not a link.
    const EntryMetadata& metadata() const;
    // The system's name for the open folder (absolute, links resolved).
    std::expected<std::filesystem::path, std::string> canonical_path() const;
    // Opens the root's listing; fails with the system error text.
    std::expected<FolderListing, std::string> open_listing(const std::filesystem::path& canonical) const;

    struct State;

private:
    explicit ScanRoot(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// How many processors this process may run on (at least 1).
unsigned usable_processors();

}  // namespace tidewell::platform
