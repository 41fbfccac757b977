#!/usr/bin/env python3
"""Local simulator of the services the Vorbek client uses, for tests and for
running the client on a machine without the real servers. Each service starts
when its port is given:

    python3 sim/vorbek_sim.py [--host 127.0.0.1] \\
        [--upgrade-port 7500] [--iplookup-port 10086] \\
        [--market-port 9002] [--market-tcp-port 32235] \\
        [--outer-market-port 9033] [--outer-market-tcp-port 32241] \\
        [--report-port 10443 [--report-https]] \\
        [--broker-port 41205 [--broker-control-port 41299] [--match-interval 0.5]
         [--query-interval [VENDOR=]MS]] \\
        [--segment S] [--scenario NAME] [--live-session] [--request-log FILE]

Every service binds --host (default 127.0.0.1) unless its own --<service>-host
names another address; on Linux all of 127.0.0.0/8 is loopback, so several
simulated market servers can run on 127.0.0.1, 127.0.0.2, ... A port of 0
picks a free one. Once every service accepts connections the simulator prints
"SERVING name=host:port ..." and then "READY name=port ...", one entry per
listening port (TCP control ports included). Each received request is printed
to stdout and, with --request-log, appended to that file as one JSON object
per line. --live-session opens a trading session at the start that lasts
eight hours (see vksim/reference_data.py), so the live market of a demo
trades at any hour; without it the market data stay those of the fixed
reference days. With the broker front and the domestic market-data TCP side
in one process, the broker's next-day moves the market heartbeat's trading
day too.
"""

import argparse
import datetime
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vksim import (account_report, broker_front, iplookup, market_http, market_tcp,  # noqa: E402
                   reference_data, upgrade)
from vksim.common import RequestLog  # noqa: E402

DEFAULT_HOST = "127.0.0.1"
DEFAULT_SIGNING_KEY = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                   ".keys", "package-signing.key")
# Services whose bind address --<name>-host may set.
HOST_OPTIONS = ("upgrade", "iplookup", "market", "outer-market", "report", "broker")


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default=DEFAULT_HOST,
                        help="address every service binds unless its own --*-host says otherwise")
    for name in HOST_OPTIONS:
        parser.add_argument(f"--{name}-host", help=f"address of the {name} service")
    parser.add_argument("--upgrade-port", type=int, help="upgrade service")
    parser.add_argument("--iplookup-port", type=int, help="public-IP lookup")
    parser.add_argument("--segment", default="vorbek")
    parser.add_argument("--scenario", default="normal", choices=sorted(upgrade.SCENARIOS))
    parser.add_argument("--program-version", default="1.0.0.1")
    parser.add_argument("--setting-version", default="12")
    parser.add_argument("--delay-seconds", type=float, default=3.0,
                        help="answer delay of the slow scenario")
    parser.add_argument("--signing-key", default=DEFAULT_SIGNING_KEY,
                        help="Ed25519 private key (PKCS#8 PEM) that signs configuration packages")
    parser.add_argument("--public-ip", default="203.0.113.7",
                        help="address the IP lookup answers with")
    parser.add_argument("--market-port", type=int, help="market-data HTTP API")
    parser.add_argument("--market-prefix", default=market_http.DEFAULT_PREFIX,
                        help="URL prefix of the domestic market-data API")
    parser.add_argument("--market-compress", action="store_true",
                        help="compress every \"data\" of the market-data HTTP API")
    parser.add_argument("--token-segment", default=market_http.TOKEN_SEGMENT,
                        help="segment the market-data token request must carry")
    parser.add_argument("--market-tcp-port", type=int, help="market-data TCP long connection")
    parser.add_argument("--market-control-port", type=int, default=0,
                        help="its control port (default: a free one)")
    parser.add_argument("--outer-market-port", type=int, help="overseas market-data HTTP API")
    parser.add_argument("--outer-market-tcp-port", type=int,
                        help="overseas market-data TCP long connection")
    parser.add_argument("--outer-market-control-port", type=int, default=0,
                        help="its control port (default: a free one)")
    parser.add_argument("--instruments", default="",
                        help="comma-separated instruments pushed from the start")
    parser.add_argument("--push-interval", type=float, default=0.5,
                        help="seconds between quote pushes of each instrument")
    parser.add_argument("--report-port", type=int, help="account-report service")
    parser.add_argument("--report-https", action="store_true")
    parser.add_argument("--broker-port", type=int, help="simulated broker front")
    parser.add_argument("--broker-control-port", type=int, default=0,
                        help="its control port (default: a free one)")
    parser.add_argument("--match-interval", type=float, default=0.5,
                        help="seconds between the broker's matching passes over resting orders")
    parser.add_argument("--query-interval", action="append", metavar="[VENDOR=]MS",
                        help="the broker's query spacing for every kind, or for one vendor "
                             "(default 1000; repeatable)")
    parser.add_argument("--live-session", action="store_true",
                        help="trade from now on for eight hours, whatever the hour")
    parser.add_argument("--request-log", help="JSON-lines file of received requests")
    args = parser.parse_args(argv)
    try:
        args.query_intervals = broker_front.parse_query_intervals(args.query_interval)
    except ValueError as error:
        parser.error(str(error))
    for name in HOST_OPTIONS:
        attribute = name.replace("-", "_") + "_host"
        if getattr(args, attribute) is None:
            setattr(args, attribute, args.host)
    return args


def start_services(args, log):
    """(HTTP servers, push servers) by READY name; the HTTP ones still need
    serve_forever."""
    if args.live_session:
        reference_data.open_live_session(datetime.datetime.now())
    servers = {}
    push_servers = {}
    if args.upgrade_port is not None:
        state = upgrade.UpgradeState(args.segment, args.program_version, args.setting_version,
                                     args.scenario, args.delay_seconds, args.signing_key)
        servers["upgrade"] = upgrade.make_server(args.upgrade_host, args.upgrade_port, log, state)
    if args.iplookup_port is not None:
        servers["iplookup"] = iplookup.make_server(args.iplookup_host, args.iplookup_port, log,
                                                   args.public_ip)
    instruments = [i for i in args.instruments.split(",") if i]
    registries = []
    for name, host, http_port, tcp_port, control_port, outer in (
            ("market", args.market_host, args.market_port, args.market_tcp_port,
             args.market_control_port, False),
            ("outer_market", args.outer_market_host, args.outer_market_port,
             args.outer_market_tcp_port, args.outer_market_control_port, True)):
        # Quote registrations on the HTTP side choose what the TCP side pushes;
        # overseas keys carry the exchange after a point.
        registry = market_tcp.InstrumentRegistry([i for i in instruments if ("." in i) == outer])
        registries.append(registry)
        if http_port is not None:
            servers[name] = market_http.make_server(host, http_port, log, args.market_prefix,
                                                    args.market_compress, args.token_segment,
                                                    registry=registry)
        if tcp_port is not None:
            push_servers[name] = market_tcp.start_server(
                tcp_port, control_port, registry=registry, request_log=log,
                push_interval=args.push_interval, host=host, outer=outer)
    if args.broker_port is not None:
        # The broker trades at the prices of the market side's price walk.
        def walk_quote(key):
            for registry in registries:
                found = registry.quote(key)
                if found is not None:
                    return found
            return None
        push_servers["broker"] = broker_front.BrokerService(
            args.broker_port, args.broker_control_port, log, walk_quote, args.match_interval,
            host=args.broker_host, query_intervals=args.query_intervals).start()
        # The domestic market's trading day moves with the broker's, as an
        # exchange moves both: the market-data heartbeats tell the broker's
        # next day once it opens.
        if "market" in push_servers:
            push_servers["broker"].book.day_listeners.append(push_servers["market"].follow_trading_day)
    if args.report_port is not None:
        servers["report"] = account_report.make_server(args.report_host, args.report_port, log,
                                                       args.report_https)
    return servers, push_servers


def listening(servers, push_servers):
    """(READY name, host, port) of every listening port."""
    entries = [(name, *srv.server_address[:2]) for name, srv in servers.items()]
    for name, srv in push_servers.items():
        entries.append((name + "_tcp", srv.host, srv.port))
        entries.append((name + "_control", srv.host, srv.control_port))
    return entries


def main(argv):
    args = parse_args(argv)
    log = RequestLog(args.request_log)
    try:
        servers, push_servers = start_services(args, log)
    except (OSError, RuntimeError) as error:
        print(f"vorbek_sim: cannot start: {error}", file=sys.stderr, flush=True)
        return 1
    if not servers and not push_servers:
        print("vorbek_sim: no service asked for (give at least one --*-port)", file=sys.stderr)
        return 2
    for server in servers.values():
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    entries = listening(servers, push_servers)
    print("SERVING " + " ".join(f"{name}={host}:{port}" for name, host, port in entries),
          flush=True)
    print("READY " + " ".join(f"{name}={port}" for name, _, port in entries), flush=True)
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
