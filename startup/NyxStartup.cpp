/*
 * Brings up the window system on a backend, then runs the module table from the top as far as the
 * requested stage. Stopping walks the same table backwards from the count of modules started, and
 * closes the window system last. A process-wide flag admits one running sequence at a time.
 */
#include "startup/NyxStartup.h"

#include <stdexcept>

#include "animation/NyxFxAnimation.h"
#include "base/NyxClassApplication.h"
#include "base/NyxUtils.h"
#include "capture/NyxFxGrabClass.h"
#include "designer/NyxFxAniDesignerForm.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "formfx/NyxFxForm.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

namespace {

// One row of the table. Finalize runs only if Initialize returned normally.
struct TNyxStartupModule {
  const char* Name;
  TNyxStartupStage Stage;
  void (*Initialize)();
  void (*Finalize)();
};

void InitializeEffects() {
  InitializeNyxFxEffectFrom(FxEffectTable());
}

// Every module's start-up and shut-down, in the order of the floors. A module that lands joins
// the sequence here, with the hooks it offers installed by its own start-up.
const TNyxStartupModule kModules[] = {
    {"Forms", ssForms, &InitializeForms, &FinalizeForms},
    {"NyxUtils", ssBase, &InitializeNyxUtils, [] { FinalizeNyxUtils(); }},
    {"NyxApplication", ssBase, &InitializeNyxApplication, &FinalizeNyxApplication},
    {"NyxFxBitmap", ssEngine, &InitializeNyxFxBitmap, [] { FinalizeNyxFxBitmap(); }},
    {"NyxFxEffect", ssEngine, &InitializeEffects, [] { FinalizeNyxFxEffect(); }},
    {"NyxFxGrabClass", ssCapture, &InitializeNyxFxGrabClass, [] { FinalizeNyxFxGrabClass(); }},
    {"NyxFxAnimation", ssAnimation, &InitializeNyxFxAnimation, [] { FinalizeNyxFxAnimation(); }},
    {"NyxFxForm", ssAll, &InitializeNyxFxForm, &FinalizeNyxFxForm},
    {"NyxFxAniDesignerForm", ssAll, &InitializeNyxFxAniDesignerForm, [] { FinalizeNyxFxAniDesignerForm(); }},
};

// Plain and unsynchronised, so start-ups and shut-downs must not race on different threads.
bool gRunning = false;

}  // namespace

TNyxStartup::TNyxStartup(std::unique_ptr<IWndBackend> Backend, TNyxStartupStage Last) : FLast(Last) {
  Start(std::move(Backend));
}

TNyxStartup::TNyxStartup(TNyxHeadlessScreen Screen, TNyxStartupStage Last) : FLast(Last) {
  auto backend = CreateHeadlessBackend(Screen.Width, Screen.Height);
  backend->SetVirtualClock(true);
  // Taken before the move, which empties the local pointer; FHeadless does not own the backend.
  FHeadless = backend.get();
  Start(std::move(backend));
}

TNyxStartup::~TNyxStartup() {
  Stop();
}

bool TNyxStartup::Running() noexcept {
  return gRunning;
}

void TNyxStartup::Start(std::unique_ptr<IWndBackend> Backend) {
  if (gRunning) throw std::logic_error("a start-up sequence is already running");
  if (!Backend) throw std::invalid_argument("the start-up sequence needs a display backend");
  InitializeWnd(std::move(Backend));
  // Set before the modules run, because Stop does nothing while it is false and could not undo a
  // partial start.
  gRunning = true;
  try {
    for (const TNyxStartupModule& m : kModules) {
      // Ending at the first higher stage relies on the table being sorted by stage.
      if (m.Stage > FLast) break;
      m.Initialize();
      ++FStarted;
    }
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the clean-up happens here.
    Stop();
    throw;
  }
}

// If the third module raised, FStarted is 2, and modules 1 and 0 are finalised in that order.
void TNyxStartup::Stop() noexcept {
  if (!gRunning) return;
  while (FStarted > 0) kModules[--FStarted].Finalize();
  FinalizeWnd();
  FHeadless = nullptr;
  gRunning = false;
}

}  // namespace nyx
