#pragma once
// Exported on purpose, so that plug-ins built with hidden visibility still import them.

#include <QtCore/qglobal.h>

#define QXLIB_EXPORT Q_DECL_EXPORT
