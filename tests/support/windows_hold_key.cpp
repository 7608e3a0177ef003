// gxholdkey PROGRAM [ARGUMENT ...]: runs the program on this console and holds
// a key down on it as a Windows keyboard does, for the Windows console
// tests: once a question waits on the screen, Y goes down, repeats after
// 500 ms every 33 ms (key-downs with no key-up between) until two seconds
// have passed, and comes up; then N is pressed once at each of the next two
// questions on the screen. Exits with the program's status, or 95 to 98
// where it could not do its part.
#include <windows.h>

#include <string>

namespace {

// How many questions the console's screen shows.
int questionsShown(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(screen, &info)) return -1;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  std::wstring text(cells, L' ');
  DWORD read = 0;
  if (!::ReadConsoleOutputCharacterW(screen, text.data(), cells, COORD{0, 0}, &read)) return -1;
  int count = 0;
  for (std::size_t at = text.find(L"(Y/N)"); at != std::wstring::npos; at = text.find(L"(Y/N)", at + 1)) ++count;
  return count;
}

bool waitForQuestions(HANDLE screen, int count) {
  for (int waited = 0; waited < 20000; waited += 20) {
    if (questionsShown(screen) >= count) return true;
    ::Sleep(20);
  }
  return false;
}

void send(HANDLE keys, bool down, WORD virtualKey, wchar_t character) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  DWORD written = 0;
  ::WriteConsoleInputW(keys, &record, 1, &written);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 98;
  std::wstring command;
  for (int k = 1; k < argc; ++k) command += (k > 1 ? L" \"" : L"\"") + std::wstring(argv[k]) + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child)) return 97;
  HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  HANDLE keys = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (!waitForQuestions(screen, 1)) return 96;
  ::Sleep(300);
  send(keys, true, 'Y', L'y');
  ::Sleep(500);
  for (int held = 500; held < 2000; held += 33) {
    send(keys, true, 'Y', L'y');
    ::Sleep(33);
  }
  send(keys, false, 'Y', L'y');
  for (int question = 1; question <= 2; ++question) {
    if (question > 1 && !waitForQuestions(screen, question)) return 95;
    ::Sleep(300);
    send(keys, true, 'N', L'n');
    send(keys, false, 'N', L'n');
  }
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
