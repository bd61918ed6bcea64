#include "hostlibs/qxfa/BusinessService.h"

#include <atomic>

namespace qxfa {

namespace {
// The one service of the process. Installation happens at start-up and in tests, while
// calls come from the user-interface thread; an atomic keeps a late install well-defined.
std::atomic<BusinessService *> g_service{nullptr};
} // namespace

BusinessService *installBusinessService(BusinessService *service)
{
    return g_service.exchange(service);
}

BusinessService *installedBusinessService()
{
    return g_service.load();
}

} // namespace qxfa
