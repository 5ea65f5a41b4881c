// Swirlen's resource numbers besides its bitmaps (swirlen_art.rc, by name),
// shared by the resource script and the page.
#pragma once

#define SWIRLEN_PAGE_DIALOG 101
#define SWIRLEN_TITLE_STRING 1
#define SWIRLEN_ENTRY_POPUP 135
#define SWIRLEN_SAVE_DIALOG 140
#define SWIRLEN_LOAD_DIALOG 141
#define SWIRLEN_ABOUT_BOX 150
