// Records what a walk yields and what a scan reports, so that the two walk
// modes can be compared item by item and byte by byte.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/channel.hpp"
#include "core/text.hpp"
#include "scanner/json_report.hpp"
#include "scanner/scan_engine.hpp"
#include "scanner/tree_walker.hpp"

namespace tidewell::testing {

struct RecordedItem {
    NativeString path;
    std::size_t depth = 0;
    bool is_error = false;
    bool has_metadata = false;
    EntryMetadata metadata;

    bool operator==(const RecordedItem& o) const {
        return path == o.path && depth == o.depth && is_error == o.is_error && has_metadata == o.has_metadata &&
               metadata.attributes == o.metadata.attributes && metadata.reparse_tag == o.metadata.reparse_tag &&
               metadata.bytes == o.metadata.bytes && metadata.modified == o.metadata.modified &&
               metadata.allocated_bytes == o.metadata.allocated_bytes && metadata.links == o.metadata.links;
    }
};

inline std::string describe(const RecordedItem& item) {
    return native_text(item.path) + " depth " + std::to_string(item.depth) + (item.is_error ? " error" : "") +
           (item.has_metadata ? " attributes " + std::to_string(item.metadata.attributes) + " bytes " +
                                    std::to_string(item.metadata.bytes)
                              : " no metadata");
}

// Walks like the scan does (links and mount points are never entered);
// `act` sees each item and may change the tree or skip the item's contents.
inline std::vector<RecordedItem> record_walk(
    const std::filesystem::path& root, WalkMode mode,
    const std::function<void(const RecordedItem&, TreeWalker&)>& act = {}) {
    std::vector<RecordedItem> items;
    auto walker = TreeWalker::open(root, mode);
    if (!walker) return items;
    while (const WalkItem* item = walker->next()) {
        RecordedItem r;
        r.path = NativeString(item->path);
        r.depth = item->depth;
        r.is_error = item->is_error;
        r.has_metadata = item->metadata.has_value();
        if (item->metadata) r.metadata = *item->metadata;
        items.push_back(std::move(r));
        if (act) act(items.back(), *walker);
    }
    return items;
}

// The index of the first item where the two walks differ, or -1.
inline long first_difference(const std::vector<RecordedItem>& a, const std::vector<RecordedItem>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(a[i] == b[i])) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// The scan's JSON report with the elapsed time left out, or the failure.
inline std::string report_without_seconds(const std::filesystem::path& root, WalkMode mode) {
    auto [sender, receiver] = make_channel<ScanMessage>();
    auto report = scan_folder(root, CancelFlag{}, sender, mode);
    if (!report) return "failed: " + report.error();
    report->seconds = 0;
    report->scanned_at.reset();
    return render_report(*report);
}

}  // namespace tidewell::testing
