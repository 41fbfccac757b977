#pragma once

#include "model/AutoStopLossModel.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LocalAutoStopLossManager;

namespace Ui {
class LocalAutoStopLossDialogClass;
}

// The dialog "自动止盈止损": the rules of the automatic stop-loss engine, one
// table row per product or instrument code, edited in place and handed to
// the engine as a whole on "保存". The dialog closes once the engine has
// stored them: it does not wait for the engine (which may be inside the
// database's busy wait), "保存" stays off until the engine answers, and a
// set that could not be stored is reported, the dialog staying open with
// the edits. Closed before the answer, the dialog leaves the save to the
// engine, which says in the log view when one is refused. Margin
// parameters are percentages, as the engine reads them. GUI thread.
class LocalAutoStopLossDialog : public QDialog
{
    Q_OBJECT

public:
    // (parent, title, text): a warning box; tests replace it.
    using WarningBox = std::function<void(QWidget *, const QString &, const QString &)>;

    // Null stands for the process-wide engine.
    explicit LocalAutoStopLossDialog(QWidget *parent = nullptr, LocalAutoStopLossManager *engine = nullptr);
    ~LocalAutoStopLossDialog() override;

    // Cell texts back to numbers; 0 for any other text.
    static int stopPriceTypeFromText(const QString &text);
    static int udTickTypeFromText(const QString &text);
    static int orderPriceTypeFromText(const QString &text);

    WarningBox warningBox;

private:
    void appendRow(const QStringList &texts);
    void setRowTexts(int row, const QStringList &texts, bool withCode);
    // The nine cell texts the editors give, their numbers as typed;
    // nothing (after the box naming the field) when a number is refused.
    std::optional<QStringList> editorTexts();
    void loadSelectedRow();
    void addRow();
    void modifyRows();
    void deleteRow();
    void save();
    // The engine's answer to a save.
    void saved(quint64 request, bool stored, const QString &why);

    std::unique_ptr<Ui::LocalAutoStopLossDialogClass> ui;
    LocalAutoStopLossManager *engine;
    // The engine's settings at opening, then the set the last "保存" handed over.
    AutoStopLossModel model;
    // The save whose answer is awaited; 0 when none is.
    quint64 savePending = 0;
};
