#pragma once

#include <QString>

// One exchange of the reference data; the domestic list fills only code and name.
class ExchangeModel
{
public:
    QString code;
    QString name;
    QString simplifiedName;
    bool outer = false;
};
