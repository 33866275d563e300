// win32_dialog_test.cpp — the dialog stand-in below any program: the template parser's refusals,
// control messages as Windows' controls answer them, the user's actions, and DialogBoxParamA's
// failures (no template, no display).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/dialog_driver.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/resource_table.h"
#include "platform/win32/windows.h"
#include "temp_folder.h"

namespace {

const char kTemplate[] =
    "// a small dialog\n"
    "DIALOG 200 100\n"
    "CAPTION \"Small \"\"one\"\"\"\n"
    "FONT 9 \"Comic Sans MS\"\n"
    "DROPDOWNLIST \"\" 10 5 5 80 14 VSCROLL\n"
    "TRACKBAR \"\" 11 5 25 80 16\n"
    "AUTORADIOBUTTON \"A\" 12 5 45 40 12 GROUP\n"
    "AUTORADIOBUTTON \"B\" 13 50 45 40 12\n"
    "AUTOCHECKBOX \"C\" 14 5 60 40 12\n"
    "AUTORADIOBUTTON \"D\" 15 50 60 40 12\n"
    "DEFPUSHBUTTON \"OK\" 1 100 80 40 14\n";

const EmbeddedResource kResources[] = {
    {"#5", 100, reinterpret_cast<const unsigned char*>(kTemplate), sizeof kTemplate - 1},
    {"#5", 101, reinterpret_cast<const unsigned char*>("DIALOG 0 0\n"), 11},
};

struct Heard {
  UINT message;
  WPARAM wParam;
};
std::vector<Heard> gHeard;

INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND || message == WM_HSCROLL) gHeard.push_back({message, wParam});
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, 7);
  return message == WM_COMMAND;
}

class DialogStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    installResourceTable(kResources, 2);
    gHeard.clear();
  }
  void TearDown() override {
    setDialogScript({});
    installResourceTable(nullptr, 0);
  }
  INT_PTR show(unsigned id, DialogScript script) {
    setDialogScript(std::move(script));
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(id), nullptr, recordingProc, 0);
  }
};

TEST(DialogTemplate, ParsesTheFormAndRefusesWhatIsMalformed) {
  tw32::DialogTemplate t;
  std::string error;
  ASSERT_TRUE(tw32::parseDialogTemplate(kTemplate, &t, &error)) << error;
  EXPECT_EQ(t.caption, "Small \"one\"");
  EXPECT_EQ(t.fontFace, "Comic Sans MS");
  EXPECT_EQ(t.controls.size(), 7u);
  EXPECT_EQ(t.controls[1].kind, tw32::ControlKind::trackbar);
  EXPECT_EQ(t.controls[6].flags & tw32::controlDefault, tw32::controlDefault);

  const char* bad[] = {
      "",                                              // no DIALOG
      "LTEXT \"x\" 1 0 0 1 1\nDIALOG 10 10\n",         // a control before DIALOG
      "DIALOG 10 10\nDIALOG 10 10\n",
      "DIALOG 0 10\n",                                 // sizes from 1
      "DIALOG 10 10 10\n",                             // words left over
      "DIALOG 10 10\nCAPTION \"open\n",                // unterminated string
      "DIALOG 10 10\nLTEXT \"x\" 70000 0 0 1 1\n",     // id out of range
      "DIALOG 10 10\nLTEXT \"x\" 1 0 0 1\n",           // a number missing
      "DIALOG 10 10\nLTEXT \"x\" 1 0 0 1 1 BOLD\n",    // unknown flag
      "DIALOG 10 10\nBITMAP \"434\" 1 0 0 1 1\n",      // a bitmap names "#id"
      "DIALOG 10 10\nSLIDER \"\" 1 0 0 1 1\n",         // unknown kind
      "DIALOG 10 10\nFONT 0 \"Sans\"\n",
  };
  for (const char* text : bad) {
    error.clear();
    EXPECT_FALSE(tw32::parseDialogTemplate(text, &t, &error)) << text;
    EXPECT_NE(error, "") << text;
  }
  std::string many = "DIALOG 10 10\n";
  for (size_t i = 0; i <= tw32::kMaxTemplateControls; ++i) many += "LTEXT \"x\" -1 0 0 1 1\n";
  EXPECT_FALSE(tw32::parseDialogTemplate(many, &t, &error));
  EXPECT_FALSE(tw32::parseDialogTemplate("DIALOG 10 10\nCAPTION \"" + std::string(300, 'a') + "\"\n", &t, &error));
}

TEST_F(DialogStandIn, ControlsAnswerAsWindowsControlsDo) {
  const INT_PTR result = show(100, [](HWND d, unsigned) {
    EXPECT_EQ(dialogTitle(d), "Small \"one\"");
    // Lists: indices from CB_ADDSTRING, item data, a selection out of range clears it.
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("first")), 0);
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("second")), 1);
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_SETITEMDATA, 1, 42), TRUE);
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_SETITEMDATA, 2, 42), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_GETITEMDATA, 1, 0), 42);
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_FALSE(dialogChoose(d, 10, 2));   // no such entry
    ASSERT_TRUE(dialogChoose(d, 10, 1));
    EXPECT_EQ(SendDlgItemMessageA(d, 10, CB_GETCURSEL, 0, 0), 1);

    // Trackbars clamp positions into their range.
    SendDlgItemMessageA(d, 11, TBM_SETRANGE, TRUE, MAKELONG(10, 20));
    SendDlgItemMessageA(d, 11, TBM_SETPOS, TRUE, 99);
    EXPECT_EQ(SendDlgItemMessageA(d, 11, TBM_GETPOS, 0, 0), 20);
    ASSERT_TRUE(dialogScroll(d, 11, TB_THUMBTRACK, 12));
    EXPECT_FALSE(dialogScroll(d, 11, 99));   // not a trackbar code
    EXPECT_FALSE(dialogScroll(d, 10, TB_LINEUP));   // not a trackbar

    // Radio buttons: a press checks one and clears the rest of its group only.
    ASSERT_TRUE(dialogPress(d, 15));
    ASSERT_TRUE(dialogPress(d, 12));
    ASSERT_TRUE(dialogPress(d, 13));
    EXPECT_EQ(IsDlgButtonChecked(d, 12), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 13), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 15), BST_CHECKED);   // another group
    ASSERT_TRUE(dialogPress(d, 14));
    EXPECT_EQ(IsDlgButtonChecked(d, 14), BST_CHECKED);

    // Disabled or hidden controls take no input.
    EnableWindow(GetDlgItem(d, 14), FALSE);
    EXPECT_FALSE(dialogPress(d, 14));
    EnableWindow(GetDlgItem(d, 14), TRUE);
    ShowWindow(GetDlgItem(d, 14), SW_HIDE);
    EXPECT_FALSE(dialogPress(d, 14));
    EXPECT_FALSE(dialogPress(d, 999));

    SetDlgItemTextA(d, 14, "renamed");
    char text[16];
    EXPECT_EQ(GetDlgItemTextA(d, 14, text, sizeof text), 7u);
    EXPECT_STREQ(text, "renamed");
    dialogKey(d, VK_RETURN);   // the default button
  });
  EXPECT_EQ(result, 7);
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_COMMAND, MAKEWPARAM(10, CBN_SELCHANGE)}, {WM_COMMAND, MAKEWPARAM(10, CBN_SELENDOK)},
      {WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 12)}, {WM_COMMAND, MAKEWPARAM(15, BN_CLICKED)},
      {WM_COMMAND, MAKEWPARAM(12, BN_CLICKED)},    {WM_COMMAND, MAKEWPARAM(13, BN_CLICKED)},
      {WM_COMMAND, MAKEWPARAM(14, BN_CLICKED)},    {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)}};
  std::vector<std::pair<UINT, WPARAM>> heard;
  for (const Heard& h : gHeard) heard.push_back({h.message, h.wParam});
  EXPECT_EQ(heard, expected);
}

TEST_F(DialogStandIn, DialogsThatCannotBeShownReturnMinusOne) {
  EXPECT_EQ(show(555, [](HWND, unsigned) {}), -1);   // no such template
  EXPECT_EQ(show(101, [](HWND, unsigned) {}), -1);   // a template that does not parse
  EXPECT_EQ(show(100, [](HWND, unsigned) {}), -1);   // left open by the script

  // No script and no display: nothing to show it on.
  setDialogScript({});
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, recordingProc, 0), -1);
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(ShellExecute, RefusesWhatXdgOpenWouldMisread) {
  EXPECT_LE(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "--help", nullptr, nullptr, SW_SHOWNORMAL)), 32);
  EXPECT_LE(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "print", "x", nullptr, nullptr, SW_SHOWNORMAL)), 32);
  EXPECT_LE(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, SW_SHOWNORMAL)), 32);
}

// The saver ignores SIGPIPE; the xdg-open it starts (here a stand-in on PATH that writes its
// signal mask) has the default back and gets the address as its one argument.
TEST(ShellExecute, TheStartedProgramGetsTheDefaultSigpipe) {
  const test_support::TempFolder folder("tw-shell-execute-");
  const std::string dir = folder.path();
  const std::string out = dir + "/seen.txt";
  {
    std::ofstream script(dir + "/xdg-open");
    script << "#!/bin/sh\n{ echo \"$1\"; grep SigIgn /proc/self/status; } > '" << out << "'\n";
  }
  std::filesystem::permissions(dir + "/xdg-open", std::filesystem::perms::owner_all);
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const intptr_t result =
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "https://example.org/a b", nullptr, nullptr, SW_SHOWNORMAL));
  sigaction(SIGPIPE, &previous, nullptr);
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_GT(result, 32);
  std::ifstream seen(out);
  std::string address, mask;
  std::getline(seen, address);
  seen >> mask >> mask;   // "SigIgn:" then the hexadecimal mask
  EXPECT_EQ(address, "https://example.org/a b");
  ASSERT_FALSE(mask.empty());
  EXPECT_EQ((std::stoull(mask, nullptr, 16) >> (SIGPIPE - 1)) & 1u, 0u) << mask;
}

}  // namespace
