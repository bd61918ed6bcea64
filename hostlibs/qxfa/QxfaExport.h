#pragma once
// Symbols of the gateway are exported on purpose, so that plug-ins built with hidden
// visibility still import them.

#include <QtCore/qglobal.h>

#define QXFA_EXPORT Q_DECL_EXPORT

// The standard Windows calling convention on 32-bit x86, where the host's procedures use
// it; every other platform has a single convention and the macro is empty.
#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER)
#    define QX_STDCALL __stdcall
#  else
#    define QX_STDCALL __attribute__((stdcall))
#  endif
#else
#  define QX_STDCALL
#endif
