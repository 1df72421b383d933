/*
 * Hands out one shared instance, built on the first call.
 */
#include "capture/PermissionManager.h"

namespace karvo {

PermissionManager& PermissionManager::shared() {
    static PermissionManager manager;
    return manager;
}

} // namespace karvo
