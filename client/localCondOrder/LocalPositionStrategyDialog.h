#pragma once

#include "localCondOrder/PositionKey.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "manager/market/IQuoteDataListener.h"
#include "manager/market/MarketManager.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/PositionStrategyModel.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class LocalPositionStrategyManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;

// The modal dialog "移仓换月": the user picks a position of one account and a
// sibling contract (same product), in the same or another account, and the
// dialog hands the roll-over to LocalPositionStrategyManager; or, in
// "全部持仓迁移", every position of one account to another account. While
// open it shows the position's closable volume and the live basis between the
// two contracts.
//
// Threads: GUI thread, except onSimpleQuotePushed (market-data thread), which
// only queues the quote on the dialog, so a quote still pending when the
// dialog goes is dropped. Accounts are read as copies from TraderDataManager.
// The roll-overs are handed to the engine as requests it answers by a
// signal: the dialog waits for the answers with its window running, then
// says which did not start and closes.
class LocalPositionStrategyDialog : public QDialog,
                                    public ITraderDataSingleAccountListener,
                                    public IQuoteDataListener
{
    Q_OBJECT

public:
    // (listener, ids to add with a snapshot, ids to remove, answer callback).
    using QuoteRegistrar =
        std::function<void(IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback)>;

    // What the dialog reads and calls; empty members are the process-wide
    // managers, the market-data manager and a message box.
    struct Services : CondOrderManagers
    {
        LocalPositionStrategyManager *engine = nullptr;
        QuoteRegistrar registrar;
        // Shows what went wrong with the roll-overs the engine answered.
        std::function<void(QWidget *parent, const QString &text)> notice;
    };

    LocalPositionStrategyDialog(QWidget *parent, PositionKey key);
    LocalPositionStrategyDialog(QWidget *parent, PositionKey key, Services services);
    ~LocalPositionStrategyDialog() override;

    void positionChanged(TraderData *data, const QList<LOCInvestorPositionModel> &positions,
                         TraderDataManagerTypes::PositionChangeType type) override;
    void orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    void orderAction(TraderData *data, const LOCOrderModel &order) override;
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;

public slots:
    void orderBtnSlot();

private:
    void buildForm();
    // The position to roll, its volume and the new contract, with the basis
    // line under them.
    void addPositionEditors(QWidget *page);
    // The options and the ordering parameters down to the order button.
    void addOrderingEditors(QWidget *page);
    // Every editor in its place on the page, each with its caption.
    void layOutPage(QWidget *page, QGridLayout *grid);
    void loadPositions(const PositionKey &key);
    void refreshSelectedPosition();
    void onNewInstrumentChanged(int index);
    void onOrderModeChanged(int index);
    void checkQuoteRegist();
    void takeQuote(const InstrumentQuoteModel &quote);
    void showBasis();
    void applyBasisHint();
    int closableVolume() const;
    // Whether the order works against the selected position's closable lots.
    bool closesSelected(const LOCOrderModel &order) const;
    QString mainMark(const QString &instrumentId) const;
    QString currentAccountId() const;
    // What the boxes show, as typed; a number beyond a box's range stays in
    // it and is what goes, never the box's last value.
    struct Entries
    {
        int volume = 0;
        int maxVolumePerOrder = 0;
        double basisOrInterval = 0.0;
        int chaseOverTicks = 0;
        int maxChaseCount = 0;
    };
    // Nothing, the refusal in the hint line, when a box holds what no
    // roll-over takes; the volume is read for a single roll-over only.
    std::optional<Entries> typedEntries(bool single);
    PositionStrategyModel record(const LOCInvestorPositionModel &position, const QString &openInstrument,
                                 int volume, int openAccount, const Entries &entries) const;
    // The engine's answer to one of the dialog's requests to add.
    void added(quint64 request, const PositionStrategyModel &model);
    // Every roll-over handed over is answered: says which did not start,
    // and closes.
    void finish();

    TraderDataManager &traderData() const { return m_services.traderDataManager(); }
    MarketInstrumentManager &instrumentTable() const { return m_services.instrumentManager(); }
    MarketProductManager &productTable() const { return m_services.productManager(); }

    Services m_services;
    // Keys and captions of the accounts offered, fixed at construction.
    QStringList accounts;
    QStringList accountNames;
    int currentAccount = -1;
    QList<LOCInvestorPositionModel> positions;
    LOCInvestorPositionModel selectedPosition;
    QList<InstrumentModel> candidates;
    InstrumentModel newInstrument;
    int priceDecimals = 0;
    QStringList registeredIds;
    InstrumentQuoteModel oldQuote;
    InstrumentQuoteModel newQuote;
    bool basisPending = false;
    double realtimeBasis = 0.0;
    // The requests to add the engine has not answered yet, and what did
    // not start of those answered.
    QSet<quint64> m_awaited;
    QStringList m_failures;

    QComboBox *comboBox = nullptr;
    QComboBox *comboBox_4 = nullptr;
    QSpinBox *spinBox = nullptr;
    QPushButton *pushButton = nullptr;
    QComboBox *comboBox_2 = nullptr;
    QComboBox *comboBox_7 = nullptr;
    QComboBox *comboBox_5 = nullptr;
    QLabel *label_7 = nullptr;
    QLabel *label_11 = nullptr;
    QLabel *label_9 = nullptr;
    QLabel *label_2 = nullptr;
    QCheckBox *checkBox_2 = nullptr;
    QCheckBox *checkBox = nullptr;
    QCheckBox *checkBox_4 = nullptr;
    QComboBox *comboBox_6 = nullptr;
    QLabel *label_13 = nullptr;
    QDoubleSpinBox *doubleSpinBox_2 = nullptr;
    QSpinBox *spinBox_2 = nullptr;
    QSpinBox *spinBox_3 = nullptr;
    QSpinBox *spinBox_4 = nullptr;
    QCheckBox *checkBox_3 = nullptr;
    QTimeEdit *timeEdit = nullptr;
    QPushButton *btnOrder = nullptr;
    QLabel *label = nullptr;
    QLabel *label_8 = nullptr;
};
