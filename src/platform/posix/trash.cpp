// The freedesktop.org Trash. A file goes to the home trash when it lives on
// the same device, else to its volume's trash ($topdir/.Trash/$uid when
// .Trash is a real sticky folder, else $topdir/.Trash-$uid).
//
// Every step survives a crash or a power cut: the info file is written and
// synced under a temporary name no Trash client reads, then linked to its
// final name (which never replaces anything) and info/ is synced, all before
// the file moves. Where the file system has no hard links (exFAT, FAT) the
// info file is created under its final name instead, never replacing
// anything, and written and synced there. A final name is taken only when
// it is free in both info/ and files/, so that our info file never pairs
// with a file some other program left in files/. The file is checked again and matched against its
// recorded identity right before a rename that never replaces anything; it
// is held open meanwhile, so the inode that arrives in files/ can only be
// the checked one. files/ and the source folder are synced before the move
// counts. Nothing is ever copied or unlinked: a move that would cross file
// systems is refused, and a file that turns out to be another one is moved
// back. Leftovers of an interrupted move (our temporary names, info files
// of ours whose file never arrived or whose name in files/ holds another
// file than the one recorded in them, and empty info files without a file)
// are removed on a later use.
//
// Files are moved in batches that share the waits for the disk, each file
// keeping the order above: every info file of the batch is written, then
// all are synced (together where one Trash folder holds several, unless it
// is on FUSE); each gets its final name and info/ is synced once; then the
// files are checked and renamed one by one, each with its own proof; then
// files/ and every folder a file left are synced once before any of the
// moves counts.
#include "platform/recycle_bin.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.hpp"
#include "core/percent_encoding.hpp"
#include "core/texts.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/home_trash.hpp"
#include "platform/posix/own_stat.hpp"
#include "platform/posix/trash_seams.hpp"

namespace tidewell::platform {
namespace posix {
std::function<int(TrashStep)> trash_step_hook;
std::function<void(TrashSync)> trash_sync_hook;
std::function<int()> trash_link_error_hook;

std::string home_trash_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Trash";
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::string(found->pw_dir) + "/.local/share/Trash";
    }
    return {};
}

int sync_folder(int fd, int same_file_system_fd) {
    if (::fsync(fd) == 0) return 0;
    // A folder opened only as a path (one we may not read) cannot be synced
    // on its own; its whole file system can, through another descriptor.
    if (errno != EBADF) return errno;
    if (same_file_system_fd >= 0 && ::syncfs(same_file_system_fd) == 0) return 0;
    ::sync();
    return 0;
}

int make_private_folders(const std::string& path) {
    std::string built;
    for (const auto& component : split_components<char>(path, PathSyntax::posix)) {
        if (component.kind == ComponentKind::root) {
            built = "/";
            continue;
        }
        const std::string parent = built;
        if (!built.empty() && built.back() != '/') built += '/';
        built += component.text;
        if (::mkdir(built.c_str(), 0700) != 0) {
            if (errno != EEXIST) return errno;
            continue;
        }
        // A new folder exists after a power cut only once its parent is synced.
        if (trash_sync_hook) trash_sync_hook(TrashSync::new_folder);
        int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent_fd < 0) parent_fd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent_fd < 0) return errno;
        const int created = ::open(built.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = sync_folder(parent_fd, created);
        ::close(parent_fd);
        if (created >= 0) ::close(created);
        if (error != 0) return error;
    }
    return 0;
}

}  // namespace posix

namespace {

using posix::TrashStep;
using posix::TrashSync;

constexpr std::string_view CHANGED = tr(TextId::changed);
constexpr std::string_view INSIDE_TRASH = tr(TextId::trash_inside);
constexpr std::string_view ACROSS_FILE_SYSTEMS = tr(TextId::trash_across_file_systems);
constexpr std::string_view PUT_BACK = tr(TextId::trash_put_back);
constexpr std::string_view INFO_SUFFIX = ".trashinfo";
// Temporary info files: a name no Trash client reads, with the writer's
// process id so that a later run can tell a dead writer's leftovers.
constexpr std::string_view PARTIAL_PREFIX = ".tidewell-";
constexpr std::string_view PARTIAL_SUFFIX = ".partial";
// A key of our own in every info file we write, so that our abandoned ones
// are told apart from other programs' without guessing.
constexpr std::string_view OWN_KEY_LINE = "X-Tidewell-Moved=true\n";
// The inode number of the file the info file was written for, so that a
// later sweep can tell whether the file under its name in files/ is the one
// we moved.
constexpr std::string_view INODE_KEY = "X-Tidewell-Inode=";
// "name", "name.2" … "name.N"; after that a random suffix, so that many
// files of one name cost a few tries each instead of one per earlier file.
constexpr unsigned NUMBERED_NAME_ATTEMPTS = 10;
constexpr unsigned MAX_NAME_ATTEMPTS = NUMBERED_NAME_ATTEMPTS + 50;
// Leftovers younger than this may belong to a move still under way.
constexpr std::chrono::seconds LEFTOVER_AGE{3600};
// A Trash folder is swept for leftovers at most this often per process.
constexpr std::chrono::seconds SWEEP_INTERVAL{600};

int seam(TrashStep step) { return posix::trash_step_hook ? posix::trash_step_hook(step) : 0; }

int sync_folder(TrashSync what, int fd, int same_file_system_fd = -1) {
    if (posix::trash_sync_hook) posix::trash_sync_hook(what);
    return posix::sync_folder(fd, same_file_system_fd);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes now and reports the close's own error (0 when it succeeded).
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

// A folder opened for reading and syncing where we may read it, else only
// as a path (then a sync falls back to the whole system's).
Fd open_folder(int at, const char* name, int extra_flags) {
    Fd fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags));
    if (!fd && errno == EACCES) fd = Fd(::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra_flags));
    return fd;
}

// An entry's own type and identity, links not followed; `name` empty reads
// the descriptor itself.
struct Seen {
    mode_t mode = 0;
    FileIdentity identity;
};

std::optional<Seen> look_at(int at, const char* name) {
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    if (::statx(at, name, flags, STATX_TYPE | posix::IDENTITY_STATX_MASK, &sx) != 0) return std::nullopt;
    return Seen{sx.stx_mode, posix::identity_of(sx, at, name)};
}

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool same_inode(const FileIdentity& a, const FileIdentity& b) {
    return a.volume_serial == b.volume_serial && a.file_index == b.file_index;
}

bool is_under(std::string_view path, std::string_view folder) {
    return is_same_or_under<char>(path, folder, PathSyntax::posix);
}

// The device that `path` would be on: that of the nearest folder on the
// way to it that exists already.
std::optional<dev_t> device_of_nearest_existing(std::string path) {
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (errno != ENOENT) return std::nullopt;
        const auto parent = parent_folder<char>(path, PathSyntax::posix);
        if (!parent) return std::nullopt;
        path = std::string(*parent);
    }
}

struct Folder {
    Fd fd;
    struct stat st {};
};

// `name` inside the folder `at` as a real folder, never through a link;
// created private first when `create` is set and it is missing, and then
// synced into `at`.
std::expected<Folder, int> open_real_folder(int at, const std::string& name, bool create) {
    const bool created = create && ::mkdirat(at, name.c_str(), 0700) == 0;
    if (create && !created && errno != EEXIST) return std::unexpected(errno);
    Folder folder{open_folder(at, name.c_str(), O_NOFOLLOW), {}};
    if (!folder.fd) return std::unexpected(errno);
    if (created) {
        if (const int error = sync_folder(TrashSync::new_folder, at, folder.fd.get())) return std::unexpected(error);
    }
    if (::fstat(folder.fd.get(), &folder.st) != 0) return std::unexpected(errno);
    if (!S_ISDIR(folder.st.st_mode)) return std::unexpected(ENOTDIR);
    return folder;
}

// The folder whose mount holds `folder`: the nearest ancestor (or itself)
// that is a mount's root.
std::expected<std::string, int> mount_top(std::string folder) {
    for (;;) {
        const auto own = posix::read_own_stat(folder);
        if (!own) return std::unexpected(own.error());
        if (own->mount_root) return folder;
        const auto parent = parent_folder<char>(folder, PathSyntax::posix);
        if (!parent) return folder;
        folder = std::string(*parent);
    }
}

std::string unusable(const std::string& folder, const std::string& why) {
    return fill(TextId::trash_unusable, {folder, why});
}

struct TrashFolder {
    Fd files;
    Fd info;
    std::string topdir;  // empty for the home trash, whose Path= is absolute
};

std::expected<TrashFolder, std::string> with_subfolders(int trash, const std::string& trash_path, std::string topdir) {
    TrashFolder folder;
    folder.topdir = std::move(topdir);
    for (const auto& [name, target] : {std::pair{"files", &folder.files}, std::pair{"info", &folder.info}}) {
        auto opened = open_real_folder(trash, name, true);
        if (!opened) return std::unexpected(unusable(trash_path + "/" + name, os_error_text(opened.error())));
        *target = std::move(opened->fd);
    }
    return folder;
}

std::expected<TrashFolder, std::string> find_trash(const std::string& file_path, const std::string& parent,
                                                   dev_t file_device) {
    const uid_t uid = ::getuid();
    const std::string uid_text = std::to_string(uid);
    const auto topdir = mount_top(parent);
    if (!topdir) return std::unexpected(std::string(tr(TextId::file_unavailable)) + os_error_text(topdir.error()));
    const std::string volume_base = *topdir == "/" ? "" : *topdir;
    const std::string shared_trash = volume_base + "/.Trash";
    const std::string own_trash = volume_base + "/.Trash-" + uid_text;

    const std::string home_trash = posix::home_trash_folder();
    if (!home_trash.empty()) {
        if (char* real = ::realpath(home_trash.c_str(), nullptr)) {
            const bool inside = is_under(file_path, real);
            std::free(real);
            if (inside) return std::unexpected(std::string(INSIDE_TRASH));
        }
    }
    if (is_under(file_path, shared_trash) || is_under(file_path, own_trash)) {
        return std::unexpected(std::string(INSIDE_TRASH));
    }

    if (!home_trash.empty() && device_of_nearest_existing(home_trash) == file_device) {
        if (const int error = posix::make_private_folders(home_trash)) {
            return std::unexpected(unusable(home_trash, os_error_text(error)));
        }
        const Fd trash = open_folder(AT_FDCWD, home_trash.c_str(), 0);
        if (!trash) return std::unexpected(unusable(home_trash, last_os_error_text()));
        return with_subfolders(trash.get(), home_trash, {});
    }

    const Fd top = open_folder(AT_FDCWD, topdir->c_str(), 0);
    if (!top) return std::unexpected(std::string(tr(TextId::file_unavailable)) + last_os_error_text());
    // $topdir/.Trash serves only as a real folder with the sticky bit;
    // otherwise it is passed over for $topdir/.Trash-$uid.
    if (auto shared = open_real_folder(top.get(), ".Trash", false); shared && (shared->st.st_mode & S_ISVTX) != 0) {
        if (auto mine = open_real_folder(shared->fd.get(), uid_text, true); mine && mine->st.st_uid == uid) {
            return with_subfolders(mine->fd.get(), shared_trash + "/" + uid_text, *topdir);
        }
    }
    auto mine = open_real_folder(top.get(), ".Trash-" + uid_text, true);
    if (!mine) return std::unexpected(unusable(own_trash, os_error_text(mine.error())));
    if (mine->st.st_uid != uid) return std::unexpected(unusable(own_trash, std::string(tr(TextId::trash_belongs_to_another_user))));
    return with_subfolders(mine->fd.get(), own_trash, *topdir);
}

// Local time, as the Trash wants it; TZ is read afresh.
std::string deletion_date() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::uint64_t random_number() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

std::string random_hex(int digits) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::uint64_t bits = random_number();
    std::string text;
    for (int i = 0; i < digits; ++i, bits >>= 4) text += HEX[bits & 0xF];
    return text;
}

// The name in files/ for the given attempt: the file's own name, then
// "name.2" … "name.10", then "name.<random>"; shortened (never inside a
// UTF-8 sequence) so that the info file's name still fits.
std::string trash_name(std::string_view name, unsigned attempt) {
    const std::string suffix = attempt == 1                        ? ""
                               : attempt <= NUMBERED_NAME_ATTEMPTS ? "." + std::to_string(attempt)
                                                                   : "." + random_hex(12);
    const std::size_t room = NAME_MAX - INFO_SUFFIX.size() - suffix.size();
    std::string base(name.substr(0, room));
    if (base.size() < name.size()) {
        std::size_t start = base.size();
        while (start > 0 && (static_cast<unsigned char>(base[start - 1]) & 0xC0) == 0x80) --start;
        if (start > 0 && static_cast<unsigned char>(base[start - 1]) >= 0xC0) {
            const auto lead = static_cast<unsigned char>(base[start - 1]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (base.size() - (start - 1) < length) base.resize(start - 1);
        }
    }
    return base + suffix;
}

int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Removes a name in info/ when the move does not happen; only while it
// still names the very inode this move wrote, never whatever else took it.
class InfoNameGuard {
public:
    InfoNameGuard(int folder, std::string name, const struct stat& written)
        : folder_(folder), name_(std::move(name)), written_(written) {}
    InfoNameGuard(const InfoNameGuard&) = delete;
    InfoNameGuard& operator=(const InfoNameGuard&) = delete;
    ~InfoNameGuard() {
        if (!keep_) remove();
    }
    const std::string& name() const { return name_; }
    // The written inode now has (only) this name.
    void now_named(std::string name) { name_ = std::move(name); }
    // Another inode, written under `name`, replaces the one guarded so far.
    void now_guarding(std::string name, const struct stat& written) {
        name_ = std::move(name);
        written_ = written;
    }
    void keep() { keep_ = true; }
    void remove() const {
        struct stat st {};
        if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !same_entry(st, written_)) return;
        ::unlinkat(folder_, name_.c_str(), 0);
    }

private:
    int folder_;
    std::string name_;
    struct stat written_;
    bool keep_ = false;
};

bool is_partial_name(std::string_view name) {
    return name.starts_with(PARTIAL_PREFIX) && name.ends_with(PARTIAL_SUFFIX);
}

// The process id in a temporary name ".tidewell-<pid>-<random>.partial".
std::optional<pid_t> writer_of(std::string_view name) {
    name.remove_prefix(PARTIAL_PREFIX.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos) return std::nullopt;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 100'000'000) return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool older_than(const struct stat& st, std::chrono::seconds age) {
    return std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) + age < std::chrono::system_clock::now();
}

struct OwnInfo {
    std::optional<ino_t> moved_inode;  // none in info files of older versions
};

// An info file of ours (it carries our key), with what it records; none
// for anyone else's.
std::optional<OwnInfo> read_own_info(int info, const char* name) {
    const Fd fd(::openat(info, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    char buffer[8192];
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    const std::string_view text(buffer, static_cast<std::size_t>(got));
    if (!text.starts_with("[Trash Info]\n") || text.find("\n" + std::string(OWN_KEY_LINE)) == std::string_view::npos) {
        return std::nullopt;
    }
    OwnInfo own;
    const std::size_t key = text.find("\n" + std::string(INODE_KEY));
    if (key == std::string_view::npos) return own;
    ino_t inode = 0;
    std::size_t digits = 0;
    for (std::size_t i = key + 1 + INODE_KEY.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        inode = inode * 10 + static_cast<ino_t>(text[i] - '0');
        ++digits;
    }
    if (digits > 0 && digits < 21) own.moved_inode = inode;
    return own;
}

// Removes what interrupted moves left in this Trash folder: temporary info
// files of writers that are gone (or that are older than any move takes);
// and, older than that, our own info files whose file never reached files/
// or whose name in files/ holds another inode than the one they record
// (another program's leftover that was there first), and empty info files
// without a file, which a move cut short leaves where the file system has
// no hard links (nobody can tell whose they were, nor restore anything
// from them).
void sweep_leftovers(const TrashFolder& trash) {
    const int listing_fd = ::openat(trash.info.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) return;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name(item->d_name);
        const bool partial = is_partial_name(name);
        if (!partial && !name.ends_with(INFO_SUFFIX)) continue;
        struct stat st {};
        if (::fstatat(trash.info.get(), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (partial) {
            const auto writer = writer_of(name);
            const bool writer_gone = writer && *writer != ::getpid() && ::kill(*writer, 0) != 0 && errno == ESRCH;
            if (writer_gone || older_than(st, LEFTOVER_AGE)) ::unlinkat(trash.info.get(), item->d_name, 0);
            continue;
        }
        if (!older_than(st, LEFTOVER_AGE)) continue;
        const std::string trashed(name.substr(0, name.size() - INFO_SUFFIX.size()));
        struct stat file_st {};
        const bool file_there = ::fstatat(trash.files.get(), trashed.c_str(), &file_st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!file_there && errno != ENOENT) continue;
        if (!file_there && st.st_size == 0) {
            ::unlinkat(trash.info.get(), item->d_name, 0);
            continue;
        }
        const auto own = read_own_info(trash.info.get(), item->d_name);
        if (!own) continue;
        if (!file_there || (own->moved_inode && *own->moved_inode != file_st.st_ino)) {
            ::unlinkat(trash.info.get(), item->d_name, 0);
        }
    }
    ::closedir(listing);
}

// Sweeps a Trash folder on its first use in this process, and again when
// the last sweep is a while ago, so that a batch of thousands of files
// reads the folder once rather than once per file.
void sweep_when_due(const TrashFolder& trash) {
    const auto folder = look_at(trash.info.get(), "");
    if (!folder) return;
    using Key = std::tuple<std::uint64_t, std::uint64_t, FileTime>;
    static std::mutex lock;
    static std::map<Key, std::chrono::steady_clock::time_point> last_sweep;
    const Key key{folder->identity.volume_serial, folder->identity.file_index, folder->identity.birth_time};
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard guard(lock);
        const auto found = last_sweep.find(key);
        if (found != last_sweep.end() && now - found->second < SWEEP_INTERVAL) return;
        last_sweep[key] = now;
    }
    sweep_leftovers(trash);
}

// Why an info file could not be written: the errno, and whether the file
// had been created (then the write failed, and the file is gone again).
struct InfoFailure {
    int error = 0;
    bool created = false;

    std::string text() const {
        return fill(created ? TextId::trash_info_write_failed : TextId::trash_info_create_failed, {os_error_text(error)});
    }
};

// An info file written in full; its descriptor stays open when its sync is
// left to the caller, so that a batch can start the writes of all its
// info files before it waits for the first.
struct WrittenInfo {
    struct stat st {};
    Fd unsynced;
};

// Creates `name` in info/, never replacing anything, and writes `text` in
// it; syncs it too unless `defer_sync`. A file that was not written whole
// is removed again.
std::expected<WrittenInfo, InfoFailure> create_info_file(int info_folder, const std::string& name,
                                                         const std::string& text, bool defer_sync) {
    Fd fd(::openat(info_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return std::unexpected(InfoFailure{errno, false});
    struct stat st {};
    // Without knowing which inode we created, nothing could safely remove it.
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(InfoFailure{errno, false});
    InfoNameGuard guard(info_folder, name, st);

    int error = seam(TrashStep::info_created);
    if (error == 0) error = write_all(fd.get(), text);
    if (error == 0) error = seam(TrashStep::info_written);
    if (error == 0 && defer_sync) {
        guard.keep();
        return WrittenInfo{st, std::move(fd)};
    }
    if (error == 0) {
        if (posix::trash_sync_hook) posix::trash_sync_hook(TrashSync::info_file);
        if (::fsync(fd.get()) != 0) error = errno;
    }
    if (const int closed = fd.close(); error == 0) error = closed;
    if (error != 0) return std::unexpected(InfoFailure{error, true});
    guard.keep();
    return WrittenInfo{st, Fd()};
}

// Waits until an info file written with its sync deferred is on disk, and
// closes it; 0 or an errno.
int sync_info_file(Fd& written) {
    if (posix::trash_sync_hook) posix::trash_sync_hook(TrashSync::info_file);
    int error = ::fsync(written.get()) == 0 ? 0 : errno;
    if (const int closed = written.close(); error == 0) error = closed;
    return error;
}

// The complete info text, written under a temporary name in info/. The
// caller links it to its final name and removes the temporary one.
struct PartialInfo {
    std::string name;
    WrittenInfo written;
};

std::expected<PartialInfo, std::string> write_partial_info(int info_folder, const std::string& text,
                                                           bool defer_sync) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = std::string(PARTIAL_PREFIX) + std::to_string(::getpid()) + "-" + random_hex(16) +
                           std::string(PARTIAL_SUFFIX);
        auto written = create_info_file(info_folder, name, text, defer_sync);
        if (written) return PartialInfo{std::move(name), std::move(*written)};
        if (written.error().created || written.error().error != EEXIST) return std::unexpected(written.error().text());
    }
    return std::unexpected(InfoFailure{EEXIST, false}.text());
}

// link() errors that mean the file system has no hard links at all.
bool links_unsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

int link_info(int info_folder, const std::string& from, const std::string& to) {
    if (posix::trash_link_error_hook) {
        if (const int injected = posix::trash_link_error_hook()) return injected;
    }
    return ::linkat(info_folder, from.c_str(), info_folder, to.c_str(), 0) == 0 ? 0 : errno;
}

std::string info_text(const std::string& recorded_path, ino_t inode) {
    return "[Trash Info]\nPath=" + percent_encode_path(recorded_path) + "\nDeletionDate=" + deletion_date() + "\n" +
           std::string(INODE_KEY) + std::to_string(inode) + "\n" + std::string(OWN_KEY_LINE);
}

// Points the info file `info_name` at another inode now in files/ under
// its name: a complete new info file replaces it in one rename. Where this
// fails, the old one stays and a later sweep removes it.
void record_other_inode(int info_folder, const std::string& info_name, const std::string& text) {
    const auto partial = write_partial_info(info_folder, text, false);
    if (!partial) return;
    InfoNameGuard guard(info_folder, partial->name, partial->written.st);
    if (::renameat(info_folder, partial->name.c_str(), info_folder, info_name.c_str()) != 0) return;
    guard.keep();
    sync_folder(TrashSync::info_folder, info_folder);
}

std::unexpected<NotRecycled> refused(std::string reason) { return std::unexpected(NotRecycled{std::move(reason)}); }

// The file is in the Trash, but not proved to be the recorded one.
std::unexpected<NotRecycled> in_bin(std::string reason) {
    return std::unexpected(NotRecycled{std::move(reason), true});
}

// A Trash folder that files of one batch move into: opened once, so that
// they share its folder syncs.
struct BatchTrash {
    TrashFolder folder;
    struct stat files_st {};
    bool info_to_sync = false;   // a final info name is new since info/ was synced
    bool files_to_sync = false;  // a file arrived since files/ was synced
};

// One file's move through the batch's phases. The info file's name is
// guarded until the move is proved: an ending without the proof removes it.
struct Move {
    std::size_t index = 0;
    std::string path;
    std::string parent;
    std::string name;
    Fd parent_fd;
    struct stat parent_st {};
    BatchTrash* trash = nullptr;
    std::string recorded_path;
    std::string text;
    std::unique_ptr<InfoNameGuard> guard;
    Fd unsynced_info;    // written, its sync still to come
    bool named = false;  // the guarded name is a final one
    bool links = true;   // until link() shows that the file system has none
    unsigned attempt = 0;  // the name attempt the info file holds
    std::string trashed;   // its name in files/
    bool renamed = false;   // left its folder for files/
    bool verified = false;  // in files/ and proved to be the recorded file
    std::optional<RecycleResult> result;

    bool failed() const { return result.has_value(); }
    void fail(std::unexpected<NotRecycled> why) {
        result = std::move(why);
        guard.reset();  // removes our info file unless it was kept
        unsynced_info = Fd();
    }
};

// The batch's Trash folder for `found`, the one already open when it is the
// same folder.
BatchTrash* batch_trash(std::vector<std::unique_ptr<BatchTrash>>& trashes, TrashFolder found) {
    struct stat st {};
    if (::fstat(found.files.get(), &st) != 0) return nullptr;
    for (const auto& trash : trashes) {
        if (same_entry(trash->files_st, st)) return trash.get();
    }
    trashes.push_back(std::make_unique<BatchTrash>(BatchTrash{std::move(found), st}));
    return trashes.back().get();
}

// The first phase of a move: the file is still the recorded one, its Trash
// is found, and its info file is written under a temporary name (its sync
// left to the batch).
std::optional<std::unexpected<NotRecycled>> begin_move(Move& move, const RecycleRequest& request,
                                                       std::vector<std::unique_ptr<BatchTrash>>& trashes) {
    move.path = request.final_path.native();
    const auto parent_view = parent_folder<char>(move.path, PathSyntax::posix);
    move.name = std::string(final_name<char>(move.path, PathSyntax::posix));
    if (!parent_view || move.name.empty() || move.path.front() != '/') return refused(std::string(CHANGED));
    move.parent = std::string(*parent_view);

    move.parent_fd = open_folder(AT_FDCWD, move.parent.c_str(), 0);
    if (!move.parent_fd) return refused(std::string(tr(TextId::file_unavailable)) + last_os_error_text());
    if (::fstat(move.parent_fd.get(), &move.parent_st) != 0) return refused(std::string(tr(TextId::file_unavailable)) + last_os_error_text());
    const auto first_look = look_at(move.parent_fd.get(), move.name.c_str());
    if (!first_look) return refused(std::string(tr(TextId::file_unavailable)) + last_os_error_text());
    if (!S_ISREG(first_look->mode) || first_look->identity != request.identity) return refused(std::string(CHANGED));

    auto found = find_trash(move.path, move.parent, static_cast<dev_t>(request.identity.volume_serial));
    if (!found) return refused(found.error());
    move.trash = batch_trash(trashes, std::move(*found));
    if (move.trash == nullptr) return refused(std::string(tr(TextId::file_unavailable)) + last_os_error_text());
    sweep_when_due(move.trash->folder);
    seam(TrashStep::folders_ready);

    const std::string& topdir = move.trash->folder.topdir;
    move.recorded_path = topdir.empty() ? move.path
                         : topdir == "/" ? move.path.substr(1)
                                         : move.path.substr(topdir.size() + 1);
    move.text = info_text(move.recorded_path, static_cast<ino_t>(request.identity.file_index));
    const int info = move.trash->folder.info.get();
    auto partial = write_partial_info(info, move.text, true);
    if (!partial) return refused(partial.error());
    move.guard = std::make_unique<InfoNameGuard>(info, partial->name, partial->written.st);
    move.unsynced_info = std::move(partial->written.unsynced);
    return std::nullopt;
}

// Gives the info file a final name, from attempt `from` on: a name free in
// both info/ and files/, taken without replacing anything. Where the file
// system has no hard links, a new info file is created under that name
// (its sync left to the caller).
std::optional<std::unexpected<NotRecycled>> name_info(Move& move, unsigned from) {
    const int info = move.trash->folder.info.get();
    for (unsigned attempt = from; attempt <= MAX_NAME_ATTEMPTS; ++attempt) {
        std::string trashed = trash_name(move.name, attempt);
        const std::string info_name = trashed + std::string(INFO_SUFFIX);
        // Another program's leftover in files/ must never pair with our info.
        struct stat in_files {};
        if (::fstatat(move.trash->folder.files.get(), trashed.c_str(), &in_files, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) return refused(fill(TextId::trash_info_save_failed, {last_os_error_text()}));
        int error = 0;
        if (move.links) {
            const std::string& current = move.guard->name();
            error = move.named ? (::renameat2(info, current.c_str(), info, info_name.c_str(), RENAME_NOREPLACE) == 0
                                      ? 0
                                      : errno)
                               : link_info(info, current, info_name);
            if (error == 0) {
                if (!move.named) move.guard->remove();  // the temporary name
                move.guard->now_named(info_name);
            } else if (!move.named && links_unsupported(error)) {
                move.links = false;
            }
        }
        if (!move.links) {
            auto created = create_info_file(info, info_name, move.text, true);
            if (!created && (created.error().created || created.error().error != EEXIST)) {
                return refused(created.error().text());
            }
            error = created ? 0 : EEXIST;
            if (created) {
                move.guard->remove();  // the temporary name, or the one an earlier attempt gave up
                move.guard->now_guarding(info_name, created->st);
                move.unsynced_info = std::move(created->unsynced);
            }
        }
        if (error == EEXIST) continue;
        if (error != 0) return refused(fill(TextId::trash_info_save_failed, {os_error_text(error)}));
        move.named = true;
        move.attempt = attempt;
        move.trashed = std::move(trashed);
        move.trash->info_to_sync = true;
        return std::nullopt;
    }
    return refused(std::string(tr(TextId::trash_no_free_name)));
}

// Whether syncing the file system of `fd` as a whole is known to reach
// its disk. A FUSE file system may hand the whole-system sync to a server
// that ignores it, where each file's own fsync is passed on.
bool whole_system_sync_reaches_disk(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && static_cast<unsigned long>(fs.f_type) != FUSE_SUPER_MAGIC;
}

// A whole-file-system sync also waits for every other program's unwritten
// data there (a large download, say). Where one took longer than a batch of
// single syncs would, that file system goes back to one sync per info file
// for as long as the process lives.
constexpr auto SLOW_WHOLE_SYSTEM_SYNC = std::chrono::milliseconds(500);

class SlowWholeSystemSyncs {
public:
    bool contains(dev_t device) {
        const std::lock_guard lock(mutex_);
        return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
    }
    void add(dev_t device) {
        const std::lock_guard lock(mutex_);
        if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) devices_.push_back(device);
    }
    void forget() {
        const std::lock_guard lock(mutex_);
        devices_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<dev_t> devices_;
};

SlowWholeSystemSyncs& slow_whole_system_syncs() {
    static SlowWholeSystemSyncs devices;
    return devices;
}

}  // namespace

void posix::forget_slow_whole_system_syncs() { slow_whole_system_syncs().forget(); }

namespace {

// Waits for the info files written since the last call, each one's data on
// disk before it may carry a final name. Several in one Trash folder are
// synced together, with their whole file system: one wait instead of one
// per file.
void sync_info_files(std::vector<Move>& moves, const std::vector<std::unique_ptr<BatchTrash>>& trashes) {
    for (const auto& trash : trashes) {
        std::vector<Move*> waiting;
        for (Move& move : moves) {
            if (!move.failed() && move.unsynced_info && move.trash == trash.get()) waiting.push_back(&move);
        }
        const dev_t device = trash->files_st.st_dev;
        if (waiting.size() == 1 ||
            (waiting.size() > 1 && (!whole_system_sync_reaches_disk(trash->folder.info.get()) ||
                                    slow_whole_system_syncs().contains(device)))) {
            for (Move* move : waiting) {
                if (const int error = sync_info_file(move->unsynced_info)) {
                    move->fail(refused(InfoFailure{error, true}.text()));
                }
            }
            continue;
        }
        if (waiting.empty()) continue;
        const auto started = std::chrono::steady_clock::now();
        if (posix::trash_sync_hook) posix::trash_sync_hook(TrashSync::info_file);
        int error = ::syncfs(trash->folder.info.get()) == 0 ? 0 : errno;
        if (std::chrono::steady_clock::now() - started > SLOW_WHOLE_SYSTEM_SYNC) slow_whole_system_syncs().add(device);
        for (Move* move : waiting) {
            if (const int closed = move->unsynced_info.close(); error == 0 && closed != 0) {
                move->fail(refused(InfoFailure{closed, true}.text()));
            } else if (error != 0) {
                move->fail(refused(InfoFailure{error, true}.text()));
            }
        }
    }
}

// Syncs info/ of every Trash folder that holds a new final name, once each,
// so that every info file is there before its file moves.
void sync_info_folders(std::vector<Move>& moves, std::vector<std::unique_ptr<BatchTrash>>& trashes) {
    for (const auto& trash : trashes) {
        if (!trash->info_to_sync) continue;
        trash->info_to_sync = false;
        if (const int error = sync_folder(TrashSync::info_folder, trash->folder.info.get())) {
            for (Move& move : moves) {
                if (!move.failed() && move.trash == trash.get()) {
                    move.fail(refused(fill(TextId::trash_info_save_failed, {os_error_text(error)})));
                }
            }
        }
    }
    for (Move& move : moves) {
        if (move.failed() || !move.named) continue;
        if (const int injected = seam(TrashStep::info_linked)) {
            move.fail(refused(fill(TextId::trash_info_save_failed, {os_error_text(injected)})));
        }
    }
}

// The move itself, for a file whose info file is complete, named and synced:
// the last check, the rename that never replaces anything, and the proof
// that what arrived is the inode checked. Sets `verified` or the result.
void rename_into_trash(Move& move, const RecycleRequest& request) {
    const int files = move.trash->folder.files.get();
    const int info = move.trash->folder.info.get();
    for (;;) {
        // The last look before the move: the whole eligibility check again,
        // then the entry itself and its folder against what was recorded.
        // The file stays open until it is verified in the Trash, so its
        // inode number cannot pass to another file meanwhile.
        const auto again = request.recheck();
        if (!again) return move.fail(refused(again.error()));
        if (compare_paths(*again, request.final_path) != 0) return move.fail(refused(std::string(CHANGED)));
        const Fd pinned(::openat(move.parent_fd.get(), move.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        const auto now = pinned ? look_at(pinned.get(), "") : std::nullopt;
        struct stat parent_now {};
        if (!now || !S_ISREG(now->mode) || now->identity != request.identity ||
            ::lstat(move.parent.c_str(), &parent_now) != 0 || !same_entry(parent_now, move.parent_st)) {
            return move.fail(refused(std::string(CHANGED)));
        }

        int error = seam(TrashStep::checked);
        if (error == 0 && ::renameat2(move.parent_fd.get(), move.name.c_str(), files, move.trashed.c_str(),
                                      RENAME_NOREPLACE) != 0) {
            error = errno;
        }
        if (error == EEXIST) {
            // An orphan in files/ keeps its name; the info file takes the
            // next free one, and is on disk under it before the next try.
            if (auto why = name_info(move, move.attempt + 1)) return move.fail(std::move(*why));
            if (move.unsynced_info) {
                if (const int synced = sync_info_file(move.unsynced_info)) {
                    return move.fail(refused(InfoFailure{synced, true}.text()));
                }
            }
            move.trash->info_to_sync = false;
            if (const int synced = sync_folder(TrashSync::info_folder, info)) {
                return move.fail(refused(fill(TextId::trash_info_save_failed, {os_error_text(synced)})));
            }
            if (const int injected = seam(TrashStep::info_linked)) {
                return move.fail(refused(fill(TextId::trash_info_save_failed, {os_error_text(injected)})));
            }
            continue;
        }
        if (error == EXDEV) return move.fail(refused(std::string(ACROSS_FILE_SYSTEMS)));
        if (error != 0) return move.fail(refused(fill(TextId::trash_move_failed, {os_error_text(error)})));
        move.renamed = true;
        move.trash->files_to_sync = true;
        seam(TrashStep::renamed);

        // Between the last check and the rename another file may have taken
        // the name; what arrived must be the inode we hold open.
        const auto arrived = look_at(files, move.trashed.c_str());
        if (!arrived) {
            move.guard->keep();
            return move.fail(in_bin(fill(TextId::trash_not_confirmed, {last_os_error_text()})));
        }
        if (!S_ISREG(arrived->mode) || !same_inode(arrived->identity, now->identity)) {
            if (::renameat2(files, move.trashed.c_str(), move.parent_fd.get(), move.name.c_str(), RENAME_NOREPLACE) ==
                0) {
                return move.fail(refused(std::string(PUT_BACK)));
            }
            const std::string why = last_os_error_text();
            // It stays in the Trash, so it keeps the way back, recorded as
            // the inode that is there now.
            record_other_inode(info, move.guard->name(),
                               info_text(move.recorded_path, static_cast<ino_t>(arrived->identity.file_index)));
            move.guard->keep();
            return move.fail(in_bin(fill(TextId::trash_changed_in_bin, {why})));
        }
        move.guard->keep();
        move.verified = true;
        seam(TrashStep::verified);
        return;
    }
}

// Syncs files/ of every Trash folder that received a file, and every folder
// a file left, once each. The files are in the Trash whatever a sync says
// now; a failed sync cannot undo a move, so it does not turn it into a
// failure.
void sync_after_renames(const std::vector<Move>& moves, const std::vector<std::unique_ptr<BatchTrash>>& trashes) {
    for (const auto& trash : trashes) {
        if (trash->files_to_sync) sync_folder(TrashSync::files_folder, trash->folder.files.get());
    }
    std::vector<const struct stat*> synced_sources;
    for (const Move& move : moves) {
        if (!move.renamed) continue;
        bool done = false;
        for (const struct stat* source : synced_sources) done = done || same_entry(*source, move.parent_st);
        if (done) continue;
        synced_sources.push_back(&move.parent_st);
        sync_folder(TrashSync::source_folder, move.parent_fd.get(), move.trash->folder.files.get());
    }
}

}  // namespace

std::vector<std::optional<RecycleResult>> move_all_to_recycle_bin(const std::vector<RecycleRequest>& files,
                                                                  const std::function<bool()>& stop, RecycleOwner) {
    const auto stopped = [&] { return stop && stop(); };
    std::vector<std::unique_ptr<BatchTrash>> trashes;
    std::vector<Move> moves;
    moves.reserve(files.size());
    // Once stopped, no further file is begun. A file not begun gets no
    // result, and the info file written for it is removed.
    bool halted = false;

    // Every info file written, then all of them synced: their writes to disk
    // go out together instead of one after the other.
    for (std::size_t i = 0; i < files.size() && !halted; ++i) {
        halted = stopped();
        if (halted) break;
        Move& move = moves.emplace_back();
        move.index = i;
        if (auto why = begin_move(move, files[i], trashes)) move.fail(std::move(*why));
    }
    if (!halted) {
        sync_info_files(moves, trashes);
        for (Move& move : moves) {
            if (!move.failed()) {
                if (auto why = name_info(move, 1)) move.fail(std::move(*why));
            }
        }
        sync_info_files(moves, trashes);  // info files created under their final names
        sync_info_folders(moves, trashes);
    }

    // Then the files, one by one, each checked again right before its rename.
    for (Move& move : moves) {
        if (move.failed()) continue;
        halted = halted || stopped();
        if (halted) break;
        rename_into_trash(move, files[move.index]);
    }
    sync_after_renames(moves, trashes);

    std::vector<std::optional<RecycleResult>> results(files.size());
    for (Move& move : moves) {
        if (move.failed()) {
            results[move.index] = std::move(move.result);
        } else if (move.verified) {
            seam(TrashStep::synced);
            results[move.index] = Disposal::recycled;
        }
        // Otherwise not begun: its guard removes its info file.
    }
    return results;
}

std::expected<Disposal, NotRecycled> move_to_recycle_bin(const std::filesystem::path& final_path,
                                                         const FileIdentity& identity, const RecycleRecheck& recheck,
                                                         RecycleOwner owner) {
    auto results = move_all_to_recycle_bin({RecycleRequest{final_path, identity, recheck}}, {}, owner);
    return std::move(*results.front());
}

RecycleOwner recycle_owner_window() { return 0; }

}  // namespace tidewell::platform
