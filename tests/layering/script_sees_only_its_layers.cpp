#if !__has_include("core/device.h") || !__has_include("math/fft.h") || !__has_include("hw/adc.h") \
    || !__has_include("script/engine.h")
#error "the scripting engine does not see its own layers"
#endif
#if __has_include("gui/gui_export.h") || __has_include("chart/widget.h")
#error "the scripting engine sees a layer above it"
#endif
