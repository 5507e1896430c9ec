// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/figurefile.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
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

// The temporary files in flight, for the signal handlers: a name is set once
// its file exists and cleared once it is renamed or removed.
constexpr std::size_t PendingSlots = 8;
char pendingPath[PendingSlots][PATH_MAX + 1];
volatile std::sig_atomic_t pendingSet[PendingSlots] = {};

void setPending(std::size_t slot, const std::string &path)
{
    std::memcpy(pendingPath[slot], path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pendingSet[slot] = 1;
}

void clearPending(std::size_t slot)
{
    pendingSet[slot] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// While files are put in place, a signal that would end the program waits
// for them, on whichever thread it arrives.
volatile std::sig_atomic_t holding = 0;
volatile std::sig_atomic_t heldSignal = 0;

void removePendingAndEnd(int signal)
{
    if (holding) {
        heldSignal = signal;
        return;
    }
    for (std::size_t slot = 0; slot < PendingSlots; ++slot) {
        if (pendingSet[slot])
            ::unlink(pendingPath[slot]);
    }
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Delivered again once this handler returns, now ending the program.
    ::raise(signal);
}

constexpr int CleanedSignals[] = {SIGINT, SIGTERM};

sigset_t cleanedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : CleanedSignals)
        sigaddset(&set, signal);
    return set;
}

// While files are written, an interrupt or a termination that would end the
// program removes their temporary files first; a signal that is ignored or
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
            ours.sa_mask = cleanedSet();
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

// Interrupts and terminations wait while the object lives: what they find
// afterwards is whole, never half done.
class SignalsHeld {
public:
    SignalsHeld()
    {
        const sigset_t set = cleanedSet();
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
        holding = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~SignalsHeld()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        holding = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // One that came to another thread meanwhile ends the program now.
        if (const int signal = heldSignal) {
            heldSignal = 0;
            ::raise(signal);
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t previous_;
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

// The name an open descriptor has in the file system; empty where the
// system does not say.
std::string nameOf(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string name(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), name.data(), name.size());
    if (length <= 0 || std::size_t(length) >= name.size())
        return {};
    name.resize(std::size_t(length));
    return name;
}

// The system's error number for what Qt just failed to do.
int lastError() { return errno != 0 ? errno : EIO; }

std::mutex oneGroupAtATime;

} // namespace

struct FileGroup::Member {
    QString given;
    std::string target;
    bool existed = false;
    QSaveFile file;
    std::size_t slot = PendingSlots;
    std::string backup; // a second name of the old file while the group is put in place

    explicit Member(const std::string &path) : target(path), file(QFile::decodeName(QByteArray::fromStdString(path)))
    {
    }
    // Removed before it is forgotten, so that no interrupt finds it unnamed.
    ~Member()
    {
        if (slot < PendingSlots) {
            const SignalsHeld held;
            ::unlink(pendingPath[slot]);
            clearPending(slot);
        }
    }
};

struct FileGroup::Guard {
    std::unique_lock<std::mutex> lock{oneGroupAtATime};
    CleanupOnSignals cleanup;
};

FileGroup::FileGroup() : guard_(std::make_unique<Guard>()) {}

// The temporary files of what was not put in place go with the group.
FileGroup::~FileGroup()
{
    for (const std::unique_ptr<Member> &member : members_) {
        if (!member->backup.empty())
            ::unlink(member->backup.c_str());
    }
    members_.clear();
}

std::optional<WriteFailure> FileGroup::prepare(const QString &path, const QByteArray &data)
{
    if (auto failure = prepareOne(path, data)) {
        failure->path = path;
        return failure;
    }
    members_.back()->given = path;
    return std::nullopt;
}

std::optional<WriteFailure> FileGroup::prepareOne(const QString &path, const QByteArray &data)
{
    Q_ASSERT(!committed_);
    const std::string named = QFile::encodeName(path).toStdString();
    if (named.empty())
        return WriteFailure{ENOENT, {}};
    if (named.back() == '/')
        return WriteFailure{EISDIR, {}};
    Target target;
    if (const auto error = resolve(named, target))
        return WriteFailure{*error, {}};
    if (target.exists) {
        if (S_ISDIR(target.status.st_mode))
            return WriteFailure{EISDIR, {}};
        if (!S_ISREG(target.status.st_mode))
            return WriteFailure{0, {}};
        // A file the user may not write stays as it is, though its folder
        // would let it be replaced.
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
            return WriteFailure{errno, {}};
    }
    if (members_.size() == PendingSlots)
        return WriteFailure{EMFILE, {}};
    for (const std::unique_ptr<Member> &other : members_) {
        if (other->target == target.path)
            return WriteFailure{EEXIST, {}};
    }

    auto member = std::make_unique<Member>(target.path);
    member->existed = target.exists;
    QSaveFile &file = member->file;
    {
        // Known to the signal handlers from the moment it exists.
        const SignalsHeld held;
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return WriteFailure{lastError(), {}};
        // Where the system can, the temporary file has no name until it is
        // put in place, and an interrupt has nothing to remove.
        struct stat status = {};
        const bool named = ::fstat(file.handle(), &status) == 0 && status.st_nlink > 0;
        const std::string temporary = named ? nameOf(file.handle()) : std::string();
        if (!temporary.empty() && temporary.size() <= PATH_MAX) {
            for (std::size_t slot = 0; slot < PendingSlots; ++slot) {
                if (!pendingSet[slot]) {
                    member->slot = slot;
                    setPending(slot, temporary);
                    break;
                }
            }
        }
    }
    if (target.exists)
        keepOwnerAndMode(file.handle(), target.status);
    // Every write is checked: the file would still be put in place after one failed.
    for (qsizetype at = 0; at < data.size();) {
        errno = 0;
        const qint64 written = file.write(data.constData() + at, std::min<qsizetype>(data.size() - at, 1 << 30));
        if (written <= 0 || file.error() != QFileDevice::NoError)
            return WriteFailure{lastError(), {}};
        at += written;
    }
    if (syncFailed(file.handle()))
        return WriteFailure{errno, {}};
    members_.push_back(std::move(member));
    return std::nullopt;
}

std::optional<WriteFailure> FileGroup::commit()
{
    Q_ASSERT(!committed_);
    committed_ = true;
    std::optional<WriteFailure> failure;
    {
        const SignalsHeld held;
        // The old files but the last keep a second name, to be put back by a
        // rename should a later one fail.
        for (std::size_t k = 0; k + 1 < members_.size(); ++k) {
            Member &member = *members_[k];
            if (!member.existed)
                continue;
            const std::string folder = directoryOf(member.target);
            const std::string base = member.target.substr(folder.size());
            for (int attempt = 0; attempt < 100 && member.backup.empty(); ++attempt) {
                const std::string backup = folder + '.' + base.substr(0, 200) + '.' + randomPart() + '~';
                if (::link(member.target.c_str(), backup.c_str()) == 0)
                    member.backup = backup;
                else if (errno != EEXIST)
                    break; // a file system without hard links: the renames alone
            }
        }

        std::size_t done = 0;
        for (; done < members_.size(); ++done) {
            Member &member = *members_[done];
            errno = 0;
            const bool renamed = member.file.commit();
            if (!renamed) {
                failure = WriteFailure{lastError(), member.given};
                break;
            }
            if (member.slot < PendingSlots) {
                clearPending(member.slot);
                member.slot = PendingSlots;
            }
        }
        if (failure) {
            for (std::size_t k = 0; k < done; ++k) {
                Member &member = *members_[k];
                if (!member.backup.empty()) {
                    if (::rename(member.backup.c_str(), member.target.c_str()) == 0)
                        member.backup.clear();
                } else if (!member.existed) {
                    ::unlink(member.target.c_str());
                }
            }
        }
        for (const std::unique_ptr<Member> &member : members_) {
            if (!member->backup.empty())
                ::unlink(member->backup.c_str());
            member->backup.clear();
        }
    }
    if (failure)
        return failure;

    // The new names on disk too; the files are in place whatever this gives.
    for (const std::unique_ptr<Member> &member : members_) {
        const std::string folder = directoryOf(member->target);
        const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory >= 0) {
            syncFailed(directory);
            ::close(directory);
        }
    }
    return std::nullopt;
}

std::optional<WriteFailure> WriteWhole(const QString &path, const QByteArray &data)
{
    FileGroup group;
    if (const auto failure = group.prepare(path, data))
        return failure;
    return group.commit();
}

} // namespace figures
