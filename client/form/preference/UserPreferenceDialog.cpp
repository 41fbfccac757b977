/*
 * Copies the risk manager's fields into the form and, on confirm, back again before asking the
 * manager to save them. The small show and read helpers pair up per kind of field and settle how
 * empty text and unknown codes are treated. A save is asynchronous: storeRiskSetting() disables
 * the confirm button and saved() enables it again when the answer arrives. One notice label serves
 * for the refusal, the progress text and the failure message.
 */
#include "form/preference/UserPreferenceDialog.h"

#include "db/StoreRefusal.h"
#include "manager/trade/RiskSettingManager.h"

#include "ui_UserPreferenceDialog.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpressionValidator>

namespace {
// A count limit: shown only when it limits something.
void showLimit(QLineEdit *field, int limit)
{
    // Zero and negative limits both show as an empty field, which readLimit() turns back into 0.
    field->setText(limit > 0 ? QString::number(limit) : QString());
}

void showInterval(QLineEdit *field, int interval)
{
    // Unlike a count limit, an interval of 0 is shown as a figure; a negative one leaves the field
    // empty.
    field->setText(interval >= 0 ? QString::number(interval) : QString());
}

int readLimit(const QLineEdit *field)
{
    // toInt() gives 0 for text that is no number, so an empty field ends up as no limit.
    const int value = field->text().toInt();
    return value > 0 ? value : 0;
}

// An empty or unreadable field gives 0.
int readInterval(const QLineEdit *field)
{
    return field->text().toInt();
}

// The item whose position is the code; none for an unknown code.
void showAction(QComboBox *box, int action)
{
    box->setCurrentIndex(action >= 0 && action < box->count() ? action : -1);
}

int readAction(const QComboBox *box)
{
    // A box left without a selection, as showAction() does for an unknown code, is read as 0.
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}
} // namespace

UserPreferenceDialog::UserPreferenceDialog(QWidget *parent, RiskSettingManager *risk)
    : QDialog(parent)
    , m_risk(risk ? risk : RiskSettingManager::instance())
    , ui(new Ui::UserPreferenceDialog)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Typing stops at five digits. A shorter number is merely incomplete to the validator, but the
    // confirm button reads the text as it stands, so 12 is stored as 12.
    for (QLineEdit *field : {ui->txtOrderCount, ui->txtTradeCount, ui->txtCancelCount, ui->txtOrderOpenGapThreshold,
                             ui->txtOrderCloseGapThreshold, ui->txtOrderCancelGapThreshold})
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{5}")), this));
    // The items must be added in the order of their codes, because showAction() selects by
    // position while readAction() returns the item data.
    for (QComboBox *box : {ui->cboOrderCountWarning, ui->cboTradeCountWarning, ui->cboCancelCountWarning}) {
        box->addItem(tr("不受影响"), 0);
        box->addItem(tr("禁止报单"), 1);
    }
    // The values shown while the stored ones are not read are the defaults:
    // saved, they would replace what the trader set.
    m_unreadNotice = new QLabel(this);
    m_unreadNotice->setObjectName(QStringLiteral("lblUnread"));
    m_unreadNotice->setWordWrap(true);
    ui->verticalLayout_4->insertWidget(1, m_unreadNotice);
    connect(ui->btnConfirm, &QPushButton::clicked, this, [this] {
        // Asked again at each confirm, since the answer may have changed after the dialog opened;
        // a refusal leaves the manager's fields untouched.
        if (showUnread())
            return;
        storeRiskSetting();
    });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Has to follow the filling of the boxes: showAction() checks the code against the item count
    // and would select nothing in an empty box.
    loadRiskSetting();
    showUnread();
}

bool UserPreferenceDialog::showUnread()
{
    // The refusal text doubles as the flag: when it is empty the notice is hidden, which also
    // removes the message of an earlier failed save.
    const QString refusal = m_risk->saveRefusal();
    m_unreadNotice->setText(refusal);
    m_unreadNotice->setVisible(!refusal.isEmpty());
    return !refusal.isEmpty();
}

UserPreferenceDialog::~UserPreferenceDialog() = default;

void UserPreferenceDialog::loadRiskSetting()
{
    showLimit(ui->txtOrderCount, m_risk->orderCountLimit);
    showAction(ui->cboOrderCountWarning, m_risk->orderCountAction);
    showLimit(ui->txtTradeCount, m_risk->tradeCountLimit);
    showAction(ui->cboTradeCountWarning, m_risk->tradeCountAction);
    showLimit(ui->txtCancelCount, m_risk->cancelCountLimit);
    showAction(ui->cboCancelCountWarning, m_risk->cancelCountAction);
    showInterval(ui->txtOrderOpenGapThreshold, m_risk->openRepeatInterval);
    showInterval(ui->txtOrderCloseGapThreshold, m_risk->closeRepeatInterval);
    showInterval(ui->txtOrderCancelGapThreshold, m_risk->cancelRepeatInterval);
}

void UserPreferenceDialog::storeRiskSetting()
{
    m_risk->orderCountLimit = readLimit(ui->txtOrderCount);
    m_risk->orderCountAction = readAction(ui->cboOrderCountWarning);
    m_risk->tradeCountLimit = readLimit(ui->txtTradeCount);
    m_risk->tradeCountAction = readAction(ui->cboTradeCountWarning);
    m_risk->cancelCountLimit = readLimit(ui->txtCancelCount);
    m_risk->cancelCountAction = readAction(ui->cboCancelCountWarning);
    m_risk->openRepeatInterval = readInterval(ui->txtOrderOpenGapThreshold);
    m_risk->closeRepeatInterval = readInterval(ui->txtOrderCloseGapThreshold);
    m_risk->cancelRepeatInterval = readInterval(ui->txtOrderCancelGapThreshold);
    // The values hold from now on; the dialog closes once the store says
    // they are stored too, and says so when they are not.
    ui->btnConfirm->setEnabled(false);
    m_unreadNotice->setText(tr("正在保存..."));
    m_unreadNotice->setVisible(true);
    // The cancel button stays enabled during a save, so the dialog can be gone when the answer
    // comes; the pointer is then null and the answer is dropped.
    QPointer<UserPreferenceDialog> self(this);
    m_risk->saveRiskSetting([self](bool stored, const QString &words) {
        if (self)
            self->saved(stored, words);
    });
}

void UserPreferenceDialog::saved(bool stored, const QString &words)
{
    // Enabled for either outcome, so that a failed save can be tried again with the same entries.
    ui->btnConfirm->setEnabled(true);
    if (stored) {
        accept();
        return;
    }
    // Without words from the store the message points to the log; otherwise the words are passed
    // along with a shorter sentence.
    m_unreadNotice->setText(words.isEmpty() ? tr("风控设定未能保存到本地数据库（原因见日志）：本次运行按新设定检查报单，"
                                                 "下次启动仍为原设定")
                                            : StoreRefusal::shown(tr("风控设定未能保存到本地数据库，本次运行按新设定检查报单，"
                                                                     "下次启动仍为原设定"),
                                                                  words));
    m_unreadNotice->setVisible(true);
}
