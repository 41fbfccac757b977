#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "util/PostedCalls.h"

#include <QDateTime>
#include <QMessageBox>
#include <QString>

#include <functional>

class LocalGridCondManager;
class LocalPriceCondOrderManager;
class QWidget;

// What the conditional-order dialogs read and hand their records to, beside
// the reference data of CondOrderManagers. A member left empty stands for
// the process-wide manager (or the local clock,
// the market-data manager's stored quote and trading day, the market-data
// HTTP API, a modal message box); tests and the end-to-end run give their
// own. GUI thread.
class CondOrderDialogServices : public CondOrderManagers
{
public:
    using MessageBox = std::function<void(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                          const QString &text)>;

    LocalPriceCondOrderManager *priceEngine = nullptr;
    LocalTimeCondOrderManager *timeEngine = nullptr;
    LocalGridCondManager *gridEngine = nullptr;
    std::function<InstrumentQuoteModel(const QString &instrumentId)> storedQuote;
    std::function<QString()> tradingDay;
    using SnapshotDone = std::function<void(const LocalTimeCondOrderManager::SnapshotReply &reply)>;
    // (instrument id, overseas, backup service, done): asks for a snapshot
    // and hands the answer to done on the GUI thread, at once or later.
    std::function<void(const QString &, bool, bool, SnapshotDone)> requestSnapshot;
    std::function<QDateTime()> clock;
    MessageBox showMessage;

    LocalPriceCondOrderManager &priceCondEngine() const;
    LocalTimeCondOrderManager &timeCondEngine() const;
    LocalGridCondManager &gridCondEngine() const;

    // The instrument's reference data; false when it is not known.
    bool findInstrument(const QString &instrumentId, InstrumentModel *instrument) const;
    // The quote the market-data manager holds; empty instrument id when none.
    InstrumentQuoteModel quoteSnapshot(const QString &instrumentId) const;
    // A snapshot from the market-data HTTP API (overseas ids, those with
    // ".", from the overseas service), the backup one when asked. The GUI
    // thread never waits for it: the request runs on a pool task and its
    // answer comes back through the caller's poster to done (dropped when
    // the caller is gone).
    void snapshot(const PostedCalls::Poster &toCaller, const QString &instrumentId, bool backup,
                  SnapshotDone done) const;
    // The market server's trading day as a number, 0 when it is none.
    int tradingDayNumber() const;
    // Local time as the stored records write it, "yyyyMMdd hh:mm:ss".
    QString creationTime() const;
    void message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) const;
};
