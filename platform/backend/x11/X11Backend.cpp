// The X11 display. Forms are undecorated managed windows (the window system draws frames
// itself), popups are override-redirect windows placed exactly. Back buffers are 32-bit BGRA,
// which is the pixel layout of the 24-bit TrueColor visual, so presenting copies no pixel.
#include "platform/backend/x11/X11Backend.h"

#include "platform/backend/x11/XSettings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextCodec.h"

// X event numbers whose macro names collide with the backend's event kinds.
constexpr int kXExpose = Expose;
// These values must be captured before the #undef lines below, after which the names no longer
// expand.
constexpr int kXFocusIn = FocusIn;
constexpr int kXFocusOut = FocusOut;
#undef Expose
#undef FocusIn
#undef FocusOut

namespace nyx {

namespace {

// X errors are reported asynchronously; the default handler ends the program. Ours records the
// error so that calls which may fail (focus before mapping, a refused SHM attach) can check.
int gLastErrorCode = 0;
// Xlib keeps one handler for the whole process. To check a request, a caller sets gLastErrorCode
// to 0, sends it, calls XSync so that any error has arrived, and only then reads the code.
int RecordError(Display*, XErrorEvent* e) {
  gLastErrorCode = e->error_code;
  return 0;
}

constexpr int64_t kMaxImageBytes = int64_t{1} << 30;

// An image over a memory segment shared with the server. A null Image means there is no segment.
// Width and Height are the size asked for; the real row stride is Image->bytes_per_line.
struct ShmImage {
  XImage* Image = nullptr;
  // The XImage keeps the address of this struct, so a ShmImage in use must not move. Map nodes and
  // the member readShm_ stay in place.
  XShmSegmentInfo Info{};
  int32_t Width = 0;
  int32_t Height = 0;
};

// Visible is what the program asked for; Mapped turns true only when the server's MapNotify
// arrives. FocusWhenMapped bridges the time between the two.
struct X11Surface {
  Window Win = 0;
  SurfaceKind Kind = SurfaceKind::Managed;
  BackendRect Bounds;
  bool Visible = false;
  bool Mapped = false;
  bool FocusWhenMapped = false;
  bool Iconified = false;  // handed to the window manager as minimised
  ShmImage Shm;
};

// XLookupString's text is Latin-1: each byte is the code point of its value.
std::string Latin1ToUtf8(const char* s, int n) {
  std::string out;
  // The cast matters where char is signed: byte 0xE9 must become U+00E9, not a negative number.
  for (int i = 0; i < n; ++i) AppendUtf8(out, static_cast<unsigned char>(s[i]));
  return out;
}

// Window sides as the protocol takes them: 1..32767.
unsigned Side(int32_t v) {
  // The server refuses a side of 0, so an empty rectangle still gets a one-pixel window while
  // Bounds keeps the size asked for.
  return static_cast<unsigned>(std::clamp(v, 1, 32767));
}

// Mod1 is taken as Alt. Lock and mouse button bits in the state are dropped.
uint32_t Modifiers(unsigned int state) {
  uint32_t m = 0;
  if (state & ShiftMask) m |= kModShift;
  if (state & ControlMask) m |= kModControl;
  if (state & Mod1Mask) m |= kModAlt;
  return m;
}

class X11Backend final : public IWndBackend {
 public:
  explicit X11Backend(const X11BackendOptions& options) {
    display_ = XOpenDisplay(options.Display.empty() ? nullptr : options.Display.c_str());
    if (!display_) {
      const char* env = std::getenv("DISPLAY");
      const std::string name = !options.Display.empty() ? options.Display : env ? env : "";
      throw std::runtime_error("Cannot open the X display \"" + name +
                               "\" (set DISPLAY, run under xvfb-run, or use NYX_BACKEND=headless)");
    }
    XSetErrorHandler(RecordError);
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    // The masks are matched as well as the depth: no code here converts pixels, so a visual with
    // red and blue swapped would show wrong colours.
    XVisualInfo want{};
    want.screen = screen_;
    want.depth = 24;
    want.c_class = TrueColor;
    want.red_mask = 0xFF0000;
    want.green_mask = 0x00FF00;
    want.blue_mask = 0x0000FF;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display_,
                                        VisualScreenMask | VisualDepthMask | VisualClassMask |
                                            VisualRedMaskMask | VisualGreenMaskMask | VisualBlueMaskMask,
                                        &want, &count);
    if (!found || count == 0) {
      if (found) XFree(found);
      // A constructor that throws gets no destructor call, so the connection has to be closed by
      // hand.
      XCloseDisplay(display_);
      throw std::runtime_error(
          "The X display has no 24-bit TrueColor visual with ff0000/00ff00/0000ff masks");
    }
    visual_ = found[0].visual;
    XFree(found);
    colormap_ = XCreateColormap(display_, root_, visual_, AllocNone);
    gc_ = XCreateGC(display_, root_, 0, nullptr);
    width_ = DisplayWidth(display_, screen_);
    height_ = DisplayHeight(display_, screen_);
    wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    motifHints_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    // Shared memory only helps a local server; a remote one can never attach our segment.
    const char* name = DisplayString(display_);
    // ":0" and "unix:0" count as local; a name with a host before the colon does not.
    const bool local = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    useShm_ = options.AllowShm && local && XShmQueryExtension(display_);
    if (pipe(wakePipe_) == 0) {
      // Both ends must not block: the drain in WaitEvents ends when the pipe is empty, and Wake
      // must return even when it is full.
      fcntl(wakePipe_[0], F_SETFL, O_NONBLOCK);
      fcntl(wakePipe_[1], F_SETFL, O_NONBLOCK);
    } else {
      // -1 marks a missing pipe: WaitEvents then polls the connection alone and Wake does nothing.
      wakePipe_[0] = wakePipe_[1] = -1;
    }
  }

  // Everything that belongs to the connection is released before XCloseDisplay, after which no X
  // call may follow.
  ~X11Backend() override {
    for (auto& [id, s] : surfaces_) {
      FreeShm(s.Shm);
      XDestroyWindow(display_, s.Win);
    }
    FreeShm(readShm_);
    XFreeGC(display_, gc_);
    XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
    if (wakePipe_[0] >= 0) close(wakePipe_[0]);
    if (wakePipe_[1] >= 0) close(wakePipe_[1]);
  }

  bool UsesShm() const { return useShm_; }

  const char* Name() const override { return "x11"; }
  int32_t ScreenWidth() const override { return width_; }
  int32_t ScreenHeight() const override { return height_; }

  SurfaceId CreateSurface(SurfaceKind kind, const BackendRect& bounds) override {
    XSetWindowAttributes attrs{};
    // Without a background the server does not clear exposed areas, which avoids a flash before
    // the next Present.
    attrs.background_pixmap = None;
    // The visual may differ from the root's. The window then needs its own border pixel and
    // colormap, as inheriting the parent's would fail with BadMatch.
    attrs.border_pixel = 0;
    attrs.colormap = colormap_;
    attrs.override_redirect = kind == SurfaceKind::Popup ? True : False;
    // Translate lives on these events. StructureNotifyMask brings MapNotify, UnmapNotify and
    // ConfigureNotify; without it Mapped would stay false and a postponed focus would never be
    // set.
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    const Window win =
        XCreateWindow(display_, root_, bounds.Left, bounds.Top, Side(bounds.Width()), Side(bounds.Height()),
                      0, 24, InputOutput, visual_,
                      CWBackPixmap | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask, &attrs);
    if (kind == SurfaceKind::Managed) {
      XSetWMProtocols(display_, win, &wmDelete_, 1);
      // No decorations: the window system draws the frame and the caption itself.
      const long hints[5] = {2, 0, 0, 0, 0};
      // Xlib takes properties of format 32 as an array of long, even where long has 64 bits, hence
      // the type of hints.
      XChangeProperty(display_, win, motifHints_, motifHints_, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 5);
      XSizeHints size{};
      // The user flags ask the manager to respect this place instead of choosing one itself.
      size.flags = USPosition | USSize | PPosition | PSize;
      size.x = bounds.Left;
      size.y = bounds.Top;
      size.width = bounds.Width();
      size.height = bounds.Height();
      XSetWMNormalHints(display_, win, &size);
      XWMHints wm{};
      wm.flags = InputHint;
      wm.input = True;
      XSetWMHints(display_, win, &wm);
      XClassHint cls{const_cast<char*>("nyx"), const_cast<char*>("Nyx")};
      XSetClassHint(display_, win, &cls);
    }
    const SurfaceId id = nextId_++;
    X11Surface& s = surfaces_[id];
    s.Win = win;
    s.Kind = kind;
    s.Bounds = bounds;
    // The way back from a Window to its id, which Translate needs for each event. Both maps must
    // change together.
    byWindow_[win] = id;
    return id;
  }

  void DestroySurface(SurfaceId id) override {
    X11Surface* s = Find(id);
    if (!s) return;
    FreeShm(s->Shm);
    // Events of this window still in the queue find no id from here on and are dropped. The entry
    // in surfaces_ goes last because s points into it.
    byWindow_.erase(s->Win);
    XDestroyWindow(display_, s->Win);
    surfaces_.erase(id);
    XFlush(display_);
  }

  void SetSurfaceBounds(SurfaceId id, const BackendRect& bounds) override {
    X11Surface* s = Find(id);
    // This also ends an echo: Translate stores a manager's move in Bounds, so a caller that
    // answers Moved by setting the same bounds sends nothing.
    if (!s || s->Bounds == bounds) return;
    s->Bounds = bounds;
    XMoveResizeWindow(display_, s->Win, bounds.Left, bounds.Top, Side(bounds.Width()), Side(bounds.Height()));
  }

  void SetSurfaceVisible(SurfaceId id, bool visible) override {
    X11Surface* s = Find(id);
    if (!s) return;
    // Must come before the comparison below: a minimised surface already has Visible false, so
    // hiding it would otherwise count as no change.
    if (!visible && s->Iconified) {
      // Hidden while minimised: the manager lets go of it too.
      XWithdrawWindow(display_, s->Win, screen_);
      s->Iconified = false;
      XFlush(display_);
      return;
    }
    if (s->Visible == visible) return;
    s->Visible = visible;
    if (visible) {
      s->Iconified = false;  // mapping an iconic window makes it normal again
      XMapWindow(display_, s->Win);
    } else {
      XUnmapWindow(display_, s->Win);
      // Cleared without waiting for UnmapNotify, so that a FocusSurface right after this is
      // postponed instead of sent to an unmapped window.
      s->Mapped = false;
    }
    XFlush(display_);
  }

  void MinimizeSurface(SurfaceId id) override {
    X11Surface* s = Find(id);
    if (!s) return;
    // Without a manager an iconify request goes nowhere, and a popup is never managed: hide.
    if (s->Kind == SurfaceKind::Popup || !WindowManagerRunning()) {
      SetSurfaceVisible(id, false);
      return;
    }
    if (!s->Visible) return;
    // Visible false with Iconified true is the state in which Translate takes a MapNotify as the
    // manager restoring the window.
    s->Visible = false;
    s->Iconified = true;
    XIconifyWindow(display_, s->Win, screen_);
    XFlush(display_);
  }

  void StackSurfaces(const std::vector<SurfaceId>& topFirst) override {
    std::vector<Window> order;
    for (SurfaceId id : topFirst)
      if (X11Surface* s = Find(id)) order.push_back(s->Win);
    // XRestackWindows leaves the first window where it is and places the others below it in turn,
    // so a single window needs no call.
    if (order.size() > 1) XRestackWindows(display_, order.data(), static_cast<int>(order.size()));
    // Kept because RaisePopups runs again after each MapNotify.
    stacking_ = topFirst;
    RaisePopups();
  }

  void SetSurfaceShape(SurfaceId id, const std::vector<BackendRect>* rects) override {
    X11Surface* s = Find(id);
    if (!s) return;
    // nullptr removes the shape. An empty list is something else: it goes on to set a shape
    // without area, and nothing of the window shows.
    if (!rects) {
      XShapeCombineMask(display_, s->Win, ShapeBounding, 0, 0, None, ShapeSet);
      return;
    }
    std::vector<XRectangle> xr;
    xr.reserve(rects->size());
    for (const BackendRect& r : *rects) {
      // An inverted rectangle would become a huge one: a width of -1 cast to unsigned short is
      // 65535.
      if (r.IsEmpty()) continue;
      xr.push_back(XRectangle{static_cast<short>(r.Left), static_cast<short>(r.Top),
                              static_cast<unsigned short>(r.Width()),
                              static_cast<unsigned short>(r.Height())});
    }
    // The rectangles come y-x banded from the region code, which XShape takes as it is.
    XShapeCombineRectangles(display_, s->Win, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()),
                            ShapeSet, YXBanded);
  }

  void SetSurfaceTitle(SurfaceId id, const std::string& utf8) override {
    X11Surface* s = Find(id);
    if (!s) return;
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty prop{};
    // A positive result is the number of characters that could not be converted, and the property
    // is still usable; only negative results are failures.
    if (Xutf8TextListToTextProperty(display_, list, 1, XStdICCTextStyle, &prop) >= 0) {
      XSetWMName(display_, s->Win, &prop);
      XFree(prop.value);
    }
    // The exact UTF-8 title, for managers that read _NET_WM_NAME rather than WM_NAME.
    XChangeProperty(display_, s->Win, netWmName_, utf8String_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  }

  void FocusSurface(SurfaceId id) override {
    X11Surface* s = Find(id);
    // A popup never takes the input focus, so opening one leaves the keyboard with the window that
    // had it.
    if (!s || s->Kind == SurfaceKind::Popup) return;
    if (!s->Mapped) {
      // Focusing an unmapped window fails: do it when the server says it is mapped.
      s->FocusWhenMapped = true;
      return;
    }
    XSetInputFocus(display_, s->Win, RevertToParent, CurrentTime);
  }

  // Two routes to the same picture: copy the changed rows into the shared segment and let the
  // server read them there, or send them through the connection. When EnsureShm fails, the second
  // route serves the same call.
  void Present(SurfaceId id, const uint32_t* pixels, int32_t width, int32_t height, int32_t strideBytes,
               const BackendRect& area) override {
    X11Surface* s = Find(id);
    if (!s || !pixels || width <= 0 || height <= 0) return;
    const BackendRect r{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, width),
                        std::min(area.Bottom, height)};
    if (r.IsEmpty()) return;
    if (useShm_ && EnsureShm(s->Shm, width, height)) {
      XImage* img = s->Shm.Image;
      // Source and target strides differ. A segment made for 200 pixels and reused for 150 still
      // has rows 800 bytes apart, so the target steps by bytes_per_line.
      for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memcpy(img->data + int64_t(y) * img->bytes_per_line + r.Left * 4,
                    reinterpret_cast<const uint8_t*>(pixels) + int64_t(y) * strideBytes + r.Left * 4,
                    size_t(r.Width()) * 4);
      XShmPutImage(display_, s->Win, gc_, img, r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                   static_cast<unsigned>(r.Height()), False);
      // The segment is reused by the next present: the server must have read it first.
      XSync(display_, False);
      return;
    }
    // The image only wraps the caller's buffer. XPutImage copies the bytes into its requests, so
    // the caller may change them after the return.
    XImage* img = XCreateImage(display_, visual_, 24, ZPixmap, 0,
                               const_cast<char*>(reinterpret_cast<const char*>(pixels)),
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, strideBytes);
    if (!img) return;
    XPutImage(display_, s->Win, gc_, img, r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Width()),
              static_cast<unsigned>(r.Height()));
    // Must be cleared first, because XDestroyImage frees the data along with the image.
    img->data = nullptr;  // the pixels are the caller's
    XDestroyImage(img);
    XFlush(display_);
  }

  bool ReadScreen(const BackendRect& area, uint32_t* dst, int32_t dstStrideBytes) override {
    if (!dst || area.IsEmpty()) return false;
    XSync(display_, False);
    // Here y counts from the area's own top, not from the screen's.
    auto row = [&](int32_t y) {
      return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + int64_t(y) * dstStrideBytes);
    };
    // With everything black beforehand, the parts outside the screen are finished and only the
    // clipped rectangle has to be read.
    for (int32_t y = 0; y < area.Height(); ++y) std::fill_n(row(y), area.Width(), 0xFF000000u);
    const BackendRect r{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, width_),
                        std::min(area.Bottom, height_)};
    if (r.IsEmpty()) return true;
    XImage* img = nullptr;
    bool shared = false;
    if (useShm_ && EnsureShm(readShm_, r.Width(), r.Height(), true)) {
      img = readShm_.Image;
      // The server may refuse after the call has returned, so the code is cleared, the request
      // sent and synced, and then checked. On failure img becomes null and plain XGetImage takes
      // over.
      gLastErrorCode = 0;
      const bool ok = XShmGetImage(display_, root_, img, r.Left, r.Top, AllPlanes);
      XSync(display_, False);
      if (ok && gLastErrorCode == 0)
        shared = true;
      else
        img = nullptr;
    }
    if (!img)
      img = XGetImage(display_, root_, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                      static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap);
    if (!img) return false;
    for (int32_t y = 0; y < r.Height(); ++y) {
      const uint32_t* src = reinterpret_cast<const uint32_t*>(img->data + int64_t(y) * img->bytes_per_line);
      // With area.Left at -10 the clipped Left is 0, so the first pixel read lands in column 10 of
      // dst.
      uint32_t* out = row(y + r.Top - area.Top) + (r.Left - area.Left);
      for (int32_t x = 0; x < r.Width(); ++x) out[x] = src[x] | 0xFF000000u;
    }
    // The shared image belongs to readShm_ and serves later reads; only the one from XGetImage is
    // freed here.
    if (!shared) XDestroyImage(img);
    return true;
  }

  bool WaitEvents(int32_t timeoutMs, std::vector<BackendEvent>& out) override {
    XFlush(display_);
    // XPending also counts events that Xlib has already taken off the socket. poll cannot see
    // those and might sleep although input is there.
    if (!XPending(display_) && timeoutMs != 0) {
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
      poll(fds, wakePipe_[0] >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
    }
    if (wakePipe_[0] >= 0) {
      char buf[64];
      // Empties the pipe so that old wakes do not end the next wait; several wakes merge into one.
      while (read(wakePipe_[0], buf, sizeof buf) > 0) {
      }
    }
    const size_t before = out.size();
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      Translate(e, out);
    }
    // Measures what was appended, not what was read: Translate drops some events, so a call that
    // only met those answers false.
    return out.size() != before;
  }

  // Touches no Xlib state, only the pipe. The byte stays there until the next WaitEvents, so a
  // wake sent before the wait still counts. If the pipe is full, the unread bytes already do the
  // job.
  void Wake() override {
    if (wakePipe_[1] >= 0) {
      const char c = 1;
      [[maybe_unused]] const ssize_t n = write(wakePipe_[1], &c, 1);
    }
  }

  int64_t NowNanoseconds() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Asked afresh each time: the settings owner (the desktop's daemon) may come, go or change
  // its mind while the program runs.
  std::optional<int32_t> DesktopIntSetting(std::string_view name) override {
    // The selection is named per screen: screen 0 gives _XSETTINGS_S0.
    const std::string selection = "_XSETTINGS_S" + std::to_string(screen_);
    const Atom owned = XInternAtom(display_, selection.c_str(), False);
    const Atom settings = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
    const Window owner = XGetSelectionOwner(display_, owned);
    if (owner == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // At most 1 MiB (the length counts 32-bit units); an owner gone meanwhile answers an error.
    const int status = XGetWindowProperty(display_, owner, settings, 0, 1L << 18, False, settings, &type,
                                          &format, &count, &after, &data);
    std::optional<int32_t> value;
    // Format 8 makes count a number of bytes, which the span relies on. A missing property or one
    // of another type leaves the value empty.
    if (status == Success && data != nullptr && type == settings && format == 8)
      value = FindXSettingsInt(std::span<const uint8_t>(data, count), name);
    if (data != nullptr) XFree(data);
    return value;
  }

 private:
  // A window manager holds the WM_Sn selection of the screen (ICCCM).
  bool WindowManagerRunning() {
    const std::string selection = "WM_S" + std::to_string(screen_);
    return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
  }

  X11Surface* Find(SurfaceId id) {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
  }

  // 0 is no surface, as ids start at 1; Translate uses it to drop events of unknown windows.
  SurfaceId IdOf(Window w) const {
    auto it = byWindow_.find(w);
    return it == byWindow_.end() ? 0 : it->second;
  }

  // Nobody keeps override-redirect windows on top: raise them again above ours.
  void RaisePopups() {
    // Goes from the bottom up, so each raise lands above the one before and the popups keep their
    // order. For popup A, popup B, form C, all visible, B is raised and then A; for C, A, B
    // neither is.
    for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
      X11Surface* s = Find(*it);
      if (s && s->Kind == SurfaceKind::Popup && s->Visible) {
        // Only popups above every managed window in our order are raised.
        bool managedAbove = false;
        for (SurfaceId above : stacking_) {
          if (above == *it) break;
          if (X11Surface* a = Find(above); a && a->Kind == SurfaceKind::Managed && a->Visible)
            managedAbove = true;
        }
        if (!managedAbove) XRaiseWindow(display_, s->Win);
      }
    }
  }

  // Presentation may reuse a larger image (rows keep the image's own stride); a screen read
  // needs the exact size, since the server packs the rows by the image width.
  bool EnsureShm(ShmImage& shm, int32_t width, int32_t height, bool exact = false) {
    if (shm.Image &&
        (exact ? shm.Width == width && shm.Height == height : shm.Width >= width && shm.Height >= height))
      return true;
    // The old segment goes before the new size is checked, so any failure from here on leaves shm
    // empty.
    FreeShm(shm);
    // Computed in 64 bits: 40000 x 30000 x 4 is 4,800,000,000. A size over the cap fails only this
    // call, whereas the failures below switch sharing off.
    const int64_t bytes = int64_t(width) * height * 4;
    if (bytes <= 0 || bytes > kMaxImageBytes) return false;
    // Created without data, because its bytes_per_line is needed to size the segment.
    XImage* img = XShmCreateImage(display_, visual_, 24, ZPixmap, nullptr, &shm.Info,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!img) return DisableShm();
    shm.Info.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * img->height, IPC_CREAT | 0600);
    if (shm.Info.shmid < 0) {
      XDestroyImage(img);
      return DisableShm();
    }
    shm.Info.shmaddr = img->data = static_cast<char*>(shmat(shm.Info.shmid, nullptr, 0));
    if (shm.Info.shmaddr == reinterpret_cast<char*>(-1)) {
      // A System V segment outlives the process unless it is removed.
      shmctl(shm.Info.shmid, IPC_RMID, nullptr);
      img->data = nullptr;
      XDestroyImage(img);
      return DisableShm();
    }
    shm.Info.readOnly = False;
    // A server in another IPC namespace refuses the attach, and says so only later.
    gLastErrorCode = 0;
    const bool attached = XShmAttach(display_, &shm.Info);
    XSync(display_, False);
    // Comes after the sync, when the server has attached or refused. From here the segment also
    // disappears if the program dies.
    shmctl(shm.Info.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    if (!attached || gLastErrorCode != 0) {
      shmdt(shm.Info.shmaddr);
      img->data = nullptr;
      XDestroyImage(img);
      shm = ShmImage{};
      return DisableShm();
    }
    shm.Image = img;
    shm.Width = width;
    shm.Height = height;
    return true;
  }

  // Switches sharing off for the whole backend, screen reads included, and returns false so that
  // EnsureShm can pass it straight on.
  bool DisableShm() {
    useShm_ = false;
    return false;
  }

  // Does nothing on an empty image, so it can be called freely. The sync lets the server detach
  // first, and data is cleared because it points into the unmapped segment.
  void FreeShm(ShmImage& shm) {
    if (!shm.Image) return;
    XShmDetach(display_, &shm.Info);
    XSync(display_, False);
    shmdt(shm.Info.shmaddr);
    shm.Image->data = nullptr;
    XDestroyImage(shm.Image);
    shm = ShmImage{};
  }

  // Turns one X event into at most one backend event. It also keeps Mapped, Visible, Iconified and
  // Bounds up to date, so events that yield nothing must pass through here too.
  void Translate(XEvent& e, std::vector<BackendEvent>& out) {
    const SurfaceId id = IdOf(e.xany.window);
    if (!id) return;
    BackendEvent b;
    b.Surface = id;
    switch (e.type) {
      case kXExpose:
        b.Kind = BackendEventKind::Expose;
        b.Rect = {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
        out.push_back(b);
        break;
      case ButtonPress:
      case ButtonRelease: {
        b.X = e.xbutton.x_root;
        b.Y = e.xbutton.y_root;
        b.Modifiers = Modifiers(e.xbutton.state);
        const unsigned button = e.xbutton.button;
        if (button == 4 || button == 5) {
          // X reports a wheel step as a press and a release; counting both would scroll twice.
          if (e.type == ButtonRelease) return;
          b.Kind = BackendEventKind::Wheel;
          b.Button = button == 4 ? 1 : -1;
        } else if (button >= 1 && button <= 3) {
          b.Kind = e.type == ButtonPress ? BackendEventKind::ButtonDown : BackendEventKind::ButtonUp;
          b.Button = static_cast<int32_t>(button);
        } else {
          return;
        }
        out.push_back(b);
        break;
      }
      case MotionNotify:
        b.Kind = BackendEventKind::MouseMove;
        b.X = e.xmotion.x_root;
        b.Y = e.xmotion.y_root;
        b.Modifiers = Modifiers(e.xmotion.state);
        out.push_back(b);
        break;
      case KeyPress:
      case KeyRelease: {
        char text[32];
        KeySym shifted = 0;
        const int n = XLookupString(&e.xkey, text, sizeof text, &shifted, nullptr);
        b.Kind = e.type == KeyPress ? BackendEventKind::KeyDown : BackendEventKind::KeyUp;
        // The unshifted symbol names the key; the text says what it typed.
        b.KeySym = static_cast<uint32_t>(XLookupKeysym(&e.xkey, 0));
        b.Modifiers = Modifiers(e.xkey.state);
        if (e.type == KeyPress) {
          // XLookupString gives no text for keys outside Latin-1. Their symbol is then 0x01000000
          // plus the code point, so 0x010020AC types U+20AC.
          if (n > 0)
            b.Text = Latin1ToUtf8(text, n);
          else if ((shifted & 0xFF000000) == 0x01000000 &&
                   IsScalarValue(static_cast<char32_t>(shifted & 0xFFFFFF)))
            AppendUtf8(b.Text, static_cast<char32_t>(shifted & 0xFFFFFF));
        }
        out.push_back(b);
        break;
      }
      case ClientMessage:
        if (e.xclient.message_type == wmProtocols_ && static_cast<Atom>(e.xclient.data.l[0]) == wmDelete_) {
          b.Kind = BackendEventKind::Close;
          out.push_back(b);
        }
        break;
      case kXFocusIn:
      case kXFocusOut:
        // A keyboard grab moves the focus only for its duration; reporting that would look as if
        // the user had left the window.
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) return;
        b.Kind = e.type == kXFocusIn ? BackendEventKind::FocusIn : BackendEventKind::FocusOut;
        out.push_back(b);
        break;
      case MapNotify: {
        X11Surface* s = Find(id);
        if (!s) return;
        s->Mapped = true;
        // A map that we asked for does not get here, since SetSurfaceVisible clears Iconified and
        // sets Visible before mapping.
        if (s->Iconified && !s->Visible) {
          // The manager gave a minimised window back (its task list, a key): restore it.
          s->Iconified = false;
          s->Visible = true;
          b.Kind = BackendEventKind::Restored;
          out.push_back(b);
        }
        if (s->FocusWhenMapped) {
          s->FocusWhenMapped = false;
          XSetInputFocus(display_, s->Win, RevertToParent, CurrentTime);
        }
        // The newly mapped window may have landed above popups that belong over it.
        RaisePopups();
        break;
      }
      case UnmapNotify:
        // Visible keeps what the program asked for, even when the manager does the unmapping.
        if (X11Surface* s = Find(id)) s->Mapped = false;
        break;
      case ConfigureNotify: {
        // Only a window manager's (synthetic) notice tells of a move we did not make.
        X11Surface* s = Find(id);
        // The server's own notice gives a place relative to the parent, which may be a manager's
        // frame; the synthetic one is in screen coordinates.
        if (!s || !e.xconfigure.send_event || s->Kind == SurfaceKind::Popup) return;
        // Only the position is taken over. Bounds of 100x50 and a notice at 30, 40 give {30, 40,
        // 130, 90}.
        const BackendRect r{e.xconfigure.x, e.xconfigure.y, e.xconfigure.x + s->Bounds.Width(),
                            e.xconfigure.y + s->Bounds.Height()};
        if (r == s->Bounds) return;
        s->Bounds = r;
        b.Kind = BackendEventKind::Moved;
        b.Rect = r;
        out.push_back(b);
        break;
      }
      default:
        break;
    }
  }

  Display* display_ = nullptr;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  Colormap colormap_ = 0;
  GC gc_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  Atom wmProtocols_ = 0, wmDelete_ = 0, motifHints_ = 0, netWmName_ = 0, utf8String_ = 0;
  bool useShm_ = false;
  int wakePipe_[2] = {-1, -1};
  SurfaceId nextId_ = 1;
  std::map<SurfaceId, X11Surface> surfaces_;
  std::map<Window, SurfaceId> byWindow_;
  // Topmost first, as last given to StackSurfaces. It may still name destroyed surfaces, which
  // RaisePopups skips through Find.
  std::vector<SurfaceId> stacking_;
  ShmImage readShm_;
};

}  // namespace

std::unique_ptr<IWndBackend> CreateX11Backend(const X11BackendOptions& options) {
  return std::make_unique<X11Backend>(options);
}

// Answers for the present moment: a failed attach can still turn sharing off later. Null or
// another kind of backend gives false.
bool X11BackendUsesShm(const IWndBackend* backend) {
  const auto* x = dynamic_cast<const X11Backend*>(backend);
  return x && x->UsesShm();
}

}  // namespace nyx
