"""The simulated broker front's private topic and trading day over a real
socket: resume modes, replays, the next trading day."""

import datetime
import json

import support  # noqa: F401  (puts the simulator package on the path)
from broker_client import BrokerFrontCase, BROKER, USER, BrokerClient, order
from vksim.broker_front import BrokerService


class BrokerDayTest(BrokerFrontCase):
    # -- private topic -------------------------------------------------------

    def test_resume_modes(self):
        first = self.logged_in()
        first.send("ReqOrderInsert", order(1))
        first.send("ReqOrderInsert", order(2, price=3900.0))
        self.assertEqual(len(first.wait_private(6)), 6)
        cases = [("restart", 0, 0, [1, 2, 3, 4, 5, 6]), ("resume", 1, 4, [5, 6]),
                 ("resume at the end", 1, 6, []), ("quick", 2, 0, []),
                 ("resume point of an earlier run", 1, 40, [1, 2, 3, 4, 5, 6])]
        for name, mode, last_seq, expected in cases:
            with self.subTest(name):
                client = self.logged_in(mode=mode, last_seq=last_seq)
                # An answer after the replay proves nothing more is coming.
                client.ask("ReqQryTrade", {})
                self.assertEqual([m["seq"] for m in client.private], expected)

    def test_next_trading_day(self):
        client = self.logged_in()
        day = client.login["TradingDay"]
        client.send("ReqOrderInsert", order(1, price=4010.0))
        client.send("ReqOrderInsert", order(2, price=3900.0))
        client.wait_private(6)
        client.ask("ReqSettlementInfoConfirm", {"BrokerID": BROKER, "InvestorID": USER})
        before = client.ask("ReqQryTradingAccount", {})[0]["record"]
        answer = self.control("next-day")
        next_day = answer[3:]
        self.assertGreater(next_day, day)
        self.assertLess(datetime.datetime.strptime(next_day, "%Y%m%d").weekday(), 5)

        later = self.logged_in(mode=0)
        self.assertEqual(later.login["TradingDay"], next_day)
        self.assertEqual(later.ask("ReqQryOrder", {})[0]["record"], None)
        self.assertEqual(later.ask("ReqQryTrade", {})[0]["record"], None)
        # The latest confirmation listed is the day before's.
        self.assertEqual(later.ask("ReqQrySettlementInfoConfirm", {})[0]["record"]["ConfirmDate"], day)
        # Nothing of the day before is replayed.
        self.assertEqual(later.private, [])
        funds = later.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertEqual(funds["TradingDay"], next_day)
        self.assertAlmostEqual(funds["PreBalance"], before["PreBalance"] - before["Commission"], places=2)
        self.assertEqual(funds["Commission"], 0.0)
        rb = [p["record"] for p in later.ask("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})
              if p["record"]["PosiDirection"] == "2"]
        self.assertEqual([(p["PositionDate"], p["YdPosition"], p["Position"], p["TodayPosition"]) for p in rb],
                         [("2", 4, 4, 0)])

    def test_next_trading_day_keeps_the_session(self):
        self.control("set-price m2405 3000")
        client = self.logged_in()
        day = client.login["TradingDay"]
        client.send("ReqOrderInsert", order(1, price=4010.0))
        client.send("ReqOrderInsert", order(2, instrument="m2405", price=3010.0))
        first_day = [m["record"] for m in client.wait_private(8) if m["name"] == "OnRtnTrade"]
        # Each exchange numbers its own fills.
        self.assertEqual([(t["ExchangeID"], t["TradeID"]) for t in first_day], [("SHFE", "1"), ("DCE", "1")])
        next_day = self.control("next-day")[3:]
        # The same session orders on the new day, with no new login.
        client.private = []
        client.send("ReqOrderInsert", order(3, price=4010.0))
        returns = client.wait_private(4)
        self.assertEqual([m["seq"] for m in returns], [1, 2, 3, 4])
        self.assertEqual({m["record"]["TradingDay"] for m in returns}, {next_day})
        fill = [m["record"] for m in returns if m["name"] == "OnRtnTrade"][0]
        # The day's first fill repeats yesterday's exchange, trade id and side.
        self.assertEqual((fill["ExchangeID"], fill["TradeID"], fill["Direction"]),
                         (first_day[0]["ExchangeID"], first_day[0]["TradeID"], first_day[0]["Direction"]))
        self.assertNotEqual(next_day, day)
        self.assertEqual(len(client.ask("ReqQryTrade", {})), 1)

    def test_next_trading_day_on_a_chosen_request(self):
        client = self.logged_in()
        day = client.login["TradingDay"]
        client.send("ReqOrderInsert", order(1, price=3900.0))
        client.wait_private(2)
        self.assertEqual(self.control("next-day-on ReqQryTradingAccount"), "OK ReqQryTradingAccount")
        self.assertEqual(json.loads(self.control("status")[3:])["nextDayOn"], "ReqQryTradingAccount")
        # Other requests leave the day as it is.
        self.assertEqual(client.ask("ReqQryInvestorPosition", {})[0]["record"]["TradingDay"], day)
        self.assertEqual(len(client.ask("ReqQryOrder", {})), 1)
        # The day moves before the chosen one is answered, once.
        funds = client.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertGreater(funds["TradingDay"], day)
        self.assertIsNone(json.loads(self.control("status")[3:])["nextDayOn"])
        self.assertEqual(client.ask("ReqQryOrder", {})[0]["record"], None)
        self.assertEqual(client.ask("ReqQryTradingAccount", {})[0]["record"]["TradingDay"], funds["TradingDay"])
        self.assertEqual(self.control("next-day-on ReqQryOrder"), "OK ReqQryOrder")
        self.assertEqual(self.control("next-day-on off"), "OK off")
        client.ask("ReqQryOrder", {})
        self.assertEqual(json.loads(self.control("status")[3:])["tradingDay"], funds["TradingDay"])

    def test_a_broker_starting_on_an_earlier_day(self):
        service = BrokerService(match_interval=3600, trading_day="20240104").start()
        try:
            client = BrokerClient(service.port)
            try:
                self.assertEqual(client.hello["tradingDay"], "20240104")
                self.assertEqual(client.log_in()["record"]["TradingDay"], "20240104")
            finally:
                client.close()
        finally:
            service.shutdown()

    def test_max_order_ref_and_forced_replay(self):
        first = self.logged_in()
        first.send("ReqOrderInsert", order(12, price=3900.0))
        first.wait_private(2)
        self.control("replay")
        client = self.client()
        login = client.log_in(mode=1, last_seq=2)["record"]
        self.assertEqual(login["MaxOrderRef"], "000000000012")
        client.ask("ReqQryTrade", {})
        self.assertEqual([m["seq"] for m in client.private], [1, 2])
        # New returns reach every session of the user.
        first.send("ReqOrderInsert", order(13, price=3900.0))
        self.assertEqual(client.wait_private(4)[-1]["seq"], 4)

    def test_replay_held_until_a_list_is_answered(self):
        first = self.logged_in()

        def rest_an_order():
            first.send("ReqOrderInsert", order(len(first.private) + 1, price=3900.0))
            return first.wait_private(len(first.private) + 2)[-1]["seq"]

        for point, release, before in (("after-orders", "ReqQryOrder", []),
                                       ("after-trades", "ReqQryTrade", ["ReqQryOrder"])):
            with self.subTest(point):
                rest_an_order()
                self.control("replay")
                self.assertEqual(self.control(f"replay-late {point} 50"), f"OK {point} 50")
                self.assertEqual(json.loads(self.control("status")[3:])["replayLate"], [release, 50])
                client = self.logged_in(mode=2)
                self.assertIsNone(json.loads(self.control("status")[3:])["replayLate"])
                # Published while the replay is held: owed behind it.
                topic = rest_an_order()
                for name in ["ReqQryInvestorPosition"] + before:
                    client.ask(name, {})
                self.assertEqual(client.private, [])
                client.ask(release, {})
                # The answer went out before the replay behind it.
                self.assertEqual(client.private, [])
                self.assertEqual([m["seq"] for m in client.wait_private(topic)], list(range(1, topic + 1)))
                # Then live again.
                live = rest_an_order()
                self.assertEqual(client.wait_private(topic + 2)[-1]["seq"], live)
                client.close()
                self.clients.remove(client)
        self.assertEqual(self.control("replay-late off"), "OK off")
