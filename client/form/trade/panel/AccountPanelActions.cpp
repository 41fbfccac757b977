/*
 * Carries out the commands of the account rows: starting and stopping, settlement confirmation,
 * reports, and adding, changing or deleting an account. Commands on the selected account fetch its
 * record through the row callbacks, check its status where that matters, and go on to a dialog,
 * the trade engine or the store. Later answers of the engine and the store reach this object
 * through a guarded pointer and find the account again by its trade id, because either may be gone
 * by then. A timer adds two starts a day, which pass over accounts whose last login error
 * concerned credentials.
 */
#include "form/trade/panel/AccountPanelActions.h"

#include "db/StoreRefusal.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandUnitBase.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/PooledTask.h"
#include "util/PostedCalls.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <easylogging++.h>

// The parent doubles as the owner of this object and as the window that messages and dialogs
// appear over. The timer is only prepared here; no timed start happens until startTimer is called.
AccountPanelActions::AccountPanelActions(QWidget *parent, const TradePanelServices &services, Rows rows)
    : QObject(parent)
    , m_panel(parent)
    , m_services(services)
    , m_rows(std::move(rows))
    , m_calls(new PostedCalls(this))
{
    connect(m_services.engine, &LOCTradeProcessManager::signalLOCLoginErrorId, this,
            &AccountPanelActions::loginErrorReported);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &AccountPanelActions::timedStart);
}

// A second call while the timer runs changes nothing, so the running interval is not restarted.
// The interval is nominally one second short of the minute that timedStart looks for.
void AccountPanelActions::startTimer()
{
    if (!m_timer->isActive())
        m_timer->start(59000);
}

// Keeps one error per trade id, the latest replacing the one before. startAccounts reads it for
// timed starts; an account without an entry reads as 0, which is no credential error.
void AccountPanelActions::loginErrorReported(QString tradeId, int errorId)
{
    m_lastLoginError.insert(tradeId, errorId);
}

// Decides which remembered errors keep an account out of a timed start; a start by hand does not
// ask.
bool AccountPanelActions::isCredentialError(int errorId)
{
    // 3: the broker refused the user or password; 63: the terminal's
    // authentication code.
    return errorId == 3 || errorId == 63;
}

// The states in which an account may be started, modified or deleted. A status outside these four
// is refused, so a newly added status counts as not changeable until it is listed here.
bool AccountPanelActions::changeable(TraderStatus status)
{
    return status == TraderStatus_NotConnected || status == TraderStatus_LoginFailed
        || status == TraderStatus_Disconnected || status == TraderStatus_ConnectError;
}

// The flag is 1 only for a listed broker on the "outersim" tab; an unknown broker gives 0. It is
// set again at each start, so a change of broker in between is picked up.
void AccountPanelActions::markOuter(TraderData *account)
{
    const BrokerModel broker = m_services.broker(account->account.brokerId);
    account->outer = broker.id > 0 && broker.brokerTab == "outersim" ? 1 : 0;
}

// Turns the engine's answer into at most one message. A null command means the request itself
// failed; an empty failure list stays silent. If accounts A and B fail on a start with outcome 2,
// the text is "启动失败：全部账户失败" with "A,B" on the next line; another outcome says "部分账户失败".
void AccountPanelActions::reportStartStop(LOCTradeCommandBase *command, bool start)
{
    if (!command) {
        m_services.message(m_panel, QMessageBox::Critical, tr("错误"), start ? tr("启动请求失败") : tr("停止请求失败"));
        return;
    }
    // The cast is unchecked: only commands derived from LOCTradeCommandUnitBase may be handed in
    // here.
    const auto *unit = static_cast<LOCTradeCommandUnitBase *>(command);
    if (unit->failedAccounts.isEmpty())
        return;
    QStringList names;
    for (const AccountModel &account : unit->failedAccounts)
        names.append(account.accountName);
    const QString which = unit->outcome == 2 ? tr("全部账户失败") : tr("部分账户失败");
    m_services.message(m_panel, QMessageBox::Critical, tr("错误"),
                       (start ? tr("启动失败：") : tr("停止失败：")) + which + "\n" + names.join(","));
}

// Accounts that are not changeable are passed over without a message, so one call can cover all
// rows whatever their states. The engine gets copies of the account models, and no request is sent
// when none is left.
void AccountPanelActions::startAccounts(const QList<TraderData *> &accounts, bool timed)
{
    QList<AccountModel> models;
    for (TraderData *account : accounts) {
        if (!changeable(account->status))
            continue;
        if (timed && isCredentialError(m_lastLoginError.value(account->tradeId))) {
            const QString text = tr("账户%1上次登录因密码或认证码错误失败，定时启动跳过该账户")
                                     .arg(account->account.accountName);
            m_services.addLog(2, text);
            LOG(INFO) << text;
            continue;
        }
        markOuter(account);
        models.append(account->account);
    }
    if (models.isEmpty())
        return;
    // The answer may come after this object is gone; the guarded pointer is null then and the
    // callback does nothing.
    QPointer<AccountPanelActions> self(this);
    m_services.engine->startTrading(models, [self](LOCTradeCommandBase *command) {
        if (self)
            self->reportStartStop(command, true);
    });
}

void AccountPanelActions::startAccount()
{
    TraderData *account = m_rows.selected();
    if (!account)
        return;
    // startAccounts would drop this account silently, so the refusal is told to the user here
    // first.
    if (!changeable(account->status)) {
        m_services.message(m_panel, QMessageBox::Critical, tr("错误"), tr("启动失败:\n当前状态不允许启动"));
        return;
    }
    startAccounts({account}, false);
}

void AccountPanelActions::startAllAccounts()
{
    startAccounts(m_rows.all(), false);
}

// Acts only within the minutes 08:55 and 20:55: a tick at 08:54:50 does nothing, one at 08:55:49
// starts. Should two ticks fall in the same minute, the second asks only for accounts that are
// still changeable.
void AccountPanelActions::timedStart()
{
    if (!m_services.userLoggedIn())
        return;
    const QTime now = m_services.clock().time();
    if ((now.hour() == 8 || now.hour() == 20) && now.minute() == 55)
        startAccounts(m_rows.all(), true);
}

// The refused states are not simply those of changeable: Confirming and Disconnecting are refused
// here and for a start as well, so such an account has to reach another state first.
void AccountPanelActions::stopAccount()
{
    TraderData *account = m_rows.selected();
    if (!account)
        return;
    const TraderStatus s = account->status;
    if (s == TraderStatus_NotConnected || s == TraderStatus_Confirming || s == TraderStatus_LoginFailed
        || s == TraderStatus_Disconnecting || s == TraderStatus_Disconnected || s == TraderStatus_ConnectError) {
        m_services.message(m_panel, QMessageBox::Critical, tr("错误"), tr("停止失败：\n当前状态不允许停止"));
        return;
    }
    QPointer<AccountPanelActions> self(this);
    m_services.engine->stopTrading({account->account}, [self](LOCTradeCommandBase *command) {
        if (self)
            self->reportStartStop(command, false);
    });
}

void AccountPanelActions::confirmSettlement()
{
    confirmSettlementOf(m_rows.selected());
}

// The dialog's answer has three forms: no value means cancelled and nothing is sent, false
// confirms this once, and true also stores the current month in the account after the engine has
// confirmed.
void AccountPanelActions::confirmSettlementOf(TraderData *account)
{
    if (!account)
        return;
    if (!m_services.confirmSettlementDialog) {
        LOG(ERROR) << "核算单确认对话框未安装";
        return;
    }
    const std::optional<bool> noConfirmThisMonth = m_services.confirmSettlementDialog(m_panel, account->settlementInfo);
    if (!noConfirmThisMonth)
        return;
    QPointer<AccountPanelActions> self(this);
    // Copied because the record may be deleted before the engine answers; the callback looks it up
    // again by trade id and stops if it is gone.
    const QString tradeId = account->tradeId;
    const QString name = account->account.accountName;
    const bool remember = *noConfirmThisMonth;
    m_services.engine->settlementInfoConfirm(tradeId, [self, tradeId, name, remember](LOCTradeCommandBase *command) {
        if (!self)
            return;
        if (!command || command->result != 0) {
            self->m_services.message(self->m_panel, QMessageBox::Critical, tr("错误"), tr("%1确认核算单失败！").arg(name));
            return;
        }
        if (!remember)
            return;
        TraderData *record = self->m_services.traderData->getAccount(tradeId);
        if (!record)
            return;
        // The month is written as a four-digit year and a two-digit month, without a separator.
        record->account.memo = self->m_services.clock().toString("yyyyMM");
        self->m_services.saveAccount(
            record->account, TradeAccountInfoManager::SettlementMonth, [self, name](bool stored, const QString &words) {
                if (self && !stored)
                    self->m_services.message(self->m_panel, QMessageBox::Critical, tr("错误"),
                                             StoreRefusal::shown(tr("%1保存核算单时间失败！").arg(name), words));
            });
    });
}

void AccountPanelActions::batchConfirmSettlement()
{
    if (m_services.batchConfirmDialog)
        m_services.batchConfirmDialog(m_panel);
    else
        LOG(ERROR) << "批量确认核算对话框未安装";
}

void AccountPanelActions::querySettlementHistory()
{
    TraderData *account = m_rows.selected();
    if (!account)
        return;
    if (m_services.settlementHistoryDialog)
        m_services.settlementHistoryDialog(m_panel, account->tradeId);
    else
        LOG(ERROR) << "历史结算查询对话框未安装";
}

// account must not be null, as its status is read at once. Only an account in the Normal state
// gets a report from its row.
void AccountPanelActions::showReportOfRow(TraderData *account)
{
    if (account->status != TraderStatus_Normal) {
        m_services.message(m_panel, QMessageBox::Information, tr("分析报告"), tr("账号还未登录"));
        return;
    }
    openReport(account);
}

void AccountPanelActions::showAccountReport()
{
    if (TraderData *account = m_rows.selected())
        openReport(account);
}

// The report address is fetched on a pooled thread so that the GUI does not wait. The service
// function and the account name are copied first, which keeps the worker away from the members and
// from a record that may be deleted meanwhile.
void AccountPanelActions::openReport(TraderData *account)
{
    const std::function<QString(const QString &)> reportUrl = m_services.reportUrl;
    const PostedCalls::Poster toPanel = m_calls->poster();
    const QString accountName = account->account.accountName;
    // `this` is used only by the posted call, which runs while the actions live.
    PooledTask::start([this, reportUrl, toPanel, accountName] {
        const QString address = reportUrl(accountName);
        toPanel([this, address] { reportArrived(address); });
    });
}

// Back on the panel's side. An empty address, an invalid one and one with another scheme, such as
// file, all end in the same message. QUrl gives the scheme in lower case, so comparing with
// lower-case names is enough.
void AccountPanelActions::reportArrived(const QString &address)
{
    const QUrl url(address);
    // Only a web page is opened: the address comes from the report service.
    if (address.isEmpty() || !url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        m_services.message(m_panel, QMessageBox::Information, tr("分析报告"), tr("未获取到该账户的分析报告"));
        return;
    }
    m_services.openUrl(url);
}

void AccountPanelActions::addAccount()
{
    if (!m_services.addAccountDialog) {
        LOG(ERROR) << "新增账户对话框未安装";
        return;
    }
    // Null means that no account was added, and the rows stay as they are.
    TraderData *added = m_services.addAccountDialog(m_panel);
    if (!added)
        return;
    m_rows.added(added);
    m_services.message(m_panel, QMessageBox::Information, tr("新增账户"), tr("账户新增成功"));
}

// Unlike modifyAccount this does not look at the status, so the ratio can be changed while the
// account is running.
void AccountPanelActions::editRatio()
{
    TraderData *account = m_rows.selected();
    if (!account)
        return;
    if (!m_services.ratioDialog) {
        LOG(ERROR) << "倍率对话框未安装";
        return;
    }
    if (!m_services.ratioDialog(m_panel, account))
        return;
    m_rows.changed();
    m_services.message(m_panel, QMessageBox::Information, tr("修改倍率"), tr("倍率修改成功"));
}

// The status is checked before the dialog opens, so the user does not fill in a form that would be
// refused. The rows are told of a change only when the dialog reports one.
void AccountPanelActions::modifyAccount()
{
    TraderData *account = m_rows.selected();
    if (!account)
        return;
    if (!changeable(account->status)) {
        m_services.message(m_panel, QMessageBox::Critical, tr("错误"), tr("修改失败：\n当前状态不允许修改,请先停止账户"));
        return;
    }
    if (!m_services.modifyAccountDialog) {
        LOG(ERROR) << "修改账户对话框未安装";
        return;
    }
    if (!m_services.modifyAccountDialog(m_panel, account))
        return;
    m_rows.changed();
    m_services.message(m_panel, QMessageBox::Information, tr("修改账户"), tr("账户修改成功"));
}

QString AccountPanelActions::deletionNames(const TraderData *account) const
{
    // Two rows may carry the same number at different brokers: the question
    // names both, as the account dialog asks for them.
    const QString broker = m_services.broker(account->account.brokerId).brokerName;
    // Passing both texts in one arg call fills the places in a single pass, so a "%2" inside an
    // account number is not replaced by the broker's name.
    return tr("资金账号：%1\n交易网关：%2").arg(account->account.accountName, broker.isEmpty() ? tr("未知") : broker);
}

// Deletes in two stages: the stored account first, then, in storedAccountDeleted, the row and the
// record. A refusal by the store therefore leaves the row in place.
void AccountPanelActions::deleteAccount()
{
    TraderData *account = m_rows.selected();
    if (!account)
        return;
    if (!changeable(account->status)) {
        m_services.message(m_panel, QMessageBox::Critical, tr("错误"), tr("删除失败：\n当前状态不允许删除,请先停止账户"));
        return;
    }
    if (!m_services.askYesNo(m_panel, tr("删除"), tr("确定要删除该账户吗?"), deletionNames(account)))
        return;
    // The rows may have changed while the question was open. This compares pointers only and does
    // not read the record, which might already be deleted.
    if (!m_rows.all().contains(account))
        return;
    QPointer<AccountPanelActions> self(this);
    const QString tradeId = account->tradeId;
    m_services.deleteStoredAccount(account->account.id, [self, tradeId](bool stored, const QString &words) {
        if (self)
            self->storedAccountDeleted(tradeId, stored, words);
    });
}

// Second stage of deleteAccount. If the row has vanished by now there is nothing left to remove,
// and it ends without a message.
void AccountPanelActions::storedAccountDeleted(const QString &tradeId, bool stored, const QString &words)
{
    if (!stored) {
        m_services.message(m_panel, QMessageBox::Warning, tr("删除账户"), StoreRefusal::shown(tr("账户数据删除失败"), words));
        return;
    }
    // Looked up again: the rows may have changed while the store worked.
    const QList<TraderData *> rows = m_rows.all();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&tradeId](const TraderData *account) { return account->tradeId == tradeId; });
    if (found == rows.end())
        return;
    TraderData *account = *found;
    // A copy, because the release below frees the record that holds the original while the model
    // is still in use as an argument.
    const AccountModel model = account->account;
    TraderDataManager *traderData = m_services.traderData;
    // The row goes before the record is freed.
    if (!m_rows.removed(account, [traderData, model] { return traderData->deleteAccount(model); })) {
        m_services.message(m_panel, QMessageBox::Information, tr("删除账户"), tr("账户删除失败"));
        return;
    }
    m_services.message(m_panel, QMessageBox::Information, tr("删除账户"), tr("账户删除成功"));
}
