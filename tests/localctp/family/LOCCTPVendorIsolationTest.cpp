/*
 * Logs two vendors' adapters in at one simulated broker front, in one process, and checks that
 * each sends and decodes position queries at its own field widths. A traits struct slips a
 * recording Spi under each adapter. It copies the position answers under a mutex as they arrive
 * and passes them on, and the test thread polls the copies. Both logins are halted at their first
 * query, so that the queries that follow are sent by the test one at a time and reach the front in
 * a known order.
 */
#include "DemoAccount.h"
#include "HaltedLogin.h"
#include "NoPublicIpLookup.h"
#include "QueryInTurn.h"
#include "localctp/family/LOCCTPSpi.h"
#include "support/BrokerFrontProcess.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The vendor's Spi, noting the positions it is told of.
template <class Traits>
class PositionRecordingSpi : public LOCCTPSpi<Traits>
{
public:
    using Base = LOCCTPSpi<Traits>;
    using Base::Base;

    // Templated on the record and info types because each vendor's header declares its own. The
    // base handler still runs, so the adapter behaves as it would without the recording.
    template <class Record, class Info>
    void notePosition(Record *record, Info *info, int requestId, bool isLast)
    {
        {
            // The inner block releases the lock before the base handler is called, so a reader is
            // not kept waiting by it.
            std::lock_guard<std::mutex> lock(noted);
            if (record)
                positions.append(QStringLiteral("%1 %2 %3")
                                     .arg(Base::idText(record->InstrumentID))
                                     .arg(QChar(record->PosiDirection))
                                     .arg(record->Position));
            // Records pile up over several answers, but the flag follows the latest callback, so a
            // half-delivered answer hides the list until its last record is in.
            done = isLast;
        }
        Base::OnRspQryInvestorPosition(record, info, requestId, isLast);
    }

    QStringList notedPositions()
    {
        std::lock_guard<std::mutex> lock(noted);
        // An empty result means either that no answer is complete or that the completed ones had
        // no record. Callers therefore wait for content.
        return done ? positions : QStringList();
    }

private:
    std::mutex noted;
    QStringList positions;
    bool done = false;
};

template <class Vendor, class Record, class Info>
struct RecordingTraits : Vendor
{
    struct Spi : PositionRecordingSpi<RecordingTraits>
    {
        using PositionRecordingSpi<RecordingTraits>::PositionRecordingSpi;
        // The parameter types must be exactly the vendor's, which is why they are template
        // arguments. With others, override would not compile.
        void OnRspQryInvestorPosition(Record *record, Info *info, int requestId, bool isLast) override
        {
            this->notePosition(record, info, requestId, isLast);
        }
    };
};

using CYD = RecordingTraits<LOCCYDTraits, chuangyida::CThostFtdcInvestorPositionFieldCYD,
                            chuangyida::CThostFtdcRspInfoFieldCYD>;
using JYS = RecordingTraits<LOCJieYiSiTraits, jieyisi::CThostFtdcInvestorPositionFieldJYS,
                            jieyisi::CThostFtdcRspInfoFieldJYS>;

// Two vendors' libraries in one process, logged in at the same front side by
// side: each library keeps to its own header, so each sends and decodes the
// records at its own widths.
TEST(LOCCTPVendorIsolationTest, TwoVendorLibrariesKeepTheirOwnRecords)
{
    if (!PythonSimulatorProcess::pythonAvailable())
        GTEST_SKIP() << "python3 missing";
    BrokerFrontProcess front;
    ASSERT_TRUE(front.start()) << qPrintable(front.errorText());
    // Logged in, the chain stops: the queries here are the test's own.
    ASSERT_EQ(front.control("silence ReqQryInvestor on").left(2), "OK");
    NoPublicIpLookup noIpLookup;
    noIpLookup.use();

    LOCCTPAdapter<CYD> cyd(nullptr);
    LOCCTPAdapter<JYS> jys(nullptr);
    ASSERT_TRUE(cyd.reqConnect("8888", "880001", kDemoPassword, kDemoAppId, kDemoAuthCode, "vorbek",
                               {front.frontAddress()}));
    ASSERT_TRUE(jys.reqConnect("A,9999", "880001", kDemoPassword, kDemoAppId, kDemoAuthCode, "vorbek",
                               {front.frontAddress()}));
    ASSERT_TRUE(haltLoginAtItsFirstQuery(front, cyd, LOCCTPAdapterBase::StateLoggingIn));
    ASSERT_TRUE(haltLoginAtItsFirstQuery(front, jys, LOCCTPAdapterBase::StateLoggingIn, 1));

    // Each query once its session's front takes another (the investor
    // query went unanswered), as the unit sends them.
    const QString longId = QString("abcdefghij").repeated(4);
    ASSERT_TRUE(askInTurn(cyd, [&] { return cyd.reqQryInvestorPosition(longId); }));
    // The first query must have arrived before the second is sent, or the two entries read below
    // could be swapped.
    ASSERT_TRUE(waitFor([&] { return front.received("ReqQryInvestorPosition").size() == 1; }));
    ASSERT_TRUE(askInTurn(jys, [&] { return jys.reqQryInvestorPosition(longId); }));
    ASSERT_TRUE(waitFor([&] { return front.received("ReqQryInvestorPosition").size() == 2; }));
    const QList<QJsonObject> sent = front.received("ReqQryInvestorPosition");
    // The id has 40 characters. One library carries all 40 and the other the first 30, so a record
    // layout shared by both would show here.
    EXPECT_EQ(sent.at(0).value("record").toObject().value("InstrumentID").toString(), longId);
    EXPECT_EQ(sent.at(1).value("record").toObject().value("InstrumentID").toString(), longId.left(30));

    ASSERT_TRUE(askInTurn(jys, [&] { return jys.reqQryInvestorPosition(QString()); }));
    ASSERT_TRUE(askInTurn(cyd, [&] { return cyd.reqQryInvestorPosition(QString()); }));
    QStringList cydPositions;
    QStringList jysPositions;
    ASSERT_TRUE(waitFor([&] {
        cydPositions = cyd.spi->notedPositions();
        jysPositions = jys.spi->notedPositions();
        return !cydPositions.isEmpty() && jysPositions.size() == 2;
    }));
    // The text is instrument, direction and volume: here one lot of IF2402, with '2' for long. In
    // the list below '3' is short.
    EXPECT_EQ(cydPositions, QStringList({"IF2402 2 1"}));
    // Sorted, so the order in which the records came does not matter.
    jysPositions.sort();
    EXPECT_EQ(jysPositions, QStringList({"m2405 3 2", "rb2405 2 3"}));
}

} // namespace
