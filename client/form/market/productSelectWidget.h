#pragma once

#include "model/InstrumentModel.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;

namespace Ui {
class productSelectWidgetClass;
}

// The product and contract selector of a category button bar: a product
// combo box filled by mode ("selectOption", "selectFutures", "selectOuter")
// and a contract combo box of the chosen product; choosing a contract emits
// its instrument id. Building the selector emits nothing. GUI thread only.
class productSelectWidget : public QWidget
{
    Q_OBJECT

public:
    productSelectWidget(QString mode, QWidget *parent);
    ~productSelectWidget() override;

    // The contract entry of an instrument: its month (an option's underlying
    // month in option mode); empty when there is nothing left of the id.
    static QString contractText(const QString &mode, const InstrumentModel &instrument);
    // Days from today to the yyyyMMdd date; 0 for a text that is no date.
    static int daysToExpiry(const QString &expireDate, const QDate &today);
    // Where "today" comes from (the local date unless a test sets another).
    static void setTodaySource(std::function<QDate()> source);

    QComboBox *productCombo() const;
    QComboBox *contractCombo() const;

    const QString mode;

signals:
    void instrumentSelected(QString instrumentID);

private:
    void fillContracts(int productIndex);

    std::unique_ptr<Ui::productSelectWidgetClass> ui;
};
