/*
 * Exports the math classes when building the library and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VARN_MATH_LIBRARY)
#define VARN_MATH_EXPORT Q_DECL_EXPORT
#else
#define VARN_MATH_EXPORT Q_DECL_IMPORT
#endif
