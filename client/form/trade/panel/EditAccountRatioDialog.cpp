/*
 * Reads a ratio from the line edit, has it stored and only then puts it into the live account
 * record. A click runs confirm, which checks the text and sends a changed copy of the account to
 * the save function; the answer comes back to answered, which updates the record, emits the ratio
 * signal and closes the dialog, or shows the refusal and stays open. The member `ratio` carries
 * the value from one step to the other.
 */
#include "form/trade/panel/EditAccountRatioDialog.h"

#include "db/StoreRefusal.h"
#include "manager/trade/TradeAccountInfoManager.h"

#include "ui_EditAccountRatioDialog.h"

#include <QPointer>

#include <cmath>

EditAccountRatioDialog::EditAccountRatioDialog(TraderDataManager::TraderData *account, QWidget *parent, Save save,
                                               TraderDataManager *traders)
    : QDialog(parent)
    , ui(std::make_unique<Ui::EditAccountRatioDialogClass>())
{
    ui->setupUi(this);
    if (!save) {
        save = [](const AccountModel &model, unsigned fields, TradePanelServices::StoreAnswer answer) {
            TradeAccountInfoManager::instance()->updateAccountInfo(
                model, fields, [answer](bool stored, const QString &words, qint64) { answer(stored, words); });
        };
    }
    if (!traders)
        traders = TraderDataManager::instance();
    connect(ui->pushButton, &QPushButton::clicked, this,
            [this, account, save, traders] { confirm(account, save, traders); });
    // Opened from a right click, the dialog says whose ratio it changes: the
    // click may not have landed on the row the trader meant.
    ui->labelAccount->setText(tr("账户：%1").arg(account->account.accountName));
    ui->lEditRatio->setText(QString::number(account->account.ratio, 'g', 6));
}

EditAccountRatioDialog::~EditAccountRatioDialog() = default;

std::optional<double> EditAccountRatioDialog::parseRatio(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0 || value > kMaxRatio)
        return std::nullopt;
    return value;
}

void EditAccountRatioDialog::confirm(TraderDataManager::TraderData *account, const Save &save,
                                     TraderDataManager *traders)
{
    const auto parsed = parseRatio(ui->lEditRatio->text());
    if (!parsed) {
        ui->label_2->setText(tr("倍率须为大于0且不超过%1的数字").arg(kMaxRatio));
        return;
    }
    ratio = *parsed;
    AccountModel model = account->account;
    model.ratio = ratio;
    // One save at a time: a second click would overwrite `ratio` before the first answer uses it.
    ui->pushButton->setEnabled(false);
    ui->label_2->setText(tr("正在保存..."));
    // The answer may come after the dialog is gone, so the callback holds a guarded pointer and
    // the account's id, not the record.
    QPointer<EditAccountRatioDialog> self(this);
    const QString tradeId = account->tradeId;
    save(model, TradeAccountInfoManager::Ratio, [self, tradeId, traders](bool stored, const QString &words) {
        if (self)
            self->answered(tradeId, stored, words, traders);
    });
}

void EditAccountRatioDialog::answered(const QString &tradeId, bool stored, const QString &words,
                                      TraderDataManager *traders)
{
    ui->pushButton->setEnabled(true);
    ui->label_2->clear();
    // The record is looked up again: the account may have gone meanwhile.
    TraderDataManager::TraderData *account = traders->getAccount(tradeId);
    if (!stored || !account) {
        ui->label_2->setText(StoreRefusal::shown(
            tr("修改账号倍率失败") + (account ? account->account.accountName : QString()), words));
        return;
    }
    account->account.ratio = ratio;
    // Emitted after the record is changed, so that a listener reading it finds the new ratio.
    emit traders->tradeRatioChanged();
    accept();
}
