#!/usr/bin/env python3
"""Runs the simulated market-data HTTP API and the account-report service
alone (see vksim/market_http.py and vksim/account_report.py):

    python3 sim/market_http.py --port N [--report-port M] [--request-log F] \
        [--prefix /vktquote2/] [--compress] [--report-https]

A port of 0 picks a free one. Once both accept connections it prints
"READY market=<port> report=<port>". Every request is printed to stdout and,
with --request-log, appended to the file as one JSON object per line.
"""

import argparse
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vksim import account_report, market_http  # noqa: E402
from vksim.common import RequestLog  # noqa: E402

HOST = "127.0.0.1"


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, required=True, help="market-data HTTP port")
    parser.add_argument("--report-port", type=int, default=0, help="account-report port")
    parser.add_argument("--prefix", default=market_http.DEFAULT_PREFIX,
                        help="URL prefix of the domestic endpoints")
    parser.add_argument("--compress", action="store_true", help="compress every \"data\"")
    parser.add_argument("--token-segment", default=market_http.TOKEN_SEGMENT)
    parser.add_argument("--report-https", action="store_true",
                        help="serve the report over TLS with a self-signed certificate")
    parser.add_argument("--request-log", help="JSON-lines file of received requests")
    return parser.parse_args(argv)


def main(argv):
    args = parse_args(argv)
    log = RequestLog(args.request_log)
    servers = {
        "market": market_http.make_server(HOST, args.port, log, args.prefix, args.compress,
                                          args.token_segment),
        "report": account_report.make_server(HOST, args.report_port, log, args.report_https),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    ports = " ".join(f"{name}={srv.server_address[1]}" for name, srv in servers.items())
    print(f"READY {ports}", flush=True)
    stop.wait()
    for server in servers.values():
        server.shutdown()
        server.server_close()
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
