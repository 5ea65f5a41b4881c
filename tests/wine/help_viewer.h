// The real help engine, Wine's winhlp32, as tests see it: the topic text of
// its window, read from the text control (child id 0x701) with WM_GETTEXT,
// and closing it again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace velmora::wine_test {

// The title of a map number in a help file's map header (help/*_help_map.h);
// empty when the file has no such number.
template <typename Map>
std::string TitleOf(const Map& map, std::uint32_t number) {
  for (const auto& topic : map) {
    if (topic.number == number) return topic.title;
  }
  return {};
}

// The text the help window shows now; empty when there is no help window.
std::string HelpWindowText();

// Waits up to `milliseconds` for the help window to show a text that starts
// with `title` (each topic repeats its title as its first line). Returns the
// last text seen.
std::string WaitForTopic(const std::string& title, DWORD milliseconds);

// Closes the help file with HELP_QUIT and waits for the help window to go;
// ends winhlp32 if it has not gone after `milliseconds`. True when it left
// by itself.
bool CloseHelpEngine(const char* help_path, DWORD milliseconds);

}  // namespace velmora::wine_test
