// The open dialog: filters, folder listing, navigation by typed folder names, the default
// extension, and cancelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx {
namespace {

namespace fs = std::filesystem;

// Runs the open dialog over a real temporary folder, with keys typed on the headless display.
// SetUp fills the folder and TearDown removes it again. Tests that open the dialog send their keys
// from OnShow, since Execute does not return until the dialog has closed.
class DialogsTest : public test::HeadlessTest {
 protected:
  DialogsTest() : HeadlessTest({800, 600}, ssForms) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    Dir = fs::temp_directory_path() / ("nyx-open-dialog-" + std::to_string(::getpid()));
    fs::create_directories(Dir / "sub");
    // B.PNG must match the lower-case mask *.png, and the dot file must stay out of the listings.
    for (const char* f : {"a.png", "B.PNG", "c.txt", ".hidden.png"}) std::ofstream(Dir / f) << "x";
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    fs::remove_all(Dir);
  }
  // Sends one key per byte, so it suits ASCII text only.
  void Type(const std::string& text) {
    for (char c : text) Display->TypeKey(static_cast<uint32_t>(c), std::string(1, c));
  }
  fs::path Dir;
};

TEST_F(DialogsTest, FilterParsingAndListing) {
  const auto f = TOpenDialog::ParseFilter("Pictures (*.png;*.jpg)|*.png;*.jpg|All|*.*");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].first, "Pictures (*.png;*.jpg)");
  EXPECT_EQ(f[0].second, (std::vector<std::string>{"*.png", "*.jpg"}));
  EXPECT_TRUE(TOpenDialog::ParseFilter("odd").empty());
  // Folders come first with a trailing slash, then files in byte order: 'B' (0x42) sorts before
  // 'a' (0x61).
  EXPECT_EQ(TOpenDialog::ListFolder(Dir.string(), {"*.png"}),
            (std::vector<std::string>{"sub/", "B.PNG", "a.png"}));
  // The four are sub/, B.PNG, a.png and c.txt.
  EXPECT_EQ(TOpenDialog::ListFolder(Dir.string(), {"*.*"}).size(), 4u);
  EXPECT_TRUE(TOpenDialog::ListFolder((Dir / "missing").string(), {}).empty());
}

TEST_F(DialogsTest, TypedFolderNavigatesAndDefaultExtensionIsAdded) {
  TOpenDialog dialog(nullptr);
  dialog.SetFilter("Pictures|*.png|Text|*.txt");
  // The index counts from 1, so 2 picks *.txt and the first listing shows c.txt but no pictures.
  dialog.SetFilterIndex(2);
  dialog.SetDefaultExt("png");
  dialog.SetInitialDir(Dir.string());
  std::vector<std::string> listed;
  dialog.OnShow = [&](TObject*) {
    auto* list = dynamic_cast<TListBox*>(dialog.Form()->FindComponent("lstFiles"));
    // Copied before anything is typed, because entering a folder name changes the listing.
    for (int32_t i = 0; i < list->Items()->Count(); ++i) listed.push_back(list->Items()->Get(i));
    // A folder name moves the dialog into that folder and leaves it open. The second name, x, is
    // no folder: it closes the dialog and gains the default extension png, although the active
    // filter is *.txt.
    Type("sub");
    Display->TypeKey(0xff0d);
    Type("x");
    Display->TypeKey(0xff0d);
  };
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(listed, (std::vector<std::string>{"sub/", "c.txt"}));
  // The temporary path may contain symbolic links, so it is resolved before comparing; x.png
  // itself need not exist.
  EXPECT_EQ(dialog.FileName(), (fs::weakly_canonical(Dir) / "sub" / "x.png").string());
  EXPECT_EQ(dialog.FilterIndex(), 2);
  // The form exists only while Execute runs, so code that needs it has to work from OnShow.
  EXPECT_EQ(dialog.Form(), nullptr);
}

TEST_F(DialogsTest, EscapeCancelsAndKeepsTheFileName) {
  TOpenDialog dialog(nullptr);
  dialog.SetFileName("/nowhere/keep.png");
  dialog.OnShow = [&](TObject*) { Display->TypeKey(0xff1b); };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/nowhere/keep.png");
}

}  // namespace
}  // namespace nyx
