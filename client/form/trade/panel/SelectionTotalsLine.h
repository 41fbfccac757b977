#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class TraderData;

// The trading window's totals line: the funds of the ticked accounts of
// the account panel summed ("选中合计：动态权益：…"), in a label that takes
// what the window's buttons leave and breaks the line at its blanks where
// it does not fit, so that no figure is cut. GUI thread.
class SelectionTotalsLine : public QObject
{
    Q_OBJECT

public:
    // linesChanged: the label now takes another number of lines.
    SelectionTotalsLine(QLabel *label, std::function<void()> linesChanged);

    // Sums the ticked accounts among those rows.
    void refresh(const QList<TraderData *> &rows);
    // An empty line (compact mode shows no totals).
    void clear();
    // Writes the line whole or broken to the label's width now.
    void show();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *const m_label;
    const std::function<void()> m_linesChanged;
    // The line whole; the label may show it broken into lines.
    QString m_text;
};
