/*
 * Loads five spin boxes from the stored texts and, on start, reads them back in the same order for
 * acceptFields. Without stored texts the form keeps the values setupUi gave it.
 */
#include "localStrategy/widgets/straVWapDialog.h"

#include "ui_straVWapDialog.h"

straVWapDialog::straVWapDialog(QWidget *parent)
    : StrategyParamDialog(QStringLiteral("VWAP"), parent), ui(new Ui::straVWapDialogClass)
{
    ui->setupUi(this);
    const QStringList fields = storedFields(5);
    if (!fields.isEmpty())
        setSpins(fields, {ui->spinBox, ui->spinBox_2, ui->spinBox_3, ui->spinBox_4, ui->spinBox_5});
    connect(ui->pushButton, &QPushButton::clicked, this, &straVWapDialog::onStartClicked);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
straVWapDialog::~straVWapDialog() = default;

void straVWapDialog::onStartClicked()
{
    const QStringList fields = {spinText(ui->spinBox), spinText(ui->spinBox_2), spinText(ui->spinBox_3),
                                spinText(ui->spinBox_4), spinText(ui->spinBox_5)};
    if (anyEmpty(fields)) {
        ui->label_9->setText(emptyMessage());
        return;
    }
    // A lot size of 0 would make every slice an order of volume 0.
    if (ui->spinBox_2->value() <= 0) {
        ui->label_9->setText(tr("每笔数量必须大于0！"));
        return;
    }
    acceptFields(fields);
}
