// The walk lists each folder completely through FindFirstFileExW (basic
// information, large fetch) and closes the listing before entering any
// child; the listing already carries each entry's attributes, reparse tag,
// size and last-write time, links not followed. Paths are built by
// appending to one buffer; the canonical root's verbatim prefix keeps long
// paths working.
#include "platform/directory_walker.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/win32/handle_metadata.hpp"

namespace tidewell::platform {
namespace {

struct RawEntry {
    std::size_t name_offset = 0;
    EntryMetadata metadata;
    bool listing_error = false;  // the listing broke off here
};

struct Frame {
    std::wstring names;  // NUL-separated
    std::vector<RawEntry> entries;
    std::size_t next = 0;
    std::size_t path_length = 0;
};

bool is_enterable(const EntryMetadata& m) { return m.is_directory() && !m.is_reparse_point(); }

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

struct DirectoryWalker::State {
    std::wstring path;
    std::vector<Frame> frames;
    std::size_t depth = 0;
    WalkItem item;
    bool started = false;
    bool finished = false;
    bool enter_pending = false;

    const WalkItem* yield_entry(std::size_t item_depth, const std::optional<EntryMetadata>& metadata) {
        item.is_error = false;
        item.path = path;
        item.depth = item_depth;
        item.metadata = metadata;
        enter_pending = metadata && is_enterable(*metadata);
        return &item;
    }

    const WalkItem* yield_error() {
        item.is_error = true;
        item.path = path;
        item.depth = depth;
        item.metadata.reset();
        return &item;
    }

    const WalkItem* start() {
        started = true;
        const auto metadata = read_entry_metadata(std::filesystem::path(path));
        return yield_entry(0, metadata ? std::optional(*metadata) : std::nullopt);
    }

    bool enter_pending_folder() {
        std::wstring pattern = path;
        if (pattern.empty() || !is_separator(pattern.back())) pattern += L'\\';
        pattern += L'*';
        WIN32_FIND_DATAW data;
        const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        if (frames.size() <= depth) frames.emplace_back();
        Frame& frame = frames[depth];
        frame.names.clear();
        frame.entries.clear();
        frame.next = 0;
        frame.path_length = path.size();
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const wchar_t* name = data.cFileName;
                if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
                RawEntry entry;
                entry.name_offset = frame.names.size();
                frame.names.append(name, wcslen(name) + 1);
                entry.metadata.attributes = data.dwFileAttributes;
                entry.metadata.reparse_tag =
                    (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
                entry.metadata.bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                entry.metadata.modified = win32::file_time_from(data.ftLastWriteTime);
                frame.entries.push_back(entry);
            } while (FindNextFileW(find, &data));
            // A listing that broke off still yields what it read, then the error.
            if (GetLastError() != ERROR_NO_MORE_FILES) frame.entries.push_back(RawEntry{0, {}, true});
            FindClose(find);
        }
        ++depth;
        return true;
    }

    const WalkItem* next() {
        if (enter_pending) {
            enter_pending = false;
            if (!enter_pending_folder()) return yield_error();
        }
        while (depth > 0) {
            Frame& frame = frames[depth - 1];
            if (frame.next < frame.entries.size()) {
                const RawEntry& entry = frame.entries[frame.next++];
                path.resize(frame.path_length);
                if (entry.listing_error) return yield_error();
                if (path.empty() || !is_separator(path.back())) path += L'\\';
                path += frame.names.c_str() + entry.name_offset;
                return yield_entry(depth, entry.metadata);
            }
            --depth;
        }
        finished = true;
        return nullptr;
    }
};

DirectoryWalker::DirectoryWalker(const std::filesystem::path& root) : state_(std::make_unique<State>()) {
    state_->path = root.native();
}

DirectoryWalker::~DirectoryWalker() = default;

const WalkItem* DirectoryWalker::next() {
    if (state_->finished) return nullptr;
    if (!state_->started) return state_->start();
    return state_->next();
}

void DirectoryWalker::skip_contents() { state_->enter_pending = false; }

std::expected<FileSnapshot, std::string> DirectoryWalker::read_identity() const {
    return read_file_identity(std::filesystem::path(std::wstring(state_->item.path)));
}

}  // namespace tidewell::platform
