// The application object: its defaults, the numbered log file with its header and size limit,
// exception logging and handling, the application timers, the stopwatch, theme switching for
// the whole program, checker and check-box bitmaps, and the registry path of the program.
#include "base/NyxClassApplication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiTheme.h"
#include "platform/ui/Forms.h"

namespace nyx {

TNyxApplication* NyxAppObject = nullptr;

namespace {
bool gHandlesApplicationExceptions = false;
// The object whose handler the base library's message handlers report to, if any.
const TNyxApplication* gExceptionHandlerOwner = nullptr;
}  // namespace

void InitializeNyxApplication() {
  if (NyxAppObject) return;
  NyxAppObject = new TNyxApplication(nullptr);
  // The object's handler is meant for the platform application's unhandled exceptions; a
  // program that placed its own keeps it.
  if (Application && !Application->OnException) {
    Application->OnException = [](TObject* sender, const Exception& e) {
      if (NyxAppObject) NyxAppObject->HandleException(sender, e);
    };
    gHandlesApplicationExceptions = true;
  }
}

void FinalizeNyxApplication() {
  if (gHandlesApplicationExceptions && Application) Application->OnException = nullptr;
  gHandlesApplicationExceptions = false;
  delete NyxAppObject;
  NyxAppObject = nullptr;
}

// ---- Platform answers ----------------------------------------------------------------------

namespace {

TNyxAppPlatform& Platform() {
  static TNyxAppPlatform platform;
  return platform;
}

constexpr const char* kCRLF = "\r\n";
const std::string kStars(80, '*');

std::string NowText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[128];
  size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}
// The user's short date and long time, as the locale gives them.
std::string DateText() {
  return NowText("%x");
}
std::string TimeText() {
  return NowText("%X");
}

size_t ExtensionStart(const std::string& name) {
  size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

std::string ChangeFileExt(const std::string& name, const std::string& ext) {
  size_t dot = ExtensionStart(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

std::string FileNameOnly(const std::string& name) {
  return name.substr(name.find_last_of('/') + 1);
}

std::string FolderOf(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
}

// The documented places of this platform for the two system folders of the log: the user's
// state folder stands for the Windows folder, the system's log folder for the system folder.
std::string PrefixFolder(TNyxPathPrefix prefix) {
  switch (prefix) {
    case ppWindows: {
      const char* state = std::getenv("XDG_STATE_HOME");
      if (state && state[0] == '/') return state;
      const char* home = std::getenv("HOME");
      return std::string(home && *home ? home : "") + "/.local/state";
    }
    case ppSystem:
      return "/var/log";
    case ppProgram:
    case ppFixed:
      break;
  }
  return FolderOf(NyxProgramFileName());
}

// Size in bytes; -1 for a missing file, a folder or anything that is not a plain file. A
// symbolic link is not followed.
int64_t LogFileSize(const std::string& name) {
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

bool PathExists(const std::string& name) {
  struct stat st {};
  return lstat(name.c_str(), &st) == 0;
}

void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit belongs to the outer loop.
      PostQuitMessage(static_cast<int32_t>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

void SetNyxAppPlatform(TNyxAppPlatform platform) {
  Platform() = std::move(platform);
}

// Without an installed answer the platform's Application and Screen objects are asked, when
// they exist.
std::string NyxAppTitle() {
  if (Platform().Title) return Platform().Title();
  return Application ? Application->Title() : std::string();
}

HWND NyxAppWindow() {
  if (Platform().AppWindow) return Platform().AppWindow();
  return Application ? Application->Handle() : HWND();
}

HWND NyxAppMainFormWindow() {
  if (Platform().MainFormWindow) return Platform().MainFormWindow();
  TCustomForm* form = Application ? Application->MainForm() : nullptr;
  return form && form->HandleAllocated() ? form->Handle() : HWND();
}

namespace {

// Every form, also those whose window does not exist yet: they are told through their
// message handling, which needs no window.
std::vector<TCustomForm*> ScreenForms() {
  if (Platform().Forms) return Platform().Forms();
  std::vector<TCustomForm*> forms;
  for (int32_t i = 0; Screen && i < Screen->FormCount(); ++i) {
    if (TCustomForm* form = Screen->Forms(i)) forms.push_back(form);
  }
  return forms;
}

// The platform's control broadcast: the direct children in list order (graphic controls
// first, as the list holds them), until one answers non-zero.
void BroadcastToControls(TWinControl* parent, UINT msg) {
  for (int32_t i = 0; i < parent->ControlCount(); ++i) {
    if (TControl* control = parent->Controls(i); control && control->Perform(msg, 0, 0) != 0) break;
  }
}

void ShowExceptionMessage(const Exception& E) {
  if (Platform().ShowException) {
    Platform().ShowException(E);
  } else if (Application) {
    Application->ShowException(E);
  } else {
    std::fprintf(stderr, "%s\n", E.Message().c_str());
  }
}

void TerminateProgram() {
  if (Platform().Terminate) {
    Platform().Terminate();
  } else if (Application) {
    Application->Terminate();
  } else {
    PostQuitMessage(0);
  }
}

}  // namespace

// ---- Theme service switch ------------------------------------------------------------------

namespace {

// The platform's service has one switch for the whole program. While it is off for the
// application's sake, what the system itself offers is remembered so it can come back.
bool gThemesSwitchedOff = false;
bool gSystemThemes = false;
bool gSystemThemesInUse = false;

bool ThemesAvailable() {
  return gThemesSwitchedOff ? gSystemThemes : ThemeServicesAvailable();
}
// The service answers "not in use" while it is off; the system's answer is what it was.
bool SystemThemesInUse() {
  return gThemesSwitchedOff ? gSystemThemesInUse : NyxThemesInUse();
}

// Flags 1 (non-client areas) and 2 (controls): any of them keeps the themed look on.
void SetThemeAppProperties(uint32_t flags) {
  if ((flags & 3) != 0) {
    if (gThemesSwitchedOff) SetThemeServicesAvailable(gSystemThemes);
    gThemesSwitchedOff = false;
  } else if (!gThemesSwitchedOff) {
    gSystemThemes = ThemeServicesAvailable();
    gSystemThemesInUse = NyxThemesInUse();
    gThemesSwitchedOff = true;
    SetThemeServicesAvailable(false);
  }
}

void NotifyThemeChanged(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessage(child, WM_THEMECHANGED, 0, 0);
    NotifyThemeChanged(child);
  }
}

}  // namespace

// ---- Object --------------------------------------------------------------------------------

const TClassInfo& TNyxApplication::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxApplication, TComponent>("TNyxApplication");
  return info;
}

TNyxApplication::TNyxApplication(TComponent* /*aOwner*/) : TComponent(nullptr) {
  SetLogName("");
  if (!ComponentState().Contains(csDesigning)) CheckPreviousInstance();
  try {
    FTimerPool.reset(TNyxTimerPool::CreateRunTime(nullptr, 50));
  } catch (...) {
    // No destructor runs for a half-made object: the block must not outlive it.
    CloseInstanceBlock();
    throw;
  }
  FEditMode = TNyxEditModes{emInsert};
  QueryPerformanceFrequency(&FTimerFrequency);
  LoadCheckMetrics();
  // Failures inside the base library's message handlers take the application's road.
  SetNyxExceptionHandler([this](const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) {
      HandleException(nullptr, *own);
    } else {
      HandleException(nullptr, Exception(e.what()));
    }
  });
  gExceptionHandlerOwner = this;
}

TNyxApplication::~TNyxApplication() {
  if (gExceptionHandlerOwner == this) {
    SetNyxExceptionHandler(nullptr);
    gExceptionHandlerOwner = nullptr;
  }
  FMonoPattern.reset();
  FPatternBitmap.reset();
  FTimerPool.reset();
  FCheckBitmap.reset();
  CloseInstanceBlock();
  // Themes switched off for this program come back with the object's end.
  if (gThemesSwitchedOff) SetThemeAppProperties(3);
}

// ---- Log -----------------------------------------------------------------------------------

void TNyxApplication::SetLogName(const std::string& value) {
  std::string s = value;
  if (Trim(s).empty()) {
    s = ChangeFileExt(NyxProgramFileName(), ".LOG");
  } else {
    size_t dot = ExtensionStart(s);
    if (dot == std::string::npos || Trim(s.substr(dot + 1)).empty()) {
      if (dot != std::string::npos) s.resize(dot);
      s += ".LOG";
    }
  }
  if (FLogPrefix == ppFixed) {
    FLogName = s;
  } else {
    std::string folder = PrefixFolder(FLogPrefix);
    if (folder.empty() || folder.back() != '/') folder += '/';
    FLogName = folder + FileNameOnly(s);
  }
}

void TNyxApplication::SetLogPrefix(TNyxPathPrefix value) {
  if (value == FLogPrefix) return;
  FLogPrefix = value;
  SetLogName(FLogName);
}

std::string TNyxApplication::NextBackupName() const {
  for (int i = 0;; ++i) {
    std::string name = ChangeFileExt(FLogName, ".l" + std::to_string(i));
    if (!PathExists(name)) return name;
  }
}

void TNyxApplication::WriteLogHeader(std::string& out) {
  out += kCRLF;
  out += "LogFile started: " + DateText() + " " + TimeText() + kCRLF;
  out += "Application    : " + NyxAppTitle() + kCRLF;
  out += "Path/ExeName   : " + NyxProgramFileName() + kCRLF;
  if (!Trim(FVersion).empty()) out += "Version        : " + FVersion + kCRLF;
  if (OnHeaderWrite) {
    TStringList target;
    OnHeaderWrite(this, &target);
    for (int32_t i = 0; i < target.Count(); ++i) out += target.Get(i) + kCRLF;
    out += kCRLF;
  }
  out += kStars + kCRLF;
  out += kCRLF;
  out += std::string("Entries:") + kCRLF;
}

void TNyxApplication::LogWrite(const std::string& aValue) {
  bool fresh = false;
  if (FLogMaxSize > 100 && LogFileSize(FLogName) > FLogMaxSize) {
    if (OnMaxLogSize) {
      bool cancel = false;
      OnMaxLogSize(this, FLogName, cancel);
      if (cancel) return;
    }
    if (FlogAction == laClearLog) {
      fresh = true;
    } else if (FlogAction == laBackupLog) {
      // A log that could not be put aside is appended to rather than emptied.
      fresh = std::rename(FLogName.c_str(), NextBackupName().c_str()) == 0;
      ProcessPendingMessages();
    }
  }
  bool truncate = fresh || !PathExists(FLogName) || (FOptions.Contains(aoLogAlwaysClear) && FUpdate == 0);
  // A symbolic link planted at the log's place is refused rather than followed, and only a
  // plain file is written (a pipe there would block, a device would be clobbered).
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (truncate ? O_TRUNC : O_APPEND);
  int fd = open(FLogName.c_str(), flags, 0644);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }

  std::string out;
  if (fresh || (FUpdate == 0 && FOptions.Contains(aoLogHeader))) WriteLogHeader(out);
  if (aValue == "#CR") {
    out += kCRLF;
  } else if (aValue == "#Header") {
    WriteLogHeader(out);
  } else if (aValue == "#Line") {
    out += kStars + kCRLF;
  } else {
    FCounter = FCounter == INT32_MAX ? 0 : FCounter + 1;
    for (char c : FMask) {
      if (c == '#' && FOptions.Contains(aoLogNr)) {
        out += Format("%.5d", FCounter) + ": ";
      } else if (c == 't' && FOptions.Contains(aoLogTime)) {
        out += " [" + TimeText() + "]";
      } else if (c == 'd' && FOptions.Contains(aoLogDate)) {
        out += " [" + DateText() + "]";
      } else if (c == 'l') {
        out += aValue;
      }
    }
    out += kCRLF;
  }

  size_t done = 0;
  int error = 0;
  while (done < out.size()) {
    ssize_t n = write(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (error != 0) throw EWriteError(Format("I/O error %d", error));
  FUpdate = 1;
}

void TNyxApplication::LogException(TObject* Sender) {
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  std::string message;
  const void* address = nullptr;
  // The address logged is that of the exception object in flight: it is the same for every
  // handler that sees this raise, which ties the log line to the raise.
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    message = e.what();
    address = &e;
  } catch (...) {
    message = "Unknown exception";
  }
  std::string text = Format("%s, Address: %p", message.c_str(), address);
  const auto* component = dynamic_cast<const TComponent*>(Sender);
  if (component && !component->Name().empty()) {
    text = Sender->ClassName() + " (Name: " + component->Name() + "): " + text;
  } else if (Sender) {
    text = Sender->ClassName() + ": " + text;
  }
  LogWrite(text);
}

void TNyxApplication::HandleException(TObject* Sender, const Exception& E) {
  bool cancel = false;
  if (OnException) OnException(Sender, E, cancel);
  if (cancel) return;
  if (FOptions.Contains(aoLogException)) LogException(Sender);
  ShowExceptionMessage(E);
}

// ---- Application timers --------------------------------------------------------------------

int TNyxApplication::NextTimerSlot() const {
  for (int i = 0; i < kNyxAppTimerSlots; ++i) {
    if (!FTimerSlots[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

uint16_t TNyxApplication::AddTimer(uint16_t wInterval, TNotifyEvent CallProc) {
  int slot = NextTimerSlot();
  if (slot < 0) return 0;
  auto ident = static_cast<uint16_t>(kNyxAppTimerBase + slot + 1);
  FTimerPool->AddTimer(ident, wInterval, std::move(CallProc));
  FTimerSlots[static_cast<size_t>(slot)] = true;
  return ident;
}

uint16_t TNyxApplication::AddTimerExt(uint16_t wInterval, int32_t iCallCount, bool bEnabled,
                                      TNotifyEvent CallProc) {
  int slot = NextTimerSlot();
  if (slot < 0) return 0;
  auto ident = static_cast<uint16_t>(kNyxAppTimerBase + slot + 1);
  FTimerPool->AddTimerExt(ident, wInterval, iCallCount, bEnabled, std::move(CallProc));
  FTimerSlots[static_cast<size_t>(slot)] = true;
  return ident;
}

void TNyxApplication::RemoveTimer(uint16_t Ident) {
  // Idents past the last slot are not the application's: they would index outside the table.
  if (Ident <= kNyxAppTimerBase || Ident > kNyxAppTimerBase + kNyxAppTimerSlots) return;
  FTimerPool->RemoveTimer(Ident);
  FTimerSlots[static_cast<size_t>(Ident - kNyxAppTimerBase - 1)] = false;
}

TNyxTimerItem* TNyxApplication::GetTimer(uint16_t Ident) const {
  return FTimerPool->GetTimer(Ident);
}

// ---- Stopwatch and session -----------------------------------------------------------------

void TNyxApplication::STWStart() {
  QueryPerformanceCounter(&FStartTime);
}

long double TNyxApplication::STWStopExt() const {
  if (FTimerFrequency == 0) return 0;
  int64_t now = 0;
  QueryPerformanceCounter(&now);
  return static_cast<long double>(now - FStartTime) / static_cast<long double>(FTimerFrequency);
}

int32_t TNyxApplication::STWStop() const {
  return static_cast<int32_t>(STWStopExt() * 1000);
}

bool TNyxApplication::QuitWindows(TNyxExitCode aValue) {
  std::shared_ptr<INyxSessionService> service = CurrentNyxSessionService();
  if (!service || !service->RequestExit(aValue)) return false;
  TerminateProgram();
  return true;
}

// ---- Bitmaps -------------------------------------------------------------------------------

TBitmap* TNyxApplication::GetBrushBitmap(TColor aColor) {
  if (aColor != FLastColor) {
    if (!FPatternBitmap) {
      FPatternBitmap = std::make_unique<TBitmap>();
      FPatternBitmap->SetSize(8, 8);
      FPatternBitmap->Canvas()->Brush()->SetColor(clWhite);
      FPatternBitmap->Canvas()->FillRect(RECT{0, 0, 8, 8});
    }
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        if ((x + y) % 2 == 1) FPatternBitmap->Canvas()->SetPixel(x, y, aColor);
      }
    }
    FLastColor = aColor;
  }
  return FPatternBitmap.get();
}

TBitmap* TNyxApplication::PatternBitmap() {
  if (!FMonoPattern) {
    FMonoPattern = std::make_unique<TBitmap>();
    FMonoPattern->Assign(GetBrushBitmap(clBlack));
  }
  return FMonoPattern.get();
}

void TNyxApplication::SetCheckBitmap(const TBitmap* value) {
  if (!FCheckBitmap) FCheckBitmap = std::make_unique<TBitmap>();
  FCheckBitmap->Assign(value);
}

int32_t TNyxApplication::CheckCustomWidth() const {
  return FCheckBitmap ? FCheckBitmap->Width() / 6 : 0;
}
int32_t TNyxApplication::CheckCustomHeight() const {
  return FCheckBitmap ? FCheckBitmap->Height() : 0;
}

// The platform keeps no check-box bitmap resource, so the sheet of four states across (plain,
// checked, pushed, pushed and checked) for check boxes, radio buttons and three-state boxes is
// drawn with the classic frame controls, and the metrics come from it as they would from the
// resource.
void TNyxApplication::LoadCheckMetrics() {
  constexpr int32_t kCell = 13;
  constexpr uint32_t kRows[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
  constexpr uint32_t kColumns[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
  TBitmap sheet;
  sheet.SetSize(4 * kCell, 3 * kCell);
  HDC dc = sheet.Canvas()->Handle();
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 4; ++column) {
      RECT r{column * kCell, row * kCell, (column + 1) * kCell, (row + 1) * kCell};
      DrawFrameControl(dc, &r, DFC_BUTTON, kRows[row] | kColumns[column]);
    }
  }
  FCheckWidth = sheet.Width() / 4;
  FCheckHeight = sheet.Height() / 3;
}

// ---- Other services ------------------------------------------------------------------------

std::string TNyxApplication::GetDefaultRegPath() const {
  std::string path = "Software\\";
  auto add = [&path](const std::string& part) {
    path += part;
    if (path.back() != '\\') path += '\\';
  };
  if (!Trim(FCompany).empty()) add(FCompany);
  std::string title = NyxAppTitle();
  add(Trim(title).empty() ? NyxProgramFileName() : title);
  if (!Trim(FVersion).empty()) add(FVersion);
  return path;
}

TNyxString TNyxApplication::UnicodeTitle() const {
  HWND window = NyxAppWindow();
  return window && IsWindow(window) ? GetWindowText(window) : TNyxString();
}

void TNyxApplication::SetUnicodeTitle(const TNyxString& value) {
  HWND window = NyxAppWindow();
  if (window && IsWindow(window)) SetWindowText(window, value);
}

void TNyxApplication::SetEditMode(TNyxEditModes value) {
  if (value == FEditMode) return;
  FEditMode = value;
  if (OnEditModeChange) OnEditModeChange(this);
}

// ---- Themes --------------------------------------------------------------------------------

bool NyxThemesInUse() {
  return ThemesInUse();
}

// ---- Motion --------------------------------------------------------------------------------

TNyxMotionPolicy NyxMotionPolicyInForce() {
  const TNyxMotionPolicy policy = NyxAppObject ? NyxAppObject->MotionPolicy() : mpFull;
  if (policy == mpNone || policy == mpReduced) return policy;
  const char* forced = std::getenv("NYX_REDUCED_MOTION");
  if (forced != nullptr && std::string_view(forced) == "1") return mpReduced;
  if (policy == mpFollowDesktop) {
    const std::optional<int32_t> animations = GetDesktopIntSetting("Gtk/EnableAnimations");
    return animations && *animations == 0 ? mpReduced : mpFull;
  }
  return mpFull;
}

bool TNyxApplication::XPThemesSupported() const {
  return SystemThemesInUse();
}

bool TNyxApplication::UseXPThemes() const {
  // "The application is themed" is the service's current switch, part of the same test.
  return FUseXPThemes && ThemesAvailable() && NyxThemesInUse();
}

void TNyxApplication::SetUseXPThemes(bool value) {
  if (value == FUseXPThemes) return;
  if (value && !XPThemesSupported()) return;
  FUseXPThemes = value;
  if (ComponentState().Contains(csDesigning) || !ThemesAvailable()) return;
  HWND window = NyxAppWindow();
  if (window && IsWindow(window)) SendMessage(window, WM_THEMECHANGED, 0, 0);
  if (value) {
    SetThemeAppProperties(3);
  } else if (!FNyxOnly) {
    SetThemeAppProperties(0);
  }
  DoThemeChange();
}

void TNyxApplication::SetUseXPThemesNyxOnly(bool value) {
  if (value == FNyxOnly) return;
  FNyxOnly = value;
  if (value && FGlobalThemeMode != ttmPlatform) {
    SetThemeAppProperties(3);
    DoThemeChange();
  }
}

void TNyxApplication::SetThemeGlobalMode(TNyxThemeMode value) {
  if (value == FGlobalThemeMode) return;
  FGlobalThemeMode = value;
  DoThemeChange();
}

bool TNyxApplication::GetThemeModeSupported(TNyxThemeMode index) const {
  switch (index) {
    case ttmNone:
      return true;
    case ttmPlatform:
      return ThemesAvailable();
    case ttmNative:
      return false;
  }
  return false;
}

void TNyxApplication::DoThemeChange() {
  for (TCustomForm* form : ScreenForms()) {
    form->Perform(CM_NYXTHEMECHANGED, 0, 0);
    if (!form->Visible()) continue;
    BroadcastToControls(form, CM_NYXTHEMECHANGED);
    if (form->HandleAllocated()) NotifyThemeChanged(form->Handle());
    if (!FNyxOnly) form->Perform(WM_THEMECHANGED, 0, 0);
  }
}

}  // namespace nyx
