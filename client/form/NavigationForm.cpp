/*
 * Builds a centred column of buttons, each of which only emits a signal saying what the user wants
 * in place of this pane. The BaseForm overrides have no quotes to act on, so they do next to
 * nothing.
 */
#include "form/NavigationForm.h"

#include "manager/market/MarketManager.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

NavigationForm::NavigationForm()
{
    auto *column = new QWidget(this);
    auto *buttons = new QVBoxLayout(column);
    // Returns the button so that a caller can adjust it further. The reaction may capture this
    // because the button is the pane's child and the connection ends with it.
    auto addButton = [this, buttons](const QString &text, std::function<void()> reaction) {
        auto *button = new QPushButton(text, this);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, std::move(reaction));
        return button;
    };
    // Read once, at construction: a later change of the flag neither adds nor removes the button.
    if (MarketManager::instance()->outerMarketEnabled)
        addButton(tr("切换外盘报价"), [this] { emit changeWidget(StackedWidgetShowType_OuterQuote); });
    addButton(tr("切换期货报价"), [this] { emit changeWidget(StackedWidgetShowType_FuturesQuote); });
    addButton(tr("切换期权报价"), [this] { emit changeWidget(StackedWidgetShowType_OptionQuote); });
    addButton(tr("上下分屏"), [this] { emit openWidget(Qt::Vertical); })->setMaximumWidth(200);
    addButton(tr("左右分屏"), [this] { emit openWidget(Qt::Horizontal); });
    addButton(tr("关闭"), [this] { emit closeWidget(); })->setObjectName(QStringLiteral("btn_Close"));

    auto *row = new QHBoxLayout(this);
    // The two equal expanding spacers keep the column in the middle.
    row->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(column);
    row->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void NavigationForm::showInstrument(QString instrumentID, int, StackedWidgetShowType)
{
    qDebug() << instrumentID;
}

void NavigationForm::setConnect(bool) {}

void NavigationForm::changeMarket(StackedWidgetShowType) {}

void NavigationForm::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}
