// Opens a help file at a map number in the help engine and keeps it open
// for a while, so that the topic can be looked at or captured:
//   help_show.exe FILE.HLP NUMBER [SECONDS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: help_show FILE.HLP NUMBER [SECONDS]\n");
    return 2;
  }
  const DWORD number = std::strtoul(argv[2], nullptr, 10);
  const DWORD seconds = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10;
  if (!WinHelpA(nullptr, argv[1], HELP_CONTEXT, number)) {
    std::fprintf(stderr, "help_show: the help engine refused %s\n", argv[1]);
    return 1;
  }
  Sleep(seconds * 1000);
  WinHelpA(nullptr, argv[1], HELP_QUIT, 0);
  return 0;
}
