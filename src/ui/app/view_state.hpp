// What the pages keep for themselves between frames: the list page's filter
// text and rows, the space map's layout. The window holds it beside the App,
// never inside it, and hands each page only its own part, so that drawing
// reads the App without changing it.
#pragma once

#include "ui/lists/list_page_state.hpp"
#include "ui/space_map/space_map.hpp"

namespace tidewell {

struct ViewState {
    ListPageState list;
    SpaceMapCache space_map;
};

}  // namespace tidewell
