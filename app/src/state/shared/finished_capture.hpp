// A finished capture on its way from the capture worker through the shell's thumbnail to the
// Preview window: the file, the picture they show, and where on the screen it was taken. Plain
// data, any thread.
#pragma once

#include <filesystem>

#include "base/geometry.hpp"
#include "base/picture.hpp"

namespace tavrin {

struct FinishedCapture {
    std::filesystem::path path;  // the capture file; empty: there is none to open
    Picture picture;             // the screenshot, or a recording's first frame or its placeholder
    PixelRect area;              // virtual-screen pixels; picks the monitor
    bool is_video = false;
};

}  // namespace tavrin
