"""The simulated broker front over a real socket: login chain, queries, order
flow, private-topic resume and every control command."""

import base64
import datetime
import json
import os
import tempfile
import time
import unittest

import support  # noqa: F401  (puts the simulator package on the path)
from support import connect, control, frame, read_frame

import vorbek_sim
from vksim import broker_data
from vksim.broker_front import BrokerService
from vksim.common import RequestLog

BROKER, USER = "9999", "880001"


def login_records(broker=BROKER, user=USER, password=broker_data.DEMO_PASSWORD):
    auth = {"BrokerID": broker, "UserID": user, "AppID": broker_data.DEMO_APP_ID,
            "AuthCode": broker_data.DEMO_AUTH_CODE, "UserProductInfo": "simulator"}
    login = {"BrokerID": broker, "UserID": user, "Password": password}
    return auth, login


def order(ref, instrument="rb2405", direction="0", offset="0", price=4010.0, volume=1, **extra):
    record = {"BrokerID": BROKER, "InvestorID": USER, "InstrumentID": instrument,
              "OrderRef": f"{ref:012d}", "OrderPriceType": "2", "Direction": direction,
              "CombOffsetFlag": offset, "CombHedgeFlag": "1", "LimitPrice": price,
              "VolumeTotalOriginal": volume, "TimeCondition": "3", "VolumeCondition": "1",
              "MinVolume": 1, "ContingentCondition": "1", "ForceCloseReason": "0"}
    record.update(extra)
    return record


class BrokerClient:
    """A blocking stand-in for the simulated library: sends requests and
    sorts what comes back into answers and private messages."""

    def __init__(self, port):
        self.sock = connect(port)
        self.next_id = 100
        self.answers = []
        self.private = []
        self.login = None  # the accepted login answer's record
        self.sock.sendall(frame({"type": "Hello", "vendor": "velkranto", "version": 1}))
        self.hello = read_frame(self.sock)

    def close(self):
        self.sock.close()

    def send(self, name, record, **extra):
        request_id = self.next_id
        self.next_id += 1
        message = {"type": "Req", "name": name, "requestId": request_id, "record": record}
        message.update(extra)
        self.sock.sendall(frame(message))
        return request_id

    def _read(self):
        message = read_frame(self.sock)
        (self.answers if message["type"] == "Rsp" else self.private).append(message)

    def answer(self, request_id):
        """Every Rsp of the request, up to the one flagged last."""
        while True:
            mine = [a for a in self.answers if a["requestId"] == request_id]
            if mine and mine[-1]["isLast"]:
                self.answers = [a for a in self.answers if a["requestId"] != request_id]
                return mine
            self._read()

    def ask(self, name, record=None, **extra):
        return self.answer(self.send(name, record or {}, **extra))

    def wait_private(self, count):
        while len(self.private) < count:
            self._read()
        return self.private

    def log_in(self, broker=BROKER, user=USER, mode=2, last_seq=0):
        auth, login = login_records(broker, user)
        self.ask("ReqAuthenticate", auth)
        return self.ask("ReqUserLogin", login, privateTopic={"mode": mode, "lastSeq": last_seq})[0]


class BrokerFrontTest(unittest.TestCase):
    def setUp(self):
        self.service = BrokerService(match_interval=3600).start()
        self.clients = []
        self.control("set-price rb2405 4000")
        # These clients ask at once after their login; the front's "not
        # ready" has its own test.
        self.control("query-ready 0")

    def tearDown(self):
        for client in self.clients:
            client.close()
        self.service.shutdown()

    def control(self, line):
        answer = control(self.service.control_port, line)
        self.assertTrue(answer.startswith("OK"), answer)
        return answer

    def client(self):
        client = BrokerClient(self.service.port)
        self.clients.append(client)
        return client

    def logged_in(self, **kwargs):
        client = self.client()
        answer = client.log_in(**kwargs)
        self.assertEqual(answer["rspInfo"]["ErrorID"], 0, answer)
        client.login = answer["record"]
        return client

    def order_statuses(self, client, ref):
        return [m["record"]["OrderStatus"] for m in client.private
                if m["name"] == "OnRtnOrder" and m["record"]["OrderRef"] == f"{ref:012d}"]

    # -- login chain ---------------------------------------------------------

    def test_hello_and_login_chain(self):
        client = self.client()
        self.assertEqual(client.hello["type"], "HelloAck")
        self.assertEqual(len(client.hello["tradingDay"]), 8)
        login = client.log_in()["record"]
        self.assertEqual(login["TradingDay"], client.hello["tradingDay"])
        self.assertEqual((login["BrokerID"], login["UserID"], login["FrontID"]), (BROKER, USER, 1))
        self.assertGreater(login["SessionID"], 0)
        self.assertEqual(login["MaxOrderRef"], "000000000000")
        investor = client.ask("ReqQryInvestor", {"BrokerID": BROKER})
        self.assertEqual(investor[0]["record"]["InvestorName"], "模拟客户一")
        params = client.ask("ReqQryBrokerTradingParams", {"BrokerID": BROKER, "InvestorID": USER})
        self.assertEqual(params[0]["record"]["MarginPriceType"], "1")
        statement = client.ask("ReqQrySettlementInfo", {"BrokerID": BROKER, "InvestorID": USER})
        self.assertGreater(len(statement), 1)
        self.assertEqual([s["isLast"] for s in statement], [False] * (len(statement) - 1) + [True])
        text = "".join(s["record"]["Content"] for s in statement)
        self.assertIn("交易结算单", text)
        self.assertTrue(all(len(s["record"]["Content"].encode("gb18030")) <= 500 for s in statement))
        self.assertIsNone(client.ask("ReqQrySettlementInfoConfirm", {})[0]["record"])
        confirm = client.ask("ReqSettlementInfoConfirm", {"BrokerID": BROKER, "InvestorID": USER})
        self.assertEqual(confirm[0]["rspInfo"]["ErrorID"], 0)
        queried = client.ask("ReqQrySettlementInfoConfirm", {})[0]["record"]
        self.assertEqual(queried["ConfirmDate"], confirm[0]["record"]["ConfirmDate"])

    def test_login_failures(self):
        auth, login = login_records()
        cases = [
            ("wrong auth code", dict(auth, AuthCode="x"), None, "OnRspAuthenticate", 63),
            ("wrong password", auth, dict(login, Password="bad"), "OnRspUserLogin", 3),
            ("unknown user", auth, dict(login, UserID="nobody"), "OnRspUserLogin", 3),
            ("login without authentication", None, login, "OnRspUserLogin", 62),
        ]
        for name, auth_record, login_record, answer_name, error_id in cases:
            with self.subTest(name):
                client = self.client()
                if auth_record is not None:
                    answer = client.ask("ReqAuthenticate", auth_record)[0]
                if login_record is not None:
                    answer = client.ask("ReqUserLogin", login_record)[0]
                self.assertEqual(answer["name"], answer_name)
                self.assertEqual(answer["rspInfo"]["ErrorID"], error_id)
                self.assertIsNone(answer["record"])

    def test_queries_need_login(self):
        answer = self.client().ask("ReqQryTradingAccount", {})[0]
        self.assertEqual(answer["name"], "OnRspQryTradingAccount")
        self.assertEqual(answer["rspInfo"]["ErrorID"], 8)

    def test_refuse_controls(self):
        auth, login = login_records()
        self.control("refuse-auth 90 认证服务暂停")
        answer = self.client().ask("ReqAuthenticate", auth)[0]
        self.assertEqual(answer["rspInfo"], {"ErrorID": 90, "ErrorMsg": "认证服务暂停"})
        self.control("refuse-auth off")
        self.control("refuse-login 75 连续登录失败次数超限")
        client = self.client()
        client.ask("ReqAuthenticate", auth)
        answer = client.ask("ReqUserLogin", login)[0]
        self.assertEqual(answer["rspInfo"], {"ErrorID": 75, "ErrorMsg": "连续登录失败次数超限"})
        self.control("refuse-login off")
        self.assertEqual(client.ask("ReqUserLogin", login)[0]["rspInfo"]["ErrorID"], 0)
        self.control("refuse-request ReqSettlementInfoConfirm 42 结算单确认被拒绝")
        answer = client.ask("ReqSettlementInfoConfirm", {})[0]
        self.assertEqual(answer["name"], "OnRspSettlementInfoConfirm")
        self.assertEqual(answer["rspInfo"], {"ErrorID": 42, "ErrorMsg": "结算单确认被拒绝"})
        self.control("refuse-request ReqSettlementInfoConfirm off")
        self.assertEqual(client.ask("ReqSettlementInfoConfirm", {})[0]["rspInfo"]["ErrorID"], 0)

    # -- queries -------------------------------------------------------------

    def test_funds_and_positions(self):
        client = self.logged_in()
        funds = client.ask("ReqQryTradingAccount", {})[0]["record"]
        self.assertEqual(funds["CurrencyID"], "CNY")
        self.assertEqual(funds["PreBalance"], 1000000.0)
        self.assertAlmostEqual(funds["Available"], funds["Balance"] - funds["CurrMargin"], places=2)
        positions = {(p["record"]["InstrumentID"], p["record"]["PosiDirection"]): p["record"]
                     for p in client.ask("ReqQryInvestorPosition", {})}
        rb = positions[("rb2405", "2")]
        self.assertEqual((rb["Position"], rb["YdPosition"], rb["TodayPosition"], rb["PositionDate"]),
                         (3, 3, 0, "2"))
        self.assertAlmostEqual(rb["PositionCost"], 3 * rb["PreSettlementPrice"] * 10)
        self.assertAlmostEqual(rb["OpenCost"], 3 * 3950.0 * 10)
        self.assertEqual(positions[("m2405", "3")]["Position"], 2)
        only = client.ask("ReqQryInvestorPosition", {"InstrumentID": "m2405"})
        self.assertEqual([p["record"]["InstrumentID"] for p in only], ["m2405"])

    def test_instrument_and_rate_queries(self):
        client = self.logged_in()
        instrument = client.ask("ReqQryInstrument", {"InstrumentID": "rb2405"})
        self.assertEqual(len(instrument), 1)
        self.assertEqual(instrument[0]["record"]["VolumeMultiple"], 10)
        everything = [a["record"]["ExchangeID"] for a in client.ask("ReqQryInstrument", {})]
        self.assertGreater(len(everything), 40)
        self.assertNotIn("COMEX", everything)
        margin = client.ask("ReqQryInstrumentMarginRate", {"InstrumentID": "rb2405", "HedgeFlag": "1"})
        self.assertEqual(margin[0]["record"]["LongMarginRatioByMoney"], 0.1)
        commission = client.ask("ReqQryInstrumentCommissionRate", {"InstrumentID": "m2405"})
        self.assertEqual(commission[0]["record"]["OpenRatioByVolume"], 1.5)
        missing = client.ask("ReqQryInstrumentMarginRate", {"InstrumentID": "zz999"})[0]
        self.assertEqual(missing["rspInfo"]["ErrorID"], 16)

    def test_overseas_account(self):
        client = self.logged_in(broker="7777", user="990001")
        funds = client.ask("ReqQryTradingAccount", {})
        self.assertEqual([f["record"]["CurrencyID"] for f in funds], [""])
        instruments = [a["record"] for a in client.ask("ReqQryInstrument", {})]
        self.assertEqual({i["ExchangeID"] for i in instruments}, {"CME", "COMEX", "SGX"})
        gold = next(i for i in instruments if i["InstrumentID"] == "GC2404")
        self.assertEqual((gold["CurrencyID"], gold["ExchangeRate"]), ("USD", "7.1"))
        positions = client.ask("ReqQryInvestorPosition", {})
        self.assertEqual([(p["record"]["InstrumentID"], p["record"]["ExchangeID"]) for p in positions],
                         [("GC2404", "COMEX")])
        # Overseas orders name the contract without its exchange.
        record = dict(order(1, instrument="GC2404", price=9000.0), BrokerID="7777", InvestorID="990001")
        client.send("ReqOrderInsert", record)
        trade = client.wait_private(4)[3]["record"]
        self.assertEqual((trade["InstrumentID"], trade["ExchangeID"]), ("GC2404", "COMEX"))
        domestic = dict(order(2), BrokerID="7777", InvestorID="990001")
        self.assertEqual(client.ask("ReqOrderInsert", domestic)[0]["rspInfo"]["ErrorID"], 16)

    def test_exchange_day_dates_the_overseas_fills(self):
        overseas = self.logged_in(broker="7777", user="990001")
        domestic = self.logged_in()
        day = overseas.login["TradingDay"]
        self.control("exchange-day 20240104")
        record = dict(order(1, instrument="GC2404", price=9000.0), BrokerID="7777", InvestorID="990001")
        overseas.send("ReqOrderInsert", record)
        fill = overseas.wait_private(4)[3]["record"]
        self.assertEqual(fill["TradingDay"], "20240104")
        self.assertEqual([t["record"]["TradingDay"] for t in overseas.ask("ReqQryTrade", {})], ["20240104"])
        # The domestic accounts' fills keep the trading day.
        domestic.send("ReqOrderInsert", order(2, price=4010.0))
        fill = [m["record"] for m in domestic.wait_private(4) if m["name"] == "OnRtnTrade"][0]
        self.assertEqual(fill["TradingDay"], day)
        self.control("exchange-day off")
        overseas.send("ReqOrderInsert", dict(record, OrderRef="000000000003"))
        fill = overseas.wait_private(8)[7]["record"]
        self.assertEqual(fill["TradingDay"], day)
        self.assertTrue(control(self.service.control_port, "exchange-day 2024").startswith("ERR"))

    def test_an_exchange_date_that_does_not_move_keeps_its_fills_listed(self):
        overseas = self.logged_in(broker="7777", user="990001")
        domestic = self.logged_in()
        self.control("exchange-day 20240104")
        record = dict(order(1, instrument="GC2404", price=9000.0), BrokerID="7777", InvestorID="990001")
        overseas.send("ReqOrderInsert", record)
        first = overseas.wait_private(4)[3]["record"]
        domestic.send("ReqOrderInsert", order(2, price=4010.0))
        domestic.wait_private(4)
        self.control("next-day")
        # The exchange's fills of its date stay on the overseas account's
        # list; the domestic account's end with the day.
        self.assertEqual([t["record"]["TradeID"] for t in overseas.ask("ReqQryTrade", {})], [first["TradeID"]])
        self.assertIsNone(domestic.ask("ReqQryTrade", {})[0]["record"])
        overseas.private = []
        overseas.send("ReqOrderInsert", dict(record, OrderRef="000000000003"))
        again = overseas.wait_private(4)[3]["record"]
        # The broker numbers the exchange's fills from 1 again, under the same
        # exchange date, for another order.
        self.assertEqual((again["TradeID"], again["ExchangeID"], again["TradingDay"], again["Direction"]),
                         (first["TradeID"], first["ExchangeID"], first["TradingDay"], first["Direction"]))
        self.assertNotEqual(again["OrderSysID"], first["OrderSysID"])
        self.assertEqual(len(overseas.ask("ReqQryTrade", {})), 2)
        self.control("exchange-day off")
        self.control("next-day")
        self.assertIsNone(overseas.ask("ReqQryTrade", {})[0]["record"])

    def test_currencies_control(self):
        client = self.logged_in()
        self.control("currencies none CNY USD")
        funds = client.ask("ReqQryTradingAccount", {})
        self.assertEqual([f["record"]["CurrencyID"] for f in funds], ["", "CNY", "USD"])
        self.assertEqual([f["isLast"] for f in funds], [False, False, True])
        self.control("currencies default")
        self.assertEqual(len(client.ask("ReqQryTradingAccount", {})), 1)

    def test_split_statement_inside_a_character(self):
        client = self.logged_in()
        whole = client.ask("ReqQrySettlementInfo", {})
        text = "".join(s["record"]["Content"] for s in whole)
        data = text.encode("gb18030")
        # One byte into the first character of the title.
        inside = len(text[:text.index("交易结算单")].encode("gb18030")) + 1
        self.control(f"split-statement {inside}")
        pieces = client.ask("ReqQrySettlementInfo", {})
        raw = b""
        for piece in pieces:
            content = piece["record"]["Content"]
            raw += (base64.b64decode(content["bytes"]) if isinstance(content, dict)
                    else content.encode("gb18030"))
        self.assertEqual(raw, data)
        self.assertIsInstance(pieces[0]["record"]["Content"], dict)
        self.assertEqual(len(base64.b64decode(pieces[0]["record"]["Content"]["bytes"])), inside)

    def test_silence_and_status(self):
        client = self.logged_in()
        self.control("silence ReqQryOrder on")
        silent = client.send("ReqQryOrder", {})
        self.assertEqual(client.ask("ReqQryTrade", {})[0]["name"], "OnRspQryTrade")
        self.assertFalse([a for a in client.answers if a["requestId"] == silent])
        self.control("silence ReqQryOrder off")
        self.assertEqual(client.ask("ReqQryOrder", {})[0]["name"], "OnRspQryOrder")
        status = self.control("status")
        self.assertIn('"user": "9999/880001"', status)

    def test_drop(self):
        client = self.logged_in()
        other = self.logged_in(user="880002")
        self.assertEqual(self.control("drop 880002"), "OK dropped 1")
        self.assertTrue(support.closed_by_peer(other.sock))
        self.assertEqual(client.ask("ReqQryTrade", {})[0]["name"], "OnRspQryTrade")
        self.assertEqual(self.control("drop"), "OK dropped 1")
        self.assertTrue(support.closed_by_peer(client.sock))

    def test_books(self):
        client = self.logged_in()
        self.control("fill-limit 1")
        client.send("ReqOrderInsert", order(1, volume=3))
        client.wait_private(4)
        line = self.control("books 9999 880001")
        self.assertTrue(line.startswith("OK "))
        books = json.loads(line[3:])
        self.assertEqual([o["VolumeTraded"] for o in books["orders"]], [1])
        self.assertEqual(len(books["trades"]), 1)
        self.assertIn("Available", books["funds"])
        self.assertTrue(books["positions"])
        self.assertTrue(control(self.service.control_port, "books 9999 nobody").startswith("ERR"))

    def test_silenced_hello(self):
        self.control("silence Hello on")
        sock = connect(self.service.port)
        try:
            sock.sendall(frame({"type": "Hello", "vendor": "velkranto", "version": 1}))
            # A request after an unanswered Hello ends the connection: all that
            # came before the close is nothing.
            sock.sendall(frame({"type": "Req", "name": "ReqQryOrder", "requestId": 1, "record": {}}))
            received = b""
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                received += chunk
            self.assertEqual(received, b"")
        finally:
            sock.close()
        self.control("silence Hello off")
        self.assertEqual(self.client().hello["type"], "HelloAck")

    def test_help_and_bad_commands(self):
        help_text = self.control("help")
        for command in ("silence", "drop", "refuse-auth", "refuse-login", "refuse-request", "fill-first",
                        "split-statement",
                        "currencies", "replay", "replay-late", "reject-order", "exchange-reject", "set-price",
                        "fill-limit", "require-confirm", "match", "next-day-on", "status"):
            self.assertIn(command, help_text)
        for line in ("set-price zz999 10", "set-price rb2405 -1", "set-price rb2405 x",
                     "refuse-login x text", "refuse-login 5", "fill-limit -1", "split-statement 0",
                     "silence ReqQryOrder maybe", "require-confirm 1", "currencies",
                     "refuse-request Hello 1 x", "refuse-request ReqQryOrder x text",
                     "replay-late after-orders", "replay-late later 10", "replay-late after-trades -1",
                     "next-day-on OnRtnOrder", "next-day-on"):
            with self.subTest(line):
                self.assertTrue(control(self.service.control_port, line).startswith("ERR"))

    def test_require_confirm(self):
        client = self.logged_in()
        self.control("require-confirm on")
        answer = client.ask("ReqOrderInsert", order(1))[0]
        self.assertEqual(answer["rspInfo"], {"ErrorID": 42, "ErrorMsg": "CTP:结算结果未确认"})
        confirmed = client.ask("ReqSettlementInfoConfirm", {"BrokerID": BROKER, "InvestorID": USER})[0]
        # The confirmation is dated by the trading day it confirms.
        self.assertEqual(confirmed["record"]["ConfirmDate"], client.login["TradingDay"])
        client.send("ReqOrderInsert", order(2))
        self.assertEqual(client.wait_private(5)[-1]["name"], "OnRtnTrade")
        # The next day awaits its own confirmation; the day before's is
        # still the latest listed.
        next_day = self.control("next-day")[3:]
        answer = client.ask("ReqOrderInsert", order(3))[0]
        self.assertEqual(answer["rspInfo"]["ErrorID"], 42)
        listed = client.ask("ReqQrySettlementInfoConfirm", {})[0]["record"]
        self.assertEqual(listed["ConfirmDate"], client.login["TradingDay"])
        self.assertLess(listed["ConfirmDate"], next_day)
        confirmed = client.ask("ReqSettlementInfoConfirm", {"BrokerID": BROKER, "InvestorID": USER})[0]
        self.assertEqual(confirmed["record"]["ConfirmDate"], next_day)
        client.private = []
        client.send("ReqOrderInsert", order(4))
        self.assertEqual(client.wait_private(4)[-1]["name"], "OnRtnTrade")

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

    # -- query limits ----------------------------------------------------------

    def test_query_limits_are_told_in_the_hello_answer_and_changed_by_control(self):
        client = self.client()
        self.assertEqual(client.hello["queryLimits"], {"intervalMs": 1000, "inFlight": 1, "answerWaitMs": 1000})
        self.assertEqual(self.control("query-rate velkranto 250"), "OK velkranto 250")
        # The library connected now hears it at once; only its own vendor's.
        pushed = read_frame(client.sock)
        self.assertEqual((pushed["type"], pushed["queryLimits"]["intervalMs"]), ("QueryLimits", 250))
        status = json.loads(self.control("status")[3:])
        self.assertEqual(status["queryIntervals"]["velkranto"], 250)
        self.assertEqual(status["queryIntervals"]["quanshang"], 1000)
        self.assertEqual(self.client().hello["queryLimits"]["intervalMs"], 250)
        self.control("query-rate all default")
        self.assertEqual(self.client().hello["queryLimits"]["intervalMs"], 1000)
        for bad in ("query-rate nobody 10", "query-rate all -1", "query-rate all 600001", "query-rate all x"):
            self.assertTrue(control(self.service.control_port, bad).startswith("ERR"), bad)

    def test_query_intervals_by_option(self):
        intervals = vorbek_sim.parse_args(["--query-interval", "500", "--query-interval", "wenhua=1500"]).query_intervals
        self.assertEqual((intervals["velkranto"], intervals["wenhua"]), (500, 1500))
        for bad in ("x", "nobody=5", "-1"):
            with self.subTest(bad), self.assertRaises(SystemExit):
                vorbek_sim.parse_args(["--query-interval", bad])

    def test_refused_queries_the_library_reports_are_counted(self):
        client = self.logged_in()
        for request_id in (7, 8):
            client.sock.sendall(frame({"type": "Refused", "request": "ReqQryTradingAccount",
                                       "requestId": request_id, "code": -3}))
        client.sock.sendall(frame({"type": "Refused", "requestId": 9, "code": -2}))
        # A request behind them: once answered, the refusals are in.
        client.ask("ReqQryTrade", {})
        self.assertEqual(json.loads(self.control("status")[3:])["queryRefusals"], {"ReqQryTradingAccount": 2})

    def test_a_query_answered_not_ready_or_left_unanswered(self):
        client = self.logged_in()
        self.assertTrue(control(self.service.control_port, "query-error ReqOrderInsert").startswith("ERR"))
        self.control("query-error ReqQryTradingAccount 2")
        self.control("query-unanswered ReqQryInvestorPosition")
        status = json.loads(self.control("status")[3:])
        self.assertEqual((status["queryErrors"], status["queryUnanswered"]),
                         ({"ReqQryTradingAccount": 2}, {"ReqQryInvestorPosition": 1}))
        for _ in range(2):
            answer = client.ask("ReqQryTradingAccount", {})
            self.assertEqual(len(answer), 1)
            self.assertIsNone(answer[0]["record"])
            self.assertEqual(answer[0]["rspInfo"], {"ErrorID": 90, "ErrorMsg": "CTP:查询未就绪，请稍后重试"})
        self.assertIsNotNone(client.ask("ReqQryTradingAccount", {})[0]["record"])
        lost = client.send("ReqQryInvestorPosition", {})
        self.assertTrue(client.ask("ReqQryInvestorPosition", {})[0]["record"])
        self.assertFalse([a for a in client.answers if a["requestId"] == lost])
        self.control("query-error ReqQryOrder 3")
        self.assertEqual(self.control("query-error ReqQryOrder off"), "OK none")
        self.assertIsNone(client.ask("ReqQryOrder", {})[0]["rspInfo"])

    def test_a_query_asked_too_early_after_the_login_is_not_ready(self):
        self.assertEqual(json.loads(self.control("status")[3:])["queryReadyMs"], 0)
        self.assertEqual(self.control("query-ready 400"), "OK 400")
        client = self.logged_in()
        early = client.ask("ReqQryTradingAccount", {})
        self.assertEqual(early[0]["rspInfo"], {"ErrorID": 90, "ErrorMsg": "CTP:查询未就绪，请稍后重试"})
        self.assertIsNone(early[0]["record"])
        # Not a query: the session's order goes through at once.
        client.send("ReqOrderInsert", order(1, price=3900.0))
        client.wait_private(1)
        time.sleep(0.45)
        self.assertIsNotNone(client.ask("ReqQryTradingAccount", {})[0]["record"])
        for bad in ("query-ready -1", "query-ready x", "query-ready"):
            self.assertTrue(control(self.service.control_port, bad).startswith("ERR"), bad)
        self.assertEqual(BrokerService().book.query_ready_ms, 300, "a front is strict unless told")

    def test_refusals_asked_for_are_told_to_the_libraries_and_used_up(self):
        first = self.client()
        self.assertEqual(self.control("query-refuse ReqQryTradingAccount -3 2"), "OK ReqQryTradingAccount=-3x2")
        told = read_frame(first.sock)
        self.assertEqual(told, {"type": "RefuseQueries",
                                "refusals": {"ReqQryTradingAccount": {"code": -3, "count": 2}}})
        self.control("query-refuse ReqQryOrder -2")
        self.assertEqual(read_frame(first.sock)["refusals"]["ReqQryOrder"], {"code": -2, "count": 1})
        # A library connecting later hears them after its HelloAck.
        later = self.client()
        self.assertEqual(read_frame(later.sock)["refusals"]["ReqQryOrder"], {"code": -2, "count": 1})
        # What a library reports as used is used up for the libraries to come.
        later.sock.sendall(frame({"type": "Refused", "request": "ReqQryOrder", "requestId": 5, "code": -2,
                                  "forced": True}))
        later.sock.sendall(frame({"type": "Refused", "request": "ReqQryTradingAccount", "requestId": 6,
                                  "code": -3}))
        later.ask("ReqQryInvestor", {})  # the reports are in once this is answered
        status = json.loads(self.control("status")[3:])
        self.assertEqual(status["forcedRefusals"], {"ReqQryTradingAccount": [-3, 2]})
        self.assertEqual(status["queryRefusals"], {"ReqQryOrder": 1, "ReqQryTradingAccount": 1})
        self.assertEqual(self.control("query-refuse ReqQryTradingAccount off"), "OK none")
        self.assertEqual(read_frame(first.sock), {"type": "RefuseQueries", "refusals": {}})
        for bad in ("query-refuse ReqOrderInsert -3", "query-refuse ReqQryOrder -1", "query-refuse ReqQryOrder -3 0",
                    "query-refuse ReqQryOrder"):
            self.assertTrue(control(self.service.control_port, bad).startswith("ERR"), bad)

    def test_unknown_request_and_request_before_hello(self):
        client = self.logged_in()
        answer = client.ask("ReqQryNothing", {})[0]
        self.assertEqual((answer["name"], answer["rspInfo"]["ErrorID"]), ("OnRspQryNothing", 999))
        sock = connect(self.service.port)
        try:
            sock.sendall(frame({"type": "Req", "name": "ReqQryOrder", "requestId": 1, "record": {}}))
            self.assertTrue(support.closed_by_peer(sock))
        finally:
            sock.close()


class MarketPriceTest(unittest.TestCase):
    def test_the_market_walk_sets_the_price(self):
        walked = {"rb2405": (4321.0, 4300.0)}
        service = BrokerService(walk_quote=walked.get, match_interval=0.05).start()
        try:
            client = BrokerClient(service.port)
            client.log_in()
            client.send("ReqOrderInsert", order(1, price=4300.0))
            client.wait_private(2)
            walked["rb2405"] = (4299.0, 4300.0)
            trade = client.wait_private(4)[3]["record"]
            self.assertEqual(trade["Price"], 4299.0)
            client.close()
        finally:
            service.shutdown()

    def test_the_simulator_shares_its_price_walk_with_the_broker(self):
        args = vorbek_sim.parse_args(["--market-tcp-port", "0", "--outer-market-tcp-port", "0",
                                      "--broker-port", "0", "--instruments", "rb2405,GC2404.COMEX"])
        _, services = vorbek_sim.start_services(args, RequestLog(None))
        try:
            broker = services["broker"]
            for key, market in (("rb2405", "market"), ("GC2404.COMEX", "outer_market")):
                self.assertEqual(broker.prices.quote(key), services[market].registry.quote(key))
                # the walk starts where the broker alone would price
                self.assertEqual(broker.prices.quote(key), broker_data.ReferencePrices().quote(key))
            self.assertEqual(broker.prices.quote("m2405")[0],
                             broker_data.ReferencePrices().quote("m2405")[0])
        finally:
            for service in services.values():
                service.shutdown()


class RequestLogTest(unittest.TestCase):
    def test_secrets_stay_out_of_the_request_log(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "requests.jsonl")
            log = RequestLog(path)
            service = BrokerService(log=log).start()
            try:
                client = BrokerClient(service.port)
                client.log_in()
                client.close()
            finally:
                service.shutdown()
                log.close()
            with open(path, encoding="utf-8") as file:
                text = file.read()
        self.assertNotIn(broker_data.DEMO_PASSWORD, text)
        self.assertNotIn(broker_data.DEMO_AUTH_CODE, text)
        names = [json.loads(line)["path"] for line in text.splitlines()]
        self.assertEqual(names, ["Hello", "ReqAuthenticate", "ReqUserLogin"])


if __name__ == "__main__":
    unittest.main()
