// A report's JSON text with its folder map, for fixtures of saved reports.
#pragma once

#include <string>

#include "core/json.hpp"
#include "core/text.hpp"
#include "scanner/json_report.hpp"

namespace tidewell::testing {

inline std::string render_with_folder_map(const ScanReport& report) {
    JsonValue::Array map;
    for (const FolderEntry& folder : report.folder_map) {
// GCC 12 false positive: moving the value's variant as the array grows reads
// only the alternative it holds, yet is reported as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        map.push_back(JsonValue::Object{{"bytes", folder.bytes}, {"files", folder.files}, {"path", path_text(folder.path)}});
#pragma GCC diagnostic pop
    }
    // When the writer writes the map itself, its own member stands.
    return render_report(report, JsonValue::Object{{"folder_map", std::move(map)}});
}

}  // namespace tidewell::testing
