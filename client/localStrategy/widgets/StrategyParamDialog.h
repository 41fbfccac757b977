#pragma once

#include "model/StrategyModel.h"

#include <QDialog>
#include <QStringList>

#include <initializer_list>

class QSpinBox;

// What the four parameter dialogs share: the model handed to the chooser,
// the stored parameters of their type, and the saving on acceptance.
// GUI thread.
class StrategyParamDialog : public QDialog
{
    Q_OBJECT

public:
    // Only strategyType and param are set, when the dialog is accepted.
    StrategyModel strategyModel;

protected:
    StrategyParamDialog(const QString &type, QWidget *parent);

    // The stored fields of the type, or none unless there are exactly count.
    // A file that does not read cleanly is said in the message line
    // (label_9), which every parameter form has.
    QStringList storedFields(int count) const;
    // Joins the fields into the parameter string, saves it as the type's
    // and the default (a save refused is said in the log view), and accepts.
    void acceptFields(const QStringList &fields);
    static bool anyEmpty(const QStringList &fields);
    // The value as the box shows it (its line edit is filled only once shown).
    static QString spinText(const QSpinBox *box);
    // Sets the boxes, in order, from the leading fields (decimal; text that
    // is no number gives 0, which the box bounds to its range).
    static void setSpins(const QStringList &fields, std::initializer_list<QSpinBox *> boxes);
    static QString emptyMessage();

private:
    const QString type;
};
