import json
import unittest

import support
from vksim import market_tcp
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


if __name__ == "__main__":
    unittest.main()
