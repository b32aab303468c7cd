// What the pages ask of the App: each frame they queue these, and the App
// carries them out, in order, after everything has been drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/app/tab.hpp"

namespace tidewell {

// Which copy of a group of duplicates stays.
enum class KeepRule { newest, oldest, in_folder, this_copy };

namespace ui_action {
struct ScanFolder {
    std::filesystem::path path;
};
struct QuickScanTemp {};
struct ChooseFolder {};
struct StopScan {};
struct RevealPath {
    std::filesystem::path path;
};
struct CopyPath {
    std::string text;
};
struct SetSelected {
    std::filesystem::path path;
    bool selected = false;
    bool anchor = false;  // a click on the row's check box: where the next Shift+click range starts
};
// The rows a list page showed: indices into the list of `tab` in the report
// of `generation`. Actions on shown rows carry them, and are refused when the
// report or the tab has changed since.
struct ShownRows {
    Tab tab = Tab::Overview;
    std::uint64_t generation = 0;
    std::vector<std::size_t> rows;
};
// Shift+click on a check box: the recyclable rows shown from the anchor to `path`.
struct SelectRange {
    std::filesystem::path path;
    ShownRows shown;
};
struct SetTab {
    Tab tab = Tab::Overview;
};
struct SortBy {
    unsigned column = 0;
};
struct SelectAllShown {
    ShownRows shown;
};
struct ClearSelection {};
struct OpenReview {};
struct RefreshDrives {};
struct ExportJson {};
struct OpenRecycleBin {};
struct DismissMessage {};
struct DismissCleanupResult {};
struct CompareWithReport {};
struct CloseComparison {};
// The space map shows this folder (the root when it is not kept).
struct OpenMapFolder {
    std::filesystem::path path;
};
// The Folders tab, with the row of this folder, or of the top folder that
// holds it, marked and scrolled into view.
struct ShowInFolders {
    std::filesystem::path path;
};
// Largest files, showing only this extension ("" for names without one).
struct ShowFileType {
    std::string extension;
};
struct ClearFileType {};
// The review dialog's move button: recycle the files under review.
struct StartCleanup {};
// Reads the scan's files of at least `floor` bytes and groups the identical ones.
struct FindDuplicates {};
struct StopDuplicates {};
struct SetDuplicateFloor {
    std::uint64_t floor = 0;
};
// Selects every copy but the one `rule` keeps, in group `group` of the
// search of `generation` or, without a group, in every group (where
// `in_folder` finds no copy in `folder`, the group is left as it is).
struct KeepInGroups {
    KeepRule rule = KeepRule::newest;
    std::optional<std::size_t> group;
    std::filesystem::path folder;  // for in_folder
    std::size_t copy = 0;          // for this_copy
    std::uint64_t generation = 0;
};
// The review dialog's Cancel, or a click beside it; refused while the cleanup runs.
struct CloseReview {};
// Folder sizes as the space they take on disk (else as their logical size).
struct ShowSizeOnDisk {
    bool on = false;
};
// The cleanup's Stop: the file in hand is finished, the rest not attempted.
struct StopCleanup {};
}  // namespace ui_action

using UiAction = std::variant<ui_action::ScanFolder, ui_action::QuickScanTemp, ui_action::ChooseFolder,
                              ui_action::StopScan, ui_action::RevealPath, ui_action::CopyPath, ui_action::SetSelected,
                              ui_action::SelectRange, ui_action::SetTab, ui_action::SortBy, ui_action::SelectAllShown,
                              ui_action::ClearSelection, ui_action::OpenReview, ui_action::RefreshDrives,
                              ui_action::ExportJson, ui_action::OpenRecycleBin, ui_action::DismissMessage,
                              ui_action::DismissCleanupResult, ui_action::CompareWithReport,
                              ui_action::CloseComparison, ui_action::OpenMapFolder, ui_action::ShowInFolders,
                              ui_action::ShowFileType, ui_action::ClearFileType, ui_action::StartCleanup,
                              ui_action::CloseReview, ui_action::ShowSizeOnDisk, ui_action::StopCleanup,
                              ui_action::FindDuplicates, ui_action::StopDuplicates, ui_action::SetDuplicateFloor,
                              ui_action::KeepInGroups>;

}  // namespace tidewell
