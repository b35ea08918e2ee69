// The application object on the headless window system: its defaults, the log file (header,
// numbering, masks, size limit, backups, a planted link), exceptions, application timers, the
// stopwatch on the virtual clock, leaving the session through a fake, bitmaps and themes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/NyxClassApplication.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/GdiTheme.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

// Before any test can run, this program loses the way to the system's real session service.
const bool kSystemExitForbidden = [] {
  // The flag exists only to give this call a place in static initialisation, which runs ahead of
  // main. The fixture's SetUp asserts the flag before it creates an application object, so no
  // fixture test goes on without the ban in force.
  ForbidNyxSystemSessionService();
  return true;
}();

// Binary mode keeps each CR LF as it is in the file, which the line checks depend on. A file that
// is missing or can't be opened reads as an empty string, not as an error.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
}

// Lines split at CR LF; the text after the last CR LF is the last element.
std::vector<std::string> Lines(const std::string& text) {
  // Text that ends in CR LF leaves an empty last element: "a\r\nb\r\n" gives "a", "b" and "". That
  // is why the newest log entry is found at size() - 2 in the tests, and why empty text still
  // gives one element.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Whether line is head, then `stamps` times " [" + a non-empty stamp + "]", then tail.
bool StampedLine(const std::string& line, const std::string& head, int stamps, const std::string& tail) {
  // With head "00003: ", two stamps and tail "text", the line "00003:  [x] [y]text" passes: the
  // head ends in a space and the stamp starts with its own. What a stamp holds is not compared,
  // only that it is not empty.
  if (line.rfind(head, 0) != 0) return false;
  size_t at = head.size();
  for (int i = 0; i < stamps; ++i) {
    if (line.compare(at, 2, " [") != 0) return false;
    size_t close = line.find(']', at + 2);
    if (close == std::string::npos || close == at + 2) return false;
    at = close + 1;
  }
  return line.substr(at) == tail;
}

// Each test gets a temporary folder of its own, a platform hook that answers only the title, and
// an application object logging to APP.LOG in that folder. The object is built by hand, so the
// global NyxAppObject stays null unless a test calls InitializeNyxApplication.
class ApplicationTest : public test::HeadlessTest {
 protected:
  ApplicationTest() : HeadlessTest({320, 240}, ssWindows) {}
  void SetUp() override {
    ASSERT_TRUE(kSystemExitForbidden);
    HeadlessTest::SetUp();
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/nyx-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    TNyxAppPlatform platform;
    platform.Title = [] { return std::string("Demo"); };
    SetNyxAppPlatform(platform);
    app_ = std::make_unique<TNyxApplication>(nullptr);
    // The prefix is set before the name. Under the default ppProgram the folder of the given name
    // would be replaced by the program's own, and the log would end up beside the test program.
    app_->SetLogPrefix(ppFixed);
    app_->SetLogName(Log());
  }
  void TearDown() override {
    // The application object goes first, while the hooks, the session service and the headless
    // window system under it are still in place. The hooks and the service are program-wide and
    // would otherwise carry over into the next test.
    app_.reset();
    SetNyxAppPlatform({});
    SetNyxSessionService(nullptr);
    std::filesystem::remove_all(dir_);
    HeadlessTest::TearDown();
  }
  std::string Log() const { return dir_ + "/APP.LOG"; }
  // The header as written for title "Demo" without a version, up to "Entries:".
  static void ExpectHeader(const std::vector<std::string>& lines, size_t at) {
    // The header takes seven lines, at to at + 6, so the first entry follows at at + 7. A failed
    // ASSERT here leaves only this helper, not the calling test, so callers check the total number
    // of lines themselves.
    ASSERT_GE(lines.size(), at + 7);
    EXPECT_EQ(lines[at], "");
    EXPECT_EQ(lines[at + 1].rfind("LogFile started: ", 0), 0u) << lines[at + 1];
    EXPECT_GT(lines[at + 1].size(), std::string("LogFile started: ").size() + 2);
    EXPECT_EQ(lines[at + 2], "Application    : Demo");
    EXPECT_EQ(lines[at + 3], "Path/ExeName   : " + NyxProgramFileName());
    EXPECT_EQ(lines[at + 4], std::string(80, '*'));
    EXPECT_EQ(lines[at + 5], "");
    EXPECT_EQ(lines[at + 6], "Entries:");
  }

  std::string dir_;
  std::unique_ptr<TNyxApplication> app_;
};

TEST_F(ApplicationTest, ValuesAfterCreation) {
  TNyxApplication app(nullptr);
  // A second object is made because SetUp has already changed the prefix and log name of app_.
  EXPECT_EQ(app.Options().Bits(), 0x36u);
  EXPECT_EQ(app.LogMask(), "#tdl");
  EXPECT_EQ(app.LogPrefix(), ppProgram);
  std::string exe = NyxProgramFileName();
  // The extension is cut only when the last dot lies behind the last slash. "/b/prog.exe" has its
  // dot at 7 and slash at 2 and gives "/b/prog.LOG"; "/b.d/prog" has them at 2 and 4 and keeps its
  // whole name. Without a dot, npos compares greater and substr also keeps everything.
  EXPECT_EQ(app.LogName(), exe.substr(0, exe.find_last_of('.') > exe.find_last_of('/') ? exe.find_last_of('.')
                                                                                       : std::string::npos) +
                               ".LOG");
  EXPECT_EQ(app.LogMaxsize(), -1);
  EXPECT_EQ(app.LogMaxAction(), laNone);
  EXPECT_EQ(app.EditMode(), TNyxEditModes{emInsert});
  EXPECT_EQ(app.DlgEffectDelay(), 3);
  EXPECT_FALSE(app.ForceANSI());
  EXPECT_FALSE(app.UseXPThemesNyxOnly());
  EXPECT_FALSE(app.XPManifestAvailable());
  EXPECT_TRUE(app.ThemeUseColorProperty());
  EXPECT_EQ(app.ThemeGlobalMode(), ttmPlatform);
  EXPECT_EQ(app.Company(), "");
  EXPECT_EQ(app.Version(), "");
  EXPECT_EQ(app.MsgBox(), nullptr);
  EXPECT_EQ(app.Owner(), nullptr);
  ASSERT_NE(app.Timers(), nullptr);
  EXPECT_EQ(app.Timers()->MinInterval(), 50);
  EXPECT_EQ(app.Timers()->Count(), 0);
  EXPECT_GT(app.TimerFrequency(), 0);
  EXPECT_EQ(app.CheckDefWidth(), 13);
  EXPECT_EQ(app.CheckDefHeight(), 13);
  EXPECT_EQ(app.CheckBitmap(), nullptr);
  EXPECT_EQ(app.CheckCustomWidth(), 0);
  EXPECT_EQ(app.CheckCustomHeight(), 0);
}

TEST_F(ApplicationTest, StartUpAndShutDownPair) {
  // The fixture's own object has not registered itself as the global one. The calls below are not
  // counted: a second initialisation keeps the existing object, and a single finalisation ends it
  // however often it was initialised.
  ASSERT_EQ(NyxAppObject, nullptr);
  InitializeNyxApplication();
  ASSERT_NE(NyxAppObject, nullptr);
  TNyxApplication* first = NyxAppObject;
  InitializeNyxApplication();
  EXPECT_EQ(NyxAppObject, first);
  FinalizeNyxApplication();
  EXPECT_EQ(NyxAppObject, nullptr);
}

TEST_F(ApplicationTest, LogNameFollowsThePrefix) {
  std::string exe = NyxProgramFileName();
  std::string exeDir = exe.substr(0, exe.find_last_of('/'));
  // The value is copied because setenv may invalidate the string that getenv returned. Afterwards
  // the pointer only tells whether the variable was set at all, which decides between restoring
  // and removing it at the end.
  const char* oldState = std::getenv("XDG_STATE_HOME");
  std::string keep = oldState ? oldState : "";
  setenv("XDG_STATE_HOME", "/state/home", 1);
  // ".LOG" is added only when the last path component has no extension: a dot in a folder name
  // does not count, and a lone trailing dot is replaced. Every prefix but ppFixed drops the given
  // folder and puts its own in front of the file name.
  struct Case {
    TNyxPathPrefix prefix;
    std::string given, expected;
  } cases[] = {
      {ppFixed, "/a/b/run", "/a/b/run.LOG"},
      {ppFixed, "/a/b/run.txt", "/a/b/run.txt"},
      {ppFixed, "/a/b.d/run", "/a/b.d/run.LOG"},
      {ppFixed, "/a/b/run.", "/a/b/run.LOG"},
      {ppProgram, "/a/b/run.txt", exeDir + "/run.txt"},
      {ppSystem, "/a/b/run.txt", "/var/log/run.txt"},
      {ppWindows, "run", "/state/home/run.LOG"},
  };
  for (const Case& c : cases) {
    TNyxApplication app(nullptr);
    app.SetLogPrefix(c.prefix);
    app.SetLogName(c.given);
    EXPECT_EQ(app.LogName(), c.expected) << c.given;
  }
  TNyxApplication app(nullptr);
  app.SetLogPrefix(ppFixed);
  // A blank name falls back to a default in the program's folder, even though ppFixed would
  // otherwise take the path as given.
  app.SetLogName("   ");
  EXPECT_EQ(app.LogName().rfind(exeDir + "/", 0), 0u);
  EXPECT_EQ(app.LogName().substr(app.LogName().size() - 4), ".LOG");
  // Changing the prefix again keeps the file name and takes the new folder.
  app.SetLogName("/x/y/keep.txt");
  app.SetLogPrefix(ppSystem);
  EXPECT_EQ(app.LogName(), "/var/log/keep.txt");
  if (oldState) {
    setenv("XDG_STATE_HOME", keep.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

TEST_F(ApplicationTest, FirstWriteEmptiesTheLogAndWritesTheHeader) {
  WriteFile(Log(), "left from an earlier run\r\n");
  app_->LogWrite("Started");
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ExpectHeader(lines, 0);
  // Seven header lines, one entry and the empty element behind the last CR LF make nine.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "00001: Started");
  EXPECT_EQ(lines[8], "");

  app_->LogWrite("Running");
  std::string text = ReadFile(Log());
  lines = Lines(text);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "00001: Started");
  EXPECT_EQ(lines[8], "00002: Running");
  // Every line ends in CR LF.
  size_t lf = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lf;
      EXPECT_EQ(text[i - 1], '\r');
    }
  }
  // Seven header lines and two entries. The loop can look at text[i - 1] because the file starts
  // with the header's empty line, so its first character is a CR.
  EXPECT_EQ(lf, 9u);
}

TEST_F(ApplicationTest, WithoutAlwaysClearTheRunAppendsItsHeader) {
  WriteFile(Log(), "earlier\r\n");
  // Clearing on the first write is on by default and has to be taken out here. The old line then
  // stays at index 0 and the header starts at 1; the version adds an eighth header line, so the
  // entry moves to index 9.
  app_->SetOptions(app_->Options() - TNyxApplicationOptions{aoLogAlwaysClear});
  app_->SetVersion("2.5");
  app_->LogWrite("one");
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "earlier");
  EXPECT_EQ(lines[5], "Version        : 2.5");
  EXPECT_EQ(lines[9], "00001: one");
}

TEST_F(ApplicationTest, HeaderHandlerLinesFollowTheProgramName) {
  TObject* seen = nullptr;
  // The handler fills a list that it receives empty, and its lines go in after the program path.
  // When it adds some, an empty line is put between them and the row of stars, so two extra lines
  // make the header ten lines long and the entry lands at index 10.
  app_->OnHeaderWrite = [&](TObject* sender, TStringList* target) {
    seen = sender;
    ASSERT_EQ(target->Count(), 0);
    target->Add("extra one");
    target->Add("extra two");
  };
  app_->LogWrite("x");
  EXPECT_EQ(seen, app_.get());
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[4], "extra one");
  EXPECT_EQ(lines[5], "extra two");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], std::string(80, '*'));
  EXPECT_EQ(lines[10], "00001: x");
}

TEST_F(ApplicationTest, MaskCharacters) {
  // Without the header each write adds exactly one line, so the second-last element is the entry
  // just written.
  app_->SetOptions(app_->Options() - TNyxApplicationOptions{aoLogHeader});
  // The mask is worked through from left to right: unknown letters are skipped, a repeated "l"
  // writes the text twice, and "ltd" puts the stamp behind the text. A stamp needs both its letter
  // and its option, so "tdl" without options gives bare text, as does "#l" with both options set.
  // An empty mask still writes an empty line. All rows share one log, so the number shown is the
  // row's position in the table.
  struct Case {
    std::string mask;
    TNyxApplicationOptions extra;
    std::string head;
    int stamps;
    std::string tail;
  } cases[] = {
      {"l", {}, "", 0, "bare"},
      {"xlyz", {}, "", 0, "bare"},
      {"lxl", {}, "", 0, "barebare"},
      {"#l", {}, "00004: ", 0, "bare"},
      {"#l", {aoLogTime, aoLogDate}, "00005: ", 0, "bare"},
      {"tdl", {}, "", 0, "bare"},
      {"#tdl", {aoLogTime, aoLogDate}, "00007: ", 2, "bare"},
      {"dl", {aoLogDate}, "", 1, "bare"},
      {"ltd", {aoLogTime}, "bare", 1, ""},
      {"", {}, "", 0, ""},
  };
  // Each row adds its options to this base, so that stamps switched on for one row do not stay on
  // for the next.
  TNyxApplicationOptions base = app_->Options();
  for (const Case& c : cases) {
    app_->SetLogMask(c.mask);
    app_->SetOptions(base + c.extra);
    app_->LogWrite("bare");
    std::vector<std::string> lines = Lines(ReadFile(Log()));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(StampedLine(lines[lines.size() - 2], c.head, c.stamps, c.tail))
        << c.mask << ": " << lines[lines.size() - 2];
  }
  // Without aoLogNr the number is left out though it is still counted.
  app_->SetLogMask("#l");
  app_->SetOptions(base - TNyxApplicationOptions{aoLogNr});
  // The table's ten rows were entries 1 to 10. This one is 11 without showing it, and the next
  // shows 12.
  app_->LogWrite("plain");
  app_->SetOptions(base);
  app_->LogWrite("numbered");
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  EXPECT_EQ(lines[lines.size() - 3], "plain");
  EXPECT_EQ(lines[lines.size() - 2], "00012: numbered");
}

TEST_F(ApplicationTest, TheTimeAndDateEntry) {
  TNyxApplicationOptions options = app_->Options();
  app_->SetOptions(options + TNyxApplicationOptions{aoLogTime, aoLogDate});
  app_->LogWrite("a");
  app_->LogWrite("b");
  app_->LogWrite("text");
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_TRUE(StampedLine(lines[9], "00003: ", 2, "text")) << lines[9];
  // Two spaces stand here: one closes the number and one opens the first stamp.
  EXPECT_EQ(lines[9].substr(0, 9), "00003:  [");
}

TEST_F(ApplicationTest, SpecialEntriesAreNotCounted) {
  app_->SetOptions(app_->Options() - TNyxApplicationOptions{aoLogHeader});
  // These names stand for layout: an empty line, a row of 80 stars, and the whole header. They are
  // matched with regard to case, so "#cr" further down is ordinary text, and it gets number 1
  // because the three before it used none.
  app_->LogWrite("#CR");
  app_->LogWrite("#Line");
  app_->LogWrite("#Header");
  app_->LogWrite("#cr");
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(80, '*'));
  ExpectHeader(lines, 2);
  EXPECT_EQ(lines[9], "00001: #cr");
}

TEST_F(ApplicationTest, SmallMaximumSizesNeverLimit) {
  // A limit of 100 or less counts as no limit, so neither the clearing nor the handler comes into
  // play. Each round ends with 7 header lines, 20 entries and the empty tail, 28 elements, with
  // entry 20 at index 7 + 19 = 26.
  for (int32_t limit : {100, 50, 0, -1}) {
    std::filesystem::remove(Log());
    TNyxApplication app(nullptr);
    app.SetLogPrefix(ppFixed);
    app.SetLogName(Log());
    app.SetLogMaxsize(limit);
    app.SetLogMaxAction(laClearLog);
    int asked = 0;
    app.OnMaxLogSize = [&](TObject*, const std::string&, bool&) { ++asked; };
    for (int i = 0; i < 20; ++i) app.LogWrite("entry");
    std::vector<std::string> lines = Lines(ReadFile(Log()));
    ASSERT_EQ(lines.size(), 28u) << limit;
    EXPECT_EQ(lines[26], "00020: entry");
    EXPECT_EQ(asked, 0);
  }
}

TEST_F(ApplicationTest, ClearingAnOversizedLog) {
  app_->SetLogMaxsize(200);
  app_->SetLogMaxAction(laClearLog);
  // The existence test comes first because file_size throws for a missing file. The loop stops as
  // soon as the log is over the limit; the size is looked at before a write, so the file stays
  // oversized until the next LogWrite.
  while (!std::filesystem::exists(Log()) || std::filesystem::file_size(Log()) <= 200)
    app_->LogWrite("filling the log");
  // Eight elements are not entries: seven header lines and the empty tail. The count is worked out
  // and not fixed because the header contains the program's path, whose length decides how many
  // entries fit. Clearing the file does not restart the numbering, so the next entry is count + 1.
  int count = static_cast<int>(Lines(ReadFile(Log())).size()) - 8;
  app_->LogWrite("after");
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ExpectHeader(lines, 0);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], Format("%.5d: after", count + 1));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/APP.l0"));
}

TEST_F(ApplicationTest, BackupsTakeTheNextFreeNumber) {
  app_->SetLogMaxsize(200);
  app_->SetLogMaxAction(laBackupLog);
  // Asking for the name reserves nothing: the first backup below still gets this one. The number
  // replaces the log's extension, and the answer moves on to ".l1" only once ".l0" exists.
  EXPECT_EQ(app_->NextBackupName(), dir_ + "/APP.l0");
  while (!std::filesystem::exists(Log()) || std::filesystem::file_size(Log()) <= 200)
    app_->LogWrite("filling the log");
  std::string first = ReadFile(Log());
  app_->LogWrite("second log");
  EXPECT_EQ(ReadFile(dir_ + "/APP.l0"), first);
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ExpectHeader(lines, 0);
  ASSERT_EQ(lines.size(), 9u);
  // The five digits are skipped because they depend on how many filling entries went before, and
  // so on the length of the program's path.
  EXPECT_EQ(lines[7].substr(5), ": second log");
  EXPECT_EQ(app_->NextBackupName(), dir_ + "/APP.l1");

  while (!std::filesystem::exists(Log()) || std::filesystem::file_size(Log()) <= 200)
    app_->LogWrite("filling the log");
  std::string second = ReadFile(Log());
  app_->LogWrite("third log");
  // A later backup takes a new number and leaves the earlier file as it was.
  EXPECT_EQ(ReadFile(dir_ + "/APP.l0"), first);
  EXPECT_EQ(ReadFile(dir_ + "/APP.l1"), second);
  EXPECT_EQ(Lines(ReadFile(Log())).size(), 9u);
}

TEST_F(ApplicationTest, MaxSizeHandlerMayCancelTheWrite) {
  app_->SetLogMaxsize(150);
  app_->SetLogMaxAction(laBackupLog);
  while (!std::filesystem::exists(Log()) || std::filesystem::file_size(Log()) <= 150)
    app_->LogWrite("filling the log");
  std::string before = ReadFile(Log());
  std::vector<std::string> names;
  // The handler runs before anything is done to the files and receives cancel as false. Setting it
  // drops the entry and also the backup, so the log stays over its limit and the next write would
  // ask again.
  app_->OnMaxLogSize = [&](TObject* sender, const std::string& name, bool& cancel) {
    EXPECT_EQ(sender, app_.get());
    EXPECT_FALSE(cancel);
    names.push_back(name);
    cancel = true;
  };
  app_->LogWrite("never");
  EXPECT_EQ(names, std::vector<std::string>{Log()});
  EXPECT_EQ(ReadFile(Log()), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/APP.l0"));
}

TEST_F(ApplicationTest, APlantedLinkIsNotFollowed) {
  std::string victim = dir_ + "/victim";
  WriteFile(victim, "keep");
  // The target exists and holds text, so a write that went through the link would show as changed
  // content. The link must also still be a link afterwards, which rules out a log that replaces it
  // with a new file.
  ASSERT_EQ(symlink(victim.c_str(), Log().c_str()), 0);
  app_->LogWrite("Started");
  app_->LogWrite("again");
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(Log()));

  // A folder in the log's place: nothing is written and nothing is raised.
  std::filesystem::remove(Log());
  std::filesystem::create_directory(Log());
  EXPECT_NO_THROW(app_->LogWrite("into a folder"));
  EXPECT_TRUE(std::filesystem::is_empty(Log()));
  // An unwritable place is skipped silently as well.
  app_->SetLogName(dir_ + "/missing/APP.LOG");
  EXPECT_NO_THROW(app_->LogWrite("nowhere"));
}

// Reading the folder opens a descriptor of its own, which is counted as well. It is there in each
// call, so two results can be compared with each other, but one alone is not the exact number.
size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

TEST_F(ApplicationTest, AFailedWriteIsRaisedAfterClosing) {
  // A file-size limit below the entry makes the write fail part-way (EFBIG).
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the file-size limit. Ignored, it lets
  // the write fail with EFBIG, which is the error wanted here.
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  size_t before = OpenDescriptors();
  // Only the soft limit is lowered; the hard one keeps its old value, so the process may raise the
  // limit again afterwards.
  struct rlimit small = old;
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    app_->LogWrite(std::string(2000, 'x'));
  } catch (const EWriteError& e) {
    message = e.what();
  }
  // Limit and signal handling are put back before the checks, since both hold for the whole
  // process and would also affect files written later.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(message, Format("I/O error %d", EFBIG));
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(std::filesystem::file_size(Log()), 512u);
  // The failed write did not count as the run's first: the next one starts the log again.
  app_->LogWrite("after");
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  // The old 512 bytes are gone and a fresh header and one entry stand in their place. The number
  // is 2 all the same: the failed entry had already been counted.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "00002: after");
}

TEST_F(ApplicationTest, LogExceptionNamesTheSender) {
  app_->SetOptions(app_->Options() - TNyxApplicationOptions{aoLogHeader});
  // LogException gets only the sender and finds the exception as the one being handled, so outside
  // a catch block it writes nothing and does not even create the file.
  app_->LogException(nullptr);  // no exception being handled
  EXPECT_FALSE(std::filesystem::exists(Log()));

  // The senders cover each form of the prefix: a component with a name, one without, an object
  // that is no component and so shows only its class, and none at all.
  TComponent named(nullptr);
  named.SetName("Button1");
  TComponent unnamed(nullptr);
  TObject plain;
  struct Case {
    TObject* sender;
    std::string prefix;
  } cases[] = {
      {&named, "TComponent (Name: Button1): "},
      {&unnamed, "TComponent: "},
      {&plain, "TObject: "},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    std::string address;
    try {
      throw EReadError("Stream read error");
    } catch (const std::exception& e) {
      // The address is taken inside the catch block, because the exception object differs in each
      // round and the log line ends with where it lies.
      address = Format("%p", static_cast<const void*>(&e));
      app_->LogException(c.sender);
    }
    std::vector<std::string> lines = Lines(ReadFile(Log()));
    ASSERT_GE(lines.size(), 2u);
    // The first seven characters are the entry number, a colon and a space, as in "00001: ".
    EXPECT_EQ(lines[lines.size() - 2].substr(7), c.prefix + "Stream read error, Address: " + address);
  }
}

TEST_F(ApplicationTest, HandleExceptionAsksTheHandlerLogsAndShows) {
  std::vector<std::string> shown;
  TNyxAppPlatform platform;
  platform.ShowException = [&](const Exception& e) { shown.push_back(e.Message()); };
  SetNyxAppPlatform(platform);
  // Logging of exceptions is switched on explicitly, and the header is switched off so that the
  // file holds nothing but exception lines.
  app_->SetOptions(app_->Options() + TNyxApplicationOptions{aoLogException} -
                   TNyxApplicationOptions{aoLogHeader});
  bool cancelIt = true;
  int asked = 0;
  app_->OnException = [&](TObject* sender, const Exception& e, bool& cancel) {
    ++asked;
    EXPECT_EQ(sender, app_.get());
    EXPECT_EQ(e.Message(), "bad value");
    EXPECT_FALSE(cancel);
    cancel = cancelIt;
  };
  // The handler is asked both times. With cancel set the exception is neither logged nor shown, so
  // two rounds leave one shown message and one log line, and that line has number 1.
  for (bool cancel : {true, false}) {
    cancelIt = cancel;
    try {
      throw EConvertError("bad value");
    } catch (const Exception& e) {
      app_->HandleException(app_.get(), e);
    }
  }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(shown, std::vector<std::string>{"bad value"});
  std::vector<std::string> lines = Lines(ReadFile(Log()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("00001: TNyxApplication: bad value, Address: ", 0), 0u) << lines[0];

  // Failures inside the base library's message handlers take the same road.
  app_->OnException = nullptr;
  try {
    throw std::runtime_error("tick failed");
  } catch (const std::exception& e) {
    NyxHandleException(e);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"bad value", "tick failed"}));
}

// A failing pool handler reaches the platform application's exception handling with the pool as
// sender: the program's handler sees it, the log line names the pool, and the pool ticks on.
TEST_F(ApplicationTest, ATimerPoolFailureGoesToTheApplicationWithThePoolAsSender) {
  std::vector<std::string> shown;
  TNyxAppPlatform platform;
  platform.ShowException = [&](const Exception& e) { shown.push_back(e.Message()); };
  SetNyxAppPlatform(platform);
  app_->SetOptions(app_->Options() + TNyxApplicationOptions{aoLogException} -
                   TNyxApplicationOptions{aoLogHeader});
  FormsSession forms;
  std::vector<TObject*> senders;
  Application->OnException = [&](TObject* sender, const Exception& e) {
    senders.push_back(sender);
    app_->HandleException(sender, e);
  };
  std::unique_ptr<TNyxTimerPool> pool(TNyxTimerPool::CreateRunTime(nullptr, 50));
  pool->SetName("Ticker");
  int calls = 0;
  // Only the first call throws. Reaching three calls shows that the failure neither removed nor
  // stopped the timer.
  pool->AddTimer(1, 50, [&](TObject*) {
    if (++calls == 1) throw EConvertError("tick failed");
  });
  MSG msg;
  // The guard bounds the loop, so a timer that stopped ticking fails the check below after at most
  // 1000 messages.
  for (int guard = 0; calls < 3 && guard < 1000; ++guard) {
    ASSERT_TRUE(GetMessage(&msg));
    DispatchMessage(&msg);
  }
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(senders, std::vector<TObject*>{pool.get()});
  EXPECT_EQ(shown, std::vector<std::string>{"tick failed"});
  const std::vector<std::string> lines = Lines(ReadFile(Log()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("00001: TNyxTimerPool (Name: Ticker): tick failed, Address: ", 0), 0u) << lines[0];
  // The handler refers to the local list of senders, so it is taken off before that list goes out
  // of scope.
  Application->OnException = nullptr;
}

TEST_F(ApplicationTest, ApplicationTimerSlots) {
  TNyxTimerPool* pool = app_->Timers();
  // A refused interval takes no slot.
  EXPECT_THROW(app_->AddTimer(30, nullptr), Exception);
  // Idents run from 0xFD01 to 0xFDFA, which is 0xFD00 + 250. Odd ones come from AddTimer and even
  // ones from AddTimerExt, so 0xFD02 carries the interval of 100, the call count of 3 and the
  // disabled state checked below, while 0xFD01 has an interval of 50.
  for (int i = 1; i <= kNyxAppTimerSlots; ++i) {
    uint16_t ident = i % 2 ? app_->AddTimer(50, nullptr) : app_->AddTimerExt(100, 3, false, nullptr);
    ASSERT_EQ(ident, 0xFD00 + i);
  }
  EXPECT_EQ(pool->Count(), 250);
  // With all slots taken the answer is ident 0 and no exception, unlike the refused interval
  // above.
  EXPECT_EQ(app_->AddTimer(50, nullptr), 0);
  EXPECT_EQ(app_->AddTimerExt(50, 1, true, nullptr), 0);
  EXPECT_EQ(pool->Count(), 250);
  ASSERT_NE(app_->GetTimer(0xFD02), nullptr);
  EXPECT_EQ(app_->GetTimer(0xFD02)->Interval(), 100);
  EXPECT_EQ(app_->GetTimer(0xFD02)->CallCount(), 3);
  EXPECT_FALSE(app_->GetTimer(0xFD02)->Enabled());
  EXPECT_EQ(app_->GetTimer(0xFD01)->Interval(), 50);

  // Idents outside the application's range are left alone.
  for (uint16_t other : {0x0000, 0x0001, 0xFD00, 0xFDFB, 0xFFFF}) app_->RemoveTimer(other);
  // 0xFD00 and 0xFDFB lie directly beside the valid range, so a bound that was off by one would
  // show here as a missing timer.
  EXPECT_EQ(pool->Count(), 250);
  // Freed slots are given out again, the lowest first: 0xFD07, then 0xFDFA, then 0 once the pool
  // is full.
  app_->RemoveTimer(0xFD07);
  app_->RemoveTimer(0xFDFA);
  EXPECT_EQ(app_->GetTimer(0xFD07), nullptr);
  EXPECT_EQ(app_->AddTimer(50, nullptr), 0xFD07);
  EXPECT_EQ(app_->AddTimer(50, nullptr), 0xFDFA);
  EXPECT_EQ(app_->AddTimer(50, nullptr), 0);
}

TEST_F(ApplicationTest, ApplicationTimerFires) {
  int fired = 0;
  uint16_t ident = app_->AddTimerExt(100, 2, true, [&](TObject*) { ++fired; });
  ASSERT_EQ(ident, 0xFD01);
  MSG msg;
  for (int guard = 0; fired < 2 && guard < 1000; ++guard) {
    ASSERT_TRUE(GetMessage(&msg));
    DispatchMessage(&msg);
  }
  EXPECT_EQ(fired, 2);
  // After its two calls the timer is disabled but not removed, so its counter can still be read by
  // ident.
  EXPECT_EQ(app_->GetTimer(ident)->Counter(), 2);
  EXPECT_FALSE(app_->GetTimer(ident)->Enabled());
}

TEST_F(ApplicationTest, StopwatchOnTheVirtualClock) {
  int64_t now = 0;
  // The clock is moved in nanoseconds, here by 1.5 seconds, so that the counter is clearly above
  // zero and a measure from reading 0 can be told from an empty one.
  Display->AdvanceClock(1'500'000'000);
  ASSERT_TRUE(QueryPerformanceCounter(&now));
  int64_t frequency = static_cast<int64_t>(app_->TimerFrequency());
  ASSERT_GT(frequency, 0);
  // Without STWStart the measure starts at counter reading 0.
  EXPECT_EQ(app_->STWStop(), static_cast<int32_t>(now * 1000 / frequency));
  EXPECT_NEAR(static_cast<double>(app_->STWStopExt()), static_cast<double>(now) / frequency, 1e-9);

  app_->STWStart();
  EXPECT_EQ(app_->STWStop(), 0);
  Display->AdvanceClock(250'000'000);
  // 250,000,000 ns are 250 ms for STWStop; STWStopExt gives the same span in seconds, 0.25. The
  // virtual clock moves only when told to, which is why exact values can be expected.
  EXPECT_EQ(app_->STWStop(), 250);
  EXPECT_NEAR(static_cast<double>(app_->STWStopExt()), 0.25, 1e-9);
  // Reading does not stop the watch.
  Display->AdvanceClock(750'000'000);
  EXPECT_EQ(app_->STWStop(), 1000);
}

// Stands in for the session service: it keeps the requested codes in order and answers with
// whatever accept holds, so a test can play both an agreed and a refused exit.
class FakeSession : public INyxSessionService {
 public:
  bool RequestExit(TNyxExitCode code) override {
    codes.push_back(code);
    return accept;
  }
  std::vector<TNyxExitCode> codes;
  bool accept = true;
};

TEST_F(ApplicationTest, QuitWindowsGoesThroughTheService) {
  int terminated = 0;
  TNyxAppPlatform platform;
  platform.Terminate = [&] { ++terminated; };
  SetNyxAppPlatform(platform);
  auto fake = std::make_shared<FakeSession>();
  SetNyxSessionService(fake);
  for (TNyxExitCode code : {ecQuit, ecReboot, ecRestart}) EXPECT_TRUE(app_->QuitWindows(code));
  EXPECT_EQ(fake->codes, (std::vector<TNyxExitCode>{ecQuit, ecReboot, ecRestart}));
  // The program is asked to terminate once for each accepted request. A refused request, or having
  // no service, makes QuitWindows return false and leaves the count at 3.
  EXPECT_EQ(terminated, 3);
  fake->accept = false;
  EXPECT_FALSE(app_->QuitWindows(ecQuit));
  EXPECT_EQ(terminated, 3);
  // With the fake gone the system's service stays out of reach in this program.
  SetNyxSessionService(nullptr);
  EXPECT_EQ(CurrentNyxSessionService(), nullptr);
  EXPECT_FALSE(app_->QuitWindows(ecReboot));
  EXPECT_EQ(terminated, 3);
}

TEST_F(ApplicationTest, BrushAndPatternBitmaps) {
  // clNone has no brush and gives null, so callers must be ready for that.
  EXPECT_EQ(app_->GetBrushBitmap(clNone), nullptr);
  for (TColor color : {clRed, clBlue}) {
    TBitmap* brush = app_->GetBrushBitmap(color);
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->Width(), 8);
    ASSERT_EQ(brush->Height(), 8);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(brush->Canvas()->Pixel(x, y), (x + y) % 2 ? color : clWhite) << x << "," << y;
      }
    }
    // A second request returns the same bitmap, so it belongs to the application object and a
    // caller must not delete it. The squares alternate with white at (0,0) and the colour at
    // (1,0).
    EXPECT_EQ(app_->GetBrushBitmap(color), brush);
  }
  TBitmap* pattern = app_->PatternBitmap();
  ASSERT_NE(pattern, nullptr);
  EXPECT_NE(pattern, app_->GetBrushBitmap(clGreen));
  EXPECT_EQ(app_->PatternBitmap(), pattern);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(pattern->Canvas()->Pixel(x, y), (x + y) % 2 ? clBlack : clWhite);
  }
}

TEST_F(ApplicationTest, CustomCheckBitmapIsCopied) {
  TBitmap source;
  source.SetSize(66, 11);
  app_->SetCheckBitmap(&source);
  ASSERT_NE(app_->CheckBitmap(), nullptr);
  EXPECT_NE(app_->CheckBitmap(), &source);
  // The source is changed after the call: had the object kept only a reference, the sizes below
  // would follow it. The copy is still 66 x 11, and the custom width comes out as a sixth of that,
  // 66 / 6 = 11.
  source.SetSize(6, 1);
  EXPECT_EQ(app_->CheckCustomWidth(), 11);
  EXPECT_EQ(app_->CheckCustomHeight(), 11);
}

TEST_F(ApplicationTest, DefaultRegistryPath) {
  // Blank parts are left out, a backslash already at the end of a part is not doubled, and the
  // result ends in one. Only the title has a substitute: when it is empty or blank, the program's
  // file name takes its place.
  struct Case {
    std::string company, title, version, expected;
  } cases[] = {
      {"", "Demo", "", "Software\\Demo\\"},
      {"Maker", "Demo", "1.0", "Software\\Maker\\Demo\\1.0\\"},
      {"Maker\\", "Demo\\", "  ", "Software\\Maker\\Demo\\"},
      {"  ", "Demo", "2\\", "Software\\Demo\\2\\"},
      {"", "", "", "Software\\" + NyxProgramFileName() + "\\"},
      {"", "   ", "", "Software\\" + NyxProgramFileName() + "\\"},
  };
  for (const Case& c : cases) {
    TNyxAppPlatform platform;
    platform.Title = [&] { return c.title; };
    SetNyxAppPlatform(platform);
    app_->SetCompany(c.company);
    app_->SetVersion(c.version);
    EXPECT_EQ(app_->GetDefaultRegPath(), c.expected) << c.company << "|" << c.title << "|" << c.version;
  }
}

TEST_F(ApplicationTest, UnicodeTitleIsTheApplicationWindowText) {
  EXPECT_EQ(app_->UnicodeTitle(), "");
  // The fixture's hooks name no application window, so there is nowhere to put the text and the
  // call has no effect.
  app_->SetUnicodeTitle("ignored");
  EXPECT_EQ(app_->UnicodeTitle(), "");
  HWND window = CreateWindowEx(0, "NyxAppTestWindow", "Start", WS_POPUP, 0, 0, 10, 10, HWND());
  ASSERT_TRUE(window);
  TNyxAppPlatform platform;
  platform.AppWindow = [&] { return window; };
  SetNyxAppPlatform(platform);
  EXPECT_EQ(app_->UnicodeTitle(), "Start");
  app_->SetUnicodeTitle("Grüße \xF0\x9F\x98\x80");
  EXPECT_EQ(GetWindowText(window), "Grüße \xF0\x9F\x98\x80");
  EXPECT_EQ(app_->UnicodeTitle(), "Grüße \xF0\x9F\x98\x80");
  // The hook goes on returning the old handle after this, and the title must then read as empty.
  DestroyWindow(window);
  EXPECT_EQ(app_->UnicodeTitle(), "");
}

TEST_F(ApplicationTest, EditModeChangeEvent) {
  std::vector<TObject*> senders;
  app_->OnEditModeChange = [&](TObject* sender) { senders.push_back(sender); };
  // This is the value the object starts with, so no event is raised. Of the three calls that
  // follow, the middle one repeats its predecessor, which leaves two events.
  app_->SetEditMode(TNyxEditModes{emInsert});
  EXPECT_TRUE(senders.empty());
  app_->SetEditMode(TNyxEditModes{emInsert, emCaps});
  app_->SetEditMode(TNyxEditModes{emInsert, emCaps});
  app_->SetEditMode(TNyxEditModes{});
  EXPECT_EQ(senders, (std::vector<TObject*>{app_.get(), app_.get()}));
  EXPECT_EQ(app_->EditMode(), TNyxEditModes{});
}

TEST_F(ApplicationTest, ThePlatformApplicationAnswersWithoutHooks) {
  // This also removes the fixture's title hook, which would otherwise answer "Demo" ahead of the
  // platform application's own title.
  SetNyxAppPlatform({});
  FormsSession forms;
  Application->SetTitle("Real Title");
  EXPECT_EQ(NyxAppTitle(), "Real Title");
  HWND window = Application->Handle();
  ASSERT_TRUE(window);
  EXPECT_EQ(NyxAppWindow(), window);
  EXPECT_EQ(NyxAppMainFormWindow(), HWND());
  EXPECT_EQ(app_->GetDefaultRegPath(), "Software\\Real Title\\");
  app_->SetUnicodeTitle("Wide title");
  EXPECT_EQ(GetWindowText(window), "Wide title");
  EXPECT_EQ(app_->UnicodeTitle(), "Wide title");

  auto fake = std::make_shared<FakeSession>();
  SetNyxSessionService(fake);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(app_->QuitWindows(ecRestart));
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(ApplicationTest, StartUpTakesThePlatformApplicationsExceptions) {
  std::vector<std::string> shown;
  TNyxAppPlatform platform;
  platform.ShowException = [&](const Exception& e) { shown.push_back(e.Message()); };
  SetNyxAppPlatform(platform);
  FormsSession forms;
  InitializeNyxApplication();
  ASSERT_TRUE(Application->OnException);
  std::vector<TObject*> senders;
  // The handler goes on the global object and not on app_, because it is the global one that
  // initialisation connects to the platform application.
  NyxAppObject->OnException = [&](TObject* sender, const Exception&, bool&) { senders.push_back(sender); };
  try {
    throw EConvertError("not a number");
  } catch (...) {
    // Only the sender is passed, so the call has to be made inside the catch block, where the
    // exception is still the current one.
    Application->HandleException(Application);
  }
  EXPECT_EQ(senders, std::vector<TObject*>{Application});
  EXPECT_EQ(shown, std::vector<std::string>{"not a number"});
  FinalizeNyxApplication();
  EXPECT_FALSE(Application->OnException);

  // A handler the program placed first stays.
  int own = 0;
  Application->OnException = [&](TObject*, const Exception&) { ++own; };
  InitializeNyxApplication();
  try {
    throw EConvertError("again");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  FinalizeNyxApplication();
  // The program's handler got the exception and the application object did not, so nothing new is
  // shown. Finalising takes off only a handler that initialisation had placed, and this one stays.
  EXPECT_EQ(own, 1);
  EXPECT_TRUE(Application->OnException);
  EXPECT_EQ(shown.size(), 1u);
}

// ---- Themes --------------------------------------------------------------------------------

// A shown form with a graphic and windowed children, and a form that was never shown and so has
// no window; every control records the theme messages it receives.
class ApplicationThemeTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    // These switches hold for the whole program. The tests change them, so TearDown sets them back
    // to the same values, together with the optional library entry.
    SetThemeServicesAvailable(true);
    SetThemeActive(true);
    forms_ = std::make_unique<FormsSession>();
    WNDCLASS cls;
    cls.lpszClassName = "NyxAppThemeRecorder";
    // Plays the application window: a theme message reaching it is logged as "app:wm". It is a
    // bare window and no control, so Record can't be used for it.
    cls.lpfnWndProc = [this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == WM_THEMECHANGED) log_.push_back("app:wm");
      return DefWindowProc(hwnd, msg, w, l);
    };
    ASSERT_TRUE(RegisterClass(cls));
    appWindow_ = CreateWindowEx(0, "NyxAppThemeRecorder", "app", WS_POPUP, 0, 0, 20, 20, HWND());
    form_ = Record(new TForm(Application), "form");
    form_->SetBounds(0, 0, 200, 100);
    // Inserted as a, label, b: the list holds the graphic label first, then a and b.
    a_ = Record(new TPanel(form_), "a");
    a_->SetParent(form_);
    a1_ = Record(new TPanel(form_), "a1");
    a1_->SetParent(a_);
    label_ = Record(new TLabel(form_), "label");
    label_->SetParent(form_);
    b_ = Record(new TPanel(form_), "b");
    b_->SetParent(form_);
    form_->Show();
    hidden_ = Record(new TForm(Application), "hidden");
    // Setting hooks replaces the whole set, so the title from the base fixture has to be given
    // again beside the window.
    TNyxAppPlatform platform;
    platform.Title = [] { return std::string("Demo"); };
    platform.AppWindow = [this] { return appWindow_; };
    SetNyxAppPlatform(platform);
  }
  void TearDown() override {
    // The forms are deleted while the forms session they were made in is still running; the base
    // TearDown, which ends the window system, comes last.
    delete form_;
    delete hidden_;
    forms_.reset();
    ApplicationTest::TearDown();
    SetThemeServicesAvailable(true);
    SetThemeActive(true);
    SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", true);
  }
  template <class C>
  C* Record(C* control, const std::string& name) {
    // The previous procedure is kept and called at the end, so the control goes on working as
    // before. The message is logged before the answering check, so a control that answers appears
    // in the log too. It then returns at once with result 1, without passing the message on.
    TWndMethod previous = control->WindowProc;
    control->WindowProc = [this, control, name, previous](TMessage& m) {
      if (m.Msg == WM_THEMECHANGED || m.Msg == CM_NYXTHEMECHANGED)
        log_.push_back(name + (m.Msg == WM_THEMECHANGED ? ":wm" : ":cm"));
      if (m.Msg == CM_NYXTHEMECHANGED && control == answering_) {
        m.Result = 1;
        return;
      }
      previous(m);
    };
    return control;
  }
  std::unique_ptr<FormsSession> forms_;
  std::vector<std::string> log_;
  HWND appWindow_;
  TForm *form_, *hidden_;
  TPanel *a_, *a1_, *b_;
  TLabel* label_;
  // The control that answers CM_NYXTHEMECHANGED with 1; null lets the broadcast run through.
  TControl* answering_ = nullptr;
};

TEST_F(ApplicationThemeTest, SwitchingThemesOffAndOnForTheProgram) {
  ASSERT_FALSE(hidden_->HandleAllocated());
  ASSERT_EQ(form_->Controls(0), label_);
  EXPECT_TRUE(app_->XPThemesSupported());
  EXPECT_TRUE(app_->UseXPThemes());
  app_->SetUseXPThemes(true);  // unchanged: nothing happens
  EXPECT_TRUE(log_.empty());

  // The broadcast goes through the form's controls in list order, the label included; every
  // windowed descendant then hears of the change, each parent before its children.
  app_->SetUseXPThemes(false);
  EXPECT_FALSE(ThemeServicesAvailable());
  EXPECT_FALSE(app_->UseXPThemes());
  // Themes stay supported: the system still offers them.
  EXPECT_TRUE(app_->XPThemesSupported());
  EXPECT_TRUE(app_->GetThemeModeSupported(ttmPlatform));
  // Only the form and its direct children get the "cm" message, so a1 appears with "wm" alone. The
  // label has no window and gets no "wm", and neither does the hidden form, whose window was never
  // created.
  EXPECT_EQ(log_, (std::vector<std::string>{"app:wm", "form:cm", "label:cm", "a:cm", "b:cm", "b:wm", "a:wm",
                                            "a1:wm", "form:wm", "hidden:cm"}));

  // The broadcast stops at the first control that answers, a graphic one as well as a windowed.
  for (TControl* answering : std::initializer_list<TControl*>{a_, label_}) {
    log_.clear();
    answering_ = answering;
    // The first round switches themes back on and the second off again, which explains the final
    // check. An answer from a cuts off only "b:cm", one from the label also "a:cm"; the window
    // messages and the hidden form's broadcast are not affected.
    app_->SetUseXPThemes(!app_->UseXPThemes());
    std::vector<std::string> expected{"app:wm", "form:cm", "label:cm"};
    if (answering == a_) expected.push_back("a:cm");
    for (const char* rest : {"b:wm", "a:wm", "a1:wm", "form:wm", "hidden:cm"}) expected.push_back(rest);
    EXPECT_EQ(log_, expected) << (answering == a_ ? "a" : "label");
  }
  EXPECT_FALSE(app_->UseXPThemes());
}

TEST_F(ApplicationThemeTest, NyxOnlyKeepsTheFormsAndThePlatformThemed) {
  app_->SetUseXPThemesNyxOnly(true);  // mode is the platform's: nothing to do
  EXPECT_TRUE(log_.empty());
  app_->SetUseXPThemes(false);
  EXPECT_TRUE(ThemeServicesAvailable());
  // Compared with the full switch, "form:wm" is missing: the form itself stays themed and only
  // what lies on it is told of the change.
  const std::vector<std::string> withoutForms{"form:cm", "label:cm", "a:cm",  "b:cm",
                                              "b:wm",    "a:wm",     "a1:wm", "hidden:cm"};
  std::vector<std::string> expected{"app:wm"};
  expected.insert(expected.end(), withoutForms.begin(), withoutForms.end());
  EXPECT_EQ(log_, expected);
  log_.clear();
  app_->SetThemeGlobalMode(ttmNone);
  // The repeated mode changes nothing, so the log must hold a single round. Setting the mode,
  // unlike SetUseXPThemes, sends nothing to the application window.
  app_->SetThemeGlobalMode(ttmNone);
  EXPECT_EQ(log_, withoutForms);
  log_.clear();
  // Leaving the restriction sends no messages here, while entering it again with the mode at
  // ttmNone sends the full round.
  app_->SetUseXPThemesNyxOnly(false);
  EXPECT_TRUE(log_.empty());
  app_->SetUseXPThemesNyxOnly(true);
  EXPECT_EQ(log_, withoutForms);
}

TEST_F(ApplicationThemeTest, WithoutThemeSupport) {
  // The last case has the theme library without its IsThemeActive entry: the form grabber's
  // captures come out classic, so themes are not supported either.
  struct Case {
    bool services, active, entry;
  } cases[] = {{false, true, true}, {true, false, true}, {false, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    SetThemeServicesAvailable(c.services);
    SetThemeActive(c.active);
    SetOptionalEntryEnabled("uxtheme.dll", "IsThemeActive", c.entry);
    {
      // The object is created after the switches are set and lives in its own block, so that the
      // check behind the block sees the state its destructor leaves.
      TNyxApplication app(nullptr);
      EXPECT_FALSE(NyxThemesInUse());
      EXPECT_FALSE(app.XPThemesSupported());
      EXPECT_FALSE(app.UseXPThemes());
      // The platform mode depends on the theme service alone: in the second case themes are
      // inactive, yet the mode counts as supported.
      EXPECT_EQ(app.GetThemeModeSupported(ttmPlatform), c.services);
      EXPECT_TRUE(app.GetThemeModeSupported(ttmNone));
      EXPECT_FALSE(app.GetThemeModeSupported(ttmNative));
      app.SetUseXPThemes(false);
      log_.clear();
      app.SetUseXPThemes(true);  // refused: nothing to switch on
      EXPECT_TRUE(log_.empty());
    }
    // The service is as the system left it once the object is gone.
    EXPECT_EQ(ThemeServicesAvailable(), c.services);
  }
}

}  // namespace
}  // namespace nyx
