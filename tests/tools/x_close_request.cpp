// Test tool: sends the window manager's close request (WM_DELETE_WINDOW) to every top-level
// window with the given title, the way a desktop's close button does. Exit 1 if none was found.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

int send_close_requests(Display* display, Window window, const char* title) {
  int sent = 0;
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    if (std::strcmp(name, title) == 0) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      ++sent;
    }
    XFree(name);
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i)
      sent += send_close_requests(display, children[i], title);
    if (children != nullptr) XFree(children);
  }
  return sent;
}

// Windows of hosts that are shutting down can vanish while the tree is walked; Xlib's default
// handler would end the tool on the resulting BadWindow, so such errors are ignored.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x-close-request TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x-close-request: no display\n");
    return 2;
  }
  XSetErrorHandler(ignore_x_errors);
  const int sent = send_close_requests(display, DefaultRootWindow(display), argv[1]);
  XFlush(display);
  XCloseDisplay(display);
  return sent > 0 ? 0 : 1;
}
