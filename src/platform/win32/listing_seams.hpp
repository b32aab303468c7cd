// Test seam of the folder listing: lets a test list folders as on a system
// that refuses the handle listing, and set things back afterwards.
#pragma once

namespace tidewell::platform::win32 {

void set_handle_listing_refused(bool refused);

}  // namespace tidewell::platform::win32
