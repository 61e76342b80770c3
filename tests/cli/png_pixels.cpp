// Reads a PNG file back with Cairo for the command's tests: prints its
// width and height on the first line, then one line a row, each pixel as
// six hex digits RRGGBB.  Exits 1 when the file is no PNG Cairo reads.
#include <cairo.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_pixels FILE\n");
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create_from_png(argv[1]);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "png_pixels: %s: %s\n", argv[1],
                     cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return 1;
    }
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    std::printf("%d %d\n", width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            // Cairo's pixels are native-endian 0xAARRGGBB; an opaque file's
            // alpha is 0xFF, and RGB24 leaves it undefined.
            std::uint32_t p = row[x];
            if (format == CAIRO_FORMAT_ARGB32 && (p >> 24) != 0xFF) {
                std::fprintf(stderr, "png_pixels: pixel %d,%d is not opaque\n", x, y);
                cairo_surface_destroy(surface);
                return 1;
            }
            std::printf("%06X", static_cast<unsigned>(p & 0xFFFFFF));
        }
        std::printf("\n");
    }
    cairo_surface_destroy(surface);
    return 0;
}
