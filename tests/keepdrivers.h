// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenGL drivers a test loaded stay loaded to the end: Mesa unloads its
// driver when the display closes at exit, and what the driver still held
// then looks lost to the leak check of the sanitizer build.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

inline void KeepGraphicsDriversLoaded()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *out) {
            const std::string_view name = info->dlpi_name;
            for (const std::string_view part : {"_dri.so", "libGLX", "libEGL", "libgallium", "libglapi", "libLLVM"}) {
                if (name.find(part) != std::string_view::npos) {
                    static_cast<std::vector<std::string> *>(out)->emplace_back(name);
                    break;
                }
            }
            return 0;
        },
        &names);
    // Outside the walk, which holds the loader's lock.
    for (const std::string &name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
