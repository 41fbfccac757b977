/*
 * Edits the upper bound, lower bound and price base of the random-size strategy. The constructor
 * fills the form from the stored fields, and onStartClicked checks the input and passes it on in
 * the same order, which straIceBerg::parseParam relies on.
 */
#include "localStrategy/widgets/straIceBergDialog.h"

#include "localStrategy/StrategyPricing.h"

#include "ui_straIceBergDialog.h"

straIceBergDialog::straIceBergDialog(QWidget *parent)
    : StrategyParamDialog(QStringLiteral("随机冰山"), parent), ui(new Ui::straIceBergDialogClass)
{
    ui->setupUi(this);
    const QStringList fields = storedFields(3);
    if (!fields.isEmpty()) {
        setSpins(fields, {ui->spinBox, ui->spinBox_2});
        // Modes count from 1 and the combo box from 0, so mode 2 selects index 1; mode 0 keeps the
        // form's own choice.
        if (const int mode = StrategyPricing::priceModeOf(fields[2]))
            ui->comboBox->setCurrentIndex(mode - 1);
    }
    connect(ui->pushButton, &QPushButton::clicked, this, &straIceBergDialog::onStartClicked);
}

straIceBergDialog::~straIceBergDialog() = default;

void straIceBergDialog::onStartClicked()
{
    // Just the first character of the price text is stored.
    const QStringList fields = {spinText(ui->spinBox), spinText(ui->spinBox_2), ui->comboBox->currentText().left(1)};
    if (anyEmpty(fields)) {
        ui->label_9->setText(emptyMessage());
        return;
    }
    // Equal bounds pass: 5 and 5 give a fixed size of 5.
    if (ui->spinBox->value() < ui->spinBox_2->value()) {
        ui->label_9->setText(tr("单笔上限(数量)必须大于单笔下限(数量)！"));
        return;
    }
    // A lower bound of 0 could draw child orders of volume 0.
    if (ui->spinBox_2->value() < 1) {
        ui->label_9->setText(tr("单笔下限(数量)必须大于0！"));
        return;
    }
    acceptFields(fields);
}
