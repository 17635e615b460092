/*
 * Exports the library's symbols when it is built and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(SERIAL_PORTS_LIBRARY)
#define SERIAL_PORTS_EXPORT Q_DECL_EXPORT
#else
#define SERIAL_PORTS_EXPORT Q_DECL_IMPORT
#endif
