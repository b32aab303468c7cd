/*
 * Keeps duplicate candidates as a folder number and a name, with the folder text and the names in
 * two shared strings. add reuses the last folder entry when the next file's folder text is the
 * same. After each add, while the count of files or the text bytes pass their bounds, raise_floor
 * doubles the floor and rebuilds every store with only the files at or above it. path_of joins a
 * file's folder text and name again.
 */
#include "scanner/duplicate_candidates.hpp"

#include <algorithm>

#include "core/paths.hpp"

namespace tidewell {

DuplicateCandidates::DuplicateCandidates(std::uint64_t floor, std::size_t max_files, std::size_t max_text)
    : floor_(std::max<std::uint64_t>(floor, 1)), max_files_(max_files), max_text_(max_text) {}

NativeView DuplicateCandidates::folder_text(std::uint32_t folder) const {
    const auto [offset, size] = folders_[folder];
    return NativeView(folder_names_).substr(offset, size);
}

void DuplicateCandidates::add(NativeView path, DuplicateCandidate candidate) {
    if (!admits(candidate.bytes)) return;
    const NativeView name = final_name(path, NATIVE_SYNTAX);
    // The folder part is the path up to where the name starts.
    const NativeView folder = path.substr(0, static_cast<std::size_t>(name.data() - path.data()));
    // Only the last folder is compared; a folder met again after another gets a second entry.
    if (folders_.empty() || folder_text(static_cast<std::uint32_t>(folders_.size() - 1)) != folder) {
        folders_.emplace_back(static_cast<std::uint32_t>(folder_names_.size()), static_cast<std::uint32_t>(folder.size()));
        folder_names_.append(folder);
    }
    candidate.folder = static_cast<std::uint32_t>(folders_.size() - 1);
    candidate.name_offset = static_cast<std::uint32_t>(names_.size());
    candidate.name_size = static_cast<std::uint32_t>(name.size());
    names_.append(name);
    files_.push_back(candidate);
    while (files_.size() > max_files_ || names_.size() + folder_names_.size() > max_text_) raise_floor();
}

CompactPath DuplicateCandidates::path_of(const DuplicateCandidate& c) const {
    NativeString text(folder_text(c.folder));
    text.append(NativeView(names_).substr(c.name_offset, c.name_size));
    return CompactPath(std::move(text));
}

void DuplicateCandidates::raise_floor() {
    // Doubles, saturating at UINT64_MAX: 1 MiB becomes 2 MiB.
    floor_ = floor_ > UINT64_MAX / 2 ? UINT64_MAX : floor_ * 2;
    // Rebuild the text so what was let go no longer takes room; folders
    // left without a file go too.
    std::vector<DuplicateCandidate> kept;
    NativeString names;
    NativeString folder_names;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> folders;
    // Matches no folder, so the first kept file always opens a new folder entry.
    std::uint32_t last_old_folder = UINT32_MAX;
    for (DuplicateCandidate c : files_) {
        // A file exactly at the new floor stays, as admits would take it.
        if (c.bytes < floor_) continue;
        if (c.folder != last_old_folder) {
            const NativeView text = folder_text(c.folder);
            folders.emplace_back(static_cast<std::uint32_t>(folder_names.size()), static_cast<std::uint32_t>(text.size()));
            folder_names.append(text);
            last_old_folder = c.folder;
        }
        const NativeView name = NativeView(names_).substr(c.name_offset, c.name_size);
        c.folder = static_cast<std::uint32_t>(folders.size() - 1);
        c.name_offset = static_cast<std::uint32_t>(names.size());
        names.append(name);
        kept.push_back(c);
    }
    // The new stores replace the old only here, since the loop reads the old names and folder
    // texts.
    files_ = std::move(kept);
    names_ = std::move(names);
    folder_names_ = std::move(folder_names);
    folders_ = std::move(folders);
}

}  // namespace tidewell
