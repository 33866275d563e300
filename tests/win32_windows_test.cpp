// win32_windows_test.cpp — window creation and destruction, geometry of captioned windows,
// foreign parents, and painting a bitmap resource into a window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/resource_table.h"
#include "platform/win32/window_access.h"
#include "platform/win32/windows.h"
#include "temp_folder.h"

namespace {

// One record per message the recording procedure receives, kept in arrival order in gSeen so tests
// can check which messages came and in what sequence.
struct Seen {
  HWND window;
  UINT message;
  CREATESTRUCTA create;   // copy of lParam's CREATESTRUCTA for WM_NCCREATE / WM_CREATE
  std::string name, cls;
  RECT client;            // GetClientRect as seen inside the procedure
};
// SetUp clears this after registering the class. Some tests clear it again so they look only at
// the messages caused by the calls that follow.
std::vector<Seen> gSeen;
// recordingProc answers WM_CREATE with this value. A test sets -1 to make creation fail, and SetUp
// resets it to 0.
LRESULT gCreateResult = 0;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen s{window, message, {}, {}, {}, {}};
  if (message == WM_NCCREATE || message == WM_CREATE) {
    s.create = *reinterpret_cast<CREATESTRUCTA*>(lParam);
    // The name and class are copied into std::string so the test can read them after
    // CreateWindowExA returns, instead of keeping the caller's pointers.
    s.name = s.create.lpszName;
    s.cls = s.create.lpszClass;
  }
  GetClientRect(window, &s.client);
  gSeen.push_back(s);
  // Only WM_CREATE gets the test's chosen answer. Every other message, WM_NCCREATE included, goes
  // to DefWindowProcA.
  if (message == WM_CREATE) return gCreateResult;
  return DefWindowProcA(window, message, wParam, lParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test_support::useTestRuntimeFolder().empty());
    WNDCLASSA cls{};
    cls.lpfnWndProc = recordingProc;
    cls.lpszClassName = "WindowsTest";
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The result is not checked. Each test registers the same class under the same name before it
    // creates windows.
    RegisterClassA(&cls);
    gSeen.clear();
    gCreateResult = 0;
  }
  // Filters gSeen down to one window and keeps message order, so a test can compare against an
  // exact list such as {WM_SIZE}.
  std::vector<UINT> messagesOf(HWND window) {
    std::vector<UINT> out;
    for (const Seen& s : gSeen)
      if (s.window == window) out.push_back(s.message);
    return out;
  }
};

TEST_F(Windows, CreationSendsNcCreateAndCreateWithTheCallersValues) {
  int param = 42;
  // The class is asked for in lower case while it was registered as "WindowsTest", so this also
  // checks that class lookup ignores letter case.
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "windowstest", "Quenby SS", WS_POPUP | WS_VISIBLE, 10, 20,
                           300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), &param);
  ASSERT_NE(w, nullptr);
  // Both creation messages must have arrived before gSeen[0] and gSeen[1] are read.
  ASSERT_GE(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].message, UINT(WM_NCCREATE));
  EXPECT_EQ(gSeen[1].message, UINT(WM_CREATE));
  const CREATESTRUCTA& cs = gSeen[1].create;
  EXPECT_EQ(cs.lpCreateParams, &param);
  EXPECT_EQ(cs.hInstance, GetModuleHandleA(nullptr));
  EXPECT_EQ(cs.x, 10);
  EXPECT_EQ(cs.y, 20);
  EXPECT_EQ(cs.cx, 300);
  EXPECT_EQ(cs.cy, 200);
  EXPECT_EQ(static_cast<DWORD>(cs.style), DWORD(WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(cs.dwExStyle, DWORD(WS_EX_TOPMOST));
  EXPECT_EQ(gSeen[1].name, "Quenby SS");
  EXPECT_EQ(gSeen[1].cls, "WindowsTest");   // the registered spelling
  EXPECT_EQ(gSeen[1].client.right, 300);   // the window is usable inside WM_CREATE
  EXPECT_EQ(gSeen[1].client.bottom, 200);

  // The handle maps back to an SDL window whose flags follow the styles: WS_POPUP gives a
  // borderless window, WS_VISIBLE a shown one.
  SDL_Window* sdl = sdlWindowForHandle(w);
  ASSERT_NE(sdl, nullptr);
  Uint32 flags = SDL_GetWindowFlags(sdl);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(sdl)), "Quenby SS");
  DestroyWindow(w);
}

TEST_F(Windows, RefusedCreationsReturnNull) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  // WS_CHILD with no parent has nothing to sit in, so creation is refused.
  EXPECT_EQ(CreateWindowExA(0, "WindowsTest", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  // WM_CREATE answering -1 destroys the window (it hears WM_DESTROY) and creation fails.
  gCreateResult = -1;
  EXPECT_EQ(CreateWindowExA(0, "WindowsTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  ASSERT_FALSE(gSeen.empty());
  // The refused window was torn down after WM_CREATE, so WM_DESTROY is the last message the
  // procedure saw.
  EXPECT_EQ(gSeen.back().message, UINT(WM_DESTROY));
}

TEST_F(Windows, ChildOfAForeignHandleFailsWithoutX11AndNeverWaits) {
  // Under the offscreen driver there is no X11 window to be a child of; a number that is not one
  // of our windows is such a foreign handle.
  HWND foreign = reinterpret_cast<HWND>(uintptr_t(5678));
  // Filled with non-zero values so the check below shows that the failed call still zeroes the
  // rectangle.
  RECT r{1, 2, 3, 4};
  EXPECT_FALSE(GetClientRect(foreign, &r));
  EXPECT_EQ(r.right, 0);
  // A child of the same foreign handle is refused at once, rather than waiting for a parent that
  // never appears.
  EXPECT_EQ(CreateWindowExA(0, "WindowsTest", "Quenby SS", WS_CHILD | WS_VISIBLE, 0, 0, 155, 115,
                            foreign, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(Windows, DestroyingAnOwnerDestroysOwnedWindowsFirstAndChildrenAfter) {
  HWND owner = CreateWindowExA(0, "WindowsTest", "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND owned = CreateWindowExA(0, "WindowsTest", "owned", WS_POPUP, 100, 0, 100, 100, owner, nullptr, nullptr, nullptr);
  // The child is a WS_CHILD of owner. owned is a popup, so its parent argument makes owner its
  // owner.
  HWND child = CreateWindowExA(0, "WindowsTest", "child", WS_CHILD, 5, 5, 20, 20, owner, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "WindowsTest", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner && owned && child && other);
  // Cleared so only the messages caused by this DestroyWindow are counted.
  gSeen.clear();
  ASSERT_TRUE(DestroyWindow(owner));
  std::vector<HWND> order;
  for (const Seen& s : gSeen)
    if (s.message == WM_DESTROY) order.push_back(s.window);
  // Owned popups get WM_DESTROY before their owner, and children get it after. other is unrelated
  // and is left alone.
  EXPECT_EQ(order, (std::vector<HWND>{owned, owner, child}));
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(other));
  // A handle that was already destroyed is no longer a window, so destroying it again fails.
  EXPECT_FALSE(DestroyWindow(owner));
  EXPECT_EQ(sdlWindowForHandle(owned), nullptr);
  DestroyWindow(other);
}

TEST_F(Windows, CaptionedWindowClientAreaIsWhatAdjustWindowRectWasGiven) {
  const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{50, 50, 650, 450};
  // AdjustWindowRect grows the rectangle outward by the caption and frame, so left and top fall
  // below 50.
  ASSERT_TRUE(AdjustWindowRect(&r, style, FALSE));
  EXPECT_LT(r.left, 50);
  EXPECT_LT(r.top, 50);
  HWND w = CreateWindowExA(0, "WindowsTest", "test", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  RECT client, outer;
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  // The client area is exactly the rectangle given to AdjustWindowRect: 650 - 50 = 600 wide and
  // 450 - 50 = 400 high.
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 400);
  ASSERT_TRUE(GetWindowRect(w, &outer));
  EXPECT_EQ(outer.left, r.left);
  EXPECT_EQ(outer.bottom, r.bottom);
  int sw, sh;
  // The SDL window's size is the client area, not the outer size.
  SDL_GetWindowSize(sdlWindowForHandle(w), &sw, &sh);
  EXPECT_EQ(sw, 600);
  EXPECT_EQ(sh, 400);
  EXPECT_FALSE(SDL_GetWindowFlags(sdlWindowForHandle(w)) & SDL_WINDOW_BORDERLESS);

  // A popup gets no frame; resizing tells the procedure its new client size.
  RECT plain{0, 0, 10, 10};
  AdjustWindowRect(&plain, WS_POPUP, FALSE);
  EXPECT_EQ(plain.left, 0);
  EXPECT_EQ(plain.bottom, 10);
  gSeen.clear();
  // 706 x 528 is an outer size. The expected client width of 700 means the frame takes 6 pixels of
  // width here.
  ASSERT_TRUE(SetWindowPos(w, HWND_TOP, 0, 0, 706, 528, SWP_NOMOVE | SWP_NOZORDER));
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 700);
  // A resize with no move and no z-order change sends WM_SIZE and nothing else to the procedure.
  EXPECT_EQ(messagesOf(w), std::vector<UINT>{WM_SIZE});
  DestroyWindow(w);
}

TEST_F(Windows, ShowWindowHidesAndShowsTheSdlWindow) {
  HWND w = CreateWindowExA(0, "WindowsTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SDL_Window* sdl = sdlWindowForHandle(w);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);   // no WS_VISIBLE
  // ShowWindow returns the previous visibility: false here because the window was created hidden,
  // true below because it had been shown.
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  DestroyWindow(w);
}

// A 3 x 2 BMP: 24-bit with the file header, or 8-bit with a palette and no file header (as
// resource compilers store RT_BITMAP). Bottom row first in the file.
std::vector<unsigned char> bmp(int bits, bool fileHeader) {
  // Colours as 0xRRGGBB, top row first. Row 1 is written first because BMP rows run bottom up.
  const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x102030, 0xFFFFFF, 0x000000}};
  std::vector<unsigned char> out;
  // BMP fields are little-endian: u16 writes the low byte first, and u32 writes its low u16 half
  // first.
  auto u16 = [&](uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // Rows are padded to a multiple of 4 bytes. At 24 bits, 3 pixels x 3 bytes = 9 becomes 12; at 8
  // bits, 3 x 1 = 3 becomes 4.
  int stride = bits == 24 ? 12 : 4;
  // Six palette entries of 4 bytes each, one entry per pixel.
  int palette = bits == 8 ? 6 * 4 : 0;
  if (fileHeader) {
    out.push_back('B'), out.push_back('M');
    // File header: total size, a reserved zero, then the offset to the pixels. At 24 bits that is
    // 14 + 40 + 24 = 78 bytes with the pixels at offset 54.
    u32(14 + 40 + palette + stride * 2), u32(0), u32(14 + 40 + palette);
  }
  // A 40-byte info header: width 3, height 2 (positive, so bottom-up), 1 plane, the bit depth, no
  // compression, the pixel data size and zero resolution.
  u32(40), u32(3), u32(2), u16(1), u16(bits), u32(0), u32(stride * 2), u32(0), u32(0);
  u32(bits == 8 ? 6 : 0), u32(0);
  if (bits == 8)
    for (int i = 0; i < 6; ++i) {
      // Palette entry i holds pixel (i % 3) of row i / 3, so each pixel's index row * 3 + x below
      // picks its own colour.
      uint32_t c = colours[i / 3][i % 3];
      // Each palette entry is stored as blue, green, red, then a zero byte.
      out.push_back(c & 0xFF), out.push_back((c >> 8) & 0xFF), out.push_back(c >> 16), out.push_back(0);
    }
  for (int row = 1; row >= 0; --row) {
    size_t start = out.size();
    for (int x = 0; x < 3; ++x) {
      uint32_t c = colours[row][x];
      if (bits == 8) out.push_back(static_cast<unsigned char>(row * 3 + x));
      else out.push_back(c & 0xFF), out.push_back((c >> 8) & 0xFF), out.push_back(c >> 16);
    }
    while (out.size() - start < size_t(stride)) out.push_back(0);
  }
  return out;
}

TEST_F(Windows, LoadBitmapDecodesBmpResourcesAndRejectsBrokenOnes) {
  // Static so the buffers the resource table points to outlive the table's use in this test.
  static const auto with24 = bmp(24, true);
  static const auto without8 = bmp(8, false);
  // Dropping the last 5 bytes cuts into the pixel rows, so the data no longer matches the header.
  static auto truncated = bmp(24, true);
  truncated.resize(truncated.size() - 5);
  // Without a file header, bytes 4 to 7 are the info header's width field, and they are set to a
  // very large value here.
  static auto hugeWidth = bmp(24, false);
  hugeWidth[4] = 0xFF, hugeWidth[5] = 0xFF, hugeWidth[6] = 0xFF, hugeWidth[7] = 0x7F;
  // "#2" is the numeric RT_BITMAP type. Each id maps to one test image.
  static const EmbeddedResource table[] = {
      {"#2", 432, with24.data(), with24.size()},
      {"#2", 434, without8.data(), without8.size()},
      {"#2", 435, truncated.data(), truncated.size()},
      {"#2", 436, hugeWidth.data(), hugeWidth.size()},
  };
  installResourceTable(table, 4);
  HINSTANCE self = GetModuleHandleA(nullptr);
  // 432 holds the 24-bit file with its file header and 434 the 8-bit palette form. Both must
  // decode to the same pixels.
  for (int id : {432, 434}) {
    SCOPED_TRACE(id);
    HBITMAP b = LoadBitmapA(self, MAKEINTRESOURCEA(id));
    ASSERT_NE(b, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(b, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    const uint32_t* px = static_cast<const uint32_t*>(info.bmBits);
    // Decoded pixels are 32-bit 0xRRGGBB, top row first, with no row padding: index 3 is the
    // second row's first pixel.
    EXPECT_EQ(px[0], 0xFF0000u);   // top row first
    EXPECT_EQ(px[2], 0x0000FFu);
    EXPECT_EQ(px[3], 0x102030u);
    EXPECT_TRUE(DeleteObject(b));
  }
  EXPECT_EQ(LoadBitmapA(self, MAKEINTRESOURCEA(435)), nullptr);
  EXPECT_EQ(LoadBitmapA(self, MAKEINTRESOURCEA(436)), nullptr);
  EXPECT_EQ(LoadBitmapA(self, MAKEINTRESOURCEA(999)), nullptr);
  // Removes the table so later tests never see pointers into this test's data.
  installResourceTable(nullptr, 0);
}

// The preview's way of painting: BeginPaint, a memory DC holding the bitmap, BitBlt, EndPaint.
TEST_F(Windows, BitBltPaintsTheBitmapIntoTheWindow) {
  static const auto data = bmp(24, true);
  static const EmbeddedResource table[] = {{"#2", 432, data.data(), data.size()}};
  installResourceTable(table, 1);
  HWND w = CreateWindowExA(0, "WindowsTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HBITMAP picture = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(432));
  ASSERT_NE(picture, nullptr);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  ASSERT_NE(dc, nullptr);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  ASSERT_NE(old, nullptr);
  // DeleteObject fails while the bitmap is selected into the memory DC. It succeeds below, once
  // the old object is selected back.
  EXPECT_FALSE(DeleteObject(picture));   // still selected
  // Copies the whole 3 x 2 bitmap to (1, 1), so window pixel (x, y) shows bitmap pixel (x - 1, y -
  // 1).
  ASSERT_TRUE(BitBlt(dc, 1, 1, 3, 2, memory, 0, 0, SRCCOPY));
  SelectObject(memory, old);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(EndPaint(w, &ps));
  EXPECT_TRUE(DeleteObject(picture));

  SDL_Surface* s = SDL_GetWindowSurface(sdlWindowForHandle(w));
  ASSERT_NE(s, nullptr);
  auto pixel = [&](int x, int y) {
    Uint32 raw;
    // Reads 4 bytes at the pixel's address and converts them through the surface's format into
    // 0xRRGGBB.
    std::memcpy(&raw, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, 4);
    Uint8 r, g, b;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  };
  EXPECT_EQ(pixel(1, 1), 0xFF0000u);
  // (3, 1) shows the bitmap's top-right pixel and (2, 2) the middle pixel of its second row.
  EXPECT_EQ(pixel(3, 1), 0x0000FFu);
  EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
  DestroyWindow(w);
  installResourceTable(nullptr, 0);
}

TEST_F(Windows, CursorAndStockObjectsAreHandles) {
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  // A resource id that is not a known cursor gives no cursor.
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(7)), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  EXPECT_EQ(GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_BRUSH));
  // SDL's cursor queries need the video subsystem running.
  ASSERT_TRUE(SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0);
  SetCursor(nullptr);
  // SetCursor(nullptr) hides the SDL cursor, and setting a real cursor shows it again.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace

namespace {

// Without a display nobody can answer: stderr gets the text, questions get the refusing answer.
TEST(MessageBox, WritesToStderrAndRefusesUnansweredQuestions) {
  struct Case {
    UINT type;
    int expected;
  };
  // Each box type maps to the answer it gets when nobody can reply: OK alone is acknowledged,
  // OK/Cancel cancels and Yes/No says no.
  for (Case c : {Case{MB_OK | MB_ICONERROR, IDOK}, Case{MB_OKCANCEL, IDCANCEL},
                 Case{MB_YESNO | MB_ICONQUESTION, IDNO}}) {
    testing::internal::CaptureStderr();
    int result = MessageBoxA(nullptr, "Cant get Desktop DisplayMode.", "Error!", c.type);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.expected);
    // The message reaches stderr as "caption: text".
    EXPECT_NE(err.find("Error!: Cant get Desktop DisplayMode."), std::string::npos) << err;
  }
}

}  // namespace
