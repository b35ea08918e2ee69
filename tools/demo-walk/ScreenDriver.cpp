/*
 * Finds windows, reads pixels and paints the background over one Xlib connection, which the
 * constructor opens and the destructor closes. The connection is held as a void pointer, so the
 * header needs no X11 types, and D turns it back for each use. Mouse and keyboard input takes
 * another route: the static methods run xdotool as a separate process. Since neither route tells
 * when a program has reacted, the waiting methods repeat FindWindow through PollFor until the
 * screen shows the expected state or time runs out.
 */
#include "tools/demo-walk/ScreenDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace nyx::demo {

namespace {

Display* D(void* p) {
  return static_cast<Display*>(p);
}

std::string TitleOf(Display* d, Window w) {
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length is counted in 32-bit units, so 1024 allows 4096 bytes of title. If the property is
  // absent, empty or of another type, the older WM_NAME is read below through XFetchName.
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

bool Viewable(Display* d, Window w, XWindowAttributes& a) {
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Walks the window tree depth first. FindWindow starts at the root with depth 2, so three levels
// below the root are examined: depth 2, 1 and 0. A window that is not viewable is skipped together
// with everything inside it, and the children of a window whose title matches are not searched.
std::optional<TWinRect> Search(Display* d, Window w, const std::string& title, int depth) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<TWinRect> found;
  // Top of the stacking order first: the newest window with that title wins.
  for (int i = static_cast<int>(count) - 1; i >= 0 && !found; --i) {
    XWindowAttributes a;
    if (!Viewable(d, children[i], a)) continue;
    if (TitleOf(d, children[i]) == title) {
      int x = 0, y = 0;
      Window child = 0;
      // The position in the attributes is relative to the parent, which may be a window manager's
      // frame, so the window's own origin is translated to root coordinates.
      XTranslateCoordinates(d, children[i], DefaultRootWindow(d), 0, 0, &x, &y, &child);
      found = TWinRect{children[i], x, y, a.width, a.height};
    } else if (depth > 0) {
      found = Search(d, children[i], title, depth - 1);
    }
  }
  if (children) XFree(children);
  return found;
}

// Windows come and go while they are looked at: a request about one that just went is no
// reason to end the program, which Xlib's default handler does.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

TScreenDriver::TScreenDriver() {
  // Xlib keeps one error handler for the whole process, so this applies to other connections too.
  // Failed requests then show only in the return values that the methods check.
  XSetErrorHandler(&IgnoreErrors);
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) throw std::runtime_error("DISPLAY is not set");
  FDisplay = XOpenDisplay(name);
  if (!FDisplay) throw std::runtime_error(std::string("cannot open the display ") + name);
}

TScreenDriver::~TScreenDriver() {
  if (FDisplay) XCloseDisplay(D(FDisplay));
}

int32_t TScreenDriver::ScreenWidth() const {
  return DisplayWidth(D(FDisplay), DefaultScreen(D(FDisplay)));
}
int32_t TScreenDriver::ScreenHeight() const {
  return DisplayHeight(D(FDisplay), DefaultScreen(D(FDisplay)));
}

TShot TScreenDriver::Grab() const {
  return Grab(0, 0, ScreenWidth(), ScreenHeight());
}

TShot TScreenDriver::Grab(int32_t x, int32_t y, int32_t w, int32_t h) const {
  Display* d = D(FDisplay);
  TShot shot;
  shot.Width = w;
  shot.Height = h;
  // The full requested size is allocated in black first, so a rectangle partly or wholly off the
  // screen, or a failed XGetImage, still gives a picture of w by h.
  shot.Pixels.assign(static_cast<size_t>(w) * h, 0);
  const int32_t left = std::max(0, x), top = std::max(0, y);
  const int32_t right = std::min(ScreenWidth(), x + w), bottom = std::min(ScreenHeight(), y + h);
  if (right <= left || bottom <= top) return shot;
  XImage* image = XGetImage(d, DefaultRootWindow(d), left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (!image) return shot;
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                      image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int32_t row = top; row < bottom; ++row) {
    // XGetImage fails on a rectangle reaching outside the screen, so only the visible part is read
    // and then placed at its offset. With x = -10 and w = 800, left is 0 and each row starts at
    // column 10 of the shot.
    uint32_t* out = &shot.Pixels[static_cast<size_t>(row - y) * w + (left - x)];
    if (direct) {
      // The usual 24-bit visual: the row as it is, the unused byte cleared.
      std::memcpy(out, image->data + static_cast<size_t>(row - top) * image->bytes_per_line,
                  static_cast<size_t>(right - left) * 4);
      for (int32_t col = 0; col < right - left; ++col) out[col] &= 0xFFFFFF;
    } else {
      for (int32_t col = left; col < right; ++col)
        out[col - left] = static_cast<uint32_t>(XGetPixel(image, col - left, row - top)) & 0xFFFFFF;
    }
  }
  XDestroyImage(image);
  return shot;
}

std::optional<TWinRect> TScreenDriver::FindWindow(const std::string& title) const {
  Display* d = D(FDisplay);
  // Waits until the server has handled the requests already sent on this connection, so the search
  // sees their effect.
  XSync(d, False);
  return Search(d, DefaultRootWindow(d), title, 2);
}

std::optional<TWinRect> TScreenDriver::WaitWindow(const std::string& title, int ms) const {
  std::optional<TWinRect> found;
  // The lambda stores each attempt in found, so after a timeout it holds the empty result of the
  // last one.
  PollFor([&] { return (found = FindWindow(title)).has_value(); }, ms);
  return found;
}

bool TScreenDriver::WaitGone(const std::string& title, int ms) const {
  return PollFor([&] { return !FindWindow(title).has_value(); }, ms);
}

void TScreenDriver::PaintDesktop() const {
  Display* d = D(FDisplay);
  const int screen = DefaultScreen(d);
  const int32_t w = ScreenWidth(), h = ScreenHeight();
  // DesktopPixel gives 0xRRGGBB values, which do not fit the pixels of a shallower screen; such a
  // desktop is left as it is.
  if (DefaultDepth(d, screen) < 24) return;
  const Window root = DefaultRootWindow(d);
  const Pixmap pixmap = XCreatePixmap(d, root, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                      static_cast<unsigned>(DefaultDepth(d, screen)));
  XImage* image =
      XCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap, 0,
                   nullptr, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  // The buffer must come from malloc, because XDestroyImage frees it along with the image.
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) XPutPixel(image, x, y, DesktopPixel(x, y));
  const GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFreeGC(d, gc);
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(d, root, pixmap);
  XClearWindow(d, root);
  // The server keeps the pixmap's contents for as long as the root uses them as background, so the
  // id can be released here.
  XFreePixmap(d, pixmap);
  XSync(d, False);
}

void TScreenDriver::ClearDesktop() const {
  Display* d = D(FDisplay);
  XSetWindowBackground(d, DefaultRootWindow(d), BlackPixel(d, DefaultScreen(d)));
  XClearWindow(d, DefaultRootWindow(d));
  XSync(d, False);
}

uint32_t TScreenDriver::DesktopPixel(int32_t x, int32_t y) const {
  // Teal at the top left to a deep blue at the bottom right.
  const double t = 0.6 * x / ScreenWidth() + 0.4 * y / ScreenHeight();
  const auto r = static_cast<uint32_t>(24 + (12 - 24) * t);
  const auto g = static_cast<uint32_t>(110 + (48 - 110) * t);
  const auto b = static_cast<uint32_t>(128 + (112 - 128) * t);
  return (r << 16) | (g << 8) | b;
}

std::vector<TWinRect> TScreenDriver::PopupWindows() const {
  Display* d = D(FDisplay);
  XSync(d, False);
  std::vector<TWinRect> popups;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return popups;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    // These are direct children of the root, so their x and y are already screen coordinates and
    // need no translation.
    if (Viewable(d, children[i], a) && a.override_redirect)
      popups.push_back(TWinRect{children[i], a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return popups;
}

bool TScreenDriver::SendDelete(const std::string& title) const {
  const std::optional<TWinRect> w = FindWindow(title);
  if (!w) return false;
  Display* d = D(FDisplay);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w->Id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. A true result
  // means it was sent, not that the window has closed; WaitGone can tell that.
  const bool sent = XSendEvent(d, w->Id, False, NoEventMask, &e) != 0;
  XSync(d, False);
  return sent;
}

bool TScreenDriver::WindowManagerRunning() const {
  Display* d = D(FDisplay);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return found;
}

bool TScreenDriver::Xdotool(const std::string& arguments) {
  // The string goes through the shell, which splits it into words. Success is xdotool's exit
  // status 0 and says nothing of how the target window responded.
  const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool TScreenDriver::Click(int32_t x, int32_t y) {
  return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
}

bool TScreenDriver::Key(const std::string& keys) {
  return Xdotool("key " + keys);
}

// The step runs before the clock is checked, so it is tried at least once even with ms 0, which
// TChild::Running relies on. A last try may come up to about pollMs after the deadline.
bool PollFor(const std::function<bool()>& step, int ms, int pollMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    if (step()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    SleepMs(pollMs);
  }
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace nyx::demo
