#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TESK {

// A small X11 host for editor tests: its own Xvfb server (on a display number the server picks, so tests
// running side by side do not meet), the process's DISPLAY pointed at it, a top-level window to be the
// editor's parent, screenshots with XGetImage and pointer input through XTest. The server ends with the
// object.
class X11TestHost {
public:
    X11TestHost() = default;
    X11TestHost(const X11TestHost&) = delete;
    X11TestHost& operator=(const X11TestHost&) = delete;
    ~X11TestHost() {
        if (display != nullptr) XCloseDisplay(display);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    // The process's host, started by the first caller: the module keeps its connection to the server for
    // the life of the process, so every test of a process must meet the same server. Null, with the
    // reason in `why`, when no server can be started here.
    static X11TestHost* shared(std::string& why) {
        static std::string failure;
        static std::unique_ptr<X11TestHost> host = [] {
            auto made = std::make_unique<X11TestHost>();
            if (!made->start(failure)) made.reset();
            return made;
        }();
        why = failure;
        return host.get();
    }

    // Starts the server; false with the reason in `why` when none can be started here.
    bool start(std::string& why) {
        int ready[2];
        if (pipe(ready) != 0) return why = "no pipe", false;
        server = fork();
        if (server == 0) {
            close(ready[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   "+extension", "GLX", "+extension", "XTEST", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (server < 0) return why = "no fork", false;
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(ready[0]);
        if (number.empty()) {
            waitpid(server, nullptr, 0);
            server = -1;
            return why = "Xvfb could not be started (is the xvfb package installed?)", false;
        }
        displayName = ":" + number;
        setenv("DISPLAY", displayName.c_str(), 1);
        display = XOpenDisplay(displayName.c_str());
        if (display == nullptr) return why = "no connection to " + displayName, false;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return why = "no XTEST", false;
        return true;
    }

    // A mapped top-level window of the given size at (x, y) on the screen.
    Window makeParent(int x, int y, int width, int height) {
        const int screen = DefaultScreen(display);
        Window window =
            XCreateSimpleWindow(display, RootWindow(display, screen), x, y, unsigned(width), unsigned(height),
                                0, BlackPixel(display, screen), BlackPixel(display, screen));
        XSelectInput(display, window, StructureNotifyMask | KeyPressMask);
        XMapWindow(display, window);
        for (XEvent e; XNextEvent(display, &e), e.type != MapNotify;) {
        }
        originX = x;
        originY = y;
        return window;
    }

    // Calls idle `frames` times at 60 Hz, reading the host's own events in between.
    void run(int frames, const std::function<void()>& idle) {
        for (int i = 0; i < frames; ++i) {
            idle();
            XSync(display, False);
            while (XPending(display) > 0) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == KeyPress) ++keysReceived;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    }

    // RGB of every pixel of the window, rows from the top.
    struct Screenshot {
        int width = 0, height = 0;
        std::vector<std::array<uint8_t, 3>> pixels;
        std::array<uint8_t, 3> at(int x, int y) const {
            return pixels[size_t(y) * size_t(width) + size_t(x)];
        }
    };
    Screenshot screenshot(Window window, int width, int height) {
        Screenshot shot;
        XSync(display, False);
        XImage* image =
            XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (image == nullptr) return shot;
        shot.width = width;
        shot.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                shot.pixels.push_back({uint8_t((p & image->red_mask) >> 16),
                                       uint8_t((p & image->green_mask) >> 8), uint8_t(p & image->blue_mask)});
            }
        XDestroyImage(image);
        return shot;
    }

    // Pointer input at window coordinates of the parent made last.
    void movePointer(int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), originX + x, originY + y, CurrentTime);
        XFlush(display);
    }
    void button(bool press) {
        XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
        XFlush(display);
    }
    void key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    }

    Display* display = nullptr;
    std::string displayName;
    int keysReceived = 0; // key presses the parent window received (passed on by the editor)

private:
    pid_t server = -1;
    int originX = 0, originY = 0;
};

} // namespace TESK
