// The pages' message boxes: no caption, an OK button, in front of the host
// and modal to the task; and the one question, with its caption and Yes
// and No.
#pragma once

namespace velmora::win {

void ShowPageMessage(const char* text);
bool AskPageQuestion(const char* text, const char* caption);

}  // namespace velmora::win
