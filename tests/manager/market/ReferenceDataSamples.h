/*
 * Fills instrument and product records from a few arguments, and reduces lists of such records to
 * the texts of one field, so that a test can compare a whole list with a single QStringList.
 */
#pragma once

#include "model/InstrumentModel.h"
#include "model/ProductModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// Small builders for the reference-data records the market-data server lists.

inline InstrumentModel sampleInstrument(const QString &instrumentID, const QString &productClass,
                                        const QString &exchange = QStringLiteral("DCE"),
                                        const QString &productID = QString(),
                                        const QString &underlyingProductID = QString())
{
    InstrumentModel instrument;
    instrument.instrumentID = instrumentID;
    instrument.productClass = productClass;
    instrument.exchange = exchange;
    instrument.productID = productID;
    instrument.underlyingProductID = underlyingProductID;
    return instrument;
}

// Only outer and exchange have defaults. Each product built here is marked valid, so a test that
// needs an invalid one must clear the flag on the returned copy.
inline ProductModel sampleProduct(const QString &productID, const QString &name,
                                  const QString &exchange = QStringLiteral("DCE"), bool outer = false)
{
    ProductModel product;
    product.productID = productID;
    product.name = name;
    product.exchange = exchange;
    product.outer = outer;
    product.valid = true;
    return product;
}

// The member pointer picks the text to take, so one loop serves both record types. List order and
// duplicates are kept, and an empty list gives an empty result.
template <class Model>
QStringList idsOf(const QList<Model> &models, QString Model::*field)
{
    QStringList ids;
    for (const Model &model : models)
        ids << model.*field;
    return ids;
}

inline QStringList instrumentIds(const QList<InstrumentModel> &instruments)
{
    return idsOf(instruments, &InstrumentModel::instrumentID);
}

inline QStringList productIds(const QList<ProductModel> &products)
{
    return idsOf(products, &ProductModel::productID);
}
