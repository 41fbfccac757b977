"""The simulated broker front over a real socket: login chain, queries,
control commands, query limits and the request log."""

import base64
import json
import os
import tempfile
import time
import unittest

import support  # noqa: F401  (puts the simulator package on the path)
from support import connect, control, frame, read_frame
from broker_client import BrokerFrontCase, BROKER, USER, BrokerClient, login_records, order

import vorbek_sim
from vksim import broker_data
from vksim.broker_front import BrokerService
from vksim.common import RequestLog


class BrokerFrontTest(BrokerFrontCase):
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

    def test_an_unlisted_position_is_left_out_of_the_answers(self):
        client = self.logged_in()
        for wrong in (f"{BROKER} {USER} rb2405 up on", "1 2 rb2405 long on"):
            self.assertIn("ERR", control(self.service.control_port, "unlist-position " + wrong))
        self.assertEqual(self.control(f"unlist-position {BROKER} {USER} rb2405 long on"),
                         f"OK {BROKER} {USER} rb2405 long on")
        listed = [(p["record"]["InstrumentID"], p["record"]["PosiDirection"])
                  for p in client.ask("ReqQryInvestorPosition", {})]
        self.assertEqual(listed, [("m2405", "3")])
        self.control(f"unlist-position {BROKER} {USER} rb2405 long off")
        listed = [p["record"]["InstrumentID"] for p in client.ask("ReqQryInvestorPosition", {})]
        self.assertEqual(sorted(listed), ["m2405", "rb2405"])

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

    def test_answer_day_control(self):
        client = self.logged_in()
        day = self.control("next-day")[3:]
        self.control("answer-day ReqQryTradingAccount previous")
        self.control("answer-day ReqQryInvestorPosition 20240102")
        funds = client.ask("ReqQryTradingAccount", {})
        self.assertLess(funds[0]["record"]["TradingDay"], day)
        for position in client.ask("ReqQryInvestorPosition", {}):
            self.assertEqual(position["record"]["TradingDay"], "20240102")
        self.control("answer-day ReqQryTradingAccount off")
        self.assertEqual(client.ask("ReqQryTradingAccount", {})[0]["record"]["TradingDay"], day)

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
                        "currencies", "answer-day", "replay", "replay-late", "reject-order", "exchange-reject", "set-price",
                        "fill-limit", "require-confirm", "match", "next-day-on", "status"):
            self.assertIn(command, help_text)
        for line in ("set-price zz999 10", "set-price rb2405 -1", "set-price rb2405 x",
                     "refuse-login x text", "refuse-login 5", "fill-limit -1", "split-statement 0",
                     "silence ReqQryOrder maybe", "require-confirm 1", "currencies",
                     "refuse-request Hello 1 x", "refuse-request ReqQryOrder x text",
                     "replay-late after-orders", "replay-late later 10", "replay-late after-trades -1",
                     "next-day-on OnRtnOrder", "next-day-on", "answer-day ReqQryOrder previous",
                     "answer-day ReqQryTradingAccount 2024-01-02", "answer-day ReqQryTradingAccount"):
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
