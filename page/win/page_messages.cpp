#include "page/win/page_messages.h"

#include <windows.h>

namespace velmora::win {

void ShowPageMessage(const char* text) {
  MessageBoxA(nullptr, text, "", MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
}

bool AskPageQuestion(const char* text, const char* caption) {
  return MessageBoxA(nullptr, text, caption,
                     MB_YESNO | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST) ==
         IDYES;
}

}  // namespace velmora::win
