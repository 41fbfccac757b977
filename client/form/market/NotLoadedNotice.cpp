/*
 * Puts a red text label over the top of a table's viewport and takes it away again. No state is
 * kept here: the label is found by its object name among the viewport's direct children, so
 * repeated calls reuse one label.
 */
#include "form/market/NotLoadedNotice.h"

#include "db/StoredListRead.h"
#include "manager/market/MarketInstrumentManager.h"

#include <QAbstractScrollArea>
#include <QLabel>

namespace {
const char *const kName = "notLoadedNotice";
} // namespace

void NotLoadedNotice::show(QAbstractScrollArea *table, const QString &text)
{
    QWidget *viewport = table->viewport();
    auto *label = viewport->findChild<QLabel *>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    if (text.isEmpty()) {
        if (label)
            label->hide();
        return;
    }
    if (!label) {
        label = new QLabel(viewport);
        label->setObjectName(QLatin1String(kName));
        label->setWordWrap(true);
        label->setMargin(6);
        label->setStyleSheet(QStringLiteral("color: rgb(255, 60, 60);"));
    }
    label->setText(text);
    // The width must be fixed before adjustSize, which then works out the height of the wrapped
    // text.
    label->setFixedWidth(viewport->width());
    label->adjustSize();
    label->move(0, 0);
    label->show();
}

QString NotLoadedNotice::ofWatchList(const MarketInstrumentManager &instruments)
{
    if (!instruments.customInstrumentsUnread())
        return QString();
    return QStringLiteral("%1：%2").arg(StoredListRead::notLoadedMark(), instruments.customNotLoadedText());
}
