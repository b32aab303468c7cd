// A read-only, depth-first, pre-order walk of one folder tree. The root
// comes first at depth 0; entries come in listing order; links, junctions
// and mount points are yielded but never entered; a folder that cannot be
// listed yields an error item after its own entry.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <memory>
#include <optional>

#include "core/file_info.hpp"
#include "core/text.hpp"

namespace tidewell::platform {

struct WalkItem {
    bool is_error = false;
    // Full path of the entry (or of the folder that failed); valid until the
    // next call to next().
    NativeView path;
    std::size_t depth = 0;
    // Absent when the entry's metadata could not be read.
    std::optional<EntryMetadata> metadata;
};

class DirectoryWalker {
public:
    explicit DirectoryWalker(const std::filesystem::path& root);
    ~DirectoryWalker();
    DirectoryWalker(const DirectoryWalker&) = delete;
    DirectoryWalker& operator=(const DirectoryWalker&) = delete;

    // The next item, or nullptr when the walk is over.
    const WalkItem* next();
    // Do not enter the directory yielded last.
    void skip_contents();

    // read_file_identity for the entry yielded last, opened relative to its
    // already open folder instead of resolving the full path again.
    std::expected<FileSnapshot, std::string> read_identity() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tidewell::platform
