// The freedesktop.org Trash. A file goes to the home trash when it lives on
// the same device, else to its volume's trash ($topdir/.Trash/$uid when
// .Trash is a real sticky folder, else $topdir/.Trash-$uid). The info file
// is created with O_EXCL and written completely before anything moves; the
// file is checked again and matched against its recorded identity right
// before a rename that never replaces anything, and the trashed entry is
// matched once more afterwards. Nothing is ever copied or unlinked: a move
// that would cross file systems is refused, and a file that turns out to be
// another one is moved back.
#include "platform/recycle_bin.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.hpp"
#include "core/percent_encoding.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/home_trash.hpp"
#include "platform/posix/own_stat.hpp"
#include "platform/posix/trash_seams.hpp"

namespace tidewell::platform {
namespace posix {
std::function<int(TrashStep)> trash_step_hook;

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

int make_private_folders(const std::string& path) {
    std::string built;
    for (const auto& component : split_components<char>(path, PathSyntax::posix)) {
        if (component.kind == ComponentKind::root) {
            built = "/";
            continue;
        }
        if (!built.empty() && built.back() != '/') built += '/';
        built += component.text;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

}  // namespace posix

namespace {

using posix::TrashStep;

constexpr std::string_view CHANGED = "File changed since scanning. Scan again before recycling.";
constexpr std::string_view INSIDE_TRASH = "Files inside a Trash folder are not moved to the Trash again.";
constexpr std::string_view ACROSS_FILE_SYSTEMS =
    "Moving this file to the Trash would mean copying it to another file system or mount, so it was left in place.";
constexpr std::string_view PUT_BACK =
    "File changed while it was being moved to the Trash; it was put back. Scan again before recycling.";
constexpr std::string_view INFO_SUFFIX = ".trashinfo";
constexpr unsigned MAX_NAME_ATTEMPTS = 10000;

int seam(TrashStep step) { return posix::trash_step_hook ? posix::trash_step_hook(step) : 0; }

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

bool has_identity(const struct stat& st, const FileIdentity& identity) {
    return static_cast<std::uint64_t>(st.st_dev) == identity.volume_serial &&
           static_cast<std::uint64_t>(st.st_ino) == identity.file_index;
}

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
// created private first when `create` is set and it is missing.
std::expected<Folder, int> open_real_folder(int at, const std::string& name, bool create) {
    if (create && ::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
    Folder folder{Fd(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)), {}};
    if (!folder.fd) return std::unexpected(errno);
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
    return "No usable Trash folder for this file (" + folder + "): " + why;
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
    if (!topdir) return std::unexpected("File unavailable: " + os_error_text(topdir.error()));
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
        const Fd trash(::open(home_trash.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!trash) return std::unexpected(unusable(home_trash, last_os_error_text()));
        return with_subfolders(trash.get(), home_trash, {});
    }

    const Fd top(::open(topdir->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top) return std::unexpected("File unavailable: " + last_os_error_text());
    // $topdir/.Trash serves only as a real folder with the sticky bit;
    // otherwise it is passed over for $topdir/.Trash-$uid.
    if (auto shared = open_real_folder(top.get(), ".Trash", false); shared && (shared->st.st_mode & S_ISVTX) != 0) {
        if (auto mine = open_real_folder(shared->fd.get(), uid_text, true); mine && mine->st.st_uid == uid) {
            return with_subfolders(mine->fd.get(), shared_trash + "/" + uid_text, *topdir);
        }
    }
    auto mine = open_real_folder(top.get(), ".Trash-" + uid_text, true);
    if (!mine) return std::unexpected(unusable(own_trash, os_error_text(mine.error())));
    if (mine->st.st_uid != uid) return std::unexpected(unusable(own_trash, "it belongs to another user."));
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

// The name in files/ for the given attempt: the file's own name, then
// "name.2", "name.3", …; shortened (never inside a UTF-8 sequence) so that
// the info file's name still fits.
std::string trash_name(std::string_view name, unsigned attempt) {
    const std::string suffix = attempt == 1 ? "" : "." + std::to_string(attempt);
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

// Removes the info file this move created when the move does not happen;
// only the very file it created, never whatever else took the name.
class InfoFileGuard {
public:
    InfoFileGuard(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    InfoFileGuard(const InfoFileGuard&) = delete;
    InfoFileGuard& operator=(const InfoFileGuard&) = delete;
    ~InfoFileGuard() {
        if (keep_) return;
        struct stat st {};
        if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (created_ && !same_entry(st, *created_)) return;
        ::unlinkat(folder_, name_.c_str(), 0);
    }
    void created(const struct stat& st) { created_ = st; }
    void keep() { keep_ = true; }

private:
    int folder_;
    std::string name_;
    std::optional<struct stat> created_;
    bool keep_ = false;
};

}  // namespace

std::expected<void, std::string> move_to_recycle_bin(const std::filesystem::path& final_path,
                                                     const FileIdentity& identity, const RecycleRecheck& recheck) {
    const std::string& path = final_path.native();
    const auto parent_view = parent_folder<char>(path, PathSyntax::posix);
    const std::string name(final_name<char>(path, PathSyntax::posix));
    if (!parent_view || name.empty() || path.front() != '/') return std::unexpected(std::string(CHANGED));
    const std::string parent(*parent_view);

    const Fd parent_fd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent_fd) return std::unexpected("File unavailable: " + last_os_error_text());
    struct stat parent_st {};
    struct stat file_st {};
    if (::fstat(parent_fd.get(), &parent_st) != 0 ||
        ::fstatat(parent_fd.get(), name.c_str(), &file_st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected("File unavailable: " + last_os_error_text());
    }
    if (!S_ISREG(file_st.st_mode) || !has_identity(file_st, identity)) return std::unexpected(std::string(CHANGED));

    auto trash = find_trash(path, parent, file_st.st_dev);
    if (!trash) return std::unexpected(trash.error());
    seam(TrashStep::folders_ready);

    const std::string recorded_path = trash->topdir.empty() ? path
                                      : trash->topdir == "/" ? path.substr(1)
                                                             : path.substr(trash->topdir.size() + 1);
    const std::string info_text =
        "[Trash Info]\nPath=" + percent_encode_path(recorded_path) + "\nDeletionDate=" + deletion_date() + "\n";

    for (unsigned attempt = 1; attempt <= MAX_NAME_ATTEMPTS; ++attempt) {
        const std::string trashed = trash_name(name, attempt);
        const std::string info_name = trashed + std::string(INFO_SUFFIX);
        Fd info(::openat(trash->info.get(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600));
        if (!info) {
            if (errno == EEXIST) continue;
            return std::unexpected("Couldn't create the Trash information file: " + last_os_error_text());
        }
        InfoFileGuard guard(trash->info.get(), info_name);
        if (struct stat info_st {}; ::fstat(info.get(), &info_st) == 0) guard.created(info_st);

        int error = seam(TrashStep::info_created);
        if (error == 0) error = write_all(info.get(), info_text);
        if (error != 0) return std::unexpected("Couldn't write the Trash information file: " + os_error_text(error));
        error = info.close();
        if (const int injected = seam(TrashStep::info_written); error == 0) error = injected;
        if (error != 0) return std::unexpected("Couldn't write the Trash information file: " + os_error_text(error));

        // The last look before the move: the whole eligibility check again,
        // then the entry itself and its folder against what was recorded.
        const auto again = recheck();
        if (!again) return std::unexpected(again.error());
        if (compare_paths(*again, final_path) != 0) return std::unexpected(std::string(CHANGED));
        struct stat now {};
        struct stat parent_now {};
        if (::fstatat(parent_fd.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode) ||
            !has_identity(now, identity) || ::lstat(parent.c_str(), &parent_now) != 0 ||
            !same_entry(parent_now, parent_st)) {
            return std::unexpected(std::string(CHANGED));
        }

        error = seam(TrashStep::checked);
        if (error == 0 &&
            ::renameat2(parent_fd.get(), name.c_str(), trash->files.get(), trashed.c_str(), RENAME_NOREPLACE) != 0) {
            error = errno;
        }
        if (error == EEXIST) continue;  // an orphan in files/ keeps its name
        if (error == EXDEV) return std::unexpected(std::string(ACROSS_FILE_SYSTEMS));
        if (error != 0) return std::unexpected("Couldn't move the file to the Trash: " + os_error_text(error));
        seam(TrashStep::renamed);

        // Between the last check and the rename another file may have taken
        // the name; what arrived must be the recorded file.
        struct stat arrived {};
        if (::fstatat(trash->files.get(), trashed.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) != 0) {
            guard.keep();
            return std::unexpected("Couldn't confirm that the file reached the Trash: " + last_os_error_text());
        }
        if (S_ISREG(arrived.st_mode) && has_identity(arrived, identity)) {
            guard.keep();
            seam(TrashStep::verified);
            return {};
        }
        if (::renameat2(trash->files.get(), trashed.c_str(), parent_fd.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
            return std::unexpected(std::string(PUT_BACK));
        }
        guard.keep();  // it stays in the Trash, so it keeps the way back
        return std::unexpected("File changed while it was being moved to the Trash and could not be put back (" +
                               last_os_error_text() + "); it is in the Trash.");
    }
    return std::unexpected(std::string("No free name for this file in the Trash."));
}

}  // namespace tidewell::platform
