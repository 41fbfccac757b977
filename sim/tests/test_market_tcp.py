import base64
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


if __name__ == "__main__":
    unittest.main()
