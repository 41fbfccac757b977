/*
 * Carries the TWAP parameters between the stored texts and the form, using the same five-field
 * order for loading and for starting. Input that fails a check goes no further than a message.
 */
#include "localStrategy/widgets/straTWapDialog.h"

#include "ui_straTWapDialog.h"

straTWapDialog::straTWapDialog(QWidget *parent)
    : StrategyParamDialog(QStringLiteral("TWAP"), parent), ui(new Ui::straTWapDialogClass)
{
    ui->setupUi(this);
    const QStringList fields = storedFields(5);
    if (!fields.isEmpty()) {
        setSpins(fields, {ui->spinBox, ui->spinBox_2, ui->spinBox_3, ui->spinBox_4});
        // The list must follow the row order of the combo box; an unknown text gives -1 and leaves
        // the row alone.
        const int index = QStringList{QStringLiteral("对"), QStringLiteral("市"), QStringLiteral("涨")}.indexOf(fields[4]);
        if (index >= 0)
            ui->comboBox->setCurrentIndex(index);
    }
    connect(ui->pushButton, &QPushButton::clicked, this, &straTWapDialog::onStartClicked);
}

straTWapDialog::~straTWapDialog() = default;

void straTWapDialog::onStartClicked()
{
    const QStringList fields = {spinText(ui->spinBox), spinText(ui->spinBox_2), spinText(ui->spinBox_3),
                                spinText(ui->spinBox_4), ui->comboBox->currentText().left(1)};
    if (anyEmpty(fields)) {
        ui->label_9->setText(emptyMessage());
        return;
    }
    // Equal limits pass: 5 and 5 are accepted, upper 5 with lower 6 is not.
    if (ui->spinBox_3->value() < ui->spinBox_4->value()) {
        ui->label_9->setText(tr("报单下限不能大于报单上限！"));
        return;
    }
    acceptFields(fields);
}
