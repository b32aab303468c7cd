// The system folders that the location rules keep the scanner out of, or
// keep the cleanup away from, as this system defines them.
#pragma once

#include <string>
#include <vector>

namespace tidewell::platform {

struct LocationRoots {
    // Folders never scanned (themselves and everything below), as UTF-8 text.
    std::vector<std::string> excluded_folders;
    // Folders whose files are never recycled.
    std::vector<std::string> protected_folders;
    // Final names, lower-case, that mark an excluded folder besides the
    // volume's own system folders (for example trash folders).
    std::vector<std::string> excluded_names;
    // Final names, lower-case, that begin a protected folder's name (for
    // example every user's ".trash-<uid>").
    std::vector<std::string> protected_name_prefixes;
    // Runs of folder names, lower-case, that protect whatever lies inside
    // them wherever they occur (for example any user's home Trash).
    std::vector<std::vector<std::string>> protected_name_runs;
    // The same for folders never scanned: final names that begin with a
    // prefix, and paths that end with a run (every user's Trash, whose
    // files are no one else's to list).
    std::vector<std::string> excluded_name_prefixes;
    std::vector<std::vector<std::string>> excluded_name_runs;
};

// Reads the environment afresh on every call.
LocationRoots read_location_roots();

}  // namespace tidewell::platform
