/*
 * Marks VARN_GUI_EXPORT symbols as exported when the gui library itself is being built
 * (VARN_GUI_LIBRARY defined) and as imported everywhere else.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VARN_GUI_LIBRARY)
#define VARN_GUI_EXPORT Q_DECL_EXPORT
#else
#define VARN_GUI_EXPORT Q_DECL_IMPORT
#endif
