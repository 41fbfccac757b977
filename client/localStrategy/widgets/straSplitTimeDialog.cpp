/*
 * Restores the timed split form from stored texts, or selects a default chase limit when there are
 * none, then on start collects, checks and hands on the input. Constructor and onStartClicked
 * share one field order, so a change to the order in one must be made in the other. A failed check
 * shows its message and returns before acceptFields.
 */
#include "localStrategy/widgets/straSplitTimeDialog.h"

#include "localStrategy/StrategyPricing.h"

#include "ui_straSplitTimeDialog.h"

namespace {
// Row n of the combo box holds the number n + 1.
constexpr int maxChaseItems = 49;
// The item "10".
constexpr int defaultChaseIndex = 9;
} // namespace

straSplitTimeDialog::straSplitTimeDialog(QWidget *parent)
    : StrategyParamDialog(QStringLiteral("定时拆单"), parent), ui(new Ui::straSplitTimeDialogClass)
{
    ui->setupUi(this);
    for (int i = 1; i <= maxChaseItems; ++i)
        ui->comboBox_2->addItem(QString::number(i));
    const QStringList fields = storedFields(6);
    if (!fields.isEmpty()) {
        setSpins(fields, {ui->spinBox, ui->spinBox_2});
        // Modes count from 1 and rows from 0, so mode 1 selects row 0; mode 0 leaves the row
        // unchanged.
        if (const int mode = StrategyPricing::priceModeOf(fields[2]))
            ui->comboBox->setCurrentIndex(mode - 1);
        ui->spinBox_3->setValue(fields[3].toInt());
        ui->checkBox->setChecked(fields[4] == QStringLiteral("追"));
        ui->comboBox_2->setCurrentText(fields[5]);
    } else {
        ui->comboBox_2->setCurrentIndex(defaultChaseIndex);
    }
    connect(ui->pushButton, &QPushButton::clicked, this, &straSplitTimeDialog::onStartClicked);
    connect(ui->comboBox, &QComboBox::currentTextChanged, this, &straSplitTimeDialog::updateChaseTicksEnabled);
    // stateChanged carries a check state, not the price text the slot compares, hence the lambda.
    connect(ui->checkBox, &QCheckBox::stateChanged, this,
            [this] { updateChaseTicksEnabled(ui->comboBox->currentText()); });
}

straSplitTimeDialog::~straSplitTimeDialog() = default;

void straSplitTimeDialog::updateChaseTicksEnabled(const QString &priceText)
{
    ui->spinBox_3->setEnabled(!(priceText == QStringLiteral("指定价") && !ui->checkBox->isChecked()));
}

void straSplitTimeDialog::onStartClicked()
{
    // Only the first character of the price text is kept.
    const QStringList fields = {spinText(ui->spinBox),
                                spinText(ui->spinBox_2),
                                ui->comboBox->currentText().left(1),
                                spinText(ui->spinBox_3),
                                ui->checkBox->isChecked() ? QStringLiteral("追") : QStringLiteral("不追"),
                                ui->comboBox_2->currentText()};
    if (anyEmpty(fields)) {
        ui->label_9->setText(emptyMessage());
        return;
    }
    if (ui->spinBox->value() <= 0) {
        ui->label_9->setText(tr("间隔时间必须大于0！"));
        return;
    }
    if (ui->spinBox_2->value() <= 0) {
        ui->label_9->setText(tr("每笔数量必须大于0！"));
        return;
    }
    acceptFields(fields);
}
