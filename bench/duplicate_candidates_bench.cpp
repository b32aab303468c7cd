// The memory the scan's candidates for duplicates take: N files (default
// 1,000,000) of at least 1 MiB in folders of 20, with names of ordinary
// length, under a home-like root. Run under /usr/bin/time -f %M for the
// peak; the bytes the store itself holds are printed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scanner/duplicate_candidates.hpp"

int main(int argc, char** argv) {
    using namespace tidewell;
    const std::size_t files = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    DuplicateCandidates candidates;
    for (std::size_t i = 0; i < files; ++i) {
        const std::string path = "/home/sam/Pictures/" + std::to_string(2000 + i / 100000) + "/album-" +
                                 std::to_string(i / 20) + "/IMG_" + std::to_string(100000 + i) + ".jpg";
        candidates.add(NativeString(path.begin(), path.end()),
                       DuplicateCandidate{.bytes = (1ULL << 20) + i, .identity = FileIdentity{1, i, 0, std::nullopt}});
    }
    std::printf("%zu candidates kept, floor %llu bytes, %.1f bytes a file in the store\n", candidates.files().size(),
                static_cast<unsigned long long>(candidates.floor()),
                static_cast<double>(candidates.memory_bytes()) / static_cast<double>(candidates.files().size()));
    return 0;
}
