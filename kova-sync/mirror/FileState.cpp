/*
 * Reads local files for the mirror: their size, modification time and SHA-256, or a copy of one
 * made while it is hashed. OpenRegularFile is the only way in for reading. It never follows a link
 * and refuses anything that is not a regular file, reporting that case through its own error
 * category. Sha256 reads the open descriptor to its end and can write every block to a second
 * descriptor on the way. Look uses statx without following links and fills in type, size, time and
 * identity, but leaves the hash empty.
 */
#include "kova-sync/mirror/FileState.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// Why a name that is no regular file is not read, in the words ReasonText shows.
class NotRegularFileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "kova-sync file"; }
    // The message is the same for every code, since the category holds only code 1.
    std::string message(int) const override {
        return "not a regular file (a symbolic link or a special file), which is neither read nor sent";
    }
};

std::error_code NotRegularFile() {
    static const NotRegularFileCategory category;
    return std::error_code(1, category);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // A negative descriptor is never closed, so a failed open can be wrapped and checked
    // afterwards.
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file itself, never what a link points to, and only when it is a regular file: a name another
// user swapped for a link or a pipe between the scan and the read is refused, not followed.
// Non-blocking, so that opening a planted pipe does not wait for a writer.
int OpenRegularFile(const fs::path& file, struct stat& info) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw fs::filesystem_error("cannot read", file, errno == ELOOP ? NotRegularFile() : LastError());
    }
    if (::fstat(fd, &info) != 0) {
        const std::error_code error = LastError();
        ::close(fd);
        throw fs::filesystem_error("cannot read", file, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw fs::filesystem_error("cannot read", file, NotRegularFile());
    }
    return fd;
}

std::int64_t ModifiedNs(const struct stat& info) {
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

void WriteAll(int fd, const char* bytes, std::size_t size, const fs::path& file) {
    // Loops over short writes and retries after EINTR.
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw fs::filesystem_error("cannot write", file, LastError());
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Reads the open file to its end, hashing it and, when a destination is open, writing it there too.
std::string Sha256(int fd, const fs::path& file, int destination = -1, const fs::path& copy = {}) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw fs::filesystem_error("cannot hash", file, std::make_error_code(std::errc::io_error));
    }
    // Reads 64 KiB at a time and retries a read that EINTR cut short.
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t read = ::read(fd, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw fs::filesystem_error("cannot read", file, LastError());
        }
        if (read == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(read));
        if (destination >= 0) {
            WriteAll(destination, buffer.data(), static_cast<std::size_t>(read), copy);
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    // Lowercase hex, two digits per byte: 64 characters for SHA-256.
    for (unsigned i = 0; i < length; ++i) {
        hex += "0123456789abcdef"[digest[i] >> 4];
        hex += "0123456789abcdef"[digest[i] & 15];
    }
    return hex;
}

} // namespace

ContentState DescribeFile(const fs::path& file) {
    struct stat info {};
    const Descriptor source(OpenRegularFile(file, info));
    // Size and time come from fstat at open, and the hash comes from reading the same descriptor.
    return {static_cast<std::int64_t>(info.st_size), ModifiedNs(info), Sha256(source.get(), file)};
}

ContentState CopyFileOut(const fs::path& file, const fs::path& copy) {
    struct stat info {};
    const Descriptor source(OpenRegularFile(file, info));
    // O_EXCL makes the copy fail if the name already exists, and O_NOFOLLOW refuses a link there.
    const Descriptor destination(
        ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (destination.get() < 0) {
        throw fs::filesystem_error("cannot create", copy, LastError());
    }
    ContentState copied{0, ModifiedNs(info), Sha256(source.get(), file, destination.get(), copy)};
    struct stat written {};
    if (::fstat(destination.get(), &written) != 0) {
        throw fs::filesystem_error("cannot read", copy, LastError());
    }
    // The size is that of what was written, taken from the copy and not from the source's fstat.
    copied.size = static_cast<std::int64_t>(written.st_size);
    return copied;
}

PathStatus Look(const fs::path& path) {
    PathStatus status;
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        status.error = std::error_code(errno, std::generic_category());
        // A missing name or a missing directory on its path counts as not_found. Any other failure
        // leaves the type as none, with the error kept.
        status.type = errno == ENOENT || errno == ENOTDIR ? fs::file_type::not_found : fs::file_type::none;
        return status;
    }
    status.type = S_ISREG(info.stx_mode)   ? fs::file_type::regular
                  : S_ISDIR(info.stx_mode) ? fs::file_type::directory
                  : S_ISLNK(info.stx_mode) ? fs::file_type::symlink
                                           : fs::file_type::unknown;
    const auto nanoseconds = [](const struct statx_timestamp& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    status.content = {static_cast<std::int64_t>(info.stx_size), nanoseconds(info.stx_mtime), ""};
    status.local = {static_cast<std::int64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
                    static_cast<std::int64_t>(info.stx_ino),
                    (info.stx_mask & STATX_BTIME) != 0 ? nanoseconds(info.stx_btime) : 0};
    return status;
}

bool SameSizeAndTime(const fs::path& file, const ContentState& state) {
    const PathStatus now = Look(file);
    // False for a name that is now missing, a link, or anything else that is not a regular file.
    return now.type == fs::file_type::regular && now.content.SameSizeAndTime(state);
}

} // namespace KovaSync
