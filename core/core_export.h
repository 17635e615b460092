/*
 * Exports the core library's symbols when building it and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VARN_CORE_LIBRARY)
#define VARN_CORE_EXPORT Q_DECL_EXPORT
#else
#define VARN_CORE_EXPORT Q_DECL_IMPORT
#endif
