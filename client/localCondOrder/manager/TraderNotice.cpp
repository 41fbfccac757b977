/*
 * Passes one text to the file log, the log view and, by signal, a titled notice.
 */
#include "localCondOrder/manager/TraderNotice.h"
#include "util/LogManager.h"
#include "util/PopupManage.h"

#include <easylogging++.h>

void TraderNotice::tell(const QString &title, LogDataLevel level, const QString &text)
{
    // Any other level is filed as INFO.
    if (level == LogLevelError)
        LOG(ERROR) << text;
    else
        LOG(INFO) << text;
    LogManager::instance()->addLog(level, text);
    emit PopupManage::instance()->ShowInfomation(title, text);
}
