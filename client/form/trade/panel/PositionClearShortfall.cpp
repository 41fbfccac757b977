/*
 * Sorts the answers to a clear's closes and turns the gathered reasons into text for the trader.
 * answerOf tells whether a close is still pending, refusalOf strips the wording of a refused one,
 * and refused and notSent phrase reasons that lines groups by position and message puts under one
 * heading. No state is kept between calls, so lines reflects the lots open when it is called.
 */
#include "form/trade/panel/PositionClearShortfall.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PositionPanelWidget", text);
}

} // namespace

PositionClearShortfall::Answer PositionClearShortfall::answerOf(const LOCOrderModel *order)
{
    if (!order)
        return Answer::Waiting;
    // An error status is a refusal whether or not the exchange gave an id.
    if (order->status == LOCTradeOrderStatusType_Error)
        return Answer::Refused;
    // Submitted, not yet at the exchange: its refusal may still come.
    if (isWorking(order->status) && order->orderSysId.isEmpty())
        return Answer::Waiting;
    // An order no longer working lands here even without an exchange id.
    return Answer::Taken;
}

QString PositionClearShortfall::refusalOf(const LOCOrderModel &order)
{
    static const QRegularExpression numbered(QStringLiteral("^Error:-?\\d+\\|"));
    QString words = order.statusMessage;
    return words.remove(numbered);
}

QString PositionClearShortfall::refused(int volume, const QString &words)
{
    return tr("平仓%1手被拒绝：%2").arg(volume).arg(words);
}

QString PositionClearShortfall::notSent(int volume, const QString &why)
{
    return tr("平仓%1手未能发出：%2").arg(volume).arg(why);
}

QStringList PositionClearShortfall::lines(const QList<Reason> &reasons, const OpenLots &open)
{
    QList<Position> positions;
    // Runs parallel to positions: texts[i] holds the reasons of positions[i], so both must grow
    // together.
    QList<QStringList> texts;
    for (const Reason &reason : reasons) {
        int index = positions.indexOf(reason.position);
        if (index < 0) {
            positions.append(reason.position);
            texts.append(QStringList());
            index = positions.size() - 1;
        }
        if (!texts[index].contains(reason.text))
            texts[index].append(reason.text);
    }
    QStringList lines;
    for (int i = 0; i < positions.size(); ++i) {
        const Position &p = positions.at(i);
        const int lots = open(p);
        // Closed after all (another terminal, a fill that came later).
        if (lots <= 0)
            continue;
        const QString side = p.direction == LOCTradeDirectionType_Buy ? tr("多头") : tr("空头");
        lines.append(tr("账户%1 合约%2 %3 仍有%4手未平：%5")
                         .arg(p.accountName, p.instrumentId, side)
                         .arg(lots)
                         .arg(texts.at(i).join(tr("；"))));
    }
    return lines;
}

QString PositionClearShortfall::message(const QStringList &lines)
{
    // An empty list still yields the heading, so callers check for lines first.
    return tr("以下持仓一键清仓未能平仓：\n%1").arg(lines.join(QLatin1Char('\n')));
}
