// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program on the X display and measures, from outside it, the time
// from its start to its first painted frame and its peak resident memory.
//   velinora_startprobe TITLE COMMAND [ARGS...]
// The window titled TITLE is found by its _NET_WM_NAME; a few of its pixels
// are read back from the screen until they have held their final colours for
// a while. The first frame is the moment from which every one of them shows
// its final colour. The program is then ended with SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::string utf8Property(Display *display, Window window, Atom property)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string value;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success && data) {
        if (format == 8)
            value.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return value;
}

long cardinalProperty(Display *display, Window window, Atom property)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data) {
        if (format == 32 && count == 1)
            value = *reinterpret_cast<long *>(data);
        XFree(data);
    }
    return value;
}

Window findWindow(Display *display, Window parent, Atom nameAtom, const std::string &title)
{
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (utf8Property(display, children[i], nameAtom) == title)
            found = children[i];
        else
            found = findWindow(display, children[i], nameAtom, title);
    }
    if (children)
        XFree(children);
    return found;
}

int ignoreErrors(Display *, XErrorEvent *) { return 0; }

long peakResidentKb(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("exec");
        _exit(127);
    }

    // Points near the window's corners and middle of its lower edge: plain
    // window background once painted.
    struct Sample {
        double ms;
        std::vector<unsigned long> pixels;
    };
    std::vector<Sample> samples;
    Window window = 0;
    double foundMs = -1;
    const double settleMs = 1500, timeoutMs = 10000;
    while (msSince(start) < timeoutMs) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "the program ended before its window was painted\n");
            return 1;
        }
        if (!window) {
            window = findWindow(display, root, nameAtom, title);
            if (window)
                foundMs = msSince(start);
        }
        if (window) {
            XWindowAttributes attributes;
            Window unused;
            int x = 0, y = 0;
            if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable
                && XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &unused)) {
                const int w = attributes.width, h = attributes.height;
                const int points[][2] = {{3, 3}, {w - 4, 3}, {3, h - 4}, {w / 2, h - 4}, {w - 4, h - 4}};
                Sample sample{msSince(start), {}};
                for (const auto &p : points) {
                    XImage *image = XGetImage(display, root, x + p[0], y + p[1], 1, 1, AllPlanes, ZPixmap);
                    sample.pixels.push_back(image ? XGetPixel(image, 0, 0) : ~0ul);
                    if (image)
                        XDestroyImage(image);
                }
                samples.push_back(sample);
            }
            if (msSince(start) > foundMs + settleMs)
                break;
        }
        usleep(200);
    }
    if (samples.empty()) {
        std::fprintf(stderr, "no window titled %s appeared\n", title.c_str());
        kill(child, SIGTERM);
        return 1;
    }

    // The first sample from which every point keeps its final colour.
    const Sample &last = samples.back();
    std::size_t first = samples.size() - 1;
    while (first > 0 && samples[first - 1].pixels == last.pixels)
        --first;
    std::printf("window named: %.1f ms\n", foundMs);
    std::printf("window viewable: %.1f ms\n", samples.front().ms);
    std::printf("first frame: %.1f ms\n", samples[first].ms);

    const long pid = cardinalProperty(display, window, pidAtom);
    if (pid > 0) {
        std::printf("peak resident (VmHWM): %ld kB\n", peakResidentKb(pid));
        kill(pid_t(pid), SIGTERM);
    } else {
        kill(child, SIGTERM);
    }
    std::fflush(stdout);
    int status;
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    return 0;
}
