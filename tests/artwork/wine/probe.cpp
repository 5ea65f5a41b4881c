// Lists the bitmap resources this program carries as the platform's own
// loader reads them, one line each: the name or number, the width, height
// and depth of the DIB section LoadImageA makes of it, and whether
// LoadBitmapA (the way the pages load their bitmaps) finds it too.
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK ListOne(HMODULE module, LPCSTR, LPSTR name, LONG_PTR)
{
    char key[64];
    if (IS_INTRESOURCE(name))
        std::snprintf(key, sizeof key, "%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
    else
        std::snprintf(key, sizeof key, "%s", name);

    HANDLE image = LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    DIBSECTION dib{};
    const bool read = image && GetObjectA(image, sizeof dib, &dib) == sizeof dib;
    HBITMAP plain = LoadBitmapA(module, name);
    std::printf("%s %ld %ld %u %d\n", key, read ? dib.dsBm.bmWidth : -1L, read ? dib.dsBm.bmHeight : -1L,
                read ? static_cast<unsigned>(dib.dsBm.bmBitsPixel) : 0u, plain ? 1 : 0);
    if (plain)
        DeleteObject(plain);
    if (image)
        DeleteObject(image);
    return TRUE;
}

}  // namespace

int main()
{
    if (!EnumResourceNamesA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2), ListOne, 0)) {
        std::printf("no bitmap resources\n");
        return 1;
    }
    return 0;
}
