/*
 * Carries parameters between the store, the form of a derived dialog and the strategy model, as
 * one string with semicolons between the fields. A derived dialog fills its boxes from
 * storedFields and setSpins, and hands its input to acceptFields once its own checks have passed.
 */
#include "localStrategy/widgets/StrategyParamDialog.h"

#include "localStrategy/StrategyParamStore.h"
#include "util/LogManager.h"

#include <QLabel>
#include <QSpinBox>

StrategyParamDialog::StrategyParamDialog(const QString &type, QWidget *parent) : QDialog(parent), type(type) {}

QStringList StrategyParamDialog::storedFields(int count) const
{
    bool read = false;
    // Empty parts are kept by the split, so a missing value in the middle still counts as a field.
    const QStringList fields = StrategyParamStore::param(type, &read).split(QLatin1Char(';'));
    if (!read) {
        // The label is found by name among the children, so the derived dialog must have set up
        // its form before it calls storedFields.
        if (auto *message = findChild<QLabel *>(QStringLiteral("label_9")))
            message->setText(StrategyParamStore::unreadText());
    }
    return fields.size() == count ? fields : QStringList();
}

void StrategyParamDialog::acceptFields(const QStringList &fields)
{
    strategyModel.strategyType = type;
    strategyModel.param = fields.join(QLatin1Char(';'));
    // The strategy runs with what was entered, remembered or not.
    QString failure;
    if (!StrategyParamStore::save(type, strategyModel.param, &failure))
        LogManager::instance()->addLog(LogLevelWarning, failure);
    accept();
}

bool StrategyParamDialog::anyEmpty(const QStringList &fields)
{
    for (const QString &field : fields)
        if (field.isEmpty())
            return true;
    return false;
}

QString StrategyParamDialog::spinText(const QSpinBox *box)
{
    return QString::number(box->value());
}

void StrategyParamDialog::setSpins(const QStringList &fields, std::initializer_list<QSpinBox *> boxes)
{
    int index = 0;
    for (QSpinBox *box : boxes)
        box->setValue(fields.value(index++).toInt());
}

QString StrategyParamDialog::emptyMessage()
{
    return tr("参数不能为空！");
}
