// Folders are opened once, by their full path (the canonical root's
// verbatim prefix keeps long paths working), links not followed, and listed
// through that handle with GetFileInformationByHandleEx and
// FileIdBothDirectoryInfo in 64 KiB reads: every entry carries its
// attributes, reparse tag, sizes, space on disk, last-write time and file
// ID without the file being opened. The file ID with the volume serial
// (read once from the scan root; the walk never enters a mount point, so
// the volume never changes below it) is the entry's identity, the same one
// an open of the file reads. A released folder needs no handle to go on:
// what was left of its listing is read into memory when it is released.
//
// A system that refuses that information class (some network redirectors
// and third-party file systems) is met once: from then on this process
// lists folders with FindFirstFileExW, whose entries carry no identity and
// no space on disk, so that the identity is read by opening the file, as
// it was before, and the on-disk figures are left out.
#include "platform/directory_walker.hpp"

#include <windows.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/handle_metadata.hpp"
#include "platform/win32/listing_seams.hpp"

namespace tidewell::platform {
namespace {

constexpr std::size_t BATCH_ENTRIES = 256;
// What one listing read asks for: about 500 entries of ordinary names, and
// the most a network share hands out at once.
constexpr std::size_t LISTING_READ_BYTES = 64 * 1024;

// Set for good once a system refuses the handle listing.
std::atomic<bool> handle_listing_refused{false};

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool is_dot_or_dot_dot(std::wstring_view name) { return name == L"." || name == L".."; }

std::uint64_t to_u64(const LARGE_INTEGER& value) { return static_cast<std::uint64_t>(value.QuadPart); }

void add_entry(ListingBatch& out, const WIN32_FIND_DATAW& data) {
    const wchar_t* name = data.cFileName;
    if (is_dot_or_dot_dot(name)) return;
    ListedEntry& entry = out.entries.emplace_back();
    out.add_name(name, entry);
    entry.has_metadata = true;
    entry.metadata.attributes = data.dwFileAttributes;
    entry.metadata.reparse_tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    entry.metadata.bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.metadata.modified = win32::file_time_from(data.ftLastWriteTime);
}

void add_entry(ListingBatch& out, const FILE_ID_BOTH_DIR_INFO& info, std::uint32_t volume_serial) {
    const std::wstring_view name(info.FileName, info.FileNameLength / sizeof(wchar_t));
    if (is_dot_or_dot_dot(name)) return;
    ListedEntry& entry = out.entries.emplace_back();
    out.add_name(name, entry);
    entry.has_metadata = true;
    EntryMetadata& m = entry.metadata;
    m.attributes = info.FileAttributes;
    // For a reparse point the extended-attribute size field holds its tag.
    m.reparse_tag = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? info.EaSize : 0;
    m.bytes = to_u64(info.EndOfFile);
    m.modified = to_u64(info.LastWriteTime);
    m.allocated_bytes = to_u64(info.AllocationSize);
    // A file system whose IDs do not fit in 64 bits reports 0 or all ones:
    // no identity then, and it is read by opening the file.
    const std::uint64_t id = to_u64(info.FileId);
    if (id != 0 && id != ~std::uint64_t{0}) {
        entry.key = FolderKey{volume_serial, id};
        entry.identity.volume_serial = volume_serial;
        entry.identity.file_index = id;
        entry.has_identity = true;
    }
}

// The one buffer each thread lists into; 8-byte aligned, as the entries
// in it must be.
std::byte* listing_buffer() {
    thread_local std::vector<std::uint64_t> buffer(LISTING_READ_BYTES / sizeof(std::uint64_t));
    return reinterpret_cast<std::byte*>(buffer.data());
}

// Whether the error says the system does not offer the handle listing at
// all (rather than that this folder could not be read).
bool refuses_information_class(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_LEVEL || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

struct FolderListing::State {
    HANDLE folder = INVALID_HANDLE_VALUE;  // the handle listing
    HANDLE find = INVALID_HANDLE_VALUE;    // FindFirstFileExW's, where the handle listing is refused
    std::wstring path;                     // kept until the first read, for FindFirstFileExW
    std::uint32_t volume_serial = 0;
    bool restarted = false;    // the handle listing's first read is done
    WIN32_FIND_DATAW first{};  // FindFirstFileExW's entry, not yet handed out
    bool has_first = false;
    bool at_end = false;
    bool failed = false;
    bool released = false;
    std::deque<ListingBatch> drained;  // the rest of the listing, read when released

    ~State() { close(); }

    void close() {
        if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
        folder = INVALID_HANDLE_VALUE;
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        find = INVALID_HANDLE_VALUE;
    }

    ListingStatus finish(DWORD error) {
        close();
        (error == ERROR_NO_MORE_FILES ? at_end : failed) = true;
        return at_end ? ListingStatus::end : ListingStatus::failed;
    }

    ListingStatus read_live(ListingBatch& out) {
        if (failed) return ListingStatus::failed;
        if (at_end) return ListingStatus::end;
        if (folder != INVALID_HANDLE_VALUE) return read_through_handle(out);
        return read_found(out);
    }

    ListingStatus read_through_handle(ListingBatch& out) {
        std::byte* buffer = listing_buffer();
        const auto info_class = restarted ? FileIdBothDirectoryInfo : FileIdBothDirectoryRestartInfo;
        if (!GetFileInformationByHandleEx(folder, info_class, buffer, LISTING_READ_BYTES)) {
            const DWORD error = GetLastError();
            if (!restarted && refuses_information_class(error)) {
                handle_listing_refused.store(true, std::memory_order_relaxed);
                CloseHandle(folder);
                folder = INVALID_HANDLE_VALUE;
                start_find();
                return read_found(out);
            }
            // An empty drive root lists nothing at all.
            return finish(!restarted && error == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_FILES : error);
        }
        restarted = true;
        path = {};
        for (std::size_t offset = 0;;) {
            const auto& info = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
            add_entry(out, info, volume_serial);
            if (info.NextEntryOffset == 0) break;
            offset += info.NextEntryOffset;
        }
        return ListingStatus::more;
    }

    // Starts FindFirstFileExW on `path`; the system error when it fails,
    // else 0 (an empty drive root lists nothing at all, and that is no
    // failure).
    DWORD start_find() {
        std::wstring pattern = std::move(path);
        if (pattern.empty() || !is_separator(pattern.back())) pattern += L'\\';
        pattern += L'*';
        find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
        if (find != INVALID_HANDLE_VALUE) {
            has_first = true;
            return 0;
        }
        const DWORD error = GetLastError();
        (error == ERROR_FILE_NOT_FOUND ? at_end : failed) = true;
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }

    ListingStatus read_found(ListingBatch& out) {
        if (at_end) return ListingStatus::end;
        if (failed) return ListingStatus::failed;
        for (std::size_t count = 0; count < BATCH_ENTRIES; ++count) {
            if (has_first) {
                has_first = false;
                add_entry(out, first);
                continue;
            }
            WIN32_FIND_DATAW data;
            if (!FindNextFileW(find, &data)) return finish(GetLastError());
            add_entry(out, data);
        }
        return ListingStatus::more;
    }
};

namespace {

// Opens the folder at `path` for listing, links not followed; fails with
// the system error text (an access-denied folder, one that is gone).
std::expected<std::unique_ptr<FolderListing::State>, std::string> open_folder(NativeView path,
                                                                              std::uint32_t volume_serial) {
    auto state = std::make_unique<FolderListing::State>();
    state->volume_serial = volume_serial;
    state->path = std::wstring(path);
    if (handle_listing_refused.load(std::memory_order_relaxed)) {
        if (const DWORD error = state->start_find(); error != 0) {
            return std::unexpected(os_error_text(static_cast<int>(error)));
        }
        return state;
    }
    state->folder = CreateFileW(state->path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_OPEN_NO_RECALL,
                                nullptr);
    if (state->folder == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    return state;
}

}  // namespace

void win32::set_handle_listing_refused(bool refused) { handle_listing_refused.store(refused); }

bool listing_reads_allocation() { return !handle_listing_refused.load(std::memory_order_relaxed); }

FolderListing::FolderListing() = default;
FolderListing::FolderListing(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderListing::~FolderListing() = default;
FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&&) noexcept = default;

std::expected<FolderListing, std::string> FolderListing::open_child(NativeView, const FolderKey&,
                                                                    NativeView path) const {
    auto state = open_folder(path, state_->volume_serial);
    if (!state) return std::unexpected(state.error());
    return FolderListing(std::move(*state));
}

ListingStatus FolderListing::read_batch(ListingBatch& out) {
    State& s = *state_;
    if (!s.drained.empty()) {
        out = std::move(s.drained.front());
        s.drained.pop_front();
        if (!s.drained.empty()) return ListingStatus::more;
        return s.failed ? ListingStatus::failed : ListingStatus::end;
    }
    return s.read_live(out);
}

// The listing carries the metadata: reading the names is reading it all.
ListingStatus FolderListing::read_names(ListingBatch& out) { return read_batch(out); }

void FolderListing::read_metadata(ListingBatch&, std::size_t, std::size_t) const {}

std::expected<FileSnapshot, std::string> FolderListing::read_identity(NativeView, NativeView path) const {
    return read_file_identity(std::filesystem::path(std::wstring(path)));
}

bool FolderListing::is_held() const { return state_ && !state_->released; }

void FolderListing::release() {
    State& s = *state_;
    if (s.released) return;
    while (!s.at_end && !s.failed) s.read_live(s.drained.emplace_back());
    s.released = true;
}

bool FolderListing::reacquire_through_child(const FolderListing&, const FolderKey&) {
    state_->released = false;
    return true;
}

bool FolderListing::reacquire_from(const FolderListing&, const std::vector<NativeView>&,
                                   const std::vector<FolderKey>&) {
    state_->released = false;
    return true;
}

struct ScanRoot::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    EntryMetadata metadata;
    std::uint32_t volume_serial = 0;

    ~State() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

ScanRoot::ScanRoot(std::unique_ptr<State> state) : state_(std::move(state)) {}
ScanRoot::ScanRoot(ScanRoot&&) noexcept = default;
ScanRoot& ScanRoot::operator=(ScanRoot&&) noexcept = default;
ScanRoot::~ScanRoot() = default;

std::expected<ScanRoot, std::string> ScanRoot::open(const std::filesystem::path& path) {
    auto state = std::make_unique<State>();
    state->handle = win32::open_for_attributes(path.native(), FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_OPEN_NO_RECALL);
    if (state->handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    const auto snapshot = win32::snapshot_of(state->handle);
    if (!snapshot) return std::unexpected(snapshot.error());
    state->metadata = EntryMetadata{snapshot->attributes, snapshot->reparse_tag, snapshot->bytes, snapshot->modified};
    state->volume_serial = static_cast<std::uint32_t>(snapshot->identity.volume_serial);
    return ScanRoot(std::move(state));
}

const EntryMetadata& ScanRoot::metadata() const { return state_->metadata; }

std::expected<std::filesystem::path, std::string> ScanRoot::canonical_path() const {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(state_->handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::unexpected(last_os_error_text());
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

std::expected<FolderListing, std::string> ScanRoot::open_listing(const std::filesystem::path& canonical) const {
    auto state = open_folder(canonical.native(), state_->volume_serial);
    if (!state) return std::unexpected(state.error());
    return FolderListing(std::move(*state));
}

unsigned usable_processors() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
    }
    const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return active > 0 ? active : 1;
}

}  // namespace tidewell::platform
