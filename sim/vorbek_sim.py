#!/usr/bin/env python3
"""Local simulator of the services the Vorbek client uses, for tests and for
running the client on a machine without the real servers.

    python3 sim/vorbek_sim.py --upgrade-port 7500 --iplookup-port 10086 \
        [--market-port 9002 --market-tcp-port 32235] \
        [--outer-market-port 9033 --outer-market-tcp-port 32241] [--report-port 10443] \
        [--broker-port 41205 [--broker-control-port 41299]] \
        [--segment S] [--scenario NAME] [--request-log FILE]

Every service listens on 127.0.0.1 only. A port of 0 picks a free one; the
line "READY upgrade=<port> iplookup=<port> ..." on stdout tells which, once every
service accepts connections. Each received request is printed to stdout and,
with --request-log, appended to that file as one JSON object per line.
"""

import argparse
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import market_tcp  # noqa: E402
from vksim import account_report, broker_front, iplookup, market_http, upgrade  # noqa: E402
from vksim.common import RequestLog  # noqa: E402

HOST = "127.0.0.1"


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--upgrade-port", type=int, required=True)
    parser.add_argument("--iplookup-port", type=int, required=True)
    parser.add_argument("--segment", default="vorbek")
    parser.add_argument("--scenario", default="normal", choices=sorted(upgrade.SCENARIOS))
    parser.add_argument("--program-version", default="1.0.0.1")
    parser.add_argument("--setting-version", default="12")
    parser.add_argument("--delay-seconds", type=float, default=3.0,
                        help="answer delay of the slow scenario")
    parser.add_argument("--public-ip", default="203.0.113.7",
                        help="address the IP lookup answers with")
    parser.add_argument("--market-port", type=int,
                        help="market-data HTTP API (not started when omitted)")
    parser.add_argument("--market-prefix", default=market_http.DEFAULT_PREFIX,
                        help="URL prefix of the domestic market-data API")
    parser.add_argument("--market-tcp-port", type=int,
                        help="market-data TCP long connection (with --market-port)")
    parser.add_argument("--outer-market-port", type=int,
                        help="overseas market-data HTTP API (not started when omitted)")
    parser.add_argument("--outer-market-tcp-port", type=int,
                        help="overseas market-data TCP long connection")
    parser.add_argument("--push-interval", type=float, default=0.5,
                        help="seconds between quote pushes of each instrument")
    parser.add_argument("--report-port", type=int,
                        help="account-report service (not started when omitted)")
    parser.add_argument("--report-https", action="store_true")
    parser.add_argument("--broker-port", type=int,
                        help="simulated broker front (not started when omitted)")
    parser.add_argument("--broker-control-port", type=int, default=0,
                        help="control port of the broker front")
    parser.add_argument("--match-interval", type=float, default=0.5,
                        help="seconds between the broker's matching passes")
    parser.add_argument("--request-log", help="JSON-lines file of received requests")
    return parser.parse_args(argv)


def main(argv):
    args = parse_args(argv)
    log = RequestLog(args.request_log)
    state = upgrade.UpgradeState(args.segment, args.program_version, args.setting_version,
                                 args.scenario, args.delay_seconds)
    servers = {
        "upgrade": upgrade.make_server(HOST, args.upgrade_port, log, state),
        "iplookup": iplookup.make_server(HOST, args.iplookup_port, log, args.public_ip),
    }
    push_servers = {}
    registries = []
    for name, http_port, tcp_port, outer in (
            ("market", args.market_port, args.market_tcp_port, False),
            ("outer_market", args.outer_market_port, args.outer_market_tcp_port, True)):
        if http_port is None:
            continue
        # Quote registrations on the HTTP side choose what the TCP side pushes.
        registry = market_tcp.InstrumentRegistry()
        registries.append(registry)
        servers[name] = market_http.make_server(HOST, http_port, log, args.market_prefix,
                                                registry=registry)
        if tcp_port is not None:
            push_servers[name + "_tcp"] = market_tcp.start_server(
                tcp_port, registry=registry, request_log=log,
                push_interval=args.push_interval, outer=outer)
    if args.broker_port is not None:
        # The broker trades at the prices the market-data side pushes.
        def walk_quote(key):
            for registry in registries:
                found = registry.quote(key)
                if found is not None:
                    return found
            return None
        broker = broker_front.BrokerService(args.broker_port, args.broker_control_port, log,
                                            walk_quote, args.match_interval).start()
        push_servers["broker"] = broker
    if args.report_port is not None:
        servers["report"] = account_report.make_server(HOST, args.report_port, log,
                                                       args.report_https)
    threads = []
    for server in servers.values():
        thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                                  daemon=True)
        thread.start()
        threads.append(thread)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    ports = " ".join([f"{name}={srv.server_address[1]}" for name, srv in servers.items()]
                     + [f"{name}={srv.port}" for name, srv in push_servers.items()])
    if args.broker_port is not None:
        ports += f" broker_control={broker.control_port}"
    print(f"READY {ports}", flush=True)
    stop.wait()
    for server in servers.values():
        server.shutdown()
        server.server_close()
    for server in push_servers.values():
        server.shutdown()
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
