#pragma once

#include <QStringList>
#include <QValidator>

// Accepts exactly one of the instrument ids it was given (case-sensitive,
// the whole text); anything else is Intermediate, so typing is never
// blocked and a line edit reports finished editing only for a known id.
// GUI thread.
class InstrumentIDValidator : public QValidator
{
    Q_OBJECT

public:
    InstrumentIDValidator(QObject *parent, const QStringList &ids);

    State validate(QString &input, int &pos) const override;

private:
    // Copied at construction and never changed.
    const QStringList ids;
};
