// Mirellon's resource numbers besides its bitmaps (mirellon_art.rc), shared
// by the resource script and the page.
#pragma once

#define MIRELLON_PAGE_DIALOG 101
#define MIRELLON_TITLE_STRING 1
#define MIRELLON_ENTRY_POPUP 135
#define MIRELLON_SAVE_DIALOG 140
#define MIRELLON_LOAD_DIALOG 141
#define MIRELLON_ABOUT_BOX 150
