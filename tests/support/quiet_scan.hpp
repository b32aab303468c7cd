// A scan whose progress messages nobody reads, for tests that only look at
// the finished report.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "scanner/scan_engine.hpp"

namespace tidewell::testing {

inline std::expected<ScanReport, std::string> scan(const std::filesystem::path& root, const CancelFlag& cancel = {}) {
    auto [sender, receiver] = make_channel<ScanMessage>();
    return scan_folder(root, cancel, sender);
}

}  // namespace tidewell::testing
