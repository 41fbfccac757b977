#!/usr/bin/env python3
"""The simulated broker front alone (see sim/broker/PROTOCOL.md), trading at
the deterministic reference prices or at prices set on its control port.

    python3 sim/broker_sim.py --port 41205 [--control-port 41299] \
        [--match-interval 0.5] [--query-interval [VENDOR=]MS] [--trading-day YYYYMMDD] \
        [--request-log FILE]

A port of 0 picks a free one; "READY broker=<port> broker_control=<port>" on
stdout tells which, once both accept connections.
"""

import argparse
import datetime
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vksim import broker_front  # noqa: E402
from vksim.common import RequestLog  # noqa: E402


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--control-port", type=int, default=0)
    parser.add_argument("--match-interval", type=float, default=0.5,
                        help="seconds between the matching passes over resting orders")
    parser.add_argument("--query-interval", action="append", metavar="[VENDOR=]MS",
                        help="the query spacing for every kind, or for one vendor (default 1000; "
                             "repeatable)")
    parser.add_argument("--trading-day", metavar="YYYYMMDD",
                        help="the trading day the broker starts on, as a broker whose day changes later than "
                             "the market's (default: the market's by the clock)")
    parser.add_argument("--request-log", help="JSON-lines file of received requests")
    args = parser.parse_args(argv)
    try:
        args.query_intervals = broker_front.parse_query_intervals(args.query_interval)
        if args.trading_day is not None:
            args.trading_day = datetime.datetime.strptime(args.trading_day, "%Y%m%d").strftime("%Y%m%d")
    except ValueError as error:
        parser.error(str(error))
    return args


def main(argv):
    args = parse_args(argv)
    log = RequestLog(args.request_log)
    service = broker_front.BrokerService(args.port, args.control_port, log,
                                         match_interval=args.match_interval,
                                         query_intervals=args.query_intervals,
                                         trading_day=args.trading_day).start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print(f"READY broker={service.port} broker_control={service.control_port}", flush=True)
    stop.wait()
    service.shutdown()
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
