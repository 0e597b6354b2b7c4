// The one translation unit that holds the stb image decoder (BMP, the icons) and resizer.
// File names given to stb are UTF-8 on Windows too.
#define STBI_WINDOWS_UTF8
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION

#if defined(__GNUC__)
#pragma GCC diagnostic push
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"  // the list below is gcc's
#endif
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Its own macros end with it, as every file's do; the headers' stay, so it builds out of the unity batches.
#undef STB_IMAGE_RESIZE_IMPLEMENTATION
#undef STB_IMAGE_IMPLEMENTATION
#undef STBI_WINDOWS_UTF8
