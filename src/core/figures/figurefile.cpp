// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/figurefile.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace figures {

QString SoftwareName() { return QStringLiteral("Velinora " VELINORA_VERSION); }

int DotsPerMeter(int zoom) { return qRound(96.0 * zoom / 0.0254); }

namespace {

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// A tEXt chunk: keyword, a zero byte, the text; no compression, so that any
// reader shows it.
QByteArray textChunk(const QByteArray &keyword, const QByteArray &text)
{
    QByteArray body = "tEXt" + keyword + '\0' + text;
    QByteArray chunk;
    appendBigEndian(chunk, quint32(body.size() - 4));
    chunk += body;
    appendBigEndian(chunk, quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    return chunk;
}

} // namespace

QByteArray PngBytes(const QImage &image, int zoom, const QString &description)
{
    QImage marked = image;
    marked.setDotsPerMeterX(DotsPerMeter(zoom));
    marked.setDotsPerMeterY(DotsPerMeter(zoom));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    marked.save(&buffer, "PNG");
    // Qt writes a long text compressed (zTXt); the entries go in plain, right
    // after the 8-byte signature and the header chunk of 13 bytes.
    constexpr qsizetype AfterHeader = 8 + 4 + 4 + 13 + 4;
    Q_ASSERT(bytes.mid(12, 4) == "IHDR");
    bytes.insert(AfterHeader, textChunk("Software", SoftwareName().toLatin1())
                                  + textChunk("Description", description.toLatin1()));
    return bytes;
}

QString WriteFailure::systemReason() const { return qt_error_string(error); }

namespace {

// The temporary file in flight, for the signal handlers: its name is set
// before it is created and cleared once it is renamed or removed.
char pendingPath[PATH_MAX + 1];
volatile std::sig_atomic_t pendingSet = 0;

void setPending(const std::string &path)
{
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pendingSet = 1;
}

void clearPending()
{
    pendingSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void removePendingAndEnd(int signal)
{
    if (pendingSet)
        ::unlink(pendingPath);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Delivered again once this handler returns, now ending the program.
    ::raise(signal);
}

constexpr int CleanedSignals[] = {SIGINT, SIGTERM};

// While a file is written, an interrupt or a termination that would end the
// program removes the temporary file first; a signal that is ignored or
// handled elsewhere is left as it is.
class CleanupOnSignals {
public:
    CleanupOnSignals()
    {
        for (std::size_t k = 0; k < std::size(CleanedSignals); ++k) {
            struct sigaction previous = {};
            if (::sigaction(CleanedSignals[k], nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO)
                || previous.sa_handler != SIG_DFL)
                continue;
            struct sigaction ours = {};
            ours.sa_handler = removePendingAndEnd;
            sigemptyset(&ours.sa_mask);
            for (int signal : CleanedSignals)
                sigaddset(&ours.sa_mask, signal);
            ours.sa_flags = SA_RESTART;
            installed_[k] = ::sigaction(CleanedSignals[k], &ours, nullptr) == 0;
        }
    }
    ~CleanupOnSignals()
    {
        for (std::size_t k = 0; k < std::size(CleanedSignals); ++k) {
            if (!installed_[k])
                continue;
            struct sigaction standard = {};
            standard.sa_handler = SIG_DFL;
            sigemptyset(&standard.sa_mask);
            ::sigaction(CleanedSignals[k], &standard, nullptr);
        }
    }
    CleanupOnSignals(const CleanupOnSignals &) = delete;
    CleanupOnSignals &operator=(const CleanupOnSignals &) = delete;

private:
    bool installed_[std::size(CleanedSignals)] = {};
};

std::string directoryOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symbolic links ends at, which need not exist yet; its
// status where it does.
struct Target {
    std::string path;
    bool exists = false;
    struct stat status = {};
};

std::optional<int> resolve(std::string path, Target &target)
{
    constexpr int MaxLinks = 40;
    for (int links = 0;; ++links) {
        if (::lstat(path.c_str(), &target.status) != 0) {
            if (errno != ENOENT)
                return errno;
            target.path = path;
            return std::nullopt;
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.path = path;
            target.exists = true;
            return std::nullopt;
        }
        if (links == MaxLinks)
            return ELOOP;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            return errno;
        if (length == 0 || std::size_t(length) >= link.size())
            return length == 0 ? ENOENT : ENAMETOOLONG;
        link.resize(std::size_t(length));
        path = link.front() == '/' ? link : directoryOf(path) + link;
    }
}

// Gives the new file what the old one had; where the system refuses, the
// file is still written, as an editor would.
void keepOwnerAndMode(int fd, const struct stat &old)
{
    bool owned = true;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            owned = false;
            [[maybe_unused]] const int groupOnly = ::fchown(fd, uid_t(-1), old.st_gid);
        }
    }
    // Set-user and set-group bits only go with their owner.
    [[maybe_unused]] const int moded = ::fchmod(fd, old.st_mode & (owned ? 07777 : 0777));
}

std::string randomPart()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string part(8, 'x');
    for (char &c : part)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return part;
}

// A file system that cannot sync has still taken the data.
bool syncFailed(int fd)
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS;
}

} // namespace

std::optional<WriteFailure> WriteWhole(const QString &path, const QByteArray &data)
{
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);

    const std::string named = QFile::encodeName(path).toStdString();
    if (named.empty())
        return WriteFailure{ENOENT};
    if (named.back() == '/')
        return WriteFailure{EISDIR};
    Target target;
    if (const auto error = resolve(named, target))
        return WriteFailure{*error};
    if (target.exists) {
        if (S_ISDIR(target.status.st_mode))
            return WriteFailure{EISDIR};
        if (!S_ISREG(target.status.st_mode))
            return WriteFailure{0};
        // A file the user may not write stays as it is, though its folder
        // would let it be replaced.
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
            return WriteFailure{errno};
    }

    const CleanupOnSignals cleanup;
    const std::string folder = directoryOf(target.path);
    const std::string base = target.path.substr(folder.size());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder + '.' + base.substr(0, 200) + '.' + randomPart();
        if (temporary.size() >= sizeof pendingPath)
            return WriteFailure{ENAMETOOLONG};
        setPending(temporary);
        // Unreadable to others until it has the old file's mode.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, target.exists ? 0600 : 0666);
        if (fd < 0) {
            const int error = errno;
            clearPending();
            if (error != EEXIST || attempt == 100)
                return WriteFailure{error};
        }
    }
    const auto abandon = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        clearPending();
        return WriteFailure{error};
    };

    if (target.exists)
        keepOwnerAndMode(fd, target.status);
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, std::size_t(std::min<qsizetype>(left, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return abandon(written < 0 ? errno : EIO);
        next += written;
        left -= written;
    }
    if (syncFailed(fd))
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    if (::rename(temporary.c_str(), target.path.c_str()) != 0)
        return abandon(errno);
    clearPending();

    // The new name on disk too; the file is in place whatever this gives.
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        syncFailed(directory);
        ::close(directory);
    }
    return std::nullopt;
}

} // namespace figures
