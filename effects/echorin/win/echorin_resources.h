// Echorin's resource numbers besides its bitmaps (echorin_art.rc), shared by
// the resource script and the page.
#pragma once

#define ECHORIN_PAGE_DIALOG 101
#define ECHORIN_TITLE_STRING 1
#define ECHORIN_ENTRY_POPUP 135
#define ECHORIN_SAVE_DIALOG 140
#define ECHORIN_LOAD_DIALOG 141
#define ECHORIN_ABOUT_BOX 150
