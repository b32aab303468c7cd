// The files of several hard links a scan has met, so that their space on
// disk counts once: at the first link the walk meets, as du does. A file
// leaves the set once every one of its links has been met, so a tree whose
// links all lie inside it keeps the set small; the set is bounded all the
// same, and past the bound a further file of several links counts at every
// link it is met by (the report then says its on-disk figures may count
// some links twice) rather than guessing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "core/file_info.hpp"

namespace tidewell {

inline constexpr std::size_t LINKED_FILES_LIMIT = 1'000'000;

class LinkedFiles {
public:
    explicit LinkedFiles(std::size_t capacity = LINKED_FILES_LIMIT) : capacity_(capacity) {}

    // Whether this link of a file with `links` links (more than one) is the
    // first the scan meets: only then does its space count.
    bool first_link(const FileIdentity& identity, std::uint32_t links) {
        const Key key{identity.volume_serial, identity.file_index};
        if (const auto found = remaining_.find(key); found != remaining_.end()) {
            if (--found->second == 0) remaining_.erase(found);
            return false;
        }
        if (remaining_.size() >= capacity_) {
            bound_reached_ = true;
            return true;
        }
        remaining_.emplace(key, links - 1);
        return true;
    }

    // A file of several links counted at more than one of them.
    bool bound_reached() const { return bound_reached_; }

private:
    struct Key {
        std::uint64_t volume = 0;
        std::uint64_t index = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return static_cast<std::size_t>(k.index * 0x9E3779B97F4A7C15ULL ^ k.volume);
        }
    };

    std::size_t capacity_;
    std::unordered_map<Key, std::uint32_t, KeyHash> remaining_;  // links not met yet
    bool bound_reached_ = false;
};

}  // namespace tidewell
