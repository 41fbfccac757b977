"""The simulated broker front's order flow over a real socket: fills at the
market and at a limit, cancels, refusals, closes, options and the fill
controls."""

import json

import support  # noqa: F401  (puts the simulator package on the path)
from support import control, read_frame
from broker_client import BrokerFrontCase, BROKER, USER, order


class BrokerOrdersTest(BrokerFrontCase):
    # -- orders --------------------------------------------------------------

    def test_crossing_order_fills_at_the_market(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, price=4010.0, volume=2))
        messages = client.wait_private(4)
        self.assertEqual([m["seq"] for m in messages], [1, 2, 3, 4])
        self.assertEqual(self.order_statuses(client, 1), ["a", "3", "0"])
        trade = messages[3]["record"]
        self.assertEqual(messages[3]["name"], "OnRtnTrade")
        self.assertEqual((trade["Price"], trade["Volume"], trade["OffsetFlag"]), (4000.0, 2, "0"))
        self.assertEqual(trade["OrderSysID"], messages[1]["record"]["OrderSysID"])
        positions = client.ask("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})
        today = [p["record"] for p in positions if p["record"]["PositionDate"] == "1"][0]
        self.assertEqual((today["Position"], today["TodayPosition"]), (2, 2))
        self.assertAlmostEqual(today["OpenCost"], 2 * 4000.0 * 10)
        funds = client.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertAlmostEqual(funds["Commission"], 0.0001 * 4000 * 10 * 2, places=2)
        orders = client.ask("ReqQryOrder", {})
        self.assertEqual(orders[0]["record"]["OrderStatus"], "0")
        self.assertEqual(len(client.ask("ReqQryTrade", {})), 1)

    def test_resting_order_fills_when_the_price_crosses(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, price=3990.0))
        client.wait_private(2)
        self.assertEqual(self.order_statuses(client, 1), ["a", "3"])
        self.control("set-price rb2405 3985")
        trade = client.wait_private(4)[3]["record"]
        self.assertEqual(trade["Price"], 3985.0)

    def test_partial_fills(self):
        client = self.logged_in()
        self.control("fill-limit 1")
        client.send("ReqOrderInsert", order(1, volume=3))
        client.wait_private(4)
        self.control("match")
        self.control("match")
        client.wait_private(8)
        self.assertEqual(self.order_statuses(client, 1), ["a", "3", "1", "1", "0"])
        volumes = [m["record"]["VolumeTotal"] for m in client.private if m["name"] == "OnRtnOrder"]
        self.assertEqual(volumes, [3, 3, 2, 1, 0])

    def test_cancel(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(7, price=3900.0))
        client.wait_private(2)
        action = {"BrokerID": BROKER, "InvestorID": USER, "UserID": USER, "ActionFlag": "0",
                  "FrontID": client.login["FrontID"], "SessionID": client.login["SessionID"],
                  "OrderRef": f"{7:012d}", "InstrumentID": "rb2405"}
        client.send("ReqOrderAction", action)
        client.wait_private(4)
        self.assertEqual(self.order_statuses(client, 7), ["a", "3", "3", "5"])
        self.assertEqual(client.private[3]["record"]["StatusMsg"], "已撤单")
        again = client.ask("ReqOrderAction", action)[0]
        self.assertEqual(again["name"], "OnRspOrderAction")
        self.assertEqual(again["rspInfo"]["ErrorID"], 26)
        err = client.wait_private(5)[4]
        self.assertEqual((err["type"], err["name"]), ("ErrRtn", "OnErrRtnOrderAction"))
        self.assertEqual(err["record"]["OrderSysID"], client.private[1]["record"]["OrderSysID"])
        missing = client.ask("ReqOrderAction", dict(action, OrderRef="999"))[0]
        self.assertEqual(missing["rspInfo"]["ErrorID"], 25)

    def test_a_forgotten_order_is_neither_listed_nor_found_by_its_cancel(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(7, price=3900.0))
        sys_id = client.wait_private(2)[1]["record"]["OrderSysID"]
        frozen = client.ask("ReqQryTradingAccount", {})[0]["record"]["FrozenMargin"]
        self.assertGreater(frozen, 0.0)
        self.assertIn("ERR", control(self.service.control_port, "forget 999"))
        self.assertEqual(self.control(f"forget {sys_id}"), f"OK {sys_id}")
        # No return tells of it.
        self.assertEqual(len(client.private), 2)
        self.assertEqual(client.ask("ReqQryOrder", {})[0]["record"], None)
        self.assertEqual(client.ask("ReqQryTradingAccount", {})[0]["record"]["FrozenMargin"], 0.0)
        action = {"BrokerID": BROKER, "InvestorID": USER, "UserID": USER, "ActionFlag": "0",
                  "ExchangeID": "SHFE", "OrderSysID": sys_id, "InstrumentID": "rb2405"}
        self.assertEqual(client.ask("ReqOrderAction", action)[0]["rspInfo"]["ErrorID"], 25)

    def test_an_unlisted_order_works_on_and_is_listed_again(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(7, price=3900.0, volume=2))
        sys_id = client.wait_private(2)[1]["record"]["OrderSysID"]
        self.assertIn("ERR", control(self.service.control_port, "unlist 999 on"))
        self.assertEqual(self.control(f"unlist {sys_id} on"), f"OK {sys_id} on")
        # Left out of the list and not found by a cancel, with no return.
        self.assertEqual(client.ask("ReqQryOrder", {})[0]["record"], None)
        action = {"BrokerID": BROKER, "InvestorID": USER, "UserID": USER, "ActionFlag": "0",
                  "ExchangeID": "SHFE", "OrderSysID": sys_id, "InstrumentID": "rb2405"}
        self.assertEqual(client.ask("ReqOrderAction", action)[0]["rspInfo"]["ErrorID"], 25)
        client.wait_private(3)
        self.assertEqual(len(client.private), 3)
        # It still freezes its money and trades, its returns going out.
        self.assertGreater(client.ask("ReqQryTradingAccount", {})[0]["record"]["FrozenMargin"], 0.0)
        self.assertEqual(self.control(f"fill {sys_id} 1"), f"OK {sys_id} 1")
        returns = client.wait_private(5)[3:]
        self.assertEqual([m["name"] for m in returns], ["OnRtnOrder", "OnRtnTrade"])
        self.assertEqual(returns[0]["record"]["OrderStatus"], "1")
        self.assertEqual(self.control(f"unlist {sys_id} off"), f"OK {sys_id} off")
        listed = client.ask("ReqQryOrder", {})[0]["record"]
        self.assertEqual((listed["OrderSysID"], listed["VolumeTraded"]), (sys_id, 1))
        client.send("ReqOrderAction", action)
        client.wait_private(7)
        self.assertEqual(client.private[6]["record"]["OrderStatus"], "5")

    def test_order_rejections(self):
        cases = [
            ("unknown instrument", order(1, instrument="zz999"), 16, "CTP:找不到合约"),
            ("another exchange's contract", order(1, ExchangeID="DCE"), 16, "CTP:找不到合约"),
            ("no volume", order(1, volume=0), 15, "CTP:报单数量不合法"),
            ("price off the tick", order(1, price=4000.5), 15, "CTP:报单价格不是最小变动价位的整数倍"),
            # Prices formed in single precision and widened: a hair off.
            ("au a float's noise off the tick", order(1, instrument="au2405", price=479.7200012207031), 15,
             "CTP:报单价格不是最小变动价位的整数倍"),
            ("au a hundred-thousandth off the tick", order(1, instrument="au2405", price=479.70001), 15,
             "CTP:报单价格不是最小变动价位的整数倍"),
            ("au a hundred-millionth off the tick", order(1, instrument="au2405", price=479.72000001), 15,
             "CTP:报单价格不是最小变动价位的整数倍"),
            ("IF a float's noise off the tick", order(1, instrument="IF2402", price=3390.199951171875), 15,
             "CTP:报单价格不是最小变动价位的整数倍"),
            ("bb a float's noise off the tick", order(1, instrument="bb2405", price=148.35000610351562), 15,
             "CTP:报单价格不是最小变动价位的整数倍"),
            ("no price", order(1, price=0.0), 15, "CTP:报单价格不合法"),
            # rebar's band for the day is 3712 to 4270
            ("price above the upper limit", order(1, price=4271.0), 15, "CTP:报单价格高于涨停板"),
            ("price below the lower limit", order(1, direction="1", price=3711.0), 15, "CTP:报单价格低于跌停板"),
            ("insufficient funds", order(1, volume=1000), 31, "CTP:资金不足"),
            ("closing more than held", order(1, direction="1", offset="4", volume=4), 51,
             "CTP:平昨仓位不足"),
            ("close today without today's contracts", order(1, direction="1", offset="3"), 50,
             "CTP:平今仓位不足"),
            ("closing more than held elsewhere", order(1, instrument="m2405", offset="1", volume=3,
                                                        price=3100.0), 30, "CTP:平仓量超过持仓量"),
            ("combination", order(1, instrument="SP m2405&m2409", price=10.0), 90,
             "CTP:不支持组合合约报单"),
        ]
        for name, record, error_id, text in cases:
            with self.subTest(name):
                client = self.logged_in()
                answer = client.ask("ReqOrderInsert", record)[0]
                self.assertEqual(answer["name"], "OnRspOrderInsert")
                self.assertEqual(answer["rspInfo"], {"ErrorID": error_id, "ErrorMsg": text})
                self.assertEqual(answer["record"]["OrderRef"], record["OrderRef"])
                err = client.wait_private(1)[-1]
                self.assertEqual((err["name"], err["rspInfo"]["ErrorID"]), ("OnErrRtnOrderInsert", error_id))
                client.private.clear()

    def test_prices_on_fractional_ticks_are_taken(self):
        # Ticks of 0.02, 0.2, 0.05 and 0.005: the doubles nearest the decimals,
        # and the same formed as sums in double, are on the tick.
        prices = [("au2405", 479.72), ("au2405", 23985 * 0.02), ("IF2402", 3390.2), ("IF2402", 16951 * 0.2),
                  ("bb2405", 148.35), ("bb2405", 148.3 + 0.05), ("T2406", 102.515)]
        refs = range(1, len(prices) + 1)
        client = self.logged_in()
        for ref, (instrument, price) in zip(refs, prices):
            client.send("ReqOrderInsert", order(ref, instrument=instrument, price=price))

        def refused(ref):
            return [m for m in client.private
                    if m["name"] == "OnErrRtnOrderInsert" and m["record"]["OrderRef"] == f"{ref:012d}"]

        while not all(len(self.order_statuses(client, ref)) >= 2 or refused(ref) for ref in refs):
            client.wait_private(len(client.private) + 1)
        for ref, (instrument, price) in zip(refs, prices):
            with self.subTest(instrument=instrument, price=price):
                self.assertEqual(refused(ref), [])
                self.assertIn(self.order_statuses(client, ref)[1], ("0", "3"))

    def test_the_day_limits_themselves_are_prices(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, price=4270.0))
        client.send("ReqOrderInsert", order(2, direction="1", price=3712.0))
        while min(len(self.order_statuses(client, ref)) for ref in (1, 2)) < 2:
            client.wait_private(len(client.private) + 1)
        for ref in (1, 2):
            # accepted ("3") or already filled ("0"), never refused
            self.assertIn(self.order_statuses(client, ref)[1], ("0", "3"))
        self.assertNotIn("OnErrRtnOrderInsert", [m["name"] for m in client.private])

    def test_malformed_order_fields(self):
        client = self.logged_in()
        cases = [("price as text", {"LimitPrice": "4000"}, 15),
                 ("volume as text", {"VolumeTotalOriginal": "1"}, 15),
                 ("volume with a fraction", {"VolumeTotalOriginal": 1.5}, 15),
                 ("direction unknown", {"Direction": "x"}, 15),
                 ("record fields missing", None, 16)]
        for name, change, error_id in cases:
            with self.subTest(name):
                record = order(1, **change) if change else {}
                answer = client.ask("ReqOrderInsert", record)[0]
                self.assertEqual(answer["rspInfo"]["ErrorID"], error_id)
        # Python's JSON reader takes NaN; the broker reads it as no price.
        body = b'{"type":"Req","name":"ReqOrderInsert","requestId":7,"record":{"InstrumentID":"rb2405",' \
               b'"OrderRef":"1","Direction":"0","CombOffsetFlag":"0","LimitPrice":NaN,"VolumeTotalOriginal":1}}'
        client.sock.sendall(len(body).to_bytes(4, "big") + body)
        self.assertEqual(client.answer(7)[0]["rspInfo"]["ErrorID"], 15)

    def test_close_positions(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, direction="1", offset="4", volume=2, price=3990.0))
        trade = client.wait_private(4)[3]["record"]
        self.assertEqual((trade["OffsetFlag"], trade["Volume"], trade["Price"]), ("4", 2, 4000.0))
        rb = client.ask("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})[0]["record"]
        self.assertEqual((rb["Position"], rb["YdPosition"]), (1, 3))
        funds = client.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertAlmostEqual(funds["CloseProfit"], (4000.0 - rb["PreSettlementPrice"]) * 2 * 10)
        # The one contract left is frozen by a resting close.
        client.send("ReqOrderInsert", order(2, direction="1", offset="1", volume=1, price=4100.0))
        client.wait_private(6)
        answer = client.ask("ReqOrderInsert", order(3, direction="1", offset="1", volume=1, price=4100.0))
        self.assertEqual(answer[0]["rspInfo"]["ErrorID"], 51)

    def test_options_trade_for_their_premium(self):
        client = self.logged_in()
        before = client.ask("ReqQryTradingAccount", {})[0]["record"]
        option = "m2405-C-3120"
        self.control(f"set-price {option} 85")
        client.send("ReqOrderInsert", order(1, instrument=option, price=90.0, volume=2))
        trade = client.wait_private(4)[3]["record"]
        self.assertEqual((trade["InstrumentID"], trade["Price"]), (option, 85.0))
        bought = client.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertAlmostEqual(bought["CashIn"], -85.0 * 2 * 10)
        self.assertAlmostEqual(bought["CurrMargin"], before["CurrMargin"])
        position = client.ask("ReqQryInvestorPosition", {"InstrumentID": option})[0]["record"]
        self.assertEqual((position["Position"], position["UseMargin"], position["PositionProfit"]),
                         (2, 0.0, 0.0))
        self.control(f"set-price {option} 95")
        client.send("ReqOrderInsert", order(2, instrument=option, direction="1", offset="1", price=95.0,
                                            volume=2))
        client.wait_private(8)
        sold = client.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertAlmostEqual(sold["CashIn"], (95.0 - 85.0) * 2 * 10)
        self.assertEqual(sold["CloseProfit"], 0.0)
        # Writing an option holds margin instead of paying.
        client.send("ReqOrderInsert", order(3, instrument=option, direction="1", price=95.0))
        client.wait_private(12)
        written = client.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertGreater(written["CurrMargin"], sold["CurrMargin"])
        self.assertAlmostEqual(written["CashIn"], sold["CashIn"] + 95.0 * 10)

    def test_reject_controls(self):
        client = self.logged_in()
        self.control("reject-order 1024 风控拒单")
        answer = client.ask("ReqOrderInsert", order(1))[0]
        self.assertEqual(answer["rspInfo"], {"ErrorID": 1024, "ErrorMsg": "风控拒单"})
        client.wait_private(1)
        self.control("exchange-reject 交易所拒绝：价格超出涨跌停板")
        client.send("ReqOrderInsert", order(2))
        returns = client.wait_private(3)[1:]
        self.assertEqual([r["record"]["OrderStatus"] for r in returns], ["a", "5"])
        self.assertEqual(returns[1]["record"]["OrderSubmitStatus"], "4")
        self.assertEqual(returns[1]["record"]["StatusMsg"], "交易所拒绝：价格超出涨跌停板")
        client.send("ReqOrderInsert", order(3))
        self.assertEqual(client.wait_private(7)[-1]["name"], "OnRtnTrade")

    def test_refused_account_leaves_the_others_trading(self):
        client = self.logged_in()
        other = self.logged_in(user="880002")
        self.assertEqual(self.control("refuse-orders 9999 880002 31 CTP:资金不足"), "OK on")
        self.assertIn("9999/880002", json.loads(self.control("status")[3:])["refusedAccounts"])
        for attempt in (1, 2):
            answer = other.ask("ReqOrderInsert", order(attempt, InvestorID="880002"))[0]
            self.assertEqual(answer["rspInfo"], {"ErrorID": 31, "ErrorMsg": "CTP:资金不足"})
        client.send("ReqOrderInsert", order(1))
        self.assertEqual(client.wait_private(4)[-1]["name"], "OnRtnTrade")
        self.assertEqual(self.control("refuse-orders 9999 880002 off"), "OK off")
        other.send("ReqOrderInsert", order(3, InvestorID="880002"))
        self.assertEqual(other.wait_private(6)[-1]["name"], "OnRtnTrade")
        for line in ("refuse-orders 9999 123456 31 x", "refuse-orders 9999 880002 x text",
                     "refuse-orders 9999 880002 31"):
            with self.subTest(line):
                self.assertTrue(control(self.service.control_port, line).startswith("ERR"))

    def test_fill_first(self):
        client = self.logged_in()
        self.control("fill-first")
        client.send("ReqOrderInsert", order(1))
        messages = client.wait_private(3)
        self.assertEqual([m["name"] for m in messages], ["OnRtnTrade", "OnRtnOrder", "OnRtnOrder"])
        self.assertEqual(messages[1]["record"]["OrderSysID"], "")
        self.assertEqual(messages[2]["record"]["OrderStatus"], "0")
        # Only the next fill.
        client.send("ReqOrderInsert", order(2))
        self.assertEqual([m["name"] for m in client.wait_private(7)[3:]],
                         ["OnRtnOrder", "OnRtnOrder", "OnRtnOrder", "OnRtnTrade"])

    def test_fill_on_a_chosen_request(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, price=3900.0, volume=2))
        sys_id = client.wait_private(2)[1]["record"]["OrderSysID"]
        self.assertIn("ERR", control(self.service.control_port, "fill-on ReqQryTrade 999"))
        self.assertIn("ERR", control(self.service.control_port, f"fill-on ReqQryTrade {sys_id} later"))
        self.control(f"fill-on ReqQryTrade {sys_id}")
        self.assertEqual(json.loads(self.control("status")[3:])["fillOn"], ["ReqQryTrade", sys_id, "after", 0])
        # Another request leaves the order resting.
        self.assertEqual(self.order_statuses(client, 1), ["a", "3"])
        client.ask("ReqQryOrder", {})
        # After the answer: the answer holds no fill, the returns follow it.
        self.assertIsNone(client.ask("ReqQryTrade", {})[0]["record"])
        returns = client.wait_private(4)[2:]
        self.assertEqual([m["name"] for m in returns], ["OnRtnOrder", "OnRtnTrade"])
        self.assertEqual((returns[0]["record"]["OrderStatus"], returns[0]["record"]["VolumeTraded"]), ("0", 2))
        self.assertEqual((returns[1]["record"]["Price"], returns[1]["record"]["Volume"]), (3900.0, 2))
        self.assertIsNone(json.loads(self.control("status")[3:])["fillOn"])
        # Before the answer: the answer holds the fill.
        client.send("ReqOrderInsert", order(2, price=3900.0))
        sys_id = client.wait_private(6)[5]["record"]["OrderSysID"]
        self.control(f"fill-on ReqQryInvestorPosition {sys_id} before")
        client.ask("ReqQryInvestorPosition", {})
        self.assertEqual([m["name"] for m in client.private[6:]], ["OnRtnOrder", "OnRtnTrade"])
        self.assertEqual(len(client.ask("ReqQryTrade", {})), 2)
        self.assertEqual(self.control("fill-on off"), "OK off")

    def test_fill_part_of_a_chosen_order(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, price=3900.0, volume=3))
        sys_id = client.wait_private(2)[1]["record"]["OrderSysID"]
        self.assertIn("ERR", control(self.service.control_port, "fill 999 1"))
        self.assertIn("ERR", control(self.service.control_port, f"fill {sys_id} 4"))
        self.assertIn("ERR", control(self.service.control_port, f"fill {sys_id} 0"))
        self.assertEqual(self.control(f"fill {sys_id} 1"), f"OK {sys_id} 1")
        returns = client.wait_private(4)[2:]
        self.assertEqual([m["name"] for m in returns], ["OnRtnOrder", "OnRtnTrade"])
        self.assertEqual((returns[0]["record"]["OrderStatus"], returns[0]["record"]["VolumeTraded"]), ("1", 1))
        self.assertEqual((returns[1]["record"]["Price"], returns[1]["record"]["Volume"]), (3900.0, 1))
        # The rest keeps resting.
        self.assertEqual(self.order_statuses(client, 1), ["a", "3", "1"])

    def test_fill_on_a_chosen_request_fills_part_of_the_order(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, price=3900.0, volume=3))
        sys_id = client.wait_private(2)[1]["record"]["OrderSysID"]
        self.assertIn("ERR", control(self.service.control_port, f"fill-on ReqQryOrder {sys_id} before 4"))
        self.assertEqual(self.control(f"fill-on ReqQryOrder {sys_id} before 2"),
                         f"OK ReqQryOrder {sys_id} before 2")
        listed = client.ask("ReqQryOrder", {})[0]["record"]
        self.assertEqual((listed["OrderStatus"], listed["VolumeTraded"], listed["VolumeTotal"]), ("1", 2, 1))
        self.assertEqual(client.wait_private(4)[3]["record"]["Volume"], 2)

    def test_fill_at_cancel_and_held_fill_returns(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(1, price=3900.0, volume=2))
        client.send("ReqOrderInsert", order(2, price=3900.0))
        client.wait_private(4)
        self.assertIn("ERR", control(self.service.control_port, "hold-trades later"))
        self.assertEqual(self.control("hold-trades on"), "OK on")
        self.control("fill-at-cancel on")
        status = json.loads(self.control("status")[3:])
        self.assertEqual((status["fillAtCancel"], status["heldTrades"]), (True, 0))
        action = {"BrokerID": BROKER, "InvestorID": USER, "UserID": USER, "ActionFlag": "0",
                  "FrontID": client.login["FrontID"], "SessionID": client.login["SessionID"],
                  "InstrumentID": "rb2405"}
        # The order fills as its cancel arrives: done, so the cancel is
        # refused; its fill return is kept back, the order return is not.
        refused = client.ask("ReqOrderAction", dict(action, OrderRef=f"{1:012d}"))[0]
        self.assertEqual(refused["rspInfo"]["ErrorID"], 26)
        returns = client.wait_private(6)[4:]
        self.assertEqual([m["name"] for m in returns], ["OnRtnOrder", "OnErrRtnOrderAction"])
        self.assertEqual((returns[0]["record"]["OrderStatus"], returns[0]["record"]["VolumeTraded"]), ("0", 2))
        self.assertEqual(json.loads(self.control("status")[3:])["heldTrades"], 1)
        # The broker's own list holds the fill meanwhile.
        self.assertEqual(len(client.ask("ReqQryTrade", {})), 1)
        self.assertEqual(self.control("hold-trades off"), "OK released 1")
        trade = client.wait_private(7)[6]
        self.assertEqual((trade["name"], trade["seq"], trade["record"]["Volume"]), ("OnRtnTrade", 7, 2))
        self.assertIsNone(json.loads(self.control("status")[3:])["heldTrades"])
        # Switched off, a cancel cancels.
        self.control("fill-at-cancel off")
        client.send("ReqOrderAction", dict(action, OrderRef=f"{2:012d}"))
        client.wait_private(9)
        self.assertEqual(self.order_statuses(client, 2), ["a", "3", "3", "5"])

    def test_a_late_position_answer_follows_the_next_fill(self):
        client = self.logged_in()
        self.assertIn("ERR", control(self.service.control_port, "late-position-answer later"))
        self.assertEqual(self.control("late-position-answer on"), "OK on")
        self.assertTrue(json.loads(self.control("status")[3:])["latePositionAnswer"])

        def frames(count):
            return [read_frame(client.sock) for _ in range(count)]

        def lots(answer):
            return (answer["record"]["Position"], answer["record"]["CloseVolume"])

        # Made as the query comes, before a close of 2 of the 3 lots of
        # yesterday fills; it follows the fill's returns, and the funds
        # answer waits behind it.
        asked = client.send("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})
        client.send("ReqQryTradingAccount", {})
        client.send("ReqOrderInsert", order(1, direction="1", offset="1", price=3990.0, volume=2))
        got = frames(6)
        self.assertEqual([f["name"] for f in got], ["OnRtnOrder"] * 3 + ["OnRtnTrade", "OnRspQryInvestorPosition",
                                                                          "OnRspQryTradingAccount"])
        self.assertEqual((got[4]["requestId"], got[4]["isLast"], lots(got[4])), (asked, True, (3, 0)))
        status = json.loads(self.control("status")[3:])
        self.assertEqual((status["latePositionAnswer"], status["heldAnswers"]), (False, 0))
        # Only the next one: the books as they are now.
        self.assertEqual(lots(client.ask("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})[0]), (1, 2))
        # A fill whose return is kept back keeps the answer back too.
        self.control("late-position-answer on")
        self.control("hold-trades on")
        client.send("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})
        client.send("ReqOrderInsert", order(2, direction="1", offset="1", price=3990.0))
        self.assertEqual([f["name"] for f in frames(3)], ["OnRtnOrder"] * 3)
        self.assertEqual(json.loads(self.control("status")[3:])["heldAnswers"], 1)
        self.assertEqual(self.control("hold-trades off"), "OK released 1")
        got = frames(2)
        self.assertEqual([f["name"] for f in got], ["OnRtnTrade", "OnRspQryInvestorPosition"])
        self.assertEqual(lots(got[1]), (1, 2))
        # Off sends it at once; a resting order makes no fill.
        self.control("late-position-answer on")
        client.send("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})
        client.send("ReqOrderInsert", order(3, price=3900.0))
        self.assertEqual([f["name"] for f in frames(2)], ["OnRtnOrder"] * 2)
        self.assertEqual(self.control("late-position-answer off"), "OK released 1")
        self.assertEqual(frames(1)[0]["name"], "OnRspQryInvestorPosition")

    def test_another_terminal_closes_lots(self):
        client = self.logged_in()
        # Refused without a position, a price or free lots.
        for line in (f"close-elsewhere {BROKER} {USER} rb2405 short 1", f"close-elsewhere {BROKER} {USER} rb2405 long 4",
                     f"close-elsewhere {BROKER} {USER} rb2405 up 1", f"close-elsewhere 1 2 rb2405 long 1",
                     f"close-elsewhere {BROKER} {USER} rb2405 long 1 Later"):
            self.assertIn("ERR", control(self.service.control_port, line), line)
        # Now: an order of another front's session closes 1 of the 3 lots of
        # yesterday at the market; this session hears its returns.
        self.control(f"close-elsewhere {BROKER} {USER} rb2405 long 1")
        returns = client.wait_private(4)
        self.assertEqual([m["name"] for m in returns], ["OnRtnOrder", "OnRtnOrder", "OnRtnOrder", "OnRtnTrade"])
        placed = returns[0]["record"]
        self.assertEqual((placed["FrontID"], placed["Direction"], placed["CombOffsetFlag"]), (2, "1", "1"))
        self.assertNotEqual(placed["SessionID"], client.login["SessionID"])
        self.assertEqual((returns[3]["record"]["Volume"], returns[3]["record"]["Price"]), (1, 4000.0))
        # Armed on a request: the next insert finds 2 lots, and a close of 3
        # of yesterday's is refused as brokers do.
        self.assertEqual(self.control(f"close-elsewhere {BROKER} {USER} rb2405 long 1 ReqOrderInsert"),
                         f"OK {BROKER} {USER} rb2405 long 1 on ReqOrderInsert")
        self.assertEqual(json.loads(self.control("status")[3:])["closeElsewhereOn"][0], "ReqOrderInsert")
        refused = client.ask("ReqOrderInsert", order(1, direction="1", offset="1", price=3990.0, volume=2))[0]
        self.assertEqual((refused["name"], refused["rspInfo"]["ErrorID"]), ("OnRspOrderInsert", 51))
        self.assertEqual([m["name"] for m in client.wait_private(9)[4:]],
                         ["OnRtnOrder", "OnRtnOrder", "OnRtnOrder", "OnRtnTrade", "OnErrRtnOrderInsert"])
        status = json.loads(self.control("status")[3:])
        self.assertEqual((status["closeElsewhereOn"], status["closeElsewhereFailure"]), (None, None))
        held = [p["record"] for p in client.ask("ReqQryInvestorPosition", {"InstrumentID": "rb2405"})]
        self.assertEqual(sum(p["Position"] for p in held), 1)

    def test_fill_and_kill_leftover_is_cancelled(self):
        client = self.logged_in()
        self.control("fill-limit 1")
        client.send("ReqOrderInsert", order(1, volume=3, TimeCondition="1"))
        client.send("ReqOrderInsert", order(2, price=3900.0, TimeCondition="1"))
        client.wait_private(8)
        self.assertEqual(self.order_statuses(client, 1), ["a", "3", "1", "5"])
        self.assertEqual(self.order_statuses(client, 2), ["a", "3", "5"])

    def test_duplicate_order_ref(self):
        client = self.logged_in()
        client.send("ReqOrderInsert", order(5, price=3900.0))
        client.wait_private(2)
        self.assertEqual(client.ask("ReqOrderInsert", order(5, price=3900.0))[0]["rspInfo"]["ErrorID"], 22)
