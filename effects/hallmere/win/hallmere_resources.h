// Hallmere's resource numbers besides its bitmaps (hallmere_art.rc, by
// name), shared by the resource script and the page.
#pragma once

#define HALLMERE_PAGE_DIALOG 101
#define HALLMERE_TITLE_STRING 1
#define HALLMERE_ENTRY_POPUP 135
#define HALLMERE_SAVE_DIALOG 140
#define HALLMERE_LOAD_DIALOG 141
#define HALLMERE_ABOUT_BOX 150
