import base64
import gzip
import json
import threading
import unittest
import urllib.error
import urllib.request
import zlib

import support  # noqa: F401  (import path)
import vorbek_sim
from vksim import market_http, market_tcp, reference_data
from vksim.common import RequestLog

PREFIX = "/vktquote2/"


class DamagedAnswerTest(unittest.TestCase):
    """The "damage" switch: every "data" and token comes compressed and
    damaged the way it names, and the answers are whole again without it."""

    def setUp(self):
        server = market_http.make_server("127.0.0.1", 0, RequestLog(None))
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        self.base = f"http://127.0.0.1:{server.server_address[1]}"

    def post(self, path, body):
        request = urllib.request.Request(self.base + path, data=json.dumps(body).encode("utf-8"),
                                         method="POST")
        with urllib.request.urlopen(request, timeout=support.LIMIT_SECONDS) as reply:
            return reply.status, json.loads(reply.read().decode("utf-8"))

    def exchanges(self):
        status, answer = self.post(PREFIX + "exchange/list",
                                   {"command": 128, "version": 1, "session": 1})
        self.assertEqual(status, 200)
        return answer

    def token(self):
        inner = json.dumps({"random": "A" * 60, "segment": market_http.TOKEN_SEGMENT,
                            "datetime": 1}).encode("utf-8")
        _, answer = self.post(PREFIX + "login/token",
                              {"s": base64.b64encode(gzip.compress(inner)).decode("ascii")})
        self.assertEqual(answer["result"], 0)
        return base64.b64decode(answer["token"])

    def damage(self, kind):
        status, state = self.post("/control/market", {"damage": kind})
        self.assertEqual(status, 200)
        self.assertEqual(state["damage"], kind)

    def test_each_damage(self):
        refusals = {"cut": EOFError, "crc": gzip.BadGzipFile, "garbage": gzip.BadGzipFile}
        for kind, refusal in refusals.items():
            with self.subTest(kind):
                self.damage(kind)
                answer = self.exchanges()
                self.assertEqual((answer["result"], answer["c"]), (0, 1))
                with self.assertRaises(refusal):
                    gzip.decompress(base64.b64decode(answer["data"]))
                with self.assertRaises(refusal):
                    gzip.decompress(self.token())
        self.damage("")
        self.assertEqual(len(self.exchanges()["data"]["exchangeList"]), 5)
        self.assertTrue(gzip.decompress(self.token()).startswith(b"SIM"))

    def test_bomb_is_small_and_inflates_to_just_under_256_mib(self):
        self.damage("bomb")
        packed = base64.b64decode(self.exchanges()["data"])
        self.assertLess(len(packed), 400 * 1024)
        inflater = zlib.decompressobj(31)
        first = inflater.decompress(packed, 64)
        self.assertTrue(first.startswith(b'{"pad":"000'))
        size = int.from_bytes(packed[-4:], "little")
        self.assertEqual(size, market_http.BOMB_SIZE)
        # A whole gzip member: zlib checks the CRC and the length of its
        # trailer against what it inflated.
        inflated, left = len(first), inflater.unconsumed_tail
        while left:
            inflated += len(inflater.decompress(left, 1 << 24))
            left = inflater.unconsumed_tail
        self.assertTrue(inflater.eof)
        self.assertEqual((inflated, inflater.unused_data), (market_http.BOMB_SIZE, b""))

    def test_unknown_damage_is_refused(self):
        request = urllib.request.Request(self.base + "/control/market",
                                         data=b'{"damage":"melted"}', method="POST")
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=support.LIMIT_SECONDS)
        self.assertEqual(refused.exception.code, 400)


# Snapshot fields and the quote push codes that carry them.
PUSHED_FIELDS = {"openPrice": "1", "highestPrice": "2", "lowestPrice": "3", "preClosePrice": "4",
                 "lastPrice": "5", "volume": "11", "turnover": "12", "openInterest": "13",
                 "preSettlementPrice": "15", "bidPrice1": "51", "bidVolume1": "52",
                 "askPrice1": "53", "askVolume1": "54", "upperLimitPrice": "91",
                 "lowerLimitPrice": "92"}


class LiveSnapshotTest(unittest.TestCase):
    """In a live session a market server's snapshot is its live quote: an
    instrument the pushes have moved is snapshot as its last push told it,
    and the broker of the same process trades at that price. Outside a live
    session, and for an instrument the pushes have not moved, the snapshot
    stays the reference one."""

    # (market, path prefix, the instrument, one pushed to mark the end of its
    # pushes, one never pushed)
    SIDES = (("market", PREFIX, "rb2405", "m2405", "cu2405"),
             ("outer_market", "/", "GC2404.COMEX", "ES2403.CME", "CN2401.SGX"))

    def start(self, live, market, key):
        reference_data.open_live_session(None)
        self.addCleanup(reference_data.open_live_session, None)
        ports = ["--market-port", "0", "--market-tcp-port", "0", "--outer-market-port", "0",
                 "--outer-market-tcp-port", "0", "--broker-port", "0"]
        args = vorbek_sim.parse_args(ports + ["--instruments", key, "--push-interval", "0.02"]
                                     + (["--live-session"] if live else []))
        servers, services = vorbek_sim.start_services(args, RequestLog(None))
        for server in servers.values():
            threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                             daemon=True).start()
            self.addCleanup(server.server_close)
            self.addCleanup(server.shutdown)
        for service in services.values():
            self.addCleanup(service.shutdown)
        self.broker = services["broker"]
        self.push = services[market]
        self.base = f"http://127.0.0.1:{servers[market].server_address[1]}"

    def ask(self, prefix, endpoint, command, keys, **fields):
        outer = prefix == "/"
        items = [dict(zip(("instrumentID", "exchangeID"), k.split("."))) if outer else k for k in keys]
        body = {"command": command, "version": 1, "session": 1, "instrumentList": items, **fields}
        request = urllib.request.Request(self.base + prefix + endpoint,
                                         data=json.dumps(body).encode("utf-8"),
                                         method="POST")
        with urllib.request.urlopen(request, timeout=support.LIMIT_SECONDS) as reply:
            answer = json.loads(reply.read().decode("utf-8"))
        self.assertEqual(answer["result"], 0)
        return answer["data"]

    def snapshots(self, prefix, *keys):
        elements = self.ask(prefix, "instrument/snapshot", 123, keys)["instrumentSnapshot"]
        return [e["snapshotData"] for e in elements]

    def control(self, line):
        answer = support.control(self.push.control_port, line)
        self.assertTrue(answer.startswith("OK"), answer)

    def last_push_before_withdrawal(self, sock, key, marker):
        """The last quote push of key once a few have come and its pushes
        are withdrawn: the marker's first push follows every push of key."""
        codes = {market_tcp.split_key(k)[0]: k for k in (key, marker)}

        def quote(frame):
            return frame.get("opCode") == 50 and frame["data"]["instrumentID"] in codes
        pushes = [support.read_frame_where(sock, quote)["data"] for _ in range(3)]
        self.control(f"unregister {key}")
        self.control(f"instruments {marker}")
        while codes[pushes[-1]["instrumentID"]] == key:
            pushes.append(support.read_frame_where(sock, quote)["data"])
        return pushes[-2]

    def test_the_snapshot_follows_the_pushes_in_a_live_session_only(self):
        for live in (True, False):
            for market, prefix, key, marker, untouched in self.SIDES:
                with self.subTest(live=live, key=key):
                    self.start(live, market, key)
                    self.check_side(live, prefix, key, marker, untouched)

    def check_side(self, live, prefix, key, marker, untouched):
        reference = reference_data.snapshot(key)
        # Registered but not pushed yet: nothing has traded.
        self.assertEqual(self.snapshots(prefix, key), [reference])
        with support.connect(self.push.port) as sock:
            sock.sendall(b'{"command": 100, "token": "t"}')
            push = self.last_push_before_withdrawal(sock, key, marker)
            snapshot, other = self.snapshots(prefix, key, untouched)
            self.assertEqual(other, reference_data.snapshot(untouched))
            if not live:
                self.assertEqual(snapshot, reference)
                return
            self.check_live(prefix, key, snapshot, push, reference)
            # The market goes on from there when it is pushed again.
            self.control(f"instruments {key}")
            following = support.read_frame_where(
                sock, lambda f: f.get("opCode") == 50
                and f["data"]["instrumentID"] == push["instrumentID"])["data"]["quote"]
        self.assertEqual(following["11"] - following["52"] + 1, snapshot["volume"])
        tick = reference_data.PRODUCT_BY_INSTRUMENT[key]["tick"]
        self.assertLessEqual(abs(following["5"] - snapshot["lastPrice"]), 2 * tick + 1e-9)

    def check_live(self, prefix, key, snapshot, push, reference):
        pushed = push["quote"]
        self.assertEqual({field: snapshot[field] for field in PUSHED_FIELDS},
                         {field: pushed[code] for field, code in PUSHED_FIELDS.items()})
        self.assertEqual(snapshot["updateTime"], push["time"])
        self.assertNotEqual(snapshot["volume"], reference["volume"])
        for field in ("preSettlementPrice", "upperLimitPrice", "lowerLimitPrice", "preClosePrice"):
            self.assertEqual(snapshot[field], reference[field])
        # The minute history and the time-share run through the pushed minutes.
        minute = int(push["time"][:2]) * 100 + int(push["time"][3:5])
        kline = self.ask(prefix, "instrument/minuteklinedatecomplement", 130, [key], minuteUnit=1,
                         count=1, datetime=0)["klinedata"][0]
        self.assertEqual((kline["partialkline"]["startTime"], kline["partialkline"]["close"]),
                         (minute, pushed["5"]))
        points = self.ask(prefix, "instrument/timeshare", 132, [key])["timeshare"][0]["timeshare"]
        self.assertEqual((points[-1]["time"], points[-1]["lastPrice"]), (minute, pushed["5"]))
        # The book under the first level goes on tick by tick.
        tick = reference_data.PRODUCT_BY_INSTRUMENT[key]["tick"]
        self.assertEqual([snapshot[f"bidPrice{n}"] for n in range(1, 6)],
                         [reference_data.round_tick(pushed["51"] - n * tick, tick) for n in range(5)])
        self.assertEqual([snapshot[f"askPrice{n}"] for n in range(1, 6)],
                         [reference_data.round_tick(pushed["53"] + n * tick, tick) for n in range(5)])
        # Today's day bar closes there, and the broker trades there.
        partial = self.ask(prefix, "instrument/daykline", 111, [key], count=1,
                           timestamp=0)["klinedata"][0]["partialkline"]
        self.assertEqual((partial["close"], partial["high"], partial["low"]),
                         (pushed["5"], pushed["2"], pushed["3"]))
        self.assertEqual(self.broker.prices.quote(key), (pushed["5"], pushed["15"]))


if __name__ == "__main__":
    unittest.main()
