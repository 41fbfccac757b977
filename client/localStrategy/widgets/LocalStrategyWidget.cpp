/*
 * Lets the user pick a strategy type and collects its parameters through a modal dialog. The
 * button, the check box and the combo box all lead to openParamDialog, which copies the result
 * into strategyModel when the dialog was accepted. That model is the shared state: the slots look
 * at it after the dialog to learn whether anything was taken over.
 */
#include "localStrategy/widgets/LocalStrategyWidget.h"

#include "localStrategy/StrategyParamStore.h"
#include "localStrategy/widgets/straIceBergDialog.h"
#include "localStrategy/widgets/straSplitTimeDialog.h"
#include "localStrategy/widgets/straTWapDialog.h"
#include "localStrategy/widgets/straVWapDialog.h"

#include "ui_LocalStrategyWidget.h"

LocalStrategyWidget::LocalStrategyWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::LocalStrategyWidgetClass), runDialog([](StrategyParamDialog &dialog) {
          return dialog.exec();
      })
{
    ui->setupUi(this);
    ui->comboBox->addItems({QStringLiteral("定时拆单"), QStringLiteral("随机冰山"), QStringLiteral("VWAP"),
                            QStringLiteral("TWAP")});
    // Applied before the signals are connected, so restoring the stored type does not open a
    // dialog.
    const QString stored = StrategyParamStore::defaultStrategy();
    if (!stored.isEmpty())
        ui->comboBox->setCurrentText(stored);
    // clicked comes from the user and not from setChecked, so ticking the box in code does not run
    // this slot.
    connect(ui->checkBox, &QCheckBox::clicked, this, &LocalStrategyWidget::onCheckBoxClicked);
    connect(ui->comboBox, &QComboBox::currentTextChanged, this, &LocalStrategyWidget::onComboTextChanged);
    connect(ui->pushButton, &QPushButton::clicked, this, [this] { openParamDialog(ui->comboBox->currentText()); });
}

// Defined here, where the generated form class is complete, as the unique_ptr needs to delete it.
LocalStrategyWidget::~LocalStrategyWidget() = default;

bool LocalStrategyWidget::isStrategyChecked() const
{
    return ui->checkBox->isChecked();
}

void LocalStrategyWidget::setDialogRunner(DialogRunner runner)
{
    runDialog = std::move(runner);
}

void LocalStrategyWidget::openParamDialog(const QString &type)
{
    // Owned by this function although it has a parent, so it is gone on return and its model must
    // be copied before.
    std::unique_ptr<StrategyParamDialog> dialog;
    if (type == QStringLiteral("定时拆单"))
        dialog = std::make_unique<straSplitTimeDialog>(this);
    else if (type == QStringLiteral("随机冰山"))
        dialog = std::make_unique<straIceBergDialog>(this);
    else if (type == QStringLiteral("VWAP"))
        dialog = std::make_unique<straVWapDialog>(this);
    else if (type == QStringLiteral("TWAP"))
        dialog = std::make_unique<straTWapDialog>(this);
    // An unknown type makes no dialog; like a cancelled one, it leaves the previous model, label
    // and tick untouched.
    if (!dialog || runDialog(*dialog) != QDialog::Accepted)
        return;
    strategyModel = dialog->strategyModel;
    ui->label->setText(strategyModel.param);
    ui->checkBox->setChecked(true);
}

void LocalStrategyWidget::onCheckBoxClicked(bool checked)
{
    if (!checked || !strategyModel.param.isEmpty())
        return;
    openParamDialog(ui->comboBox->currentText());
    // Still no parameters means the dialog was not accepted, so the tick is taken back.
    if (strategyModel.param.isEmpty())
        ui->checkBox->setChecked(false);
}

void LocalStrategyWidget::onComboTextChanged(const QString &text)
{
    if (revertingType) {
        revertingType = false;
        return;
    }
    openParamDialog(text);
    if (text != strategyModel.strategyType) {
        revertingType = true;
        ui->comboBox->setCurrentText(strategyModel.strategyType);
    }
}
