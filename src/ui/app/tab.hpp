// The window's pages, in the order the side panel lists them.
#pragma once

#include <array>

#include "core/texts.hpp"

namespace tidewell {

enum class Tab { Overview, LargestFiles, TemporaryFiles, Folders, SpaceMap, Duplicates };

inline constexpr std::array ALL_TABS = {Tab::Overview, Tab::LargestFiles, Tab::TemporaryFiles,
                                        Tab::Folders,  Tab::SpaceMap,     Tab::Duplicates};

// The tabs drawn by the list page: the two file lists and the folders.
constexpr bool is_list_tab(Tab tab) {
    return tab == Tab::LargestFiles || tab == Tab::TemporaryFiles || tab == Tab::Folders;
}

// The tab's name, in the side panel and as its page's title.
constexpr TextId tab_title(Tab tab) {
    switch (tab) {
        case Tab::Overview:
            return TextId::tab_overview;
        case Tab::LargestFiles:
            return TextId::tab_largest_files;
        case Tab::TemporaryFiles:
            return TextId::tab_temporary_files;
        case Tab::Folders:
            return TextId::tab_folders;
        case Tab::SpaceMap:
            return TextId::tab_space_map;
        case Tab::Duplicates:
            break;
    }
    return TextId::tab_duplicates;
}

}  // namespace tidewell
