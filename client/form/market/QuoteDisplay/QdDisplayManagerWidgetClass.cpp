/*
 * Builds the chart window's child widgets in code and leaves pointers to them in the public
 * members. setupUi makes one horizontal row: the page stack, which takes the spare width, and a
 * container on its right. It then hands the container's layout to buildSideButtons and
 * buildRightPanel, which both parent their widgets to containerWdget, so the container has to
 * exist before either runs. Nothing is connected to a signal here.
 */
#include "form/market/QuoteDisplay/QdDisplayManagerWidgetClass.h"

#include "form/market/QuoteDisplay/QdMiniOrderPanel.h"
#include "form/market/QuoteSnapshotWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// Meant for one call per window: Qt does not install a second layout on a widget that already has
// one, and the member pointers would be overwritten.
void QdDisplayManagerWidgetClass::setupUi(QWidget *window)
{
    window->setWindowTitle(QStringLiteral("QdDisplayManagerWidget"));
    window->resize(1047, 747);
    // An explicit minimum takes precedence over the one the layout would compute. 280 is the
    // strip's 20 plus the panel's 260.
    window->setMinimumWidth(280);
    auto *layout = new QHBoxLayout(window);
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);

    stackedWidget = new QStackedWidget(window);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // The pages get no parent here because addWidget reparents them to the stack. The order of
    // adding fixes their indexes: kLinePage is 0 and current at first, mLinePage is 1. No member
    // points to them.
    auto *kLinePage = new QWidget;
    kLinePage->setObjectName(QStringLiteral("kLinePage"));
    auto *mLinePage = new QWidget;
    mLinePage->setObjectName(QStringLiteral("mLinePage"));
    stackedWidget->addWidget(kLinePage);
    stackedWidget->addWidget(mLinePage);
    layout->addWidget(stackedWidget, 1);

    containerWdget = new QWidget(window);
    containerWdget->setObjectName(QStringLiteral("containerWdget"));
    // With a fixed horizontal policy the container is as wide as its visible children ask for, so
    // hiding one of them gives its width to the stack.
    containerWdget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *containerLayout = new QHBoxLayout(containerWdget);
    containerLayout->setSpacing(0);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(containerWdget);
    // The order of these two calls is the order on screen: the strip lands left of the panel.
    buildSideButtons(containerLayout);
    buildRightPanel(containerLayout);
}

void QdDisplayManagerWidgetClass::buildSideButtons(QHBoxLayout *containerLayout)
{
    btnWidget = new QWidget(containerWdget);
    btnWidget->setObjectName(QStringLiteral("btnWidget"));
    btnWidget->setFixedWidth(20);
    btnWidget->setAttribute(Qt::WA_StyledBackground);
    // The bare QWidget selector matches the child buttons too, which is why each button's own
    // sheet sets a transparent background.
    btnWidget->setStyleSheet(QStringLiteral("QWidget{\n\tbackground-color: rgb(0, 0, 0);\n}\n"));
    auto *buttons = new QVBoxLayout(btnWidget);
    buttons->setSpacing(3);
    buttons->setContentsMargins(0, 3, 0, 0);
    btnConnect = new QPushButton(QStringLiteral("Φ"), btnWidget);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setFixedSize(20, 25);
    btnConnect->setCheckable(true);
    btnConnect->setToolTip(QStringLiteral("未联动"));
    btnConnect->setStyleSheet(QStringLiteral(
        "QPushButton#btnConnect{\n    background: transparent;\n\tcolor:white;\n\tborder:none;\n} \n"
        "QPushButton#btnConnect:checked{\n   color:yellow;\n} "));
    btnTest = new QPushButton(QStringLiteral("T"), btnWidget);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setCheckable(true);
    btnTest->setStyleSheet(QStringLiteral(
        "QPushButton#btnTest{\n    background: transparent;\n\tcolor:white;\n\tborder:none;\n} \n"
        "QPushButton#btnTest:checked{\n   color:yellow;\n} "));
    showOrHideBtn = new QPushButton(QStringLiteral(">"), btnWidget);
    showOrHideBtn->setObjectName(QStringLiteral("showOrHideBtn"));
    showOrHideBtn->setFixedSize(20, 70);
    // Works on a copy of the button's font, so the family stays and only weight and size change.
    QFont bold = showOrHideBtn->font();
    bold.setBold(true);
    bold.setPointSize(10);
    showOrHideBtn->setFont(bold);
    showOrHideBtn->setStyleSheet(QStringLiteral(
        "QPushButton#showOrHideBtn{\n    border: 2px solid rgb(160,160,160);\n    border-right: 0px;\n"
        "    background: transparent;\n    border-top-left-radius:8px;\n"
        "    border-top-right-radius:0px;\n    border-bottom-right-radius:0px;\n"
        "    border-bottom-left-radius:8px;\n\tcolor:rgb(160,160,160);\n} "));
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnTest);
    // This spacer and the equal one after showOrHideBtn share the free height, which centres that
    // button in the space below the other two.
    buttons->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttons->addWidget(showOrHideBtn);
    buttons->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    containerLayout->addWidget(btnWidget);
}

void QdDisplayManagerWidgetClass::buildRightPanel(QHBoxLayout *containerLayout)
{
    widget = new QWidget(containerWdget);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setFixedWidth(260);
    // The quote panel and the time and sales draw white, yellow, red and
    // green text for the chart's black; the panel behind them is black too.
    widget->setAttribute(Qt::WA_StyledBackground);
    // Limited by object name, unlike the strip's sheet, so the black does not cascade into the
    // child widgets.
    widget->setStyleSheet(QStringLiteral("QWidget#widget{background-color: rgb(0, 0, 0);}"));
    auto *panel = new QHBoxLayout(widget);
    panel->setSpacing(3);
    panel->setContentsMargins(2, 2, 2, 2);
    auto *inner = new QHBoxLayout;
    inner->setSpacing(6);
    auto *line = new QFrame(widget);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMaximumWidth(1);
    line->setStyleSheet(QStringLiteral("color: rgb(160, 160, 160);"));
    inner->addWidget(line);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    quoteSnapshot = new QuoteSnapshotWidget(widget);
    quoteSnapshot->setObjectName(QStringLiteral("quoteSnapshot"));
    quoteSnapshot->setFixedWidth(245);
    quoteSnapshot->setMinimumHeight(QuoteSnapshotWidget::depthHeight);
    column->addWidget(quoteSnapshot);
    miniOrderPanel = QdMiniOrderPanel::create(widget);
    // The fallback keeps miniOrderWidget non-null, so the lines below need no check; code that
    // uses miniOrderPanel does.
    miniOrderWidget = miniOrderPanel ? miniOrderPanel->widget() : new QWidget(widget);
    miniOrderWidget->setObjectName(QStringLiteral("miniOrderWidget"));
    // As high as its rows and buttons need in the font it is drawn in, no
    // less: a fixed cap cut 买 and 卖 where the font is larger.
    miniOrderWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(miniOrderWidget);
    traderDetailWidget = new QWidget(widget);
    traderDetailWidget->setObjectName(QStringLiteral("traderDetailWidget"));
    column->addWidget(traderDetailWidget);
    // inner and column were made without a parent; addLayout passes each to its outer layout,
    // which then owns it.
    inner->addLayout(column);
    panel->addLayout(inner);
    containerLayout->addWidget(widget);
}
