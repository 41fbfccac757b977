/*
 * Sums the funds of the selected accounts into one line of text and fits it to a label it does not
 * create. The unbroken text is kept in m_text, so each resize of the label, seen through the event
 * filter, breaks it afresh for the new width. The callback runs when the number of lines changes.
 */
#include "form/trade/panel/SelectionTotalsLine.h"

#include "manager/trade/TraderDataManager.h"
#include "util/MoneyText.h"

#include <QEvent>
#include <QLabel>

namespace {

// The text broken into lines at its blanks, each line as long as fits the
// width; the text itself where it fits on one line.
QString brokenAtBlanks(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word wider than the whole width still gets a line of its own, since an empty line
        // takes its first word unmeasured.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

SelectionTotalsLine::SelectionTotalsLine(QLabel *label, std::function<void()> linesChanged)
    : m_label(label)
    , m_linesChanged(std::move(linesChanged))
    , m_text(tr("选中合计："))
{
    m_label->setText(m_text);
    m_label->installEventFilter(this);
}

void SelectionTotalsLine::refresh(const QList<TraderData *> &rows)
{
    double equity = 0, positionProfit = 0, margin = 0, commission = 0, available = 0, closeProfit = 0;
    for (const TraderData *account : rows) {
        // Entries must not be null; with no account selected the line shows the sums as zero.
        if (!account->account.selected)
            continue;
        const LOCTradingAccountModel &funds = account->tradingAccount;
        equity += funds.dynamicEquity;
        positionProfit += funds.positionProfit;
        margin += funds.currMargin;
        commission += funds.commission;
        available += funds.available;
        closeProfit += funds.closeProfit;
    }
    const auto text = &MoneyText::amount;
    // The arguments follow the placeholder numbers, not the reading order: closeProfit is passed
    // last for %6, although it stands fourth in the text.
    m_text = tr("选中合计：动态权益：%1 盯市浮盈：%2 保证金：%3 盯市平盈：%6 手续费：%4 可用资金：%5 ")
                 .arg(text(equity), text(positionProfit), text(margin), text(commission), text(available),
                      text(closeProfit));
    show();
}

void SelectionTotalsLine::clear()
{
    // Emptied along with the label, or the next resize would bring the old totals back.
    m_text.clear();
    m_label->clear();
}

void SelectionTotalsLine::show()
{
    // Until the window is laid out for showing, the label's width says
    // nothing.
    const QString text =
        m_label->isVisible() ? brokenAtBlanks(m_text, m_label->fontMetrics(), m_label->width()) : m_text;
    // Changing the minimum height below can resize the label and lead back here; unchanged text
    // ends that round.
    if (text == m_label->text())
        return;
    // Compared before setText, while the label still holds the previous text.
    const bool linesChanged = text.count(QLatin1Char('\n')) != m_label->text().count(QLatin1Char('\n'));
    m_label->setText(text);
    // A label asks for the height of one line as its least.
    m_label->setMinimumHeight(m_label->sizeHint().height());
    if (linesChanged)
        m_linesChanged();
}

bool SelectionTotalsLine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        show();
    // The resize is only observed, so the label still handles the event itself.
    return QObject::eventFilter(watched, event);
}
