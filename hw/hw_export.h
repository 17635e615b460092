/*
 * Exports the library's symbols while it is built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VARN_HW_LIBRARY)
#define VARN_HW_EXPORT Q_DECL_EXPORT
#else
#define VARN_HW_EXPORT Q_DECL_IMPORT
#endif
