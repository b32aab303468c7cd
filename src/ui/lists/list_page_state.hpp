// What the list page keeps between frames: the filter as typed and the
// rows it lets through, with what they were computed from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/tab.hpp"

namespace tidewell {

// What the list page's rows were computed from; the rows are rebuilt only
// when one of these changes. The report generation ties them to the App:
// a new scan or a cleanup bumps it.
struct ViewKey {
    std::string needle;  // the filter, trimmed and lower-cased
    bool descending = true;
    unsigned column = 0;
    Tab tab = Tab::Overview;
    std::uint64_t generation = 0;
    std::optional<std::string> extension;  // the file tabs show only this type
    std::string comparison;                 // the compared report the change column sorts by

    bool operator==(const ViewKey&) const = default;
};

// The Largest files, Temporary files and Folders tabs: the filter as typed
// and the rows it lets through, in the order shown.
struct ListPageState {
    std::string filter_text;
    std::vector<std::size_t> rows;  // indices into the tab's list
    std::optional<ViewKey> key;     // what `rows` were computed from
    // The App's last request to show a folder that the rows were scrolled to.
    std::uint64_t shown_folder_request = 0;
};

}  // namespace tidewell
