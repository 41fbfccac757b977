"""Simulated broker front: the server side of the broker trading API as the
simulated trader library speaks it (sim/broker/PROTOCOL.md), over the framed
TCP base, with a line-based control port for tests.

The broker's logic lives in broker_book; this module carries frames, keeps
one book session per connection, runs the matching on a timer and serves the
control commands."""

import json
import queue
import threading

from . import broker_book, broker_data
from .common import RequestLog
from .control import CommandError, CommandRegistry, ControlServer, parse_int, parse_switch
from .framed import FramedConnection, FramedServer

SERVICE = "broker"
PROTOCOL_VERSION = 1
# Request fields that are never written to the request log.
SECRET_FIELDS = ("Password", "AuthCode", "OldPassword", "NewPassword")
# replay-late's points: the list answer after which a held replay goes out.
REPLAY_LATE_POINTS = {"after-orders": "ReqQryOrder", "after-trades": "ReqQryTrade"}


class BrokerConnection(FramedConnection):
    """A library connection. Frames leave through a queue drained by a
    writer thread, so the book never waits on a slow reader while it holds
    its lock."""

    def __init__(self, server, sock, address):
        super().__init__(server, sock, address)
        self.session = None
        self.hello = False
        self._outgoing = queue.Queue()
        self._writer = threading.Thread(target=self._write_loop, daemon=True)
        self._writer.start()

    def post(self, obj):
        self._outgoing.put(obj)

    def _write_loop(self):
        while True:
            obj = self._outgoing.get()
            if obj is None or not self.send(obj):
                return

    def close(self):
        super().close()
        self._outgoing.put(None)


def _logged_record(record):
    if not isinstance(record, dict):
        return record
    return {k: ("***" if k in SECRET_FIELDS and v else v) for k, v in record.items()}


class BrokerFront(FramedServer):
    connection_class = BrokerConnection
    service_name = SERVICE

    def __init__(self, book, host="127.0.0.1", port=0, log=None, match_interval=0.5):
        super().__init__(host, port, log or RequestLog(None))
        self.book = book
        self.match_interval = match_interval
        self._stop = threading.Event()
        self._matcher = None

    def start(self):
        super().start()
        self._matcher = threading.Thread(target=self._match_loop, daemon=True)
        self._matcher.start()
        return self

    def shutdown(self):
        self._stop.set()
        super().shutdown()

    def _match_loop(self):
        while not self._stop.wait(self.match_interval):
            self.book.match()

    def on_connect(self, connection):
        connection.session = self.book.connect(connection.post)

    def on_disconnect(self, connection):
        if connection.session is not None:
            self.book.disconnect(connection.session)

    def on_message(self, connection, message):
        kind = message.get("type")
        if kind == "Hello":
            if "Hello" in self.book.silenced:
                return
            if message.get("version") != PROTOCOL_VERSION:
                # Answered all the same: the library decides what it can speak.
                self.note(f"Hello of protocol version {message.get('version')!r}, "
                          f"this front speaks {PROTOCOL_VERSION}")
            connection.hello = True
            self.log.record(SERVICE, "TCP", "Hello", {}, json.dumps(message).encode("utf-8"))
            connection.post({"type": "HelloAck", "tradingDay": self.book.trading_day})
            return
        if kind != "Req":
            self.note(f"ignoring a message of type {kind!r}")
            return
        name = message.get("name")
        if not isinstance(name, str) or not name:
            self.note("ignoring a request without a name")
            return
        if not connection.hello:
            self.note(f"{name} before Hello: closing the connection")
            connection.close()
            return
        request_id = message.get("requestId")
        if not isinstance(request_id, int) or isinstance(request_id, bool):
            request_id = 0
        logged = dict(message, record=_logged_record(message.get("record")))
        self.log.record(SERVICE, "TCP", name, {},
                        json.dumps(logged, ensure_ascii=False).encode("utf-8"))
        try:
            self.book.request(connection.session, name, request_id, message.get("record"),
                              message.get("privateTopic"))
        except Exception as error:  # a fault of the simulator: keep serving the others
            self.note(f"{name} {request_id} failed: {error!r}")

    def drop(self, user=None):
        """Closes the connections (of one UserID when given); how many."""
        targets = [c for c in self.connections()
                   if user is None or (c.session is not None and c.session.user
                                       and c.session.user[1] == user)]
        for connection in targets:
            connection.close()
        return len(targets)


def _error_arg(args):
    """ERRORID TEXT... as (int, text)."""
    error_id = parse_int(args[0], what="ErrorID")
    text = " ".join(args[1:])
    if not text:
        raise CommandError("error text expected")
    return error_id, text


def build_commands(front, book, prices, log=None):
    """The control commands of the front."""
    registry = CommandRegistry(log, SERVICE + "_control")

    def silence(args):
        with book.lock:
            if parse_switch(args[1]):
                book.silenced.add(args[0])
            else:
                book.silenced.discard(args[0])
            return " ".join(sorted(book.silenced))

    def refuse(attribute):
        def handler(args):
            with book.lock:
                if args == ["off"]:
                    setattr(book, attribute, None)
                    return "off"
                setattr(book, attribute, _error_arg(args))
                return "on"
        return handler

    def refuse_request(args):
        if not args[0].startswith("Req"):
            raise CommandError(f"request name expected, got '{args[0]}'")
        with book.lock:
            if args[1:] == ["off"]:
                book.refused_requests.pop(args[0], None)
            else:
                book.refused_requests[args[0]] = _error_arg(args[1:])
            return " ".join(sorted(book.refused_requests))

    def set_flag(attribute, value):
        def handler(_args):
            with book.lock:
                setattr(book, attribute, value)
        return handler

    def split_statement(args):
        with book.lock:
            book.split_statement = None if args == ["off"] else parse_int(args[0], 1, what="byte")

    def currencies(args):
        with book.lock:
            if not args:
                raise CommandError("currencies expected")
            if args == ["default"]:
                book.currencies = None
            else:
                book.currencies = ["" if c == "none" else c for c in args]

    def reject_order(args):
        with book.lock:
            book.reject_next = _error_arg(args)

    def exchange_reject(args):
        with book.lock:
            book.exchange_reject_next = " ".join(args)

    def set_price(args):
        instrument = book.instruments.get(args[0])
        if instrument is None:
            raise CommandError(f"unknown instrument {args[0]}")
        try:
            price = float(args[1])
        except ValueError:
            raise CommandError(f"price expected, got {args[1]!r}") from None
        if price <= 0:
            raise CommandError("price must be above 0")
        prices.set_price(instrument["key"], price)
        book.match()
        return f"{args[0]} {price:g}"

    def fill_limit(args):
        with book.lock:
            book.fill_limit = parse_int(args[0], 0, what="volume")

    def fill_on(args):
        with book.lock:
            if args == ["off"]:
                book.fill_on = None
                return "off"
            if len(args) not in (2, 3) or not args[0].startswith("Req"):
                raise CommandError("REQNAME ORDERSYSID [before|after] expected")
            when = args[2] if len(args) == 3 else "after"
            if when not in ("before", "after"):
                raise CommandError(f"before or after expected, got '{when}'")
            if book.active_order(args[1]) is None:
                raise CommandError(f"no working order {args[1]}")
            book.fill_on = (args[0], args[1], when)
            return " ".join(book.fill_on)

    def fill_now(args):
        with book.lock:
            order = book.active_order(args[0])
            if order is None:
                raise CommandError(f"no working order {args[0]}")
            volume = parse_int(args[1], 1, order.remaining, what="volume")
            book.fill_part(order, volume)
            return f"{args[0]} {volume}"

    def replay_late(args):
        with book.lock:
            if args == ["off"]:
                book.replay_late = None
                return "off"
            if len(args) != 2 or args[0] not in REPLAY_LATE_POINTS:
                raise CommandError("after-orders|after-trades MS expected")
            book.replay_late = (REPLAY_LATE_POINTS[args[0]], parse_int(args[1], 0, 600000, what="MS"))
            return f"{args[0]} {book.replay_late[1]}"

    def require_confirm(args):
        with book.lock:
            book.require_confirm = parse_switch(args[0])

    def drop(args):
        return f"dropped {front.drop(args[0] if args else None)}"

    def status(_args):
        return json.dumps(book.status(), ensure_ascii=False)

    def books(args):
        if len(args) != 2:
            raise CommandError("BROKERID USERID expected")
        with book.lock:
            acct = book.accounts.get((args[0], args[1]))
            if acct is None:
                raise CommandError(f"unknown account {args[0]}/{args[1]}")
            return json.dumps({"funds": book.funds(acct), "positions": book.position_records(acct),
                               "orders": [o.record for o in acct.orders], "trades": acct.trades},
                              ensure_ascii=False)

    registry.register("silence", "REQNAME on|off",
                      "answer nothing to that request (ReqQryOrder ..., or Hello)", silence)
    registry.register("drop", "[USERID]", "close every connection, or those logged in as the user", drop)
    registry.register("refuse-login", "ERRORID|off [TEXT...]", "answer logins with that error", refuse("refuse_login"))
    registry.register("refuse-auth", "ERRORID|off [TEXT...]", "answer authentications with that error",
                      refuse("refuse_auth"))
    registry.register("refuse-request", "REQNAME ERRORID|off [TEXT...]",
                      "answer that request (ReqQrySettlementInfo ...) with that error", refuse_request)
    registry.register("fill-first", "", "send the next fill before its order return",
                      set_flag("fill_first", True))
    registry.register("split-statement", "BYTE|off", "cut statements into records at that byte (inside a "
                      "character too)", split_statement)
    registry.register("currencies", "CURRENCY...", "answer funds in these currencies (none = empty "
                      "CurrencyID, default = the account's own)", currencies)
    registry.register("replay", "", "replay the whole private topic at the next login",
                      set_flag("full_replay", True))
    registry.register("replay-late", "after-orders|after-trades|off [MS]",
                      "hold the next login's replay, and what follows it, until MS milliseconds "
                      "after that session's order or trade list is answered", replay_late)
    registry.register("reject-order", "ERRORID TEXT...", "refuse the next order insert with that error",
                      reject_order)
    registry.register("exchange-reject", "TEXT...", "the exchange refuses the next accepted order",
                      exchange_reject)
    registry.register("set-price", "INSTRUMENT PRICE", "price of an instrument (matches at once)", set_price)
    registry.register("fill-limit", "N", "at most N contracts per fill of a limit order (0 = whole)",
                      fill_limit)
    registry.register("fill-on", "REQNAME|off [ORDERSYSID] [before|after]",
                      "fill that working order whole, at its limit, when the request next arrives, "
                      "before or after (default) its answer", fill_on)
    registry.register("fill", "ORDERSYSID VOLUME",
                      "fill that many lots of that working order now, at its limit", fill_now)
    registry.register("require-confirm", "on|off", "refuse orders before the statement is confirmed",
                      require_confirm)
    registry.register("match", "", "match the resting orders now", lambda _args: book.match())
    registry.register("next-day", "", "settle the day and open the next trading day: lists and private "
                      "topics start empty, today's lots become yesterday's", lambda _args: book.begin_next_day())
    registry.register("status", "", "JSON line: sessions, accounts, switches", status)
    registry.register("books", "BROKERID USERID", "JSON line: the account's funds, positions, orders "
                      "and trades as the broker keeps them", books)
    return registry


class BrokerService:
    """The front and its control port, as started by vorbek_sim.py or alone.
    `walk_quote`, when given, is the market-data simulator's price walk
    (key -> (last, previous settlement) or None)."""

    def __init__(self, port=0, control_port=0, log=None, walk_quote=None, match_interval=0.5,
                 accounts=None, host="127.0.0.1"):
        self.prices = (broker_data.MarketWalkPrices(walk_quote) if walk_quote
                       else broker_data.ReferencePrices())
        self.book = broker_book.BrokerBook(self.prices, accounts)
        self.front = BrokerFront(self.book, host, port, log, match_interval)
        self.commands = build_commands(self.front, self.book, self.prices, log)
        self.control = ControlServer(self.commands, host, control_port)

    @property
    def host(self):
        return self.front.host

    @property
    def port(self):
        return self.front.port

    @property
    def control_port(self):
        return self.control.port

    def start(self):
        self.front.start()
        self.control.start()
        return self

    def shutdown(self):
        self.control.shutdown()
        self.front.shutdown()
