/*
 * Sums the allocated space a file set would free, counting a hard-linked file once and only when
 * every one of its links is in the set, and flags each file whose links reach outside it.
 */
#include "cleanup/freed_space.hpp"

#include <map>
#include <set>

#include "core/paths.hpp"

namespace tidewell {

FreedSpace freed_space(const std::vector<FileEntry>& files) {
    FreedSpace out;
    out.keeps_other_links.assign(files.size(), false);
    // The distinct paths met for each file of several links.
    struct Links {
        std::set<NativeString> paths;
        std::uint32_t count = 0;
        std::uint64_t allocated_bytes = 0;
    };
    std::map<FileIdentity, Links> linked;
    std::set<NativeString> counted;
    for (const FileEntry& file : files) {
        if (file.links > 1 && file.identity) {
            Links& links = linked[*file.identity];
            links.paths.insert(file.path.native());
            links.count = file.links;
            links.allocated_bytes = file.allocated_bytes;
        } else if (counted.insert(file.path.native()).second) {
            out.bytes = saturating_add(out.bytes, file.allocated_bytes);
        }
    }
    for (const auto& [identity, links] : linked) {
        // Example: three links listed under two distinct paths free nothing; all three paths add
        // the bytes once.
        if (links.paths.size() >= links.count) out.bytes = saturating_add(out.bytes, links.allocated_bytes);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileEntry& file = files[i];
        if (file.links <= 1 || !file.identity) continue;
        const Links& links = linked.at(*file.identity);
        out.keeps_other_links[i] = links.paths.size() < links.count;
    }
    return out;
}

}  // namespace tidewell
