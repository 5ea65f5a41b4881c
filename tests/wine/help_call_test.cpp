// The panels' help call (shell/win/help_call.h) as Wine's WinHelpA carries
// it: first against the recording "MS_WINHELP" window, which sees exactly
// what reaches the help engine, then against the real winhlp32.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "effects/echorin/echorin_help.h"
#include "effects/hallmere/hallmere_help.h"
#include "hallmere_help_map.h"
#include "help_files.h"
#include "help_recorder.h"
#include "help_viewer.h"
#include "shell/win/help_call.h"

namespace velmora::wine_test {
namespace {

// Milliseconds allowed for winhlp32 to show a topic and, later, for its window to go away.
constexpr DWORD kShowTimeout = 15000;

// A page window with one child control, as a property page holds them.
class Page {
 public:
  // The page is a hidden popup. The control is its child, given control_id as its dialog id
  // through the HMENU argument.
  explicit Page(int control_id) {
    page_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "page", WS_POPUP, 0, 0, 200, 100,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    control_ = CreateWindowExA(0, "STATIC", "control", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20,
                               page_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)),
                               GetModuleHandleA(nullptr), nullptr);
  }
  // Destroying the page also destroys its child control.
  ~Page() { DestroyWindow(page_); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  HWND Handle() const { return page_; }
  // The record WM_HELP brings for F1 over the control.
  HELPINFO F1OverControl() const {
    // iCtrlId is read back with GetDlgCtrlID, so it is the id passed to the constructor.
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(control_);
    info.hItemHandle = control_;
    return info;
  }

 private:
  HWND page_ = nullptr;
  HWND control_ = nullptr;
};

class HelpCall : public testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test before a missing file is used.
    help_ = HelpFileOf("hallmere", hallmere::kHelpFile);
    ASSERT_TRUE(help_.exists) << "no " << help_.path;
  }
  HelpFile help_;
};

TEST_F(HelpCall, F1OverAControlReachesTheEngineWithItsTopic) {
  HelpRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  const Page page(1012);  // DAMPING
  const HELPINFO info = page.F1OverControl();
  EXPECT_TRUE(win::AnswerHelp(page.Handle(), help_.path.c_str(), &info, hallmere::kHelpTable,
                              hallmere::kHelpContents));
  // Wine's WinHelpA refuses HELP_WM_HELP before sending anything, so the
  // engine sees only the fallback.
  ASSERT_EQ(recorder.Requests().size(), 1u);
  const HelpRequest& request = recorder.Requests()[0];
  EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT));
  // Control 1012 resolves to topic 100 through the hallmere table.
  EXPECT_EQ(request.data, 100u);
  EXPECT_EQ(request.file, help_.path);
  // Only the header and file name arrive, with no data block.
  EXPECT_TRUE(request.block.empty());
}

TEST_F(HelpCall, OtherRequestsOpenThePageTopicAndNoRequestCloses) {
  HelpRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  const Page page(1000);  // not in the table
  HELPINFO info = page.F1OverControl();
  EXPECT_TRUE(win::AnswerHelp(page.Handle(), help_.path.c_str(), &info, hallmere::kHelpTable,
                              hallmere::kHelpContents));
  // A menu-item HELPINFO with a listed id must not use the control table; it falls back just like
  // id 1000.
  HELPINFO menu{};
  menu.cbSize = sizeof menu;
  menu.iContextType = HELPINFO_MENUITEM;
  menu.iCtrlId = 1012;  // a listed id, but a menu item
  EXPECT_TRUE(win::AnswerHelp(page.Handle(), help_.path.c_str(), &menu, hallmere::kHelpTable,
                              hallmere::kHelpContents));
  // A null HELPINFO asks the engine to quit for this file.
  EXPECT_TRUE(win::AnswerHelp(page.Handle(), help_.path.c_str(), nullptr, hallmere::kHelpTable,
                              hallmere::kHelpContents));

  const auto& requests = recorder.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // Both fallbacks send HELP_CONTEXT 10, the same value the empty-path test passes as contents.
  EXPECT_EQ(requests[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(requests[0].data, 10u);
  EXPECT_EQ(requests[1].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(requests[1].data, 10u);
  EXPECT_EQ(requests[2].command, static_cast<UINT>(HELP_QUIT));
  EXPECT_EQ(requests[2].file, help_.path);
}

TEST_F(HelpCall, RepeatedIdsTakeTheirFirstTopicAndTopicZeroIsATopic) {
  const HelpFile echorin_help = HelpFileOf("echorin", echorin::kHelpFile);
  ASSERT_TRUE(echorin_help.exists);
  HelpRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  // Going by the test name, 1005 and 1008 appear more than once in the echorin table, and 2001
  // maps to topic 0, which must still be sent.
  for (const int id : {1005, 1008, 2001}) {
    const Page page(id);
    const HELPINFO info = page.F1OverControl();
    win::AnswerHelp(page.Handle(), echorin_help.path.c_str(), &info, echorin::kHelpTable,
                    echorin::kHelpContents);
  }
  const auto& requests = recorder.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].data, 40u);
  EXPECT_EQ(requests[1].data, 80u);
  EXPECT_EQ(requests[2].data, 0u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT));
  }
}

TEST_F(HelpCall, AnEmptyPathCallsNothing) {
  HelpRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  const Page page(1012);
  const HELPINFO info = page.F1OverControl();
  EXPECT_FALSE(win::AnswerHelp(page.Handle(), "", &info, hallmere::kHelpTable, 10));
  // A null path fails even with a null HELPINFO, so no quit request is sent either.
  EXPECT_FALSE(win::AnswerHelp(page.Handle(), nullptr, nullptr, hallmere::kHelpTable, 10));
  EXPECT_TRUE(recorder.Requests().empty());
}

TEST_F(HelpCall, TheRealEngineShowsTheFallbackTopicAndClosesOnQuit) {
  // No recorder exists here, so the request reaches the real winhlp32. The page and the request
  // are the same as in the first test.
  const Page page(1012);
  const HELPINFO info = page.F1OverControl();
  EXPECT_TRUE(win::AnswerHelp(page.Handle(), help_.path.c_str(), &info, hallmere::kHelpTable,
                              hallmere::kHelpContents));
  // Topic 100's title, taken from the help map, is what the engine must show.
  const std::string title = TitleOf(help_map::hallmere::kTopics, 100);
  ASSERT_FALSE(title.empty());
  const std::string shown = WaitForTopic(title, kShowTimeout);
  // Only a prefix is compared, since the shown text may continue past the title.
  EXPECT_EQ(shown.substr(0, title.size()), title) << "shows \"" << shown.substr(0, 80) << "\"";

  // Destroying the page closes the file: the engine goes away.
  EXPECT_TRUE(win::AnswerHelp(page.Handle(), help_.path.c_str(), nullptr, hallmere::kHelpTable,
                              hallmere::kHelpContents));
  const DWORD start = GetTickCount();
  while (!HelpWindowText().empty() && GetTickCount() - start < kShowTimeout) Sleep(50);
  EXPECT_TRUE(HelpWindowText().empty()) << "winhlp32 is still showing a topic";
  // Runs whether or not the window text cleared.
  CloseHelpEngine(help_.path.c_str(), kShowTimeout);
}

TEST(HelpPathBesideModule, IsTheModulesFolderAndTheFileName) {
  const HelpFile help = HelpFileOf("echorin", echorin::kHelpFile);
  ASSERT_FALSE(help.path.empty());
  const std::string suffix = "\\effects\\echorin\\win\\echorin.HLP";
  // The path must be strictly longer than the suffix, so a folder precedes it.
  ASSERT_GT(help.path.size(), suffix.size());
  EXPECT_EQ(help.path.substr(help.path.size() - suffix.size()), suffix);
  EXPECT_TRUE(help.exists);
}

}  // namespace
}  // namespace velmora::wine_test
