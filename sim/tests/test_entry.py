import json
import os
import subprocess
import sys
import unittest
import urllib.request

import support

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "vorbek_sim.py")


class EntryPointTest(unittest.TestCase):
    def test_services_bind_their_own_addresses_and_every_port_is_reported(self):
        with subprocess.Popen(
                [sys.executable, "-B", SCRIPT, "--host", "127.0.0.2", "--market-port", "0",
                 "--market-tcp-port", "0", "--outer-market-tcp-port", "0",
                 "--iplookup-port", "0", "--iplookup-host", "127.0.0.3"],
                stdout=subprocess.PIPE, text=True) as process:
            try:
                self.check_running(process)
            finally:
                process.terminate()

    def test_the_markets_trading_day_moves_with_the_brokers(self):
        with subprocess.Popen(
                [sys.executable, "-B", SCRIPT, "--market-tcp-port", "0", "--broker-port", "0"],
                stdout=subprocess.PIPE, text=True) as process:
            try:
                process.stdout.readline()
                ready = process.stdout.readline().split()
                ports = {name: int(port) for name, port in (entry.split("=", 1) for entry in ready[1:])}
                with support.connect(ports["market_tcp"]) as sock:
                    sock.sendall(b'{"command": 100, "token": "t"}')
                    support.read_frame_where(sock, lambda f: f.get("opCode") == 100)

                    def heartbeat_day():
                        sock.sendall(b'{"command": 120}')
                        return support.read_frame_where(sock, lambda f: f.get("opCode") == 120)["data"]["tradingDay"]

                    broker_day = json.loads(support.control(ports["broker_control"], "status")[3:])["tradingDay"]
                    self.assertEqual(heartbeat_day(), broker_day)
                    next_day = support.control(ports["broker_control"], "next-day")[3:]
                    self.assertGreater(next_day, broker_day)
                    self.assertEqual(heartbeat_day(), next_day)
                    status = json.loads(support.control(ports["market_control"], "status")[3:])
                    self.assertEqual(status["tradingDay"], next_day)
            finally:
                process.terminate()

    def check_running(self, process):
        serving = process.stdout.readline().split()
        ready = process.stdout.readline().split()
        self.assertEqual(serving[0], "SERVING")
        self.assertEqual(ready[0], "READY")
        addresses = dict(entry.split("=", 1) for entry in serving[1:])
        ports = {name: int(port) for name, port in (entry.split("=", 1) for entry in ready[1:])}
        self.assertEqual(sorted(ports), ["iplookup", "market", "market_control", "market_tcp",
                                         "outer_market_control", "outer_market_tcp"])
        self.assertEqual(addresses["market_control"], f"127.0.0.2:{ports['market_control']}")
        self.assertEqual(addresses["iplookup"], f"127.0.0.3:{ports['iplookup']}")
        self.assertTrue(support.control(ports["market_control"], "status", "127.0.0.2")
                        .startswith("OK {"))
        url = f"http://127.0.0.3:{ports['iplookup']}/futures-trade/api/getip"
        with urllib.request.urlopen(url, timeout=10) as answer:
            self.assertIn(b"203.0.113.7", answer.read())


if __name__ == "__main__":
    unittest.main()
