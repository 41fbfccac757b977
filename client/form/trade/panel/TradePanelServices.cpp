/*
 * Completes a TradePanelServices set: an entry the caller filled stays, and an empty one gets a
 * default built on the client's singletons, a Qt box or a plain fallback. The set comes in and
 * goes out by value, so the caller's own copy is untouched. The trader data and engine pointers
 * are fetched at once, while the lambdas look up their singleton on each call. The dialog entries
 * and the two time limits pass through as given, so a dialog that was not installed is still empty
 * afterwards and has to be tested before it is called.
 */
#include "form/trade/panel/TradePanelServices.h"

#include "coreWidgets/MessageBoxUtil.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "message/market/HttpCommUtil.h"
#include "util/LogManager.h"

#include <QDesktopServices>
#include <QPushButton>

namespace {

// The buttons carry their own texts and roles, so the answer is read by comparing the clicked
// button with yes rather than from the return value of exec(). Escape or closing the box counts as
// the button with the reject role and gives false.
bool askWithButtons(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QObject::tr("确定"), QMessageBox::AcceptRole);
    box.addButton(QObject::tr("取消"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

TradePanelServices TradePanelServices::withDefaults(TradePanelServices s)
{
    if (!s.traderData)
        s.traderData = TraderDataManager::instance();
    if (!s.engine)
        s.engine = LOCTradeProcessManager::instance();
    if (!s.quote)
        s.quote = [](const QString &id) { return MarketManager::instance()->getInstrumentQuoteSnapshot(id); };
    if (!s.reference) {
        s.reference = [](const QString &id) -> std::optional<PositionTableBuilder::Reference> {
            bool found = false;
            const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(id, &found);
            if (!found)
                return std::nullopt;
            return PositionTableBuilder::Reference{instrument,
                                                   MarketProductManager::instance()->getProductModel(instrument, nullptr)};
        };
    }
    if (!s.combinations) {
        s.combinations = [] {
            return MarketCombinationManager::instance()->combinations();
        };
    }
    if (!s.addLog)
        s.addLog = [](int level, const QString &text) { LogManager::instance()->addLog(level, text); };
    if (!s.ask)
        s.ask = askWithButtons;
    if (!s.message) {
        s.message = [](QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) {
            MessageBoxUtil::showMessageBox(icon, title, text, parent);
        };
    }
    if (!s.askYesNo) {
        s.askYesNo = [](QWidget *parent, const QString &title, const QString &text, const QString &informativeText) {
            QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent,
                            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
            // The text naming what is to be deleted stands under the question. Only Yes gives
            // true; Escape counts as No.
            box.setInformativeText(informativeText);
            return box.exec() == QMessageBox::Yes;
        };
    }
    if (!s.grids)
        s.grids = [] { return LocalGridCondManager::instance()->gridConds(); };
    if (!s.stopGrid)
        s.stopGrid = [](qint64 id) { return LocalGridCondManager::instance()->StopGridCondWithItsOrders(id); };
    if (!s.clock)
        s.clock = [] { return QDateTime::currentDateTime(); };
    // There is no singleton behind this default: a panel that was given no check behaves as if
    // nobody were logged in.
    if (!s.userLoggedIn)
        s.userLoggedIn = [] { return false; };
    if (!s.saveAccount) {
        // The callback holds its own copy of answer, because the store replies after this call has
        // returned. The third value of the store's reply is dropped, as StoreAnswer has no place
        // for it.
        s.saveAccount = [](const AccountModel &a, unsigned fields, StoreAnswer answer) {
            TradeAccountInfoManager::instance()->updateAccountInfo(
                a, fields, [answer](bool stored, const QString &words, qint64) { answer(stored, words); });
        };
    }
    if (!s.deleteStoredAccount) {
        s.deleteStoredAccount = [](qint64 id, StoreAnswer answer) {
            TradeAccountInfoManager::instance()->deleteAccountInfo(
                id, [answer](bool stored, const QString &words, qint64) { answer(stored, words); });
        };
    }
    if (!s.broker)
        s.broker = [](qint64 id) { return TradeBrokerInfoManager::instance()->getBrokerInfo(id); };
    if (!s.reportUrl)
        s.reportUrl = [](const QString &name) { return HttpCommUtil::getAccountReportUrl(name); };
    if (!s.openUrl)
        s.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return s;
}
