/*
 * Exports public symbols when building the library and imports them otherwise; elsewhere they get
 * default visibility.
 */
#pragma once

#if defined(_WIN32)
#if defined(IIR_LIBRARY)
#define IIR_EXPORT __declspec(dllexport)
#else
#define IIR_EXPORT __declspec(dllimport)
#endif
#else
#define IIR_EXPORT __attribute__((visibility("default")))
#endif
