// The plug-in library's entry: loading and unloading do no work of their own; the one
// export hands out a new adjustment window per call.

#include "module/combi/CombiAdjust.h"
#include "platform/ui/Application.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT QWidget *QX_STDCALL
FormCombiAdjust(const char16_t * /*host text*/, std::int32_t /*host value*/, std::int32_t *result)
{
    if (result)
        *result = 0;
    return new duredoz::TCombiAdjustForm(plat::Application::instance());
}

// Checks the export against the type the hosts call it through.
static_assert(std::is_same_v<decltype(&FormCombiAdjust), FormCombiAdjustProc>);
