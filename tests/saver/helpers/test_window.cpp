// A plain X window for the saver's tests, filled with mid grey (so an undrawn window is
// easy to tell): test_window WIDTH HEIGHT prints the window's id as 0x... and keeps the
// window until it is killed, which destroys the window.
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: test_window WIDTH HEIGHT\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "test_window: no display\n");
        return 1;
    }
    const int s = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, s), 0, 0, unsigned(std::atoi(argv[1])), unsigned(std::atoi(argv[2])), 0,
                                   0, 0x808080);
    XStoreName(d, w, "saver test window");
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    printf("0x%lx\n", w);
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
    }
}
