// Folders are listed by path through FindFirstFileExW (basic information,
// large fetch); the listing already carries each entry's attributes,
// reparse tag, size and last-write time, links not followed. The find
// handle stays open while the walk is below the folder and is read a batch
// at a time, so a huge folder never sits in memory whole. Children are
// opened by their full path (the canonical root's verbatim prefix keeps
// long paths working), so a released folder needs no handle to go on: what
// was left of its listing is read into memory when it is released.
#include "platform/directory_walker.hpp"

#include <windows.h>

#include <bit>
#include <deque>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/handle_metadata.hpp"

namespace tidewell::platform {
namespace {

constexpr std::size_t BATCH_ENTRIES = 256;

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

void add_entry(ListingBatch& out, const WIN32_FIND_DATAW& data) {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) return;
    ListedEntry& entry = out.entries.emplace_back();
    out.add_name(name, entry);
    entry.has_metadata = true;
    entry.metadata.attributes = data.dwFileAttributes;
    entry.metadata.reparse_tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    entry.metadata.bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.metadata.modified = win32::file_time_from(data.ftLastWriteTime);
}

}  // namespace

struct FolderListing::State {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW first{};  // FindFirstFileExW's entry, not yet handed out
    bool has_first = false;
    bool at_end = false;
    bool failed = false;
    bool released = false;
    std::deque<ListingBatch> drained;  // the rest of the listing, read when released

    ~State() { close(); }

    void close() {
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        find = INVALID_HANDLE_VALUE;
    }

    ListingStatus read_live(ListingBatch& out) {
        if (failed) return ListingStatus::failed;
        if (at_end) return ListingStatus::end;
        for (std::size_t count = 0; count < BATCH_ENTRIES; ++count) {
            if (has_first) {
                has_first = false;
                add_entry(out, first);
                continue;
            }
            WIN32_FIND_DATAW data;
            if (!FindNextFileW(find, &data)) {
                const DWORD error = GetLastError();
                close();
                (error == ERROR_NO_MORE_FILES ? at_end : failed) = true;
                return at_end ? ListingStatus::end : ListingStatus::failed;
            }
            add_entry(out, data);
        }
        return ListingStatus::more;
    }
};

namespace {

std::expected<FolderListing::State*, std::string> open_by_path(NativeView path, FolderListing::State& state) {
    std::wstring pattern(path);
    if (pattern.empty() || !is_separator(pattern.back())) pattern += L'\\';
    pattern += L'*';
    state.find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state.first, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    if (state.find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An empty drive root lists nothing at all.
        if (error != ERROR_FILE_NOT_FOUND) return std::unexpected(os_error_text(static_cast<int>(error)));
        state.at_end = true;
    } else {
        state.has_first = true;
    }
    return &state;
}

}  // namespace

FolderListing::FolderListing() = default;
FolderListing::FolderListing(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderListing::~FolderListing() = default;
FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&&) noexcept = default;

std::expected<FolderListing, std::string> FolderListing::open_child(NativeView, const FolderKey&,
                                                                    NativeView path) const {
    auto state = std::make_unique<State>();
    if (auto opened = open_by_path(path, *state); !opened) return std::unexpected(opened.error());
    return FolderListing(std::move(state));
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
    auto state = std::make_unique<FolderListing::State>();
    if (auto opened = open_by_path(canonical.native(), *state); !opened) return std::unexpected(opened.error());
    return FolderListing(std::move(state));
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
