// The files the user has selected for a cleanup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <unordered_set>

#include "core/paths.hpp"

namespace tidewell {

// Selected files, keyed by their recorded path; paths compare component by
// component and hash consistently with that.
using PathSet = std::unordered_set<std::filesystem::path, PathHash, PathEqual>;

// The selected files. Every change bumps the revision, so figures derived
// from the set know when they must be worked out again.
class Selection {
public:
    bool contains(const std::filesystem::path& path) const { return paths_.contains(path); }
    bool empty() const { return paths_.empty(); }
    std::size_t size() const { return paths_.size(); }
    const PathSet& paths() const { return paths_; }
    std::uint64_t revision() const { return revision_; }

    void insert(const std::filesystem::path& path) {
        if (paths_.insert(path).second) ++revision_;
    }
    void erase(const std::filesystem::path& path) {
        if (paths_.erase(path) > 0) ++revision_;
    }
    void clear() {
        if (paths_.empty()) return;
        paths_.clear();
        ++revision_;
    }

private:
    PathSet paths_;
    std::uint64_t revision_ = 0;
};

// The selection bar's figures: distinct selected files and their bytes.
struct SelectionTotals {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

}  // namespace tidewell
