/*
 * Edits one user-defined server and hands it to the broker manager to store. The caller sets mode
 * (0 adds, 1 updates the server held in broker) and then calls loadBroker(), which fills the form
 * when editing. Addresses are checked one at a time on their way from the editor into the list
 * box, and the list box, not the editor, is what gets saved. Saving is asynchronous:
 * saveButtonClickedSlot() sends the model off, and answered() closes the dialog on success or
 * leaves it open with its input on refusal.
 */
#include "form/trade/panel/CustomBrokerDialog.h"

#include <QPointer>

#include "db/StoreRefusal.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "manager/trade/TradeBrokerInfoManager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace {
// Four parts of 0 to 255, a colon and a port of 0 to 65535. The port is split by length and
// leading digits: 65535 fits the last alternative, while 65536 fits none. A port with a leading
// zero, such as 080, fits none either.
const char *const kTradeAddressPattern =
    "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\:"
    "([0-9]|[1-9]\\d|[1-9]\\d{2}|[1-9]\\d{3}|[1-5]\\d{4}|6[0-4]\\d{3}|65[0-4]\\d{2}|655[0-2]\\d|6553[0-5])\\b";

void setPointSize(QWidget *widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    setPointSize(edit, 15);
    return edit;
}

QComboBox *comboBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    setPointSize(box, 15);
    return box;
}

QPushButton *pushButton(QWidget *parent, const char *name, const QString &text)
{
    auto *push = new QPushButton(text, parent);
    push->setObjectName(QLatin1String(name));
    setPointSize(push, 17);
    push->setMinimumWidth(80);
    // Buttons in a QDialog are auto-default otherwise, and Enter typed in a field would then press
    // one of them.
    push->setAutoDefault(false);
    return push;
}
} // namespace

CustomBrokerDialog::CustomBrokerDialog(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    // The entry for custom servers itself is left out, since the user must choose a real interface
    // type. The item data holds the code in upper case, which loadBroker() searches for and saving
    // stores.
    for (const auto &type : TradeDialogServices::brokerManager().serverTypeList) {
        if (type.first == tr("CUSTOM"))
            continue;
        cboBrokerType->addItem(type.second, type.first.toUpper());
    }
    cboBrokerType->setCurrentIndex(0);
    // A shorter text counts as an unfinished match, which a line edit lets the user type, so this
    // limits the characters and caps the length at 20 without demanding 20.
    edtBrokerID->setValidator(new QRegExpValidator(QRegExp("[a-zA-Z0-9]{20}", Qt::CaseSensitive), this));
    // Only narrows what can be typed; the longest valid address has 21 characters. The format
    // itself is checked when the address is added.
    edtTradeServer->setValidator(new QRegExpValidator(QRegExp("[0-9.:]{30}", Qt::CaseSensitive), this));
    connect(btnTradeServerAdd, &QPushButton::clicked, this, &CustomBrokerDialog::addTradeAddressClickedSlot);
    connect(btnTradeServerDelete, &QPushButton::clicked, this, &CustomBrokerDialog::deleteTradeAddressClickedSlot);
    connect(cboTradeServer, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CustomBrokerDialog::tradeAddressSelectChangedSlot);
    connect(okButton, &QPushButton::clicked, this, &CustomBrokerDialog::saveButtonClickedSlot);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Creates the widgets behind the member pointers, so it must run before the constructor fills the
// type box or connects anything.
void CustomBrokerDialog::buildForm()
{
    setObjectName(QStringLiteral("CustomBrokerDialog"));
    setWindowTitle(tr("自定义服务器"));

    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->addLayout(addBrokerRows(), 0, 0);
    outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    outer->setRowStretch(1, 1);
    outer->addLayout(addSaveButtons(), 2, 0);
    // Must come before the size is fixed, as the minimum widths set here feed the layout's minimum
    // size.
    fitAddressFields();
    // A fixed size, at least 526 x 324, and as wide as the address fields
    // need.
    setFixedSize(QSize(526, 324).expandedTo(outer->totalMinimumSize()));
}

void CustomBrokerDialog::fitAddressFields()
{
    // The widest address the form takes reads whole in the list and in the
    // editor: at 15 points the halves of 526 pixels showed "127.0.0.1:4120"
    // for 127.0.0.1:41205 in the list.
    const QString widest = QStringLiteral("255.255.255.255:65535");
    // Measured once for both fields, which works because comboBox() and lineEdit() give them the
    // same point size.
    const QFontMetrics metrics(cboTradeServer->font());
    const QSize text(metrics.horizontalAdvance(widest), metrics.height());
    QStyleOptionComboBox box;
    box.initFrom(cboTradeServer);
    // The style adds the frame and the drop-down arrow to the bare text size, so the width suits
    // whichever style is in use.
    cboTradeServer->setMinimumWidth(
        cboTradeServer->style()->sizeFromContents(QStyle::CT_ComboBox, &box, text, cboTradeServer).width());
    QStyleOptionFrame frame;
    frame.initFrom(edtTradeServer);
    // initFrom() sets neither the line width nor the sunken state, and the style needs them to
    // work out a line edit's frame.
    frame.lineWidth = edtTradeServer->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edtTradeServer);
    frame.state |= QStyle::State_Sunken;
    // The editor keeps 2 pixels on either side of its text and 1 for the
    // cursor after it.
    const QMargins margins = edtTradeServer->textMargins();
    const QSize typed(text.width() + 5 + margins.left() + margins.right(), text.height());
    edtTradeServer->setMinimumWidth(
        edtTradeServer->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, typed, edtTradeServer).width());
}

QGridLayout *CustomBrokerDialog::addBrokerRows()
{
    // Created without a parent: the outer layout takes it over in buildForm(), while the widgets
    // placed in it belong to the dialog.
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(15);
    const auto label = [this, grid](const char *name, const QString &text, int row) {
        auto *widget = new QLabel(text, this);
        widget->setObjectName(QLatin1String(name));
        setPointSize(widget, 15);
        grid->addWidget(widget, row, 0);
    };

    label("label_2", tr("服务器名称"), 0);
    edtBrokerServerName = lineEdit(this, "edtBrokerServerName", tr("输入自定义服务器名称"));
    grid->addWidget(edtBrokerServerName, 0, 1);
    label("label_3", tr("经纪商号"), 1);
    edtBrokerID = lineEdit(this, "edtBrokerID", tr("输入brokerID，只允许输入数字与字母"));
    grid->addWidget(edtBrokerID, 1, 1);
    label("label_4", tr("接口类型"), 2);
    cboBrokerType = comboBox(this, "cboBrokerType");
    grid->addWidget(cboBrokerType, 2, 1);
    label("label_5", tr("交易前置"), 3);
    auto *addressRow = new QHBoxLayout;
    addressRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    addressRow->setSpacing(12);
    cboTradeServer = comboBox(this, "cboTradeServer");
    edtTradeServer = lineEdit(this, "edtTradeServer", QStringLiteral("ip:port"));
    // Equal stretch gives the list and the editor the same share of any width beyond their
    // minimums.
    addressRow->addWidget(cboTradeServer, 1);
    addressRow->addWidget(edtTradeServer, 1);
    grid->addLayout(addressRow, 3, 1);
    auto *addressButtons = new QHBoxLayout;
    addressButtons->setObjectName(QStringLiteral("horizontalLayout"));
    addressButtons->setSpacing(6);
    addressButtons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnTradeServerAdd = pushButton(this, "btnTradeServerAdd", tr("添加"));
    btnTradeServerDelete = pushButton(this, "btnTradeServerDelete", tr("删除"));
    addressButtons->addWidget(btnTradeServerAdd);
    addressButtons->addWidget(btnTradeServerDelete);
    grid->addLayout(addressButtons, 4, 1);
    return grid;
}

QHBoxLayout *CustomBrokerDialog::addSaveButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("hboxLayout"));
    buttons->setSpacing(6);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = pushButton(this, "okButton", tr("保存"));
    cancelButton = pushButton(this, "cancelButton", tr("取消"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    return buttons;
}

bool CustomBrokerDialog::isValidTradeAddress(const QString &address)
{
    static const QRegExp pattern(QLatin1String(kTradeAddressPattern), Qt::CaseSensitive);
    if (!pattern.exactMatch(address))
        return false;
    // The pattern lets a part carry leading zeros ("010"), which some
    // resolvers read as octal and others as decimal: refused, so that the
    // address means one host only.
    const QStringList parts = address.left(address.indexOf(QLatin1Char(':'))).split(QLatin1Char('.'));
    for (const QString &part : parts) {
        if (part.size() > 1 && part.startsWith(QLatin1Char('0')))
            return false;
    }
    return true;
}

// Call it once, after mode and broker are set. It appends to the address list without clearing it,
// so a second call would list the addresses twice.
void CustomBrokerDialog::loadBroker()
{
    if (mode == 0)
        return;
    edtBrokerServerName->setText(broker.brokerName);
    // A code such as "A,9999" shows only the broker id the adapters send; the
    // part before the comma is put back on saving.
    const int comma = broker.brokerCode.indexOf(QLatin1Char(','));
    edtBrokerID->setText(comma >= 0 ? broker.brokerCode.mid(comma + 1) : broker.brokerCode);
    const auto &types = TradeDialogServices::brokerManager().serverTypeList;
    for (int i = 0; i < types.size(); ++i) {
        // Compared in upper case because the item data was stored that way. If the type is not
        // offered in the box, the selection stays on the first entry.
        if (types.at(i).first.toUpper() == broker.serverType.toUpper()) {
            const int index = cboBrokerType->findData(types.at(i).first.toUpper());
            if (index >= 0)
                cboBrokerType->setCurrentIndex(index);
            break;
        }
    }
    for (const QString &address : broker.tradeAddresses)
        cboTradeServer->addItem(address, address);
    if (!broker.tradeAddresses.isEmpty()) {
        cboTradeServer->setCurrentIndex(0);
        edtTradeServer->setText(broker.tradeAddresses.first());
    }
}

void CustomBrokerDialog::critical(const QString &title, const QString &text)
{
    TradeDialogServices::message(QMessageBox::Critical, title, text);
}

// Refusals for blank, malformed or repeated input return early and leave the typed text in place
// to be corrected.
void CustomBrokerDialog::addTradeAddressClickedSlot(bool)
{
    const QString address = edtTradeServer->text().trimmed();
    if (address.isEmpty()) {
        critical(tr("交易前置输入错误"), tr("交易前置输入为空"));
        return;
    }
    if (!isValidTradeAddress(address)) {
        critical(tr("交易前置输入错误"), tr("交易前置输入格式必须为 IP:端口号 形式"));
        return;
    }
    for (int i = 0; i < cboTradeServer->count(); ++i) {
        // Comparing plain text is enough to find a repeat, since refusing leading zeros leaves an
        // address one spelling.
        if (cboTradeServer->itemData(i).toString() == address) {
            critical(tr("交易前置输入错误"), tr("交易前置输入重复"));
            return;
        }
    }
    if (cboTradeServer->count() == 0) {
        // Qt selects the first item added to an empty box, which would make
        // tradeAddressSelectChangedSlot() write it into the editor; the blocker prevents that.
        // Later items leave the selection alone and need no blocker.
        const QSignalBlocker blocker(cboTradeServer);
        cboTradeServer->addItem(address, address);
    } else if (cboTradeServer->count() < maxTradeAddresses) {
        cboTradeServer->addItem(address, address);
    } else {
        // The limit is spelled out in this text, so it has to be changed together with
        // maxTradeAddresses.
        critical(tr("交易前置数量过多"), tr("交易前置数量最大为10，无法添加"));
    }
    // Also reached when the list was full, so in that case the typed address is dropped.
    edtTradeServer->clear();
}

void CustomBrokerDialog::deleteTradeAddressClickedSlot(bool)
{
    // The index is -1 when the list is empty, and there is then nothing to delete.
    const int index = cboTradeServer->currentIndex();
    if (index < 0)
        return;
    const QString address = cboTradeServer->itemData(index).toString();
    if (!TradeDialogServices::question(tr("删除确认"), tr("确认删除以下地址?\n%1").arg(address), this))
        return;
    // Removing the current item selects a neighbour, whose address the selection slot puts into
    // the editor. When the last item goes, the index becomes -1 and the slot does nothing, so the
    // deleted address would still stand in the editor; the check below clears it.
    cboTradeServer->removeItem(index);
    if (edtTradeServer->text().trimmed() == address)
        edtTradeServer->clear();
}

void CustomBrokerDialog::tradeAddressSelectChangedSlot(int index)
{
    // An emptied list reports -1, which has no address to show.
    if (index >= 0)
        edtTradeServer->setText(cboTradeServer->itemData(index).toString());
}

// Checks name, broker id and address list in that order and stops at the first that is empty,
// before anything is sent.
void CustomBrokerDialog::saveButtonClickedSlot(bool)
{
    const QString name = edtBrokerServerName->text().trimmed();
    if (name.isEmpty()) {
        critical(tr("服务器名称输入错误"), tr("服务器名称输入为空"));
        return;
    }
    const QString brokerId = edtBrokerID->text().trimmed();
    if (brokerId.isEmpty()) {
        critical(tr("经纪商号输入错误"), tr("经纪商号输入为空"));
        return;
    }
    // Counts only addresses already added to the list; one merely typed in the editor is not
    // saved.
    if (cboTradeServer->count() == 0) {
        critical(tr("交易前置输入错误"), tr("交易前置尚未添加"));
        return;
    }
    BrokerModel saved;
    saved.brokerName = name;
    saved.serverType = cboBrokerType->currentData().toString();
    saved.brokerCode = brokerId;
    for (int i = 0; i < cboTradeServer->count(); ++i)
        saved.tradeAddresses.append(cboTradeServer->itemData(i).toString());
    saved.brokerTab = QStringLiteral("custom");
    saved.customFlag = 1;
    TradeBrokerInfoManager &brokers = TradeDialogServices::brokerManager();
    // The answer can arrive after the dialog has been destroyed. The guarded pointer is null by
    // then, and the answer is ignored.
    QPointer<CustomBrokerDialog> self(this);
    const TradeBrokerInfoManager::Answer answer = [self](bool stored, const QString &words, qint64) {
        if (self)
            self->answered(stored, words);
    };
    if (mode == 0) {
        brokers.addCustomBrokerInfo(saved, answer);
    } else if (mode == 1) {
        // The id tells the manager which stored server to replace.
        saved.id = broker.id;
        // Puts back the part that loadBroker() hid: with "A,9999" stored and 8888 typed,
        // left(comma + 1) gives "A," and the saved code is "A,8888". A code without a comma is
        // replaced whole.
        const int comma = broker.brokerCode.indexOf(QLatin1Char(','));
        if (comma >= 0)
            saved.brokerCode = broker.brokerCode.left(comma + 1) + brokerId;
        brokers.updateCustomBrokerInfo(saved, answer);
    } else {
        // With any other mode nothing is sent and no answer will come, so this must leave before
        // the button is disabled.
        return;
    }
    // The store answers once it has written the broker; a second click
    // meanwhile would store it twice.
    okButton->setEnabled(false);
}

void CustomBrokerDialog::answered(bool stored, const QString &words)
{
    // Enabled again before the outcome is looked at, so that after a refusal the user can correct
    // the input and save once more.
    okButton->setEnabled(true);
    if (!stored) {
        critical(tr("添加错误"), StoreRefusal::shown(tr("服务器端发生错误"), words));
        return;
    }
    TradeDialogServices::message(QMessageBox::Information, tr("添加成功"), tr("自定义服务器添加成功"));
    accept();
}
