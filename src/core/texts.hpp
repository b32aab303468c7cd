// Every text Tidewell shows its users, as the Windows build says it and, side
// by side, as the Linux build says it. The Linux build speaks of the Trash,
// the file manager, this computer and the package manager where the Windows
// build names the Recycle Bin, File Explorer, this PC and Windows; SAME marks
// a text both builds share.
//
// To add a text: a name in TextId and a row in TEXT_TABLE at the same place
// (the build checks the order). "{}" marks where fill() puts a value.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tidewell {

enum class TextId {
    // Window, App
    app_name,
    start_failed,
    start_failed_title,
    scan_failed,
    scanner_vanished,
    choose_folder_title,
    export_title,
    export_failed,
    report_saved,
    reveal_failed,
    path_copied,
    open_bin_failed,
    cleanup_vanished,
    path_gone,
    // Side panel
    tagline,
    current_scan_root,
    scanning,
    not_scanned,
    location_figures,
    partial_suffix,
    tab_overview,
    tab_largest_files,
    tab_temporary_files,
    tab_folders,
    tab_space_map,
    privacy_heading,
    privacy,
    open_bin,
    ownership,
    // Toolbar and banners
    scan,
    scan_hint,
    choose_folder,
    choose_folder_hint,
    parent,
    parent_hint,
    quick_scan,
    quick_scan_about,
    refresh_drives,
    export_json,
    stop,
    dismiss,
    results_later,
    nothing_scanned,
    nothing_scanned_about,
    scan_path,
    // Result page
    intro_overview,
    intro_largest_files,
    intro_temporary_files,
    intro_folders,
    intro_space_map,
    view_all,
    last_scan,
    top_folders,
    no_folders,
    biggest_files,
    no_files,
    drives,
    no_drives,
    scan_drive,
    local_disk,
    free_of,
    click_to_scan_folder,
    // Figures
    files_scanned,
    size_found,
    skipped_entries,
    total_size,
    old_temporary_files,
    skipped,
    duration,
    within_the_hour,
    hours_ago,
    yesterday,
    days_ago,
    months_ago,
    years_ago,
    stopping,
    scanning_temporary,
    partial,
    complete,
    skipped_footnote,
    one_file,
    many_files,
    // File lists and folders
    protected_hint,
    protected_row,
    copy,
    copy_hint,
    reveal,
    reveal_hint,
    reveal_menu,
    copy_path,
    scan_containing_folder,
    scan_this_folder,
    open,
    add_to_selection,
    remove_from_selection,
    footnote_largest_files,
    footnote_temporary_files,
    footnote_folders,
    filter_files,
    filter_folders,
    clear,
    select_all_shown,
    select_all_shown_hint,
    column_name,
    column_files,
    column_modified,
    column_size,
    no_matches,
    nothing_to_show,
    // Selection, review and cleanup result
    files_selected_one,
    files_selected_many,
    selection_total,
    review_selected,
    clear_selection,
    wait_for_job,
    review_title,
    review_note,
    review_subtitle,
    move_files,
    moving_files,
    cancel,
    nothing_moved,
    moved_files,
    not_freed_yet,
    failures_heading,
    deleted_heading,
    // Why a file stays where it is
    not_displayable,
    protected_location,
    not_local,
    moved_elsewhere,
    linked,
    changed,
    not_a_file,
    scan_folder_unavailable,
    file_unavailable,
    original_still_there,
    // Scan refusals
    cannot_open,
    not_ordinary_folder,
    excluded_location,
    cannot_read_folder,
    // Comparing with a saved report
    compare_with_report,
    compare_hint,
    compare_title,
    compare_failed,
    column_change,
    // Space on disk
    column_on_disk,
    size_basis,
    size_on_disk,
    size_on_disk_hint,
    on_disk_value,
    links_may_count_twice,
    one_other_link,
    other_links,
    other_links_hint,
    frees_nothing,
    review_frees,
    emptying_frees,
    // The Since card's other half, and a comparison under way
    since_shrank_heading,
    since_shrunk_files_heading,
    since_nothing_shrank,
    since_no_shrunk_files,
    since_nothing_changed,
    since_gone_mark,
    since_new_or_grown_mark,
    since_gone_or_shrunk_mark,
    since_cut_note,
    comparing,
    comparison_vanished,
    change_new,
    change_from,
    change_from_at_most,
    // The cleanup: proofs and outcomes
    cannot_prove_unchanged,
    not_attempted,
    unconfirmed_heading,
    stopping_cleanup,
    stop_cleanup_to_close,
    // Space map, counts
    open_in_map,
    show_in_space_map,
    show_in_folders,
    share_of_folder,
    map_rest_listed,
    file_one,
    file_many,
    item_one,
    item_many,
    type_listed_share,
    // Duplicates
    tab_duplicates,
    intro_duplicates,
    find_duplicates,
    find_duplicates_hint,
    duplicate_floor,
    duplicates_need_scan,
    duplicates_not_searched,
    duplicates_progress,
    duplicates_none,
    duplicates_summary,
    duplicates_unreadable,
    duplicates_stopped,
    duplicates_vanished,
    duplicate_group,
    keep_newest,
    keep_oldest,
    keep_this,
    keep_folder_everywhere,
    keep_rules_all,
    kept_mark,
    last_copy_stays,
    kept_copy_gone,
    count,
};

// A text as the Windows build says it, and as the Linux build does.
struct TextRow {
    TextId id;
    std::string_view windows;
    std::string_view linux_words;  // empty: SAME
};

inline constexpr std::string_view SAME{};

inline constexpr TextRow TEXT_TABLE[] = {
    {TextId::app_name, "Tidewell", SAME},
    {TextId::start_failed, "Tidewell failed to start: ", SAME},
    {TextId::start_failed_title, "Tidewell could not start", SAME},
    {TextId::scan_failed, "Scan failed: ", SAME},
    {TextId::scanner_vanished, "the scanner stopped unexpectedly before returning results", SAME},
    {TextId::choose_folder_title, "Choose a folder to scan", SAME},
    {TextId::export_title, "Export scan report", SAME},
    {TextId::export_failed, "Couldn't export the report: ", SAME},
    {TextId::report_saved, "Report saved to ", SAME},
    {TextId::reveal_failed, "Couldn't open File Explorer: ", "Couldn't open the file manager: "},
    {TextId::path_copied, "Path copied to the clipboard.", SAME},
    {TextId::open_bin_failed, "Couldn't open the Recycle Bin: ", "Couldn't open the Trash: "},
    {TextId::cleanup_vanished,
     "The cleanup worker stopped unexpectedly. Some files may already be in the Recycle Bin — rescan to confirm.",
     "The cleanup worker stopped unexpectedly. Some files may already be in the Trash — rescan to confirm."},
    {TextId::path_gone, "This path is no longer available.", SAME},

    {TextId::tagline, "Disk space, made clear", SAME},
    {TextId::current_scan_root, "CURRENT SCAN ROOT", SAME},
    {TextId::scanning, "Scanning…", SAME},
    {TextId::not_scanned, "Not scanned yet", SAME},
    {TextId::location_figures, "{} · {}", SAME},
    {TextId::partial_suffix, " · partial", SAME},
    {TextId::tab_overview, "Overview", SAME},
    {TextId::tab_largest_files, "Largest files", SAME},
    {TextId::tab_temporary_files, "Temporary files", SAME},
    {TextId::tab_folders, "Folders", SAME},
    {TextId::tab_space_map, "Space map", SAME},
    {TextId::privacy_heading, "Private & careful", SAME},
    {TextId::privacy,
     "Everything stays on this PC. Scans are read-only. Files only move to the Recycle Bin after you review and "
     "confirm them, and folders are never removed.",
     "Everything stays on this computer. Scans are read-only. Files only move to the Trash after you review and "
     "confirm them, and folders are never removed."},
    {TextId::open_bin, "Open Recycle Bin", "Open Trash"},
    {TextId::ownership, "© 2026 The Tidewell developers", SAME},

    {TextId::scan, "Scan", SAME},
    {TextId::scan_hint, "Scan this location (F5)", SAME},
    {TextId::choose_folder, "Choose folder…", SAME},
    {TextId::choose_folder_hint, "Ctrl+O", SAME},
    {TextId::parent, "↑ Parent", SAME},
    {TextId::parent_hint, "Scan the parent folder", SAME},
    {TextId::quick_scan, "Quick scan temp files", SAME},
    {TextId::quick_scan_about,
     "Quick scan checks {} for files last modified over 24 hours ago. Review them carefully: older files may still be "
     "needed.",
     SAME},
    {TextId::refresh_drives, "Refresh drives", SAME},
    {TextId::export_json, "Export JSON…", SAME},
    {TextId::stop, "Stop", SAME},
    {TextId::dismiss, "Dismiss", SAME},
    {TextId::results_later, "Results will appear here when the scan finishes.", SAME},
    {TextId::nothing_scanned, "Nothing scanned yet", SAME},
    {TextId::nothing_scanned_about,
     "Tidewell doesn't look at anything until you ask. Scan a drive or a folder to see what is taking up space.", SAME},
    {TextId::scan_path, "Scan {}", SAME},

    {TextId::intro_overview,
     "See where your disk space goes. Pick a drive or folder and Tidewell maps it — nothing changes until you "
     "decide.",
     SAME},
    {TextId::intro_largest_files,
     "The biggest individual files found in the last scan. Select files you no longer need and review them before "
     "recycling.",
     SAME},
    {TextId::intro_temporary_files,
     "Review temporary files last modified over 24 hours ago. Older files may still be needed by your apps.", SAME},
    {TextId::intro_folders, "Folders ranked by total size. Open a folder to scan it on its own and drill down further.",
     SAME},
    {TextId::intro_space_map,
     "Every block is a folder or file, sized by the space it takes. Click a folder to look inside.", SAME},
    {TextId::view_all, "View all", SAME},
    {TextId::last_scan, "Last scan", SAME},
    {TextId::top_folders, "Top folders", SAME},
    {TextId::no_folders, "No folders recorded.", SAME},
    {TextId::biggest_files, "Biggest files", SAME},
    {TextId::no_files, "No files recorded.", SAME},
    {TextId::drives, "Drives", SAME},
    {TextId::no_drives, "No drives detected. Try Refresh drives.", SAME},
    {TextId::scan_drive, "Scan drive", SAME},
    {TextId::local_disk, "Local Disk", SAME},
    {TextId::free_of, "{} free of {}", SAME},
    {TextId::click_to_scan_folder, "Click to scan this folder", SAME},

    {TextId::files_scanned, "Files scanned", SAME},
    {TextId::size_found, "Size found", SAME},
    {TextId::skipped_entries, "Skipped entries", SAME},
    {TextId::total_size, "Total size", SAME},
    {TextId::old_temporary_files, "Old temporary files", SAME},
    {TextId::skipped, "Skipped", SAME},
    {TextId::duration, "Duration", SAME},
    {TextId::within_the_hour, "Within the hour", SAME},
    {TextId::hours_ago, "{} h ago", SAME},
    {TextId::yesterday, "Yesterday", SAME},
    {TextId::days_ago, "{} days ago", SAME},
    {TextId::months_ago, "{} months ago", SAME},
    {TextId::years_ago, "{} years ago", SAME},
    {TextId::stopping, "Stopping — keeping what was found so far…", SAME},
    {TextId::scanning_temporary, "Scanning temporary files…", SAME},
    {TextId::partial, "Partial — stopped early", SAME},
    {TextId::complete, "Complete", SAME},
    {TextId::skipped_footnote,
     "Protected, inaccessible, linked and cloud entries are skipped and excluded from these logical file totals.",
     SAME},
    {TextId::one_file, "{} file", SAME},
    {TextId::many_files, "{} files", SAME},

    {TextId::protected_hint, "Protected location — Tidewell won't recycle this file", SAME},
    {TextId::protected_row, "Protected — can't be recycled", SAME},
    {TextId::copy, "Copy", SAME},
    {TextId::copy_hint, "Copy full path", SAME},
    {TextId::reveal, "Reveal", SAME},
    {TextId::reveal_hint, "Show in File Explorer", "Show in the file manager"},
    {TextId::reveal_menu, "Reveal in Explorer", "Reveal in file manager"},
    {TextId::copy_path, "Copy path", SAME},
    {TextId::scan_containing_folder, "Scan containing folder", SAME},
    {TextId::scan_this_folder, "Scan this folder", SAME},
    {TextId::open, "Open", SAME},
    {TextId::add_to_selection, "Add to selection", SAME},
    {TextId::remove_from_selection, "Remove from selection", SAME},
    {TextId::footnote_largest_files,
     "Up to 3,000 largest files are shown. File sizes can differ from the space allocated on disk.", SAME},
    {TextId::footnote_temporary_files,
     "Up to 10,000 old temporary files are shown. Age alone does not mean a file is unnecessary.", SAME},
    {TextId::footnote_folders, "Folder totals include scanned descendants and exclude skipped entries.", SAME},
    {TextId::filter_files, "Filter files by name or path…", SAME},
    {TextId::filter_folders, "Filter folders by name or path…", SAME},
    {TextId::clear, "Clear", SAME},
    {TextId::select_all_shown, "Select all shown", SAME},
    {TextId::select_all_shown_hint, "Selects shown files that are allowed to be recycled", SAME},
    {TextId::column_name, "Name", SAME},
    {TextId::column_files, "Files", SAME},
    {TextId::column_modified, "Modified", SAME},
    {TextId::column_size, "Size", SAME},
    {TextId::no_matches, "No matches for this filter.", SAME},
    {TextId::nothing_to_show, "Nothing to show from this scan.", SAME},

    {TextId::files_selected_one, "{} file selected", SAME},
    {TextId::files_selected_many, "{} files selected", SAME},
    {TextId::selection_total, "{} total", SAME},
    {TextId::review_selected, "Review selected ({})", SAME},
    {TextId::clear_selection, "Clear selection", SAME},
    {TextId::wait_for_job, "Wait for the current job to finish", SAME},
    {TextId::review_title, "Review files before recycling", SAME},
    {TextId::review_note,
     "These files will be moved to the Windows Recycle Bin, not permanently deleted. Moving them does not free disk "
     "space — space is only freed when you empty the Recycle Bin in Windows. Until then you can restore them.",
     "These files will be moved to the Trash, not permanently deleted. Moving them does not free disk space — space "
     "is only freed when you empty the Trash. Until then you can restore them."},
    {TextId::review_subtitle, "{} · {} in total. Check every path below.", SAME},
    {TextId::move_files, "Move {} to Recycle Bin", "Move {} to the Trash"},
    {TextId::moving_files, "Moving files to the Recycle Bin…", "Moving files to the Trash…"},
    {TextId::cancel, "Cancel", SAME},
    {TextId::nothing_moved, "No files were moved to the Recycle Bin", "No files were moved to the Trash"},
    {TextId::moved_files, "Moved {} ({}) to the Recycle Bin", "Moved {} ({}) to the Trash"},
    {TextId::not_freed_yet,
     "This space is not freed until you empty the Recycle Bin in Windows. Until then, you can restore any of these "
     "files.",
     "This space is not freed until you empty the Trash. Until then, you can restore any of these files."},
    {TextId::failures_heading, "{} could not be moved and were left in place:", SAME},
    {TextId::deleted_heading,
     "Windows deleted these permanently instead of moving them to the Recycle Bin; they cannot be restored: {} ({})",
     "The system deleted these permanently instead of moving them to the Trash; they cannot be restored: {} ({})"},

    {TextId::not_displayable, "This filename cannot be displayed faithfully for review. Manage it in Explorer.",
     "This filename cannot be displayed faithfully for review. Manage it in the file manager."},
    {TextId::protected_location, "Protected location: use Windows or the application's own uninstaller.",
     "Protected location: use the package manager or the application's own uninstaller."},
    {TextId::not_local, "Only files on local drives can be recycled here.", SAME},
    {TextId::moved_elsewhere, "File location changed or is outside the scanned folder. Scan again.", SAME},
    {TextId::linked, "Links, junctions and cloud placeholders cannot be recycled here.",
     "Links and mount points cannot be recycled here."},
    {TextId::changed, "File changed since scanning. Scan again before recycling.", SAME},
    {TextId::not_a_file,
     "This is no longer an ordinary file (now a pipe, socket or device). Scan again before recycling.", SAME},
    {TextId::scan_folder_unavailable, "Scan folder unavailable: ", SAME},
    {TextId::file_unavailable, "File unavailable: ", SAME},
    {TextId::original_still_there, "Windows did not remove the original file.",
     "The system did not remove the original file."},

    {TextId::cannot_open, "Cannot open {}: {}", SAME},
    {TextId::not_ordinary_folder, "Choose an ordinary folder or drive, not a link or junction.",
     "Choose an ordinary folder or drive, not a link or mount point."},
    {TextId::excluded_location, "This Windows system location is excluded from scanning.",
     "This system location is excluded from scanning."},
    {TextId::cannot_read_folder, "Cannot read this folder: ", SAME},

    {TextId::compare_with_report, "Compare with a saved report…", SAME},
    {TextId::compare_hint, "See what changed since an earlier JSON report of this folder", SAME},
    {TextId::compare_title, "Compare with a saved report", SAME},
    {TextId::compare_failed, "Can't compare with {}: {}", SAME},
    {TextId::column_change, "Change", SAME},

    {TextId::column_on_disk, "On disk", SAME},
    {TextId::size_basis, "Size", SAME},
    {TextId::size_on_disk, "Size on disk", SAME},
    {TextId::size_on_disk_hint,
     "Size on disk: the space the files take on the drive. A file with several hard links counts at each link the "
     "scan meets; the files in the lists show their links.",
     "Size on disk: the space the files take on the drive. A file with several hard links counts once, in the "
     "folder where the scan met it first."},
    {TextId::on_disk_value, "{} on disk", SAME},
    {TextId::links_may_count_twice, "Hard links are not followed while scanning: some may count twice on disk.",
     "Too many linked files to follow: some hard links may count twice on disk."},
    {TextId::one_other_link, "+1 link", SAME},
    {TextId::other_links, "+{} links", SAME},
    {TextId::other_links_hint,
     "This file has other hard links: its space on disk is shared with them and is freed only when every link is "
     "gone.",
     SAME},
    {TextId::frees_nothing, "frees nothing: other links of this file stay", SAME},
    {TextId::review_frees, "Emptying the Recycle Bin then frees about {}.", "Emptying the Trash then frees about {}."},
    {TextId::emptying_frees,
     "Emptying the Recycle Bin frees about {}. Until then, you can restore any of these files.",
     "Emptying the Trash frees about {}. Until then, you can restore any of these files."},
    {TextId::since_shrank_heading, "Shrank most", SAME},
    {TextId::since_shrunk_files_heading, "Shrunk or gone files", SAME},
    {TextId::since_nothing_shrank, "No folder shrank.", SAME},
    {TextId::since_no_shrunk_files, "No large file is gone or smaller.", SAME},
    {TextId::since_nothing_changed, "No folder or large file changed.", SAME},
    {TextId::since_gone_mark, "gone", SAME},
    {TextId::since_new_or_grown_mark, "new or grown", SAME},
    {TextId::since_gone_or_shrunk_mark, "gone or shrunk", SAME},
    {TextId::since_cut_note,
     "\"New or grown\" and \"gone or shrunk\": one report lists it and the other left it under its list's cut; it "
     "changed by at least the amount shown.",
     SAME},
    {TextId::comparing, "Comparing with the saved report…", SAME},
    {TextId::comparison_vanished, "The comparison with the saved report stopped unexpectedly.", SAME},
    {TextId::change_new, "new", SAME},
    {TextId::change_from, "from {}", SAME},
    // The saved report left the folder under its list's cut: it was new or grew from at most the cut.
    {TextId::change_from_at_most, "from at most {}", SAME},
    {TextId::cannot_prove_unchanged,
     "This file changed within the second the scan read it, and this drive keeps no record that could prove it "
     "unchanged since. Scan again before recycling.",
     SAME},
    {TextId::not_attempted, "Not attempted: the cleanup was stopped.", SAME},
    {TextId::unconfirmed_heading, "In the Recycle Bin, not confirmed: {} ({})", "In the Trash, not confirmed: {} ({})"},
    {TextId::stopping_cleanup, "Stopping — finishing the file in hand…", SAME},
    {TextId::stop_cleanup_to_close,
     "Files are being moved to the Recycle Bin. Stop the cleanup to close the window; the file in hand is finished "
     "first.",
     "Files are being moved to the Trash. Stop the cleanup to close the window; the file in hand is finished first."},
    {TextId::open_in_map, "Open in map", SAME},
    {TextId::show_in_space_map, "Show in Space map", SAME},
    {TextId::show_in_folders, "Show in Folders", SAME},
    {TextId::share_of_folder, "{} of {}", SAME},
    {TextId::map_rest_listed, "{} among them; the largest:", SAME},
    {TextId::file_one, "{} file", SAME},
    {TextId::file_many, "{} files", SAME},
    {TextId::item_one, "{} item", SAME},
    {TextId::item_many, "{} items", SAME},
    {TextId::type_listed_share, "{} of its {} files are among the largest {} listed here", SAME},
    {TextId::tab_duplicates, "Duplicates", SAME},
    {TextId::intro_duplicates,
     "Files stored more than once, proved identical byte for byte. Keep one copy of each and move the others to "
     "the Recycle Bin.",
     "Files stored more than once, proved identical byte for byte. Keep one copy of each and move the others to "
     "the Trash."},
    {TextId::find_duplicates, "Find duplicates", SAME},
    {TextId::find_duplicates_hint, "Reads the scanned files of at least this size and compares them", SAME},
    {TextId::duplicate_floor, "Files of at least", SAME},
    {TextId::duplicates_need_scan, "Scan a folder first, then look for duplicates in it.", SAME},
    {TextId::duplicates_not_searched, "Not searched yet: Find duplicates reads the large files of this scan.", SAME},
    {TextId::duplicates_progress, "Comparing files… {} of {} read", SAME},
    {TextId::duplicates_none, "No duplicates among the files of at least {}.", SAME},
    {TextId::duplicates_summary, "{} groups · {} can be freed", SAME},
    {TextId::duplicates_unreadable, "{} files could not be read, or changed since the scan, and were left out.", SAME},
    {TextId::duplicates_stopped, "Stopped: only the groups proved so far are shown.", SAME},
    {TextId::duplicates_vanished, "The search for duplicates stopped unexpectedly.", SAME},
    {TextId::duplicate_group, "{} each · {} copies · {} to free", SAME},
    {TextId::keep_newest, "Keep newest", SAME},
    {TextId::keep_oldest, "Keep oldest", SAME},
    {TextId::keep_this, "Keep this copy", SAME},
    {TextId::keep_folder_everywhere, "Keep the copies in this folder, in every group", SAME},
    {TextId::keep_rules_all, "In every group:", SAME},
    {TextId::kept_mark, "Kept", SAME},
    {TextId::last_copy_stays, "One copy of each duplicate always stays: {} was not selected.", SAME},
    {TextId::kept_copy_gone, "No other copy of this file is still in place, so this one was kept.", SAME},
};

consteval bool text_table_in_order() {
    if (std::size(TEXT_TABLE) != static_cast<std::size_t>(TextId::count)) return false;
    for (std::size_t i = 0; i < std::size(TEXT_TABLE); ++i) {
        if (TEXT_TABLE[i].id != static_cast<TextId>(i) || TEXT_TABLE[i].windows.empty()) return false;
    }
    return true;
}
static_assert(text_table_in_order(), "TEXT_TABLE needs one row for each TextId, in the same order");

// The row's text for one build.
constexpr std::string_view linux_text(const TextRow& row) {
    return row.linux_words.empty() ? row.windows : row.linux_words;
}

// The text as this build says it; the view points into a string literal, so
// data() is a terminated C string.
constexpr std::string_view tr(TextId id) {
    const TextRow& row = TEXT_TABLE[static_cast<std::size_t>(id)];
#ifdef _WIN32
    return row.windows;
#else
    return linux_text(row);
#endif
}

// A widget label: the text and the widget's own identifier, which the
// toolkit does not show.
inline std::string labelled(TextId id, std::string_view widget_id) {
    std::string label(tr(id));
    return label.append("##").append(widget_id);
}

// The text with each "{}" replaced by the next value, in order.
inline std::string fill(TextId id, std::initializer_list<std::string_view> values) {
    const std::string_view pattern = tr(id);
    std::string out;
    std::size_t from = 0;
    for (const std::string_view value : values) {
        const std::size_t at = pattern.find("{}", from);
        if (at == std::string_view::npos) break;
        out.append(pattern.substr(from, at - from)).append(value);
        from = at + 2;
    }
    out.append(pattern.substr(from));
    return out;
}

}  // namespace tidewell
