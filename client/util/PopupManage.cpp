#include "util/PopupManage.h"

#include "util/SingletonHolder.h"

namespace {
// Emitters on any thread find the object made before main, so no thread races
// the first creation.
[[maybe_unused]] PopupManage *const madeBeforeMain = PopupManage::instance();
} // namespace

PopupManage *PopupManage::instance()
{
    return SingletonHolder<PopupManage>::get(ExitOrder::PopupManagePlace);
}
