/*
 * Marks the script library's symbols as exported while that library is built and as imported
 * everywhere else.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VARN_SCRIPT_LIBRARY)
#define VARN_SCRIPT_EXPORT Q_DECL_EXPORT
#else
#define VARN_SCRIPT_EXPORT Q_DECL_IMPORT
#endif
