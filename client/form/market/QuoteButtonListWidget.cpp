/*
 * Lays out category buttons in one row and moves those that do not fit into a menu. Each plain
 * entry has a button and a menu action with the same value, and one of the two is shown at a time.
 * setButtons builds both and makes the first split by width; resizeEvent repeats the split on the
 * existing widgets. Clicks, menu choices, the selector and selectValue end in SelectChanged.
 */
#include "form/market/QuoteButtonListWidget.h"

#include "form/market/productSelectWidget.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>

namespace {
const int kSelectorWidth = 300;
const int kMargin = 20;
const char kValueProperty[] = "value";
} // namespace

QuoteButtonListWidget::QuoteButtonListWidget(QWidget *parent, bool checkable) : QWidget(parent), checkable(checkable)
{
    setAttribute(Qt::WA_StyledBackground);
}

bool QuoteButtonListWidget::isSelectorValue(const QString &value)
{
    return value.startsWith(QLatin1String("select"));
}

void QuoteButtonListWidget::clearLayout()
{
    // The actions are children of the menu and go with it, so the action pointers in items are
    // stale until setButtons fills the list again.
    delete moreMenu;
    moreMenu = nullptr;
    QLayout *old = layout();
    if (!old)
        return;
    while (QLayoutItem *item = old->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater keeps the widget alive until the event loop runs, so it is hidden at
            // once to keep it from showing beside the new row.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // A widget takes a new layout only when it has none, so the old one must be gone before
    // setLayout in setButtons.
    delete old;
    moreButton = nullptr;
    selector = nullptr;
}

void QuoteButtonListWidget::setButtons(const QList<QuoteButtonItem> &buttons)
{
    if (buttons.isEmpty()) {
        hide();
        return;
    }
    clearLayout();
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    items = buttons;
    moreMenu = new QMenu(this);

    const int available = width();
    int used = 0;
    bool overflow = false;
    // Entries are placed from left to right while used adds up the shown widths. With 200 pixels
    // and two-character texts each button is 20 * 2 + 34 = 74 wide: the first needs 94 and the
    // second 168, but the third needs 242 and starts the overflow.
    for (QuoteButtonItem &item : items) {
        item.button = nullptr;
        item.action = nullptr;
        if (isSelectorValue(item.value)) {
            selector = new productSelectWidget(item.value, this);
            selector->setFixedWidth(kSelectorWidth);
            connect(selector, &productSelectWidget::instrumentSelected, this,
                    [this](QString instrumentID) { emit SelectChanged(QStringLiteral("select") + instrumentID, false); });
            if (available < kSelectorWidth + kMargin) {
                selector->hide();
                overflow = true;
            } else {
                selector->show();
                used += selector->width();
            }
            row->addWidget(selector);
            continue;
        }
        auto *button = new QPushButton(item.text, this);
        button->setProperty(kValueProperty, item.value);
        if (checkable) {
            button->setCheckable(true);
            button->setObjectName(QStringLiteral("NeedBorder"));
        }
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFixedWidth(20 * item.text.size() + 34);
        auto *action = new QAction(item.text, moreMenu);
        action->setProperty(kValueProperty, item.value);
        connect(button, &QPushButton::clicked, this, &QuoteButtonListWidget::onEntryChosen);
        connect(action, &QAction::triggered, this, &QuoteButtonListWidget::onEntryChosen);
        if (overflow) {
            button->hide();
        } else if (available < button->width() + used + kMargin) {
            button->hide();
            overflow = true;
        } else {
            button->show();
            // The button is on the bar, so its action leaves the menu; resizeEvent reads this flag
            // to tell where the entry is.
            action->setVisible(false);
            used += button->width();
        }
        row->addWidget(button);
        moreMenu->addAction(action);
        item.button = button;
        item.action = action;
    }
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    moreButton = new QPushButton(QStringLiteral(">"), this);
    moreButton->setMenu(moreMenu);
    moreButton->setFixedWidth(20);
    moreButton->setObjectName(QStringLiteral("LastBtn"));
    moreButton->setVisible(overflow);
    row->addWidget(moreButton);
    setLayout(row);
    if (isHidden())
        show();
}

void QuoteButtonListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (items.isEmpty())
        return;
    const int available = event->size().width();
    int used = 0;
    bool overflow = false;
    for (const QuoteButtonItem &item : qAsConst(items)) {
        if (isSelectorValue(item.value)) {
            if (!selector)
                continue;
            if (available >= selector->width() + kMargin) {
                selector->show();
                used += selector->width();
            } else {
                selector->hide();
                overflow = true;
            }
            continue;
        }
        if (!item.button)
            continue;
        if (overflow) {
            // isHidden tells whether the button itself was hidden, even while the whole bar is not
            // on screen; isVisible would be false then for each button.
            if (!item.button->isHidden()) {
                item.button->hide();
                item.action->setVisible(true);
            }
        } else if (available >= item.button->width() + used + kMargin) {
            used += item.button->width();
            // A visible action means the entry sits in the menu, so it has to come back to the
            // bar.
            if (item.action->isVisible()) {
                item.button->show();
                item.action->setVisible(false);
            }
        } else {
            if (!item.button->isHidden()) {
                item.button->hide();
                item.action->setVisible(true);
            }
            overflow = true;
        }
    }
    if (moreButton)
        moreButton->setVisible(overflow);
}

void QuoteButtonListWidget::uncheckAll()
{
    for (const QuoteButtonItem &item : qAsConst(items)) {
        if (item.button)
            item.button->setChecked(false);
    }
}

void QuoteButtonListWidget::selectValue(QString value, bool needScoll)
{
    // Later buttons with the same value are unchecked and emit nothing, so the signal goes out at
    // most once. When no button matches, a checkable bar ends with none checked.
    bool matched = false;
    for (const QuoteButtonItem &item : qAsConst(items)) {
        if (!item.button)
            continue;
        if (matched) {
            item.button->setChecked(false);
            continue;
        }
        if (item.button->property(kValueProperty).toString() == value) {
            emit SelectChanged(value, needScoll);
            if (!checkable)
                return;
            item.button->setChecked(true);
            matched = true;
        } else if (checkable) {
            item.button->setChecked(false);
        }
    }
}

void QuoteButtonListWidget::onEntryChosen()
{
    // The sender is a button or a menu action, and both carry the value as a property. A checkable
    // button that was already on has toggled itself off by the click, so it is checked again; a
    // menu choice leaves the buttons unchecked.
    QObject *origin = sender();
    const QString value = origin->property(kValueProperty).toString();
    if (checkable) {
        uncheckAll();
        if (auto *button = qobject_cast<QPushButton *>(origin))
            button->setChecked(true);
    }
    emit SelectChanged(value, true);
}
