// SPDX-License-Identifier: GPL-3.0-or-later
// What a save is written over, for the tests of the window and of the real
// program alike: a file that is already there, a disk that runs out of room
// and a limit on file size that cuts a write short.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// The content every existing file starts with.
inline constexpr char KeptContent[] = "kept";

inline QByteArray contentOfFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A file of KeptContent at path.
inline void keep(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(KeptContent), qint64(std::strlen(KeptContent)));
}

// Expects the folder to hold the one file at name, still KeptContent: no
// temporary file beside it.
inline void expectOnlyKept(const QString &folder, const QString &name)
{
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{name});
    EXPECT_EQ(contentOfFile(QDir(folder).filePath(name)), QByteArray(KeptContent));
}

// A tmpfs of two pages mounted over a fresh folder: once a small file stands
// on it, one page is left, less than any figure but the profile's PNG needs.
// Only root may mount it; the tests skip elsewhere.
class TinyDisk {
public:
    TinyDisk()
    {
        if (::geteuid() != 0) {
            failure_ = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        const QByteArray where = QFile::encodeName(dir_.path());
        if (::mount("velinora-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k,mode=0755") != 0)
            failure_ = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TinyDisk()
    {
        if (failure_.isEmpty())
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    // Empty once mounted; else why not.
    const QString &failure() const { return failure_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString failure_;
};

// Files this process writes stop short at bytes, with EFBIG instead of
// SIGXFSZ, while the object lives: a short write on any POSIX system, for
// anyone.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        struct rlimit limited = previous_;
        limited.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit previous_ = {};
    void (*previousSignal_)(int) = SIG_DFL;
};
