#if !__has_include("core/device.h") || !__has_include("math/fft.h") || !__has_include("hw/adc.h") \
    || !__has_include("script/engine.h") || !__has_include("gui/gui_export.h") || !__has_include("chart/widget.h")
#error "the views do not see their own layers"
#endif
#if __has_include("app/main_window.h")
#error "the views see the program above them"
#endif
