/*
 * Shows the values of one two-anchor drawing in a form and writes them back on request. The
 * constructor copies the parameters into the widgets, and nothing leaves the form until applyTo
 * reads them out again. The colour lives in a member because the button merely displays it. Anchor
 * times pass through wallClock on the way in and anchorTime on the way out, so the two conversions
 * have to stay each other's inverse.
 */
#include "quotedisplay/QdTwoPointDrawParamEditor.h"

#include "quotedisplay/QdDrawObjects.h"
#include "quotedisplay/QdExchangeTime.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace QuoteDisplay {

namespace {

constexpr double kPriceLimit = 99999999.0;
// More decimals than a price tick ever has would only show noise.
constexpr int kMaxDecimals = 10;

// The exchange's wall-clock time of an anchor, held as UTC so that no zone
// rule of the machine shifts or skips it in the editor.
QDateTime wallClock(const QDateTime &time)
{
    if (!time.isValid())
        return QDateTime();
    // Were the offset 28800 seconds, 01:30 UTC would turn into 09:30, with those digits then
    // labelled UTC.
    const QDateTime exchange = time.toOffsetFromUtc(QdExchangeTime::offsetFromUtcSeconds);
    return QDateTime(exchange.date(), exchange.time(), Qt::UTC);
}

// Takes the bare digits and drops their UTC label before reading them as exchange time.
QDateTime anchorTime(const QDateTimeEdit *edit)
{
    const QDateTime shown = edit->dateTime();
    if (!shown.isValid())
        return QDateTime();
    return QdExchangeTime::dateTime(shown.date(), shown.time());
}

QDateTimeEdit *timeEdit(const QDateTime &time, const char *name, QWidget *parent)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    edit->setDateTime(wallClock(time));
    return edit;
}

QDoubleSpinBox *priceSpin(double price, int decimals, const char *name, QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    // Decimals and range go before the value, as setValue rounds to the first and clamps to the
    // second: with the default range 500 would become 99.99, and with two decimals 1.236 becomes
    // 1.24.
    spin->setDecimals(std::clamp(decimals, 0, kMaxDecimals));
    spin->setRange(-kPriceLimit, kPriceLimit);
    spin->setValue(price);
    return spin;
}

} // namespace

QdTwoPointDrawParamEditor::QdTwoPointDrawParamEditor(const QdDrawObjectParam &param, int decimals,
                                                     QWidget *parent)
    : QdDrawParamEditorBase(parent)
    , color(param.color)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    layout->addLayout(form);

    colorButton = new QPushButton(QStringLiteral("选择颜色"), this);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    connect(colorButton, &QPushButton::clicked, this, [this] { chooseColor(); });
    // Needs the button created above and the colour from the initialiser list.
    showColor();
    form->addRow(QStringLiteral("颜色"), colorButton);

    widthSpin = new QSpinBox(this);
    widthSpin->setObjectName(QStringLiteral("widthSpin"));
    // A stored width of 12 shows as 10, and applyTo then saves 10.
    widthSpin->setRange(1, 10);
    widthSpin->setValue(param.width);
    form->addRow(QStringLiteral("线宽"), widthSpin);

    styleCombo = new QComboBox(this);
    styleCombo->setObjectName(QStringLiteral("styleCombo"));
    styleCombo->addItems({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线")});
    // Styles 2 and 3 are rows 1 and 2, any other is row 0; applyTo maps back, so an unlisted style
    // 7 is saved as 1.
    styleCombo->setCurrentIndex(param.style == 2 ? 1 : param.style == 3 ? 2 : 0);
    form->addRow(QStringLiteral("线型"), styleCombo);

    time1Edit = timeEdit(param.time1, "time1Edit", this);
    form->addRow(QStringLiteral("坐标1 X"), time1Edit);
    time2Edit = timeEdit(param.time2, "time2Edit", this);
    form->addRow(QStringLiteral("坐标2 X"), time2Edit);
    price1Spin = priceSpin(param.price1, decimals, "price1Spin", this);
    form->addRow(QStringLiteral("坐标1 Y"), price1Spin);
    price2Spin = priceSpin(param.price2, decimals, "price2Spin", this);
    form->addRow(QStringLiteral("坐标2 Y"), price2Spin);

    lockCheck = new QCheckBox(QStringLiteral("锁定"), this);
    lockCheck->setObjectName(QStringLiteral("lockCheck"));
    lockCheck->setChecked(param.locked);
    form->addRow(lockCheck);
}

void QdTwoPointDrawParamEditor::chooseColor()
{
    // A cancelled dialog returns an invalid colour, which keeps the present one.
    const QColor chosen = QColorDialog::getColor(color, this, QStringLiteral("选择颜色"));
    if (!chosen.isValid())
        return;
    color = chosen;
    showColor();
}

void QdTwoPointDrawParamEditor::showColor()
{
    colorButton->setStyleSheet(QStringLiteral("background-color:%1;").arg(color.name()));
}

bool QdTwoPointDrawParamEditor::applyTo(QdDrawObjectParam &target, QString &error)
{
    // Working on a copy leaves target untouched when a check fails and preserves the fields the
    // form does not show.
    QdDrawObjectParam edited = target;
    edited.time1 = anchorTime(time1Edit);
    edited.time2 = anchorTime(time2Edit);
    edited.price1 = price1Spin->value();
    edited.price2 = price2Spin->value();
    if (!edited.time1.isValid() || !edited.time2.isValid()) {
        error = QStringLiteral("请输入有效的时间，格式为 yyyy-MM-dd HH:mm:ss");
        return false;
    }
    // Compares the new anchors, so they have to be in the copy by now.
    if (drawAnchorsIdentical(edited)) {
        error = QStringLiteral("两个锚点不能完全相同");
        return false;
    }
    edited.color = color;
    edited.width = widthSpin->value();
    const int row = styleCombo->currentIndex();
    edited.style = row == 1 ? 2 : row == 2 ? 3 : 1;
    edited.locked = lockCheck->isChecked();
    target = edited;
    return true;
}

} // namespace QuoteDisplay
