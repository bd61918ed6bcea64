/*
 * Exports marked classes while the services library builds, imports them elsewhere.
 */
#pragma once
#include <QtCore/qglobal.h>

#if defined(FUNDHOST_SERVICES_LIBRARY)
#define FUNDHOST_EXPORT Q_DECL_EXPORT
#else
#define FUNDHOST_EXPORT Q_DECL_IMPORT
#endif
