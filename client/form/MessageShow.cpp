/*
 * Takes one pop-up notice through its life with three timers that hand over to one another.
 * moveTimer, started from outside once restX, restY and currentY are set, lifts the window pixel
 * by pixel; stayTimer then counts seconds, and closeTimer lowers the opacity until sigClose asks
 * for the notice's end. The mouse entering stops the last two, and its leaving starts the count
 * again. The raw text stays in m_text, from which fitTo derives the label's text and the window's
 * fixed size, so setNotice has to come first.
 */
#include "form/MessageShow.h"

#include "ui_MessageShow.h"

#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
constexpr int restTicks = 5;
constexpr double fadeStep = 0.2;
constexpr int narrowest = 240;
constexpr int lowest = 110;
constexpr int widest = 420;
constexpr QChar zeroWidthSpace(0x200B);

// The text with a break opportunity wherever a run without one would be
// wider than a line: a label wraps only at break opportunities, and would
// cut a long order key or address at its right edge.
QString breakableText(const QString &text, const QFontMetrics &metrics, int lineWidth)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString result;
    int start = 0;
    while (start < text.size()) {
        // -1 means that no boundary is left; the rest of the text then forms the last run and the
        // loop ends.
        int end = breaks.toNextBoundary();
        if (end < 0)
            end = text.size();
        const QString run = text.mid(start, end - start);
        if (metrics.horizontalAdvance(run) <= lineWidth) {
            result += run;
        } else {
            QString piece;
            for (const QChar c : run) {
                // With characters 30 pixels wide and a line of 100, ABCDEFG becomes ABC, DEF and G
                // with a zero-width space between them. A character wider than the line is still
                // taken, since an empty piece is not pushed out.
                if (!piece.isEmpty() && metrics.horizontalAdvance(piece + c) > lineWidth) {
                    result += piece + zeroWidthSpace;
                    piece.clear();
                }
                piece += c;
            }
            result += piece;
        }
        start = end;
    }
    return result;
}
} // namespace

MessageShow::MessageShow()
    : ui(new Ui::MessageShow)
{
    ui->setupUi(this);
    resize(240, 110);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowCloseButtonHint);
    ui->widget_msgtitle->setStyleSheet(QStringLiteral(
        "border:0px solid rgb(10,10,10);color:#fff;background-color:rgb(10,10,10);"
        "font:13px \"Microsoft YaHei\";"));
    ui->label_msg->setStyleSheet(QStringLiteral(
        "border:0px solid rgb(15,15,15);background-color:rgb(15,15,15);color:#fff;"
        "font:12px \"Microsoft YaHei\";"));
    ui->scrollArea_msg->setStyleSheet(QStringLiteral("QScrollArea{background-color:rgb(15,15,15);border:none;}"));
    connect(&moveTimer, &QTimer::timeout, this, &MessageShow::slotMsgMove);
    connect(&stayTimer, &QTimer::timeout, this, &MessageShow::slotMsgStay);
    connect(&closeTimer, &QTimer::timeout, this, &MessageShow::slotMsgClose);
}

MessageShow::~MessageShow() = default;

void MessageShow::setNotice(const QString &title, const QString &text)
{
    m_text = text;
    ui->label_titleInfo->setText(title);
    ui->label_msg->setText(text);
    ui->label_msg->setToolTip(text);
}

void MessageShow::fitTo(const QRect &area)
{
    // The style sheets set the fonts, so they must be applied before the metrics are read.
    ensurePolished();
    QLabel *label = ui->label_msg;
    const QMargins around = ui->verticalLayout->contentsMargins();
    const int sides = around.left() + around.right();
    const int title = ui->widget_msgtitle->maximumHeight();
    const int textMargins = 2 * label->margin();
    const QFontMetrics text = label->fontMetrics();
    int longestLine = 0;
    for (const QString &line : m_text.split(QLatin1Char('\n')))
        longestLine = std::max(longestLine, text.horizontalAdvance(line));
    const QFontMetrics titleMetrics = ui->label_titleInfo->fontMetrics();
    const int titleLine = titleMetrics.horizontalAdvance(ui->label_titleInfo->text())
                          + ui->horizontalLayout_2->spacing() + ui->pushButton_close->width()
                          + ui->horizontalLayout_2->contentsMargins().left();
    // Keeps the upper bound from falling below the lower one, as std::clamp requires: an area 200
    // wide still gives 240. In an area 1920 wide, a line of 600 gives 420.
    const int widestHere = std::max(narrowest, std::min(widest, area.width()));
    const int width = std::clamp(std::max(longestLine + textMargins, titleLine) + sides, narrowest, widestHere);
    const int highestHere = std::max(lowest, area.height() / 2);

    // With the whole text in view the label has the notice's width;
    // scrolling, the scroll bar takes its part.
    const auto fit = [&](int labelWidth) {
        label->setText(breakableText(m_text, text, labelWidth - textMargins));
        return label->heightForWidth(labelWidth);
    };
    int height = std::max(lowest, title + fit(width - sides) + around.bottom());
    if (height > highestHere) {
        height = highestHere;
        // Only the new wrapping is wanted here; the height is already capped, so the returned one
        // is dropped.
        fit(width - sides - ui->scrollArea_msg->verticalScrollBar()->sizeHint().width());
    }
    setFixedSize(width, height);
}

QString MessageShow::titleText() const
{
    return ui->label_titleInfo->text();
}

QString MessageShow::messageText() const
{
    return m_text;
}

// setupUi connects this slot by its name, so renaming it or the button would cut the link. The
// timers stop first, or a pending fade tick could emit sigClose a second time.
void MessageShow::on_pushButton_close_clicked()
{
    moveTimer.stop();
    stayTimer.stop();
    closeTimer.stop();
    emit sigClose(this);
}

void MessageShow::slotMsgMove()
{
    --currentY;
    move(restX, currentY);
    if (currentY <= restY) {
        moveTimer.stop();
        // Under the mouse the count does not start here; leaveEvent starts it.
        if (!isHovered)
            stayTimer.start(1000);
    }
}

void MessageShow::slotMsgStay()
{
    if (++stayTicks >= restTicks) {
        stayTimer.stop();
        closeTimer.start(100);
    }
}

void MessageShow::slotMsgClose()
{
    opacity -= fadeStep;
    // Five steps of 0.2 leave a rounding rest just above zero.
    if (opacity <= fadeStep / 2) {
        closeTimer.stop();
        emit sigClose(this);
        return;
    }
    setWindowOpacity(opacity);
}

void MessageShow::enterEvent(QEvent *event)
{
    isHovered = true;
    stayTimer.stop();
    opacity = 1.0;
    setWindowOpacity(1.0);
    closeTimer.stop();
    QDialog::enterEvent(event);
}

void MessageShow::leaveEvent(QEvent *event)
{
    isHovered = false;
    // Ticks 3, 4 and 5 remain, so a notice the mouse has left fades after three seconds, not five.
    stayTicks = 2;
    stayTimer.start(1000);
    QDialog::leaveEvent(event);
}
