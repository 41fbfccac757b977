"""Simulated broker front: the server side of the broker trading API as the
simulated trader library speaks it (sim/broker/PROTOCOL.md), over the framed
TCP base, with a line-based control port for tests.

The broker's logic lives in broker_book; this module carries frames, keeps
one book session per connection, runs the matching on a timer and serves the
control commands."""

import datetime
import json
import queue
import threading

from . import broker_book, broker_data
from .broker_records import LONG, SHORT
from .common import RequestLog
from .control import CommandError, CommandRegistry, ControlServer, parse_int, parse_switch
from .framed import FramedConnection, FramedServer

SERVICE = "broker"
PROTOCOL_VERSION = 1
# Request fields that are never written to the request log.
SECRET_FIELDS = ("Password", "AuthCode", "OldPassword", "NewPassword")
# replay-late's points: the list answer after which a held replay goes out.
REPLAY_LATE_POINTS = {"after-orders": "ReqQryOrder", "after-trades": "ReqQryTrade"}
# The vendors whose libraries say Hello (one per broker kind).
VENDORS = ("velkranto", "velkrantoouter", "chuangyida", "jieyisi", "quanshang", "ronghang", "wenhua")
# Every kind's front takes about one query a second, one at a time, as a CTP
# front does. The front hands these limits to the library in its HelloAck,
# and the library refuses a query beyond them from the request call itself:
# -2 while one is still unanswered, -3 before the spacing has passed.
QUERY_INTERVAL_MS = 1000
QUERY_IN_FLIGHT = 1
# A query left unanswered this long no longer counts as one in flight.
QUERY_ANSWER_WAIT_MS = 1000


def parse_query_intervals(specs):
    """--query-interval values ("MS" for every kind, "VENDOR=MS" for one) as
    {vendor: ms}, applied in order over the default."""
    intervals = {vendor: QUERY_INTERVAL_MS for vendor in VENDORS}
    for spec in specs or ():
        vendor, _, value = spec.rpartition("=")
        try:
            ms = int(value)
        except ValueError:
            raise ValueError(f"query interval in milliseconds expected, got {value!r}") from None
        if not 0 <= ms <= 600000:
            raise ValueError(f"query interval {ms} out of 0..600000")
        if vendor and vendor not in VENDORS:
            raise ValueError(f"unknown vendor {vendor!r}")
        for name in ([vendor] if vendor else VENDORS):
            intervals[name] = ms
    return intervals


class BrokerConnection(FramedConnection):
    """A library connection. Frames leave through a queue drained by a
    writer thread, so the book never waits on a slow reader while it holds
    its lock."""

    def __init__(self, server, sock, address):
        super().__init__(server, sock, address)
        self.session = None
        self.hello = False
        self.vendor = ""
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

    def __init__(self, book, host="127.0.0.1", port=0, log=None, match_interval=0.5, query_intervals=None):
        super().__init__(host, port, log or RequestLog(None))
        self.book = book
        self.match_interval = match_interval
        # Vendor -> the query spacing its libraries are told (ms).
        self.query_intervals = dict(query_intervals or parse_query_intervals(None))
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
            vendor = message.get("vendor")
            connection.vendor = vendor if isinstance(vendor, str) else ""
            self.log.record(SERVICE, "TCP", "Hello", {}, json.dumps(message).encode("utf-8"))
            connection.post({"type": "HelloAck", "tradingDay": self.book.trading_day,
                             "queryLimits": self.query_limits(connection.vendor)})
            with self.book.lock:
                refusals = self._forced_refusals()
            if refusals["refusals"]:
                connection.post(refusals)
            return
        if kind == "Refused" and connection.hello:
            self._note_refusal(message)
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

    def query_limits(self, vendor):
        """The query limits of a vendor's libraries (an unknown vendor gets
        the default spacing)."""
        return {"intervalMs": self.query_intervals.get(vendor, QUERY_INTERVAL_MS),
                "inFlight": QUERY_IN_FLIGHT, "answerWaitMs": QUERY_ANSWER_WAIT_MS}

    def set_query_interval(self, vendor, ms):
        """Sets the spacing of one vendor (None: all) and tells the libraries
        connected now; returns the vendors changed."""
        vendors = [vendor] if vendor else list(VENDORS)
        for name in vendors:
            self.query_intervals[name] = ms
        for connection in self.connections():
            if connection.hello and connection.vendor in vendors:
                connection.post({"type": "QueryLimits", "queryLimits": self.query_limits(connection.vendor)})
        return vendors

    def _forced_refusals(self):
        """The RefuseQueries frame of the refusals asked for (caller holds
        the book's lock)."""
        return {"type": "RefuseQueries",
                "refusals": {name: {"code": code, "count": count}
                             for name, (code, count) in self.book.forced_refusals.items()}}

    def set_forced_refusals(self):
        """Tells the libraries connected now the refusals asked for."""
        with self.book.lock:
            frame = self._forced_refusals()
        for connection in self.connections():
            if connection.hello:
                connection.post(frame)

    def _note_refusal(self, message):
        """A query the library refused for the limits (or as asked by
        query-refuse): logged and counted."""
        name = message.get("request")
        if not isinstance(name, str) or not name:
            self.note("ignoring a refusal without a request name")
            return
        self.log.record(SERVICE, "TCP", "Refused", {}, json.dumps(message, ensure_ascii=False).encode("utf-8"))
        with self.book.lock:
            self.book.query_refusals[name] = self.book.query_refusals.get(name, 0) + 1
            forced = self.book.forced_refusals.get(name)
            if message.get("forced") is True and forced is not None:
                # Used: a library connecting later refuses what is left.
                forced[1] -= 1
                if forced[1] <= 0:
                    del self.book.forced_refusals[name]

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

    def answer_day(args):
        if args[0] not in ("ReqQryTradingAccount", "ReqQryInvestorPosition"):
            raise CommandError(f"ReqQryTradingAccount or ReqQryInvestorPosition expected, got '{args[0]}'")
        with book.lock:
            if args[1] == "off":
                book.answer_days.pop(args[0], None)
                return "off"
            if args[1] == "previous":
                day = datetime.datetime.strptime(book.trading_day, "%Y%m%d").date() - datetime.timedelta(days=1)
                while day.weekday() >= 5:
                    day -= datetime.timedelta(days=1)
                book.answer_days[args[0]] = day.strftime("%Y%m%d")
            else:
                try:
                    book.answer_days[args[0]] = datetime.datetime.strptime(args[1], "%Y%m%d").strftime("%Y%m%d")
                except ValueError:
                    raise CommandError("a day yyyyMMdd, previous or off expected") from None
            return book.answer_days[args[0]]

    def reject_order(args):
        with book.lock:
            book.reject_next = _error_arg(args)

    def refuse_orders(args):
        key = (args[0], args[1])
        with book.lock:
            if key not in book.accounts:
                raise CommandError(f"unknown account {args[0]} {args[1]}")
            if args[2:] == ["off"]:
                book.refused_accounts.pop(key, None)
                return "off"
            book.refused_accounts[key] = _error_arg(args[2:])
            return "on"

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
            if len(args) not in (2, 3, 4) or not args[0].startswith("Req"):
                raise CommandError("REQNAME ORDERSYSID [before|after] [VOLUME] expected")
            when = args[2] if len(args) >= 3 else "after"
            if when not in ("before", "after"):
                raise CommandError(f"before or after expected, got '{when}'")
            order = book.active_order(args[1])
            if order is None:
                raise CommandError(f"no working order {args[1]}")
            # 0: whatever is left when the request comes.
            volume = parse_int(args[3], 1, order.remaining, what="volume") if len(args) == 4 else 0
            book.fill_on = (args[0], args[1], when, volume)
            return " ".join(str(part) for part in book.fill_on)

    def fill_now(args):
        with book.lock:
            order = book.active_order(args[0])
            if order is None:
                raise CommandError(f"no working order {args[0]}")
            volume = parse_int(args[1], 1, order.remaining, what="volume")
            book.fill_part(order, volume)
            return f"{args[0]} {volume}"

    def close_elsewhere(args):
        if len(args) not in (5, 6) or args[3] not in ("long", "short"):
            raise CommandError("BROKERID USERID INSTRUMENT long|short VOLUME [REQNAME] expected")
        direction = LONG if args[3] == "long" else SHORT
        volume = parse_int(args[4], 1, what="volume")
        with book.lock:
            acct = book.accounts.get((args[0], args[1]))
            if acct is None:
                raise CommandError(f"unknown account {args[0]}/{args[1]}")
            if len(args) == 6:
                if not args[5].startswith("Req"):
                    raise CommandError(f"request name expected, got '{args[5]}'")
                book.close_elsewhere_on = (args[5], acct.key, args[2], direction, volume)
                book.close_elsewhere_failure = None
                return f"{' '.join(args[:5])} on {args[5]}"
            try:
                book.close_elsewhere(acct, args[2], direction, volume)
            except ValueError as error:
                raise CommandError(str(error)) from None
            return " ".join(args)

    def forget(args):
        with book.lock:
            order = book.active_order(args[0])
            if order is None:
                raise CommandError(f"no working order {args[0]}")
            book.forget_order(order)
            return args[0]

    def unlist(args):
        with book.lock:
            order = book.active_order(args[0])
            if order is None:
                raise CommandError(f"no working order {args[0]}")
            order.unlisted = parse_switch(args[1])
            return " ".join(args)

    def unlist_position(args):
        if args[3] not in ("long", "short"):
            raise CommandError("BROKERID USERID INSTRUMENT long|short on|off expected")
        key = (args[2], LONG if args[3] == "long" else SHORT)
        with book.lock:
            acct = book.accounts.get((args[0], args[1]))
            if acct is None:
                raise CommandError(f"unknown account {args[0]}/{args[1]}")
            if parse_switch(args[4]):
                acct.unlisted_positions.add(key)
            else:
                acct.unlisted_positions.discard(key)
            return " ".join(args)

    def fill_at_cancel(args):
        with book.lock:
            book.fill_at_cancel = parse_switch(args[0])

    def hold_trades(args):
        if parse_switch(args[0]):
            with book.lock:
                if book.held_trades is None:
                    book.held_trades = []
                return "on"
        return f"released {book.release_trades()}"

    def late_position_answer(args):
        if parse_switch(args[0]):
            with book.lock:
                book.late_position_answer = True
                return "on"
        with book.lock:
            book.late_position_answer = False
            return f"released {book.release_answers()}"

    def replay_late(args):
        with book.lock:
            if args == ["off"]:
                book.replay_late = None
                return "off"
            if len(args) != 2 or args[0] not in REPLAY_LATE_POINTS:
                raise CommandError("after-orders|after-trades MS expected")
            book.replay_late = (REPLAY_LATE_POINTS[args[0]], parse_int(args[1], 0, 600000, what="MS"))
            return f"{args[0]} {book.replay_late[1]}"

    def query_rate(args):
        vendor = None if args[0] == "all" else args[0]
        if vendor is not None and vendor not in VENDORS:
            raise CommandError(f"vendor ({', '.join(VENDORS)}) or all expected, got '{args[0]}'")
        ms = QUERY_INTERVAL_MS if args[1] == "default" else parse_int(args[1], 0, 600000, what="MS")
        front.set_query_interval(vendor, ms)
        return f"{args[0]} {ms}"

    def query_once(attribute, text):
        def handler(args):
            if not args[0].startswith("ReqQry"):
                raise CommandError(f"query name expected, got '{args[0]}'")
            with book.lock:
                pending = getattr(book, attribute)
                if args[1:] == ["off"]:
                    pending.pop(args[0], None)
                else:
                    pending[args[0]] = parse_int(args[1], 1, 1000, what="COUNT") if len(args) > 1 else 1
                return " ".join(f"{name}={count}" for name, count in sorted(pending.items())) or text
        return handler

    def query_refuse(args):
        if not args[0].startswith("ReqQry"):
            raise CommandError(f"query name expected, got '{args[0]}'")
        with book.lock:
            if args[1:] == ["off"]:
                book.forced_refusals.pop(args[0], None)
            else:
                if args[1] not in ("-2", "-3"):
                    raise CommandError(f"-2, -3 or off expected, got '{args[1]}'")
                count = parse_int(args[2], 1, 1000, what="COUNT") if len(args) == 3 else 1
                book.forced_refusals[args[0]] = [int(args[1]), count]
            answer = " ".join(f"{name}={code}x{count}" for name, (code, count)
                              in sorted(book.forced_refusals.items())) or "none"
        front.set_forced_refusals()
        return answer

    def query_ready(args):
        with book.lock:
            book.query_ready_ms = parse_int(args[0], 0, 600000, what="MS")
            return f"{book.query_ready_ms}"

    def require_confirm(args):
        with book.lock:
            book.require_confirm = parse_switch(args[0])

    def drop(args):
        return f"dropped {front.drop(args[0] if args else None)}"

    def status(_args):
        answer = book.status()
        answer["queryIntervals"] = dict(front.query_intervals)
        return json.dumps(answer, ensure_ascii=False)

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
    registry.register("answer-day", "REQNAME YYYYMMDD|previous|off",
                      "date the records of that query (ReqQryTradingAccount, ReqQryInvestorPosition) by that "
                      "day, or the trading day before the broker's, as a front answering from another day's "
                      "books", answer_day)
    registry.register("replay", "", "replay the whole private topic at the next login",
                      set_flag("full_replay", True))
    registry.register("replay-late", "after-orders|after-trades|off [MS]",
                      "hold the next login's replay, and what follows it, until MS milliseconds "
                      "after that session's order or trade list is answered", replay_late)
    registry.register("reject-order", "ERRORID TEXT...", "refuse the next order insert with that error",
                      reject_order)
    registry.register("refuse-orders", "BROKERID USERID ERRORID|off [TEXT...]",
                      "refuse every order insert of that account with that error", refuse_orders)
    registry.register("exchange-reject", "TEXT...", "the exchange refuses the next accepted order",
                      exchange_reject)
    registry.register("set-price", "INSTRUMENT PRICE", "price of an instrument (matches at once)", set_price)
    registry.register("fill-limit", "N", "at most N contracts per fill of a limit order (0 = whole)",
                      fill_limit)
    registry.register("fill-on", "REQNAME|off [ORDERSYSID] [before|after] [VOLUME]",
                      "fill that working order (whole, or VOLUME lots), at its limit, when the request "
                      "next arrives, before or after (default) its answer", fill_on)
    registry.register("fill", "ORDERSYSID VOLUME",
                      "fill that many lots of that working order now, at its limit", fill_now)
    registry.register("close-elsewhere", "BROKERID USERID INSTRUMENT long|short VOLUME [REQNAME]",
                      "another terminal of the account closes those lots at the market price now, or when "
                      "that request next arrives (before its answer); its returns reach every session of "
                      "the account", close_elsewhere)
    registry.register("forget", "ORDERSYSID",
                      "the front drops that working order from its lists and frees what it froze, "
                      "with no return: a cancel of it is answered 'order not found'", forget)
    registry.register("unlist", "ORDERSYSID on|off",
                      "the front leaves that working order out of its order lists and answers a cancel of it "
                      "'order not found', while the order works on (its money frozen, its fills and returns "
                      "going out), as a front whose lists are behind; off lists it again", unlist)
    registry.register("unlist-position", "BROKERID USERID INSTRUMENT long|short on|off",
                      "the position answers leave that position of the account out while it is held on, as "
                      "a front whose complete answer is wrong; off lists it again", unlist_position)
    registry.register("fill-at-cancel", "on|off",
                      "a cancel that finds its order working fills it whole at its limit first, so the "
                      "cancel is refused as the order is done", fill_at_cancel)
    registry.register("hold-trades", "on|off",
                      "keep the fill returns (OnRtnTrade) back, the order returns going on; off sends "
                      "those kept, in order", hold_trades)
    registry.register("late-position-answer", "on|off",
                      "answer the next position query from the books as they stand when it comes, but send "
                      "that answer, and the session's answers behind it, only after the returns of the "
                      "account's next fill; off sends those held", late_position_answer)
    registry.register("query-rate", "VENDOR|all MS|default",
                      "the query spacing that vendor's libraries are told (now and at their next Hello; "
                      "default 1000)", query_rate)
    registry.register("query-error", "REQNAME [COUNT|off]",
                      "answer the next COUNT (1) of that query with ErrorID 90, the front's 'query not "
                      "ready'", query_once("query_errors", "none"))
    registry.register("query-unanswered", "REQNAME [COUNT|off]",
                      "leave the next COUNT (1) of that query unanswered", query_once("query_unanswered", "none"))
    registry.register("query-refuse", "REQNAME -2|-3|off [COUNT]",
                      "the libraries refuse the next COUNT (1) of that query with that code (-2 one is "
                      "unanswered, -3 too soon) whatever the limits", query_refuse)
    registry.register("query-ready", "MS",
                      "answer a query asked within MS of its session's login with ErrorID 90, the front's "
                      "'query not ready' (default 300)", query_ready)
    registry.register("require-confirm", "on|off", "refuse orders before the statement is confirmed",
                      require_confirm)
    registry.register("match", "", "match the resting orders now", lambda _args: book.match())
    registry.register("next-day", "", "settle the day and open the next trading day, sessions staying "
                      "logged in: lists and private topics start empty, fills are numbered from 1 again, "
                      "today's lots become yesterday's", lambda _args: book.begin_next_day())

    def next_day_on(args):
        with book.lock:
            if args == ["off"]:
                book.next_day_on = None
                return "off"
            if not args[0].startswith("Req"):
                raise CommandError(f"request name expected, got '{args[0]}'")
            book.next_day_on = args[0]
            return args[0]

    registry.register("next-day-on", "REQNAME|off",
                      "open the next trading day (as next-day) when that request next arrives, before its "
                      "answer", next_day_on)
    def exchange_day(args):
        day = None
        if args != ["off"]:
            try:
                day = datetime.datetime.strptime(args[0], "%Y%m%d").strftime("%Y%m%d")
            except (IndexError, ValueError):
                raise CommandError("a day yyyyMMdd or off expected") from None
        with book.lock:
            book.exchange_day = day

    registry.register("exchange-day", "YYYYMMDD|off",
                      "date the overseas accounts' fills by that day, as their exchanges' own calendars may "
                      "(off: by the trading day)", exchange_day)
    registry.register("status", "", "JSON line: sessions, accounts, switches", status)
    registry.register("books", "BROKERID USERID", "JSON line: the account's funds, positions, orders "
                      "and trades as the broker keeps them", books)
    return registry


class BrokerService:
    """The front and its control port, as started by vorbek_sim.py or alone.
    `walk_quote`, when given, is the market-data simulator's price walk
    (key -> (last, previous settlement) or None); `trading_day` the day the
    broker starts on (default: the market's by the clock)."""

    def __init__(self, port=0, control_port=0, log=None, walk_quote=None, match_interval=0.5,
                 accounts=None, host="127.0.0.1", query_intervals=None, trading_day=None):
        self.prices = (broker_data.MarketWalkPrices(walk_quote) if walk_quote
                       else broker_data.ReferencePrices())
        self.book = broker_book.BrokerBook(self.prices, accounts, trading_day=trading_day)
        self.front = BrokerFront(self.book, host, port, log, match_interval, query_intervals)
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
