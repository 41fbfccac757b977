/*
 * Builds one small, fixed market and puts it into the process-wide managers in the order
 * exchanges, products, instruments, then main and night lists. The ids carry the meaning: tests
 * search, sort and route by them, so a new instrument whose id contains "q" can change expected
 * lists elsewhere. Both functions are inline because more than one test file includes them.
 */
#pragma once

#include "manager/market/MarketExchangeManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "ReferenceDataSamples.h"

#include <QString>

// Reference data of the quote form, workspace and main quote list tests: the
// exchanges SHFE, DCE and CFFEX of the inner market and NYMEX of the outer
// one, and instruments whose ids start with "qf" (other tests of the program
// share the process-wide tables).
inline InstrumentModel marketTestInstrument(const QString &id, const QString &exchange, const QString &productClass,
                                            bool outer = false)
{
    InstrumentModel instrument;
    instrument.instrumentID = id;
    instrument.exchange = exchange;
    // The product is the text before the first digit: "qf2601" gives "qf" and "qfo2601C100" gives
    // "qfo". An id without a digit is taken whole, as left(-1) returns the full string.
    instrument.productID = id.left(id.indexOf(QRegExp("[0-9]")));
    // The prefix makes name and id differ, so a test can tell which of them a cell shows.
    instrument.instrumentName = QStringLiteral("名") + id;
    instrument.productClass = productClass;
    instrument.outer = outer;
    return instrument;
}

inline void installMarketTestData()
{
    ExchangeModel shfe{QStringLiteral("SHFE"), QStringLiteral("上海期货交易所"), QStringLiteral("上期"), false};
    ExchangeModel dce{QStringLiteral("DCE"), QStringLiteral("大连商品交易所"), QString(), false};
    ExchangeModel cffex{QStringLiteral("CFFEX"), QStringLiteral("中国金融期货交易所"), QStringLiteral("中金"), false};
    ExchangeModel nymex{QStringLiteral("NYMEX"), QStringLiteral("纽约商品交易所"), QStringLiteral("纽商"), true};
    MarketExchangeManager::instance()->setExchanges({shfe, dce, cffex, nymex});

    ProductModel qf;
    qf.exchange = QStringLiteral("SHFE");
    qf.productID = QStringLiteral("qf");
    qf.name = QStringLiteral("测铜");
    qf.valid = true;
    // One decimal is why the quote list tests expect "3600.0".
    qf.tickDecimals = 1;
    // Copied after qf is filled in, so it shares the valid flag and the decimals; qd below does
    // the same.
    ProductModel qfOption = qf;
    qfOption.productID = QStringLiteral("qfo");
    qfOption.name = QStringLiteral("测铜期权");
    qfOption.exchange = QStringLiteral("CFFEX");
    ProductModel qd = qf;
    qd.exchange = QStringLiteral("DCE");
    qd.productID = QStringLiteral("qd");
    qd.name = QStringLiteral("测豆");
    MarketProductManager::instance()->setProducts({qf, qfOption, qd});

    const InstrumentModel main = marketTestInstrument(QStringLiteral("qf2601"), QStringLiteral("SHFE"), "1");
    const InstrumentModel later = marketTestInstrument(QStringLiteral("qf2605"), QStringLiteral("SHFE"), "1");
    const InstrumentModel bean = marketTestInstrument(QStringLiteral("qd2601"), QStringLiteral("DCE"), "1");
    const InstrumentModel option = marketTestInstrument(QStringLiteral("qfo2601C100"), QStringLiteral("CFFEX"), "2");
    const InstrumentModel spread = marketTestInstrument(QStringLiteral("SP qd2601&qd2605"), QStringLiteral("DCE"), "3");
    const InstrumentModel outer = marketTestInstrument(QStringLiteral("qfCL2601.NYMEX"), QStringLiteral("NYMEX"), "1", true);
    MarketInstrumentManager *instruments = MarketInstrumentManager::instance();
    // The spread and the option are there to be left out: a search for "q" in the main quote list
    // must not return them.
    instruments->setInstruments({main, later, bean, option, spread, outer});
    // The flag keeps inner and outer main contracts apart, so the second call adds to the main
    // list and does not replace the first.
    instruments->setMainInstruments({main, bean}, false);
    instruments->setMainInstruments({outer}, true);
    // Just qf2601, which makes it both a main and a night contract, while qf2605 is neither.
    instruments->setNightInstruments({main});
}
