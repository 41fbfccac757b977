#include "localCondOrder/LocalManualStopLossPriceDialog.h"

#include "ui_LocalManualStopLossPriceDialog.h"

LocalManualStopLossPriceDialog::LocalManualStopLossPriceDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LocalManualStopLossPriceDialogClass)
{
    ui->setupUi(this);
    connect(ui->pushButton_3, &QPushButton::clicked, this, [this] {
        paramValue = ui->doubleSpinBox_5->value();
        paramType = ui->comboBox->currentIndex();
        basePriceType = ui->comboBox_3->currentIndex();
        accept();
    });
    connect(ui->pushButton_4, &QPushButton::clicked, this, &QDialog::reject);
}

LocalManualStopLossPriceDialog::~LocalManualStopLossPriceDialog() = default;
