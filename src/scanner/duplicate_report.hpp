// A search for duplicates as people and programs read it: the JSON report's
// "duplicates" member and the command line's section.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.hpp"
#include "scanner/duplicate_finder.hpp"

namespace tidewell {

inline constexpr std::size_t SUMMARY_DUPLICATE_GROUPS = 20;

// Groups, the most reclaimable first: {"bytes": one copy's size,
// "copies": [[path, its other links…], …], "reclaimable_bytes": on-disk
// bytes of every copy but one}.
JsonValue duplicates_json(const DuplicateSearch& search);

// "Duplicates (files of at least 1.0 MiB):", the groups that free most, each
// with its copies, then what keeping one copy of each group frees.
// `name_text` turns a path into the text a terminal is given.
std::string duplicates_text(const DuplicateSearch& search, std::string (*name_text)(const CompactPath&));

// "\rLooking for duplicates… 1.0 GiB of 3.0 GiB read    "
std::string duplicate_progress_line(const DuplicateProgress& progress);

}  // namespace tidewell
