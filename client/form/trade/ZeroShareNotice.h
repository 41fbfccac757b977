#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How every order path names the accounts whose ratio share of an entered
// order is 0 lots (OrderVolumeRule::shares): they take no part in it, and
// the trader is told which. A warning line goes to the log view on every
// path; the warning box too, unless the confirmation dialog has listed those
// accounts already (its rows of no lot, which cannot be ticked). GUI thread.
class ZeroShareNotice
{
public:
    using Show = std::function<void(const QString &title, const QString &text)>;

    static QString title();
    static QString text(const QStringList &accountNames);
    // Nothing without names.
    static void report(const QStringList &accountNames, bool listedInConfirmation, const Show &show);
};
