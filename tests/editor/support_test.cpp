// The help choice and help file place, and the palette for 256-colour
// displays.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/colour_quantiser.h"
#include "editor/drawing.h"
#include "editor/editor_help.h"

namespace velmora::editor {
namespace {

TEST(EditorHelp, QuitWithoutARequestControlHelpForAListedControl) {
  const std::int32_t ids[] = {1040, 1041, 0};
  // With no request at all, the choice is to quit help.
  EXPECT_EQ(ChooseHelp(nullptr, ids).command, kHelpQuit);

  // An info-window request whose id is in the list gets help for that control.
  const HelpRequest listed{kHelpInfoWindow, 1041};
  const HelpChoice control = ChooseHelp(&listed, ids);
  EXPECT_EQ(control.command, kHelpWmHelp);
  EXPECT_TRUE(control.forControl);

  const HelpRequest unlisted{kHelpInfoWindow, 1042};
  const HelpRequest menu{2, 1041};  // a menu item, not a window
  // An unlisted id, or a request that isn't for a window, falls back to the panel's context 100.
  for (const HelpRequest* request : {&unlisted, &menu}) {
    const HelpChoice panel = ChooseHelp(request, ids);
    EXPECT_EQ(panel.command, kHelpContext);
    EXPECT_EQ(panel.context, 100u);
    EXPECT_FALSE(panel.forControl);
  }
  // With no id list, even a listed id gets the panel's context.
  EXPECT_EQ(ChooseHelp(&listed, nullptr).command, kHelpContext);
}

TEST(EditorHelp, TheHelpFileLiesBesideTheModule) {
  // The module's name after the last backslash is replaced by the given name.
  EXPECT_EQ(BesideModule("C:\\Plug-ins\\Velmora\\tavelin.dll", kHelpFileName),
            "C:\\Plug-ins\\Velmora\\duo.HLP");
  // After a drive with no backslash, the name follows the colon.
  EXPECT_EQ(BesideModule("C:tavelin.dll", kHelpFileName), "C:duo.HLP");
  // A bare module name with no folder gives back the name alone.
  EXPECT_EQ(BesideModule("tavelin.dll", "Presets\\"), "Presets\\");
}

// Fills the areas in order, so later rects paint over earlier ones.
EditorSurface Paint(std::int32_t width, std::int32_t height,
                    const std::vector<std::pair<Rect, Colour>>& areas) {
  EditorSurface s(width, height);
  for (const auto& [rect, colour] : areas) FillRect(s, rect, colour);
  return s;
}

TEST(ColourQuantiser, FewColoursComeBackExactly) {
  const EditorSurface s =
      Paint(10, 10, {{{0, 0, 10, 10}, {10, 20, 30, 255}}, {{0, 0, 5, 5}, {200, 100, 0, 255}}});
  std::vector<PaletteColour> colours = QuantiseColours(s);
  ASSERT_EQ(colours.size(), 2u);
  // PaletteColour holds the channels in the reverse order of Colour, so {10, 20, 30} comes back as
  // {30, 20, 10}.
  EXPECT_NE(std::find(colours.begin(), colours.end(), PaletteColour{30, 20, 10}), colours.end());
  EXPECT_NE(std::find(colours.begin(), colours.end(), PaletteColour{0, 100, 200}), colours.end());
}

TEST(ColourQuantiser, MergedColoursAreTheMeanOfTheirPixels) {
  // 235 colours far apart, and a pair that differ in the lowest bit of blue
  // (four black pixels and one of blue 1): 237 colours in all.
  EditorSurface s(240, 1);
  // Colour i has second component 100 + 2 * (i / 128) and third component 2 * (i % 128). Pixel
  // 127, for example, is {200, 100, 254}.
  for (std::int32_t i = 0; i < 235; ++i) {
    FillRect(s, {i, 0, 1, 1},
             {200, static_cast<std::uint8_t>(100 + 2 * (i / 128)),
              static_cast<std::uint8_t>(2 * (i % 128)), 255});
  }
  // Pixels 235 to 239 hold four blacks and one {1, 0, 0}.
  FillRect(s, {235, 0, 3, 1}, {0, 0, 0, 255});
  FillRect(s, {238, 0, 1, 1}, {1, 0, 0, 255});
  FillRect(s, {239, 0, 1, 1}, {0, 0, 0, 255});
  const std::vector<PaletteColour> colours = QuantiseColours(s);
  // Of 237 distinct colours, 236 come back, so the close pair is the only merge.
  ASSERT_EQ(colours.size(), 236u);
  // (0 + 0 + 0 + 0 + 1) / 5 rounds to 0.
  EXPECT_NE(std::find(colours.begin(), colours.end(), PaletteColour{0, 0, 0}), colours.end());
  EXPECT_EQ(std::find(colours.begin(), colours.end(), PaletteColour{0, 0, 1}), colours.end());
  // Pixel 127, far from the others, stays exact: {254, 100, 200} in palette order.
  EXPECT_NE(std::find(colours.begin(), colours.end(), PaletteColour{2 * 127, 100, 200}),
            colours.end());
}

TEST(ColourQuantiser, ManyColoursStayWithinTheLimitAndTheirRange) {
  EditorSurface s(256, 64);
  // Green runs up to 4 * 63 = 252, and the other two channels spread widely, which gives far more
  // colours than a palette holds.
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 256; ++x)
      FillRect(s, {x, y, 1, 1},
               {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(4 * y),
                static_cast<std::uint8_t>((x * 7 + y * 13) % 256), 255});
  const std::vector<PaletteColour> colours = QuantiseColours(s);
  EXPECT_LE(colours.size(), kPaletteColours);
  EXPECT_GT(colours.size(), 100u);
  // Merged colours are means of their pixels, so green never exceeds the input's 252.
  for (const PaletteColour& c : colours) EXPECT_LE(c.green, 252);
  // A limit of 8 passed directly is also kept.
  const std::size_t few = QuantiseColours(s, 8).size();
  EXPECT_GT(few, 0u);
  EXPECT_LE(few, 8u);
  // An empty surface gives an empty palette.
  EXPECT_EQ(QuantiseColours(EditorSurface(0, 0)).size(), 0u);
}

}  // namespace
}  // namespace velmora::editor
