import base64
import gzip
import json
import threading
import unittest
import urllib.error
import urllib.request
import zlib

import support  # noqa: F401  (import path)
from vksim import market_http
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
        self.assertTrue(inflater.decompress(packed, 64).startswith(b'{"pad":"000'))
        size = int.from_bytes(packed[-4:], "little")
        self.assertEqual(size, market_http.BOMB_SIZE)

    def test_unknown_damage_is_refused(self):
        request = urllib.request.Request(self.base + "/control/market",
                                         data=b'{"damage":"melted"}', method="POST")
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=support.LIMIT_SECONDS)
        self.assertEqual(refused.exception.code, 400)


if __name__ == "__main__":
    unittest.main()
