/*
 * Asks for the size, kind and base of a price distance and leaves them in public fields for the
 * opener to read after an accepted exec().
 */
#include "localCondOrder/LocalManualStopLossPriceDialog.h"

#include "localCondOrder/DialogNumberBox.h"

#include "ui_LocalManualStopLossPriceDialog.h"

#include <QMessageBox>

LocalManualStopLossPriceDialog::LocalManualStopLossPriceDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LocalManualStopLossPriceDialogClass)
{
    ui->setupUi(this);
    // A default box, so the dialog works when the opener sets none.
    showMessage = [this](const QString &title, const QString &text) { QMessageBox::critical(this, title, text); };
    connect(ui->pushButton_3, &QPushButton::clicked, this, [this] {
        const TypedNumberRule::Typed size = DialogNumberBox::read(tr("止盈止损参数"), ui->doubleSpinBox_5);
        if (size.refusal) {
            showMessage(size.refusal->title, size.refusal->text);
            return;
        }
        // Written only after the size passed, so a refusal leaves the earlier answer untouched.
        paramValue = size.value;
        paramType = ui->comboBox->currentIndex();
        basePriceType = ui->comboBox_3->currentIndex();
        accept();
    });
    connect(ui->pushButton_4, &QPushButton::clicked, this, &QDialog::reject);
}

LocalManualStopLossPriceDialog::~LocalManualStopLossPriceDialog() = default;
