// The desktop's late answers to the App's requests.
#pragma once

#include <string>
#include <variant>

#include "platform/dialogs.hpp"

namespace tidewell {

// Answers from the desktop that arrive after the request has returned: the
// dialogs' choices, and hand-overs to the file manager that failed late.
// They reach the window's thread through the App's reply channel.
namespace desktop_reply {
struct FolderChosen {
    platform::DialogResult choice;
};
struct ExportFileChosen {
    platform::DialogResult choice;
};
struct RevealFailed {
    std::string error;
};
struct RecycleBinFailed {
    std::string error;
};
struct ReportFileChosen {
    platform::DialogResult choice;
};
}  // namespace desktop_reply

using DesktopReply = std::variant<desktop_reply::FolderChosen, desktop_reply::ExportFileChosen,
                                  desktop_reply::RevealFailed, desktop_reply::RecycleBinFailed,
                                  desktop_reply::ReportFileChosen>;

}  // namespace tidewell
