// The process-wide application object of the base library: theme switching for the whole
// program, a numbered text log, exception logging, application timers on one pool, detection of
// a running instance, a stopwatch, leaving the session, checker bitmaps and check-box metrics.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/NyxClass.h"

namespace nyx {

enum class TNyxApplicationOption : uint8_t {
  aoAutoRealizePalette,
  aoMouseCtrlActive,
  aoLogAlwaysClear,
  aoLogException,
  aoLogHeader,
  aoLogNr,
  aoLogTime,
  aoLogDate
};
using enum TNyxApplicationOption;
using TNyxApplicationOptions = TSet<TNyxApplicationOption>;

enum class TNyxLogAction : uint8_t { laNone, laClearLog, laBackupLog };
using enum TNyxLogAction;
enum class TNyxExitCode : uint8_t { ecQuit, ecReboot, ecRestart };
using enum TNyxExitCode;
enum class TNyxEditMode : uint8_t { emInsert, emShift, emCtrl, emAlt, emCaps, emNum, emScroll };
using enum TNyxEditMode;
using TNyxEditModes = TSet<TNyxEditMode>;
enum class TNyxThemeMode : uint8_t { ttmNone, ttmPlatform, ttmNative };
using enum TNyxThemeMode;
enum class TNyxPathPrefix : uint8_t { ppWindows, ppSystem, ppProgram, ppFixed };
// How much transitions move, for the whole program: mpFull plays them as set, mpReduced as a
// plain Fade of at most 150 ms, mpNone shows the new look at once (the animation's OnStart and
// OnFinish still fire, in order); mpFollowDesktop is reduced while the desktop has switched its
// animations off (the X setting "Gtk/EnableAnimations" 0) and full otherwise.
enum class TNyxMotionPolicy : uint8_t { mpFull, mpReduced, mpNone, mpFollowDesktop };
using enum TNyxMotionPolicy;
using enum TNyxPathPrefix;

using TNyxExceptionEvent = std::function<void(TObject* Sender, const Exception& E, bool& Cancel)>;
using TNyxMaxLogSizeEvent = std::function<void(TObject* Sender, const std::string& LogName, bool& Cancel)>;
using TNyxOnHeaderWrite = std::function<void(TObject* Sender, TStringList* Target)>;
using TNyxString = std::string;  // UTF-8

inline constexpr UINT CM_NYXTHEMECHANGED = 0xB0D6;
inline constexpr uint16_t kNyxAppTimerBase = 0xFD00;
inline constexpr int kNyxAppTimerSlots = 250;

// What the application object needs of the platform's application and screen objects. Each
// member left empty asks the platform's Application and Screen when they exist, and otherwise
// gives a neutral answer (no title, no windows, no forms, the message on standard error, a
// posted quit message). Tests and programs without forms install their own.
class TCustomForm;

struct TNyxAppPlatform {
  std::function<std::string()> Title;
  std::function<HWND()> AppWindow;
  std::function<HWND()> MainFormWindow;
  std::function<std::vector<TCustomForm*>()> Forms;  // the screen's forms in the platform's order
  std::function<void(const Exception& E)> ShowException;
  std::function<void()> Terminate;
};
void SetNyxAppPlatform(TNyxAppPlatform platform);
// The platform's answers through those members (their fallbacks when empty).
std::string NyxAppTitle();
HWND NyxAppWindow();
HWND NyxAppMainFormWindow();

// Whether themes are in use: the style service reports them available and the theme library's
// optional IsThemeActive entry exists and answers true. The form grabber draws the themed frame
// by this test, and the application object's XPThemesSupported makes the same one.
bool NyxThemesInUse();

// The policy for the next transition, never mpFollowDesktop: the application object's
// MotionPolicy (mpFull without the object), the desktop's answer for mpFollowDesktop, and
// NYX_REDUCED_MOTION=1 in the environment making full or desktop-following motion reduced.
TNyxMotionPolicy NyxMotionPolicyInForce();

// Leaving the session: log off, power off or reboot. The real service asks the system's
// service manager; tests install a fake.
class INyxSessionService {
 public:
  virtual ~INyxSessionService() = default;
  // Whether the system accepted the request.
  virtual bool RequestExit(TNyxExitCode code) = 0;
};
// Replaces the service (nullptr restores the system's one unless it was forbidden).
void SetNyxSessionService(std::shared_ptr<INyxSessionService> service);
// From this call on the system's service can never be reached in this process: with no fake
// installed every request is refused. Test programs call it before anything else.
void ForbidNyxSystemSessionService();
// The installed service, else the system's one; nullptr once that was forbidden.
std::shared_ptr<INyxSessionService> CurrentNyxSessionService();

// The instance-detection block's name for a program file: "/" and the file name without
// folder in upper case, with every character a shared-memory name cannot hold made "_".
std::string NyxInstanceBlockName(const std::string& programFile);
// The program's full file name (from /proc/self/exe).
std::string NyxProgramFileName();

class TNyxIniCtrl;

class TNyxApplication : public TComponent {
  NYX_CLASS(TNyxApplication, TComponent)
 public:
  // aOwner is ignored: the object has no owner.
  explicit TNyxApplication(TComponent* aOwner);
  ~TNyxApplication() override;

  // ---- Log ----
  void LogWrite(const std::string& aValue);
  // Logs the exception being handled, if any, with the sender's class and name.
  void LogException(TObject* Sender);
  void HandleException(TObject* Sender, const Exception& E);
  const std::string& LogName() const { return FLogName; }
  void SetLogName(const std::string& value);
  TNyxPathPrefix LogPrefix() const { return FLogPrefix; }
  void SetLogPrefix(TNyxPathPrefix value);
  const std::string& LogMask() const { return FMask; }
  void SetLogMask(const std::string& value) { FMask = value; }
  int32_t LogMaxsize() const { return FLogMaxSize; }
  void SetLogMaxsize(int32_t value) { FLogMaxSize = value; }
  TNyxLogAction LogMaxAction() const { return FlogAction; }
  void SetLogMaxAction(TNyxLogAction value) { FlogAction = value; }
  // The first free "<log name>.l<i>" (extension replaced), i = 0, 1, 2, ...
  std::string NextBackupName() const;
  TNyxMaxLogSizeEvent OnMaxLogSize;
  TNyxOnHeaderWrite OnHeaderWrite;
  TNyxExceptionEvent OnException;

  // ---- Application timers: idents 0xFD01..0xFDFA; 0 when all 250 are taken ----
  uint16_t AddTimer(uint16_t wInterval, TNotifyEvent CallProc);
  uint16_t AddTimerExt(uint16_t wInterval, int32_t iCallCount, bool bEnabled, TNotifyEvent CallProc);
  void RemoveTimer(uint16_t Ident);
  TNyxTimerItem* GetTimer(uint16_t Ident) const;
  TNyxTimerPool* Timers() const { return FTimerPool.get(); }

  // ---- Stopwatch ----
  void STWStart();
  int32_t STWStop() const;         // milliseconds since STWStart
  long double STWStopExt() const;  // seconds since STWStart
  double TimerFrequency() const { return static_cast<double>(FTimerFrequency); }

  bool QuitWindows(TNyxExitCode aValue);

  // ---- Bitmaps ----
  TBitmap* GetBrushBitmap(TColor aColor);
  TBitmap* PatternBitmap();
  TBitmap* CheckBitmap() const { return FCheckBitmap.get(); }
  void SetCheckBitmap(const TBitmap* value);
  int32_t CheckCustomWidth() const;
  int32_t CheckCustomHeight() const;
  int32_t CheckDefWidth() const { return FCheckWidth; }
  int32_t CheckDefHeight() const { return FCheckHeight; }

  std::string GetDefaultRegPath() const;
  TNyxString UnicodeTitle() const;
  void SetUnicodeTitle(const TNyxString& value);

  TNyxEditModes EditMode() const { return FEditMode; }
  void SetEditMode(TNyxEditModes value);
  TNotifyEvent OnEditModeChange;

  // ---- Instance detection ----
  bool IsPrevRunning() const { return FIsPrevRunning; }
  HWND PreviouseAppWin() const { return FPreviouseAppWin; }

  // ---- Themes ----
  bool XPThemesSupported() const;
  bool UseXPThemes() const;
  void SetUseXPThemes(bool value);
  bool UseXPThemesNyxOnly() const { return FNyxOnly; }
  void SetUseXPThemesNyxOnly(bool value);
  TNyxThemeMode ThemeGlobalMode() const { return FGlobalThemeMode; }
  void SetThemeGlobalMode(TNyxThemeMode value);
  bool GetThemeModeSupported(TNyxThemeMode index) const;
  void DoThemeChange();
  bool XPManifestAvailable() const { return FManifest; }
  void SetXPManifestAvailable(bool value) { FManifest = value; }
  // ---- Motion ----
  TNyxMotionPolicy MotionPolicy() const { return FMotionPolicy; }
  void SetMotionPolicy(TNyxMotionPolicy value) { FMotionPolicy = value; }

  bool ThemeUseColorProperty() const { return FThemeUseColorProperty; }
  void SetThemeUseColorProperty(bool value) { FThemeUseColorProperty = value; }

  // ---- Plain properties ----
  bool ForceANSI() const { return FForceAnsi; }
  void SetForceANSI(bool value) { FForceAnsi = value; }
  const std::string& Company() const { return FCompany; }
  void SetCompany(const std::string& value) { FCompany = value; }
  const std::string& Version() const { return FVersion; }
  void SetVersion(const std::string& value) { FVersion = value; }
  TNyxApplicationOptions Options() const { return FOptions; }
  void SetOptions(TNyxApplicationOptions value) { FOptions = value; }
  // The settings store is not part of this library: the property stays empty.
  TNyxIniCtrl* Ini() const { return FIniCtrl; }
  uint8_t DlgEffectDelay() const { return FEffectDelay; }
  void SetDlgEffectDelay(uint8_t value) { FEffectDelay = value; }
  TObject* MsgBox() const { return FMsgBoxStyle; }
  void SetMsgBox(TObject* value) { FMsgBoxStyle = value; }

 private:
  void CheckPreviousInstance();
  void CloseInstanceBlock();
  void WriteLogHeader(std::string& out);
  void LoadCheckMetrics();
  int NextTimerSlot() const;

  bool FForceAnsi = false;
  std::string FMask = "#tdl";
  std::string FCompany;
  std::string FVersion;
  TNyxApplicationOptions FOptions{aoMouseCtrlActive, aoLogAlwaysClear, aoLogHeader, aoLogNr};
  TNyxIniCtrl* FIniCtrl = nullptr;
  TNyxEditModes FEditMode{emInsert};
  uint8_t FEffectDelay = 3;
  std::unique_ptr<TBitmap> FMonoPattern;
  std::unique_ptr<TBitmap> FPatternBitmap;
  TColor FLastColor = clNone;
  std::unique_ptr<TNyxTimerPool> FTimerPool;
  TNyxPathPrefix FLogPrefix = ppProgram;
  std::string FLogName;
  int32_t FLogMaxSize = -1;
  uint8_t FUpdate = 0;
  int32_t FCounter = 0;
  TNyxLogAction FlogAction = laNone;
  int64_t FTimerFrequency = 0;
  int64_t FStartTime = 0;
  std::unique_ptr<TBitmap> FCheckBitmap;
  TObject* FMsgBoxStyle = nullptr;
  int FMHandle = -1;  // the shared-memory block's descriptor
  bool FIsPrevRunning = false;
  HWND FPreviouseAppWin;
  int32_t FCheckHeight = 0;
  int32_t FCheckWidth = 0;
  bool FNyxOnly = false;
  bool FUseXPThemes = true;
  bool FManifest = false;
  bool FThemeUseColorProperty = true;
  TNyxThemeMode FGlobalThemeMode = ttmPlatform;
  TNyxMotionPolicy FMotionPolicy = mpFull;
  std::string FBlockName;  // set when this object created the block and must remove it
  std::array<bool, kNyxAppTimerSlots> FTimerSlots{};
};

// The program's application object, between InitializeNyxApplication and FinalizeNyxApplication.
extern TNyxApplication* NyxAppObject;
void InitializeNyxApplication();
void FinalizeNyxApplication();

}  // namespace nyx
