// Writes what the X server's screen shows as a binary PPM file:
// xcb_grab <file>, the display from DISPLAY. The whole root window, so
// every window on the screen is in the picture as the server composed it.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xcb_grab <file.ppm>\n");
        return 2;
    }
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    const int w = screen->width_in_pixels;
    const int h = screen->height_in_pixels;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, w, h, ~0u), nullptr);
    if (!image || screen->root_depth != 24) {
        std::fprintf(stderr, "cannot read the screen (depth %d)\n", int(screen->root_depth));
        return 1;
    }
    const unsigned char* pixels = xcb_get_image_data(image);
    const int stride = xcb_get_image_data_length(image) / h;
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 32 bits per pixel, blue first.
            const unsigned char* p = pixels + y * stride + x * 4;
            unsigned char* q = rgb.data() + (size_t(y) * w + x) * 3;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    std::fwrite(rgb.data(), 1, rgb.size(), out);
    std::fclose(out);
    std::free(image);
    xcb_disconnect(c);
    return 0;
}
