// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the real program by the command-line tests to hold it inside
// a write: a sync of a file in the folder VELINORA_STALL_IN never returns,
// once the file's name is in the file VELINORA_STALL_NOTE. Every other sync
// is the system's.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool stallFor(int fd)
{
    const char *folder = std::getenv("VELINORA_STALL_IN");
    const char *note = std::getenv("VELINORA_STALL_NOTE");
    if (!folder || !note)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    const std::size_t folderLength = std::strlen(folder);
    if (std::strncmp(path, folder, folderLength) != 0 || path[folderLength] != '/')
        return false;
    // Named in full before the note appears.
    const std::string written = std::string(note) + ".part";
    const int out = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, path, std::size_t(length)) != length || ::close(out) != 0
        || ::rename(written.c_str(), note) != 0)
        return false;
    for (;;)
        ::pause();
}

template <typename Sync> Sync next(const char *name) { return reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync system = next<Sync>("fsync");
    stallFor(fd);
    return system(fd);
}

extern "C" int fdatasync(int fd)
{
    using Sync = int (*)(int);
    static const Sync system = next<Sync>("fdatasync");
    stallFor(fd);
    return system(fd);
}
