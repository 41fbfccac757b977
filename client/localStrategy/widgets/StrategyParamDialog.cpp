#include "localStrategy/widgets/StrategyParamDialog.h"

#include "localStrategy/StrategyParamStore.h"

#include <QSpinBox>

StrategyParamDialog::StrategyParamDialog(const QString &type, QWidget *parent) : QDialog(parent), type(type) {}

QStringList StrategyParamDialog::storedFields(int count) const
{
    const QStringList fields = StrategyParamStore::param(type).split(QLatin1Char(';'));
    return fields.size() == count ? fields : QStringList();
}

void StrategyParamDialog::acceptFields(const QStringList &fields)
{
    strategyModel.strategyType = type;
    strategyModel.param = fields.join(QLatin1Char(';'));
    StrategyParamStore::save(type, strategyModel.param);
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
