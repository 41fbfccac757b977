/*
 * Builds one sentence from the account names and sends it to the log and, if wanted, to a caller's
 * box.
 */
#include "form/trade/ZeroShareNotice.h"

#include "util/LogManager.h"

#include <QCoreApplication>

QString ZeroShareNotice::title()
{
    return QCoreApplication::translate("ZeroShareNotice", "提示");
}

QString ZeroShareNotice::text(const QStringList &accountNames)
{
    return QCoreApplication::translate("ZeroShareNotice", "账户%1按比例计算的委托数量为0手，未下单")
        .arg(accountNames.join(QStringLiteral("、")));
}

void ZeroShareNotice::report(const QStringList &accountNames, bool listedInConfirmation, const Show &show)
{
    if (accountNames.isEmpty())
        return;
    // Logged before the test, so a suppressed box still leaves a line.
    LogManager::instance()->addLog(2, text(accountNames));
    if (!listedInConfirmation && show)
        show(title(), text(accountNames));
}
