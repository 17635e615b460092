/*
 * Exports the library's symbols when building it and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(CHART_LIBRARY)
#define CHART_EXPORT Q_DECL_EXPORT
#else
#define CHART_EXPORT Q_DECL_IMPORT
#endif
