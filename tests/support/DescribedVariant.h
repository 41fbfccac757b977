#pragma once

#include <QDebug>
#include <QString>
#include <QVariant>

#include <string>

// A value as QDebug shows it, its type with it, for a failure's message.
inline std::string describedVariant(const QVariant &value)
{
    QString text;
    QDebug(&text) << value;
    return text.toStdString();
}
