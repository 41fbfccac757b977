import base64
import datetime
import json
import unittest
import zlib

import support
from vksim import market_tcp, reference_data
from vksim.common import RequestLog


def is_op(code):
    return lambda frame: frame.get("opCode") == code


class MarketTcpTest(unittest.TestCase):
    def setUp(self):
        self.server = market_tcp.start_server(
            registry=market_tcp.InstrumentRegistry(["rb2510"]), request_log=RequestLog(None),
            push_interval=0.05)
        self.addCleanup(self.server.shutdown)

    def control(self, line):
        return support.control(self.server.control_port, line)

    def login(self, sock):
        sock.sendall(b'{"command": 100, "token": "t"}')
        return support.read_frame_where(sock, is_op(100))

    def test_login_heartbeat_and_pushes(self):
        with support.connect(self.server.port) as sock:
            answer = self.login(sock)
            self.assertEqual(answer["result"], 0)
            self.assertGreater(answer["data"]["sessionId"], 0)
            sock.sendall(b'\n{"command": 120}')
            heartbeat = support.read_frame_where(sock, is_op(120))
            self.assertEqual(len(heartbeat["data"]["tradingDay"]), 8)
            quote = support.read_frame_where(sock, is_op(50))
            self.assertEqual(quote["data"]["instrumentID"], "rb2510")
            self.assertTrue(self.control("refresh").startswith("OK sent 1"))
            support.read_frame_where(sock, is_op(200))

    def test_a_deal_carries_the_open_interest_its_trade_changed(self):
        with support.connect(self.server.port) as sock:
            self.login(sock)
            open_interest = []
            changes = []
            while len(changes) < 3:
                frame = support.read_frame_where(sock, lambda f: f.get("opCode") in (50, 52))
                if frame["opCode"] == 50:
                    open_interest.append(frame["data"]["quote"]["13"])
                elif len(open_interest) >= 2:
                    changes.append((frame["data"]["dealDetail"]["oi"], open_interest[-1] - open_interest[-2]))
            for deal, quotes in changes:
                self.assertEqual(deal, quotes)
                self.assertLessEqual(abs(deal), 3)

    def test_refused_login(self):
        self.assertEqual(self.control("refuse-logins on"), "OK")
        with support.connect(self.server.port) as sock:
            self.assertEqual(self.login(sock)["result"], 1)

    def test_a_bad_request_drops_only_that_client(self):
        with support.connect(self.server.port) as good, support.connect(self.server.port) as bad:
            first = self.login(good)["data"]["sessionId"]
            bad.sendall(b'["not", "an object"]')
            self.assertTrue(support.closed_by_peer(bad))
            good.sendall(b'{"command": 120}')
            support.read_frame_where(good, is_op(120))
            status = json.loads(self.control("status")[len("OK "):])
            self.assertEqual(status["sessions"], [first])
            self.assertEqual(status["connections"], 1)

    def test_kline_bomb(self):
        with support.connect(self.server.port) as sock:
            self.login(sock)
            self.assertEqual(self.control("kline-bomb rb2510"), "OK sent 1")
            frame = support.read_frame_where(sock, lambda f: f.get("c") == 1)
        self.assertEqual(frame["opCode"], 51)
        packed = base64.b64decode(frame["data"])
        self.assertLess(len(packed), 2 * 1024 * 1024, "a small fraction on the wire")
        unpacker = zlib.decompressobj(market_tcp.GZIP_WBITS)
        size, head, tail = 0, b"", b""
        rest = packed
        while rest:
            piece = unpacker.decompress(rest, 1 << 24)
            rest = unpacker.unconsumed_tail
            head = head or piece[:200]
            tail = (tail + piece)[-1000:]
            size += len(piece)
        self.assertEqual(size, market_tcp.KLINE_BOMB_BYTES)
        self.assertTrue(head.startswith(b'{"instrumentID":"rb2510","type":"1","klines":{"1":[{'))
        self.assertTrue(tail.rstrip(b" ]}").endswith(b'"endTime":2101'))
        json.loads(head.split(b"[", 1)[0] + b"[]}}")

    def test_control_answers(self):
        cases = [
            ("instruments au2512 CL2501.NYMEX", "OK CL2501.NYMEX au2512 rb2510"),
            ("unregister au2512", "OK CL2501.NYMEX rb2510"),
            ("rate 90000", "OK rate 50000"),
            ("rate -1", "ERR rate -1 below 0"),
            ("refuse-logins maybe", "ERR on or off expected, got 'maybe'"),
            ("session-timeout 3 x", "ERR unit expected, got 'x'"),
            ("session-timeout 3 1000", "OK"),
            ("trade-status rb", "ERR usage: trade-status PRODUCT WIRE_STATUS"),
            ("drop", "OK dropped 0"),
            ("bogus", "ERR unknown command: bogus (try help)"),
        ]
        for line, answer in cases:
            with self.subTest(line):
                self.assertEqual(self.control(line), answer)
        self.assertIn("oversized", self.control("help"))


class TradeStatusTest(unittest.TestCase):
    """Every product's trade status reaches a client at login and at each
    phase change of the product's own sessions, so an order that waits for
    its product to trade goes out whatever the hour."""

    # A Wednesday, and the weekend after it.
    WEDNESDAY = datetime.date(2026, 12, 16)

    def at(self, days, hhmm):
        day = self.WEDNESDAY + datetime.timedelta(days=days)
        return datetime.datetime.combine(day, datetime.time(hhmm // 100, hhmm % 100))

    def setUp(self):
        self.addCleanup(reference_data.open_live_session, None)

    def test_every_listed_product_trades_from_login_through_the_live_session(self):
        reference_data.open_live_session(datetime.datetime.now())
        server = market_tcp.start_server(registry=market_tcp.InstrumentRegistry(["zz2405"]),
                                         request_log=RequestLog(None), push_interval=0.05)
        self.addCleanup(server.shutdown)
        with support.connect(server.port) as sock:
            sock.sendall(b'{"command": 100, "token": "t"}')
            statuses = support.read_frame_where(sock, is_op(60))["data"]
        listed = {p["productID"] for p in reference_data.PRODUCTS} \
            | {option for _, option, _ in reference_data.OPTION_PRODUCTS}
        self.assertEqual({entry["productCd"] for entry in statuses}, listed | {"AU", "zz"})
        self.assertEqual({entry["tradeStatus"] for entry in statuses}, {market_tcp.WIRE_TRADING})

    def test_a_product_follows_its_own_sessions(self):
        products = {p["productID"]: p for p in reference_data.PRODUCTS + reference_data.OUTER_PRODUCTS}
        trading, before, closed = market_tcp.WIRE_TRADING, market_tcp.WIRE_BEFORE_OPEN, market_tcp.WIRE_CLOSED
        cases = [
            ("rb", 0, 1000, trading),
            ("rb", 0, 1020, closed),      # the morning break
            ("rb", 0, 1027, before),
            ("rb", 0, 2130, trading),     # the night session
            ("jd", 0, 2130, closed),      # no night session
            ("IF", 0, 926, before),
            ("IF", 0, 1020, trading),     # the index day has no morning break
            ("T", 0, 1510, trading),
            ("rb", 2, 2200, trading),     # Friday night trades for Monday
            ("au", 3, 100, trading),      # and runs past midnight into Saturday
            ("rb", 3, 1000, closed),      # Saturday
            ("au", 4, 2055, closed),      # Sunday evening
            ("GC", 0, 1200, trading),
        ]
        for product, days, hhmm, status in cases:
            with self.subTest(product=product, days=days, hhmm=hhmm):
                self.assertEqual(market_tcp.product_session_state(products[product], self.at(days, hhmm)), status)
        reference_data.open_live_session(self.at(3, 1000))
        self.assertEqual(market_tcp.product_session_state(products["jd"], self.at(3, 1500)), trading)

    def test_a_phase_change_pushes_the_products_it_changed(self):
        sent = []

        class Client:
            outer = False
            last_product_statuses = {}
            send = staticmethod(sent.append)
            trade_status_entry = market_tcp.Connection.trade_status_entry

        push = market_tcp.Connection.push_product_statuses
        client = Client()

        def pushed(hhmm, force=False):
            sent.clear()
            push(client, self.at(0, hhmm), ["rb2405"], force)
            return {entry["productCd"]: entry["tradeStatus"] for frame in sent for entry in frame["data"]}

        first = pushed(1014, force=True)
        self.assertEqual(len(first), len(market_tcp.market_products(False)) + 1)
        self.assertEqual((first["rb"], first["m_o"], first["IF"]), (market_tcp.WIRE_TRADING,) * 3)
        self.assertEqual(pushed(1014), {})
        at_break = pushed(1015)
        self.assertEqual(at_break["rb"], market_tcp.WIRE_CLOSED)
        self.assertEqual(at_break["m_o"], market_tcp.WIRE_CLOSED)
        self.assertNotIn("IF", at_break)
        self.assertEqual(pushed(1025), {code: market_tcp.WIRE_BEFORE_OPEN for code in at_break})
        self.assertEqual(pushed(1030), {code: market_tcp.WIRE_TRADING for code in at_break})


class PriceWalkTest(unittest.TestCase):
    """The live walk of an instrument of the reference data goes on from its
    snapshot, where its history ends, so a chart's live bars continue its
    history bars and the broker fills near the charted prices."""

    def test_a_known_instrument_starts_at_its_snapshot_and_history(self):
        for key in ("rb2405", "au2405", "T2406", "GC2404.COMEX"):
            with self.subTest(key):
                today = reference_data.snapshot(key)
                walk = market_tcp.PriceWalk(key)
                self.assertEqual(walk.last, today["lastPrice"])
                self.assertEqual((walk.pre_settlement, walk.upper, walk.lower),
                                 (today["preSettlementPrice"], today["upperLimitPrice"],
                                  today["lowerLimitPrice"]))
                self.assertEqual(walk.tick, reference_data.PRODUCT_BY_INSTRUMENT[key]["tick"])
                _, partial = reference_data.day_bars(key, 0, 1)
                self.assertEqual((partial["open"], partial["high"], partial["low"], partial["close"]),
                                 (today["openPrice"], today["highestPrice"], today["lowestPrice"],
                                  today["lastPrice"]))
                self.assertEqual(reference_data.minute_bars(key, None, 5, 1)[-1]["close"], walk.last)
                points = reference_data.timeshare(key)
                self.assertEqual(points[-1]["lastPrice"], walk.last)
                prices = [p["lastPrice"] for p in points]
                self.assertEqual((min(prices), max(prices)), (today["lowestPrice"], today["highestPrice"]))

    def test_the_walk_moves_by_whole_ticks_within_the_limits_the_same_way_each_run(self):
        for key, tick in (("au2405", 0.02), ("T2406", 0.005), ("rb2510", 1.0)):
            with self.subTest(key):
                walk, again = market_tcp.PriceWalk(key), market_tcp.PriceWalk(key)
                self.assertEqual(walk.tick, tick)
                for _ in range(500):
                    walk.step()
                    again.step()
                    self.assertEqual(walk.last, again.last)
                    self.assertAlmostEqual(walk.last / tick, round(walk.last / tick), places=6)
                    self.assertTrue(walk.lower <= walk.last <= walk.upper)
                self.assertEqual(walk.last, reference_data.round_tick(walk.last, tick))

    def test_an_unknown_instrument_keeps_a_start_of_its_own(self):
        walk = market_tcp.PriceWalk("rb2510")
        self.assertFalse(reference_data.known("rb2510"))
        self.assertTrue(2000 <= walk.pre_settlement < 8000)
        self.assertEqual(walk.last, walk.pre_settlement)
        self.assertEqual(walk.upper - walk.pre_settlement, round(walk.pre_settlement * 0.07))


class LiveSessionTest(unittest.TestCase):
    """A demo trades at whatever hour it starts: the live session is one more
    session of the reference trading day, so the client's bars step on from
    that day's last ones, and the pushes, stamped with the wall clock, are
    one-minute bars inside it."""

    def setUp(self):
        self.addCleanup(reference_data.open_live_session, None)

    def test_the_sessions_and_the_trade_status_follow_the_wall_clock(self):
        reference = reference_data.day_number(reference_data.REFERENCE_DAY)
        for start in (datetime.datetime(2026, 12, 13, 3, 17, 42), datetime.datetime(2026, 12, 14, 19, 5)):
            with self.subTest(start=start):
                reference_data.open_live_session(None)
                fixed = reference_data.segment_days("rb2405")
                self.assertEqual(market_tcp.session_state(start)[0], market_tcp.WIRE_CLOSED)
                reference_data.open_live_session(start)
                days = reference_data.segment_days("rb2405")
                self.assertEqual(days[:-1], fixed[:-1])
                self.assertEqual(days[-1]["tradingDay"], reference)
                *same, live = days[-1]["segmentList"]
                self.assertEqual(same, fixed[-1]["segmentList"])
                begin, _ = reference_data.live_session_of("rb2405")
                self.assertEqual((live["segmentStartDate"], live["segmentStartTime"]),
                                 (reference_data.day_number(begin.date()),
                                  begin.hour * 100 + begin.minute))
                self.assertTrue(begin <= start.replace(second=0) < begin + datetime.timedelta(hours=1))
                later = start + datetime.timedelta(hours=7, minutes=59)
                self.assertEqual(market_tcp.session_state(later), (market_tcp.WIRE_TRADING, 1))
                self.assertEqual(market_tcp.trading_day(later), str(reference))
                # A day chart's second request still reads the earlier days.
                self.assertEqual(reference_data.segment_days("rb2405", fixed[0]["tradingDay"])[-1],
                                 fixed[0])

    def test_bars_counted_from_the_day_start_open_on_the_wall_clock(self):
        """Five-minute and hourly bars, counted in trading minutes from the
        trading day's start as the history's bars are, open at :00/:05 and
        on the hour in the live session too, for each kind of night."""
        for start in (datetime.datetime(2026, 12, 14, 19, 58, 12), datetime.datetime(2026, 12, 15, 0, 3)):
            for key in ("rb2405", "cu2405", "au2405", "jd2405", "IF2402", "T2406"):
                with self.subTest(start=start, key=key):
                    reference_data.open_live_session(start)
                    begin, end = reference_data.live_session_of(key)
                    self.assertEqual(end, start.replace(second=0) + reference_data.LIVE_SESSION_LENGTH)
                    regular = reference_data.segments_of_day(key, reference_data.REFERENCE_DAY)
                    counted = sum(int((b - a).total_seconds()) // 60 for a, b in regular)
                    for unit in (5, 15, 60):
                        first_bar = begin + datetime.timedelta(minutes=-counted % unit)
                        self.assertEqual(first_bar.minute % unit, 0)

    def test_the_history_ends_where_the_pushes_begin(self):
        start = datetime.datetime(2026, 12, 14, 19, 58, 12)
        reference_data.open_live_session(start)
        pushes = start.replace(second=0)
        begin, _ = reference_data.live_session_of("rb2405")
        points = reference_data.timeshare("rb2405")
        last = points[-1]
        self.assertEqual((last["date"], last["time"]), (20261214, 1957))
        live = [p for p in points if p["date"] == 20261214]
        self.assertEqual(len(live), (pushes - begin).seconds // 60)
        snapshot = reference_data.snapshot("rb2405")
        self.assertEqual(last["lastPrice"], snapshot["lastPrice"])
        # Five-minute history: whole bars up to the forming one, which the
        # first pushes continue.
        bars = reference_data.minute_bars("rb2405", None, 5, 3)
        self.assertEqual([(b["startTime"], b["endTime"]) for b in bars], [(1945, 1950), (1950, 1955), (1955, 1958)])
        # The first push is the minute after the history's last.
        walk, _, bar = market_tcp.InstrumentRegistry(["rb2405"]).step("rb2405", start)
        self.assertEqual((bar["hour"], bar["minute"]), (19, 58))
        self.assertEqual(walk.volume - bar["volume"], snapshot["volume"])
        reference_data.open_live_session(None)
        self.assertEqual(reference_data.timeshare("rb2405")[-1]["time"], 1459)

    def test_the_history_goes_on_through_the_minutes_the_pushes_traded(self):
        """A chart loaded (or a period switched) later in the session finds
        the minutes traded since the first push in its history, each as it
        was pushed; minutes nobody traded are flat at the close before them."""
        start = datetime.datetime(2026, 12, 14, 19, 58, 12)
        reference_data.open_live_session(start)
        registry = market_tcp.InstrumentRegistry(["rb2405"])
        pushed = {}
        for moment in (start, start.replace(minute=59, second=30), start.replace(hour=20, minute=3, second=5)):
            _, _, bar = registry.step("rb2405", moment)
            pushed[(bar["hour"], bar["minute"])] = bar
        tape = registry.live_tape("rb2405")
        snapshot = reference_data.snapshot("rb2405")
        points = reference_data.timeshare("rb2405", tape)
        by_minute = {(p["time"] // 100, p["time"] % 100): p for p in points if p["date"] == 20261214}
        self.assertEqual(points[-1]["time"], 2003)
        for minute, bar in pushed.items():
            self.assertEqual((by_minute[minute]["lastPrice"], by_minute[minute]["volume"]),
                             (bar["close"], bar["volume"]))
        self.assertEqual((by_minute[(20, 1)]["lastPrice"], by_minute[(20, 1)]["volume"]),
                         (pushed[(19, 59)]["close"], 0))
        # One-minute and five-minute history through the last pushed minute,
        # whose bar is the one still forming.
        minutes = reference_data.minute_bars("rb2405", None, 1, 7, tape)
        self.assertEqual([b["startTime"] for b in minutes], [1957, 1958, 1959, 2000, 2001, 2002, 2003])
        self.assertEqual(minutes[0]["close"], snapshot["lastPrice"])
        for bar in minutes[1:]:
            want = pushed.get((bar["startTime"] // 100, bar["startTime"] % 100))
            got = (bar["open"], bar["high"], bar["low"], bar["close"], bar["vol"])
            if want is None:
                self.assertEqual(got[1:], (got[0],) * 3 + (0,))
            else:
                self.assertEqual(got, (want["open"], want["high"], want["low"], want["close"], want["volume"]))
        fives = reference_data.minute_bars("rb2405", None, 5, 3, tape)
        self.assertEqual([(b["startTime"], b["endTime"]) for b in fives], [(1950, 1955), (1955, 2000), (2000, 2004)])
        self.assertEqual(fives[-2]["vol"] - reference_data.minute_bars("rb2405", None, 5, 2)[-1]["vol"],
                         pushed[(19, 58)]["volume"] + pushed[(19, 59)]["volume"])
        self.assertEqual(fives[-1]["vol"], pushed[(20, 3)]["volume"])
        # Without a tape the history still ends where the pushes begin.
        self.assertEqual(reference_data.minute_bars("rb2405", None, 5, 1)[-1]["endTime"], 1958)

    def test_a_pushed_bar_is_the_minute_it_was_traded_in(self):
        registry = market_tcp.InstrumentRegistry(["rb2405"])
        minute = datetime.datetime(2026, 12, 13, 20, 14)
        traded = 0
        for second in (5, 20, 41):
            walk, volume, bar = registry.step("rb2405", minute.replace(second=second))
            traded += volume
        self.assertEqual((bar["year"], bar["month"], bar["day"], bar["hour"], bar["minute"]),
                         (2026, 12, 13, 20, 14))
        self.assertEqual((bar["endDate"], bar["endTime"]), (20261213, 2015))
        self.assertEqual(bar["volume"], traded)
        self.assertEqual(bar["close"], walk.last)
        self.assertTrue(bar["low"] <= bar["open"] <= bar["high"] and bar["low"] <= bar["close"] <= bar["high"])
        walk, volume, bar = registry.step("rb2405", minute.replace(minute=15, second=1))
        self.assertEqual((bar["minute"], bar["volume"], bar["open"]), (15, volume, walk.last))
        # The day's running volume goes on across minutes.
        self.assertEqual(walk.volume, reference_data.snapshot("rb2405")["volume"] + traded + volume)


if __name__ == "__main__":
    unittest.main()
