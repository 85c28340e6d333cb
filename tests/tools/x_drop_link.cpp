// Test tool: drops a link onto the middle of the top-level window with the given title, the
// way a file manager or browser does it, by speaking the XDND protocol from a window of its
// own. Prints what the target answered: "status accepted=0|1 requested=0|1 finished=0|1".
// Exit 0 once the target answered the drag at all, 1 if it never did, 2 on bad use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Treats a window as a drop target when it carries an XdndAware property of any type. Only one
// long is read because just the property's existence matters, and a missing property comes back
// with type None.
bool is_drop_target(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, window, XInternAtom(display, "XdndAware", False), 0, 1, False,
                         AnyPropertyType, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && type != None;
}

// The window with the title that takes drops (a toolkit also names its hidden leader window).
Window find_window(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match && is_drop_target(display, window)) return window;
  }
  // Searches depth-first from the given window. The loop stops at the first child subtree that
  // yields a match, and 0 means no titled drop target was found.
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i)
      found = find_window(display, children[i], title);
    if (children != nullptr) XFree(children);
  }
  return found;
}

// Bundles the connection with the drag source and the drop target, so each XDND message is built
// with the source window in data.l[0], where the protocol places it.
struct Xdnd {
  Display* display;
  Window source;
  Window target;
  Atom atom(const char* name) const { return XInternAtom(display, name, False); }

  void send(const char* type, long l1, long l2, long l3, long l4) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the event goes to the client that created the target window. The
    // flush sends it at once because the tool then only waits on events.
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
  }

  // Hands the dropped data to the target that asked for it.
  void answer(const XSelectionRequestEvent& request, const std::string& data) const {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = request.property;
    // The data is stored on the requestor's property first, as 8-bit items, and only then is
    // SelectionNotify sent, so the property is already filled when the requestor reacts to the
    // notice.
    XChangeProperty(display, request.requestor, request.property, request.target, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
  }
};

// Waits for the next X event until the deadline. While Xlib's queue is empty it polls the
// connection socket for at most the remaining milliseconds, then loops so XPending reads what
// arrived. It returns false once the deadline passes with no event.
bool next_event(Display* display, XEvent& event, std::chrono::steady_clock::time_point deadline) {
  while (XPending(display) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
  XNextEvent(display, &event);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x-drop-link TITLE URI\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x-drop-link: no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const Window target = find_window(display, root, argv[1]);
  if (target == 0) {
    std::fprintf(stderr, "x-drop-link: no window titled %s\n", argv[1]);
    return 2;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  // XdndPosition carries root-window coordinates, so the target's centre is translated from its
  // own coordinates; an 800x600 window gives 400,300 before translation.
  XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &x, &y,
                        &child);

  // An unmapped 1x1 window serves as the drag source. Owning XdndSelection with it makes the
  // target's data request arrive as a SelectionRequest on this connection.
  const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Xdnd xdnd{display, source, target};
  XSetSelectionOwner(display, xdnd.atom("XdndSelection"), source, CurrentTime);
  // Lines of text/uri-list end in CR LF, so the single URI gets that terminator.
  const std::string uri_list = std::string(argv[2]) + "\r\n";

  // The high byte of data.l[1] carries the protocol version: 5L << 24 is 0x05000000, version 5
  // with bit 0 clear, which tells the target that the offered types are the ones in l[2] to l[4].
  // The unused third slot is 0.
  xdnd.send("XdndEnter", 5L << 24, static_cast<long>(xdnd.atom("text/uri-list")),
            static_cast<long>(xdnd.atom("text/plain")), 0);
  // Packs x into the upper 16 bits and y into the lower 16 bits of one long; x 640 and y 360 give
  // 0x02800168. The time and the proposed copy action follow.
  xdnd.send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
            static_cast<long>(xdnd.atom("XdndActionCopy")));

  bool answered = false, accepted = false, dropped = false, requested = false, finished = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  XEvent event{};
  // The loop ends when the target reports XdndFinished, or after five seconds without it.
  while (!finished && next_event(display, event, deadline)) {
    if (event.type == ClientMessage && event.xclient.message_type == xdnd.atom("XdndStatus")) {
      answered = true;
      // Bit 0 of the status message's data.l[1] is the target's acceptance flag.
      accepted = (event.xclient.data.l[1] & 1) != 0;
      // The drop is sent whatever the target said: a careless source does exactly that.
      if (!dropped) xdnd.send("XdndDrop", 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == ClientMessage &&
               event.xclient.message_type == xdnd.atom("XdndFinished")) {
      finished = true;
    } else if (event.type == SelectionRequest) {
      requested = true;
      xdnd.answer(event.xselectionrequest, uri_list);
    }
  }
  std::printf("status accepted=%d requested=%d finished=%d\n", accepted ? 1 : 0, requested ? 1 : 0,
              finished ? 1 : 0);
  XDestroyWindow(display, source);
  XCloseDisplay(display);
  // The exit status depends only on whether any XdndStatus came back, not on acceptance; the
  // printed line reports the rest.
  return answered ? 0 : 1;
}
