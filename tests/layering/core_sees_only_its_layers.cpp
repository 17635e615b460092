#if !__has_include("core/device.h")
#error "the core does not see its own headers"
#endif
#if __has_include("math/fft.h") || __has_include("hw/adc.h") || __has_include("gui/gui_export.h") \
    || __has_include("chart/widget.h") || __has_include("iir/filter.h")
#error "the core sees a layer above it"
#endif
