#pragma once

#include "form/market/QuoteButtonItem.h"

#include <QList>
#include <QWidget>

class QMenu;
class QPushButton;
class productSelectWidget;

// A one-row bar of category buttons of the quote list form. Entries that do
// not fit its width move into the menu of a ">" button; once one entry
// overflows, every later one does too. Every choice leaves the bar as
// SelectChanged with the entry's value. GUI thread only.
class QuoteButtonListWidget : public QWidget
{
    Q_OBJECT

public:
    QuoteButtonListWidget(QWidget *parent, bool checkable);

    // Rebuilds the bar from its own copy of the list; an empty list only
    // hides the bar, which keeps its entries.
    void setButtons(const QList<QuoteButtonItem> &buttons);
    // Emits SelectChanged for the button carrying the value, as if it had
    // been chosen; a checkable bar checks that button and unchecks the others.
    void selectValue(QString value, bool needScoll);

    const QList<QuoteButtonItem> &entries() const { return items; }
    QPushButton *overflowButton() const { return moreButton; }
    QMenu *overflowMenu() const { return moreMenu; }
    productSelectWidget *productSelector() const { return selector; }

signals:
    // needScoll asks the receiver to scroll the reloaded table to its top.
    void SelectChanged(QString ss, bool needScoll = false);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onEntryChosen();

private:
    static bool isSelectorValue(const QString &value);
    void clearLayout();
    void uncheckAll();

    const bool checkable;
    QList<QuoteButtonItem> items;
    QPushButton *moreButton = nullptr;
    productSelectWidget *selector = nullptr;
    QMenu *moreMenu = nullptr;
};
