// A memory DC with a 32-bit bitmap of its own, for the drawing tests of
// both platforms: the host library's CDC over the platform's GDI, pixels
// read and written through GetPixel and SetPixel as COLORREFs.
#ifndef TOOLBELT_TESTS_SUPPORT_GDI_CANVAS_H
#define TOOLBELT_TESTS_SUPPORT_GDI_CANVAS_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "afxwin.h"

namespace toolbelt_test {

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap_ != nullptr) previous_bitmap_ = ::SelectObject(dc.m_hDC, bitmap_);
    }
    ~Canvas() {
        if (previous_bitmap_ != nullptr) ::SelectObject(dc.m_hDC, previous_bitmap_);
        if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const {
        return dc.m_hDC != nullptr && bitmap_ != nullptr && previous_bitmap_ != nullptr;
    }
    int width() const { return width_; }
    int height() const { return height_; }

    // A colour of its own for every pixel, none of them a colour a test
    // draws in (their high bits are 0x40 or more in blue).
    static COLORREF Pattern(int x, int y) {
        return RGB((x * 7 + y * 3) & 0xFF, (x * 5 + y * 11) & 0xFF, 0x40 | ((x + y) & 0x3F));
    }
    void FillPattern() {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) dc.SetPixel(x, y, Pattern(x, y));
    }
    void Fill(COLORREF color) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) dc.SetPixel(x, y, color);
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }

    CDC dc;

private:
    int width_;
    int height_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_bitmap_ = nullptr;
};

inline std::string ColorText(COLORREF color) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(color));
    return text;
}

}  // namespace toolbelt_test

#endif
