"""Simulated TCP side of the market-data server: the long connection on which
the client logs in, sends heartbeats and receives pushes.

Frames from the server are a 4-byte big-endian length and UTF-8 JSON; the
client's requests are bare JSON objects without a length (see framed.py; a
request that is not a JSON object drops that connection).

Answers: login (command 100) with a session id and the session time-out,
heartbeat (120) with the server's time, trading period and trading day.
Pushes to every logged-in connection: quotes (50) of the registered
instruments from a deterministic price walk within the daily limits and on the
tick, K-line bars (51), deal details (52), instrument status (59) at the
market's session boundaries, the trade status (60) of every product at login
and at each phase change of that product's own sessions, instrument refresh
(200) on command.

Control: one command per line on the control port, answered with one line
("OK ..." or "ERR ..."); "help" lists them:

    instruments ID...        push quotes for these instruments too
    unregister ID...         stop pushing them (their prices stay where they are)
    drop                     close every client connection
    refuse-logins on|off     answer logins with result 1
    malformed                send a frame that is not JSON
    oversized                announce a 32 MiB frame (header only)
    kline-bomb ID            push a K-line push (51) of ID whose compressed payload of
                             about a megabyte inflates to 255 MiB of valid bars
    rate N                   push N quotes per second in all (0 stops; at most 50000)
    refresh                  push an instrument refresh (200)
    trade-status PRODUCT WIRE_STATUS
                             push one product trade status (wire code, e.g. 10, 20, 30)
    session-timeout COUNT UNIT
                             time-out values of later login answers
    status                   "OK " and a JSON object: connections, logins, sessions, instruments

Running with the HTTP side: build one InstrumentRegistry, hand it to
start_server(registry=...) and to the HTTP module, whose quote registrations
add to it; the pushes follow the registry, and during a live session the HTTP
snapshots of the instruments the pushes have moved follow their walks.
"""

import base64
import collections
import datetime
import functools
import json
import struct
import threading
import zlib

from . import reference_data
from .common import RequestLog, repeated_gzip
from .control import CommandRegistry, ControlServer, parse_int, parse_switch
from .framed import FramedConnection, FramedServer, encode_frame

HOST = "127.0.0.1"
SERVICE = "market_tcp"
MAX_LOAD_RATE = 50000
OVERSIZED_LENGTH = 32 * 1024 * 1024
# The client's requests are a few hundred bytes.
MAX_REQUEST = 64 * 1024
# What the K-line bomb's payload inflates to: just below the cap the client
# once had for every payload.
KLINE_BOMB_BYTES = 255 * 1024 * 1024
# gzip wrapper around deflate, as the client's payloads are packed.
GZIP_WBITS = 31

# Wire codes of the product trade status.
WIRE_BEFORE_OPEN = 10
WIRE_TRADING = 20
WIRE_CLOSED = 30

# Domestic sessions (local time): (start, end) as HHMM; the night session runs
# past midnight.
SESSIONS = [(900, 1015), (1030, 1130), (1330, 1500), (2100, 2630)]
PRE_OPEN_MINUTES = 5


def split_key(instrument_id):
    """Overseas keys are "CODE.EXCHANGE"; domestic ones have no point."""
    if "." in instrument_id:
        code, exchange = instrument_id.split(".", 1)
        return code, exchange
    return instrument_id, None


def product_of(instrument_id):
    code, exchange = split_key(instrument_id)
    letters = "".join(ch for ch in code if ch.isalpha()) or code
    return letters if exchange is None else f"{letters}.{exchange}"


def trading_day(now):
    """Night sessions belong to the next working day."""
    live = reference_data.live_trading_day(now)
    if live is not None:
        return str(live)
    day = now.date()
    if now.hour >= 21:
        day += datetime.timedelta(days=1)
    while day.weekday() >= 5:
        day += datetime.timedelta(days=1)
    return day.strftime("%Y%m%d")


def session_state(now):
    """(wire trade status, period): period is the 1-based session while
    trading, otherwise 0."""
    if reference_data.live_trading_day(now) is not None:
        return WIRE_TRADING, 1
    hhmm = now.hour * 100 + now.minute
    candidates = [hhmm, hhmm + 2400] if now.hour < 3 else [hhmm]
    for index, (start, end) in enumerate(SESSIONS, start=1):
        for value in candidates:
            if start <= value < end:
                return WIRE_TRADING, index
    minutes = now.hour * 60 + now.minute
    for start, _ in SESSIONS:
        start_minutes = (start // 100) * 60 + start % 100
        if 0 < start_minutes - minutes <= PRE_OPEN_MINUTES:
            return WIRE_BEFORE_OPEN, 0
    return WIRE_CLOSED, 0


def product_session_state(product, now):
    """Wire trade status of one product of the reference data at now, from
    its own sessions: trading inside one of them (a night session opens on
    the evening before its trading day and may run past midnight) and all
    through the live session, about to open in the PRE_OPEN_MINUTES before
    one, closed otherwise."""
    if reference_data.live_trading_day(now) is not None:
        return WIRE_TRADING
    soon = now + datetime.timedelta(minutes=PRE_OPEN_MINUTES)
    status = WIRE_CLOSED
    # The trading days whose sessions can reach now: today's, and those
    # whose night session opens on an evening before them (Friday's for
    # Monday).
    for offset in range(4):
        day = now.date() + datetime.timedelta(days=offset)
        if day.weekday() >= 5:
            continue
        for start, end in reference_data.product_segments_of_day(product, day):
            if start <= now < end:
                return WIRE_TRADING
            if now < start <= soon:
                status = WIRE_BEFORE_OPEN
    return status


def market_products(outer):
    """(product code of the pushes, product whose sessions it follows) of
    every product the server lists: the futures products, and the option
    products on the sessions of their underlying."""
    if outer:
        return [(f"{p['productID']}.{p['exchange']}", p) for p in reference_data.OUTER_PRODUCTS]
    by_id = {p["productID"]: p for p in reference_data.PRODUCTS}
    return ([(p["productID"], p) for p in reference_data.PRODUCTS]
            + [(option, by_id[underlying]) for underlying, option, _ in reference_data.OPTION_PRODUCTS])


def product_statuses(now, outer, instrument_ids):
    """Product code -> wire trade status of everything a connection is told:
    every listed product on its own sessions, and on the market's sessions
    the products of pushed instruments the reference data does not list and,
    domestic, "AU", whose boundaries the client announces."""
    market_status, _ = session_state(now)
    statuses = {code: market_status for code in {product_of(i) for i in instrument_ids}}
    if not outer:
        statuses["AU"] = market_status
    for code, product in market_products(outer):
        statuses[code] = product_session_state(product, now)
    return statuses


@functools.lru_cache(maxsize=4)
def kline_bomb_frame(instrument_id, size=KLINE_BOMB_BYTES):
    """The framed K-line push (51, "c": 1) of the instrument whose payload, a
    valid K-line object, inflates to `size` bytes of one bar repeated, packed
    a block of bars repeated (repeated_gzip)."""
    code, exchange = split_key(instrument_id)
    head = {"instrumentID": code, "type": "1"}
    if exchange is not None:
        head["exchangeID"] = exchange
    bar = json.dumps({"kLineType": 1, "customValue": 0, "year": 2025, "month": 1, "day": 2,
                      "hour": 21, "minute": 1, "second": 0, "high": 3570.5, "open": 3560,
                      "low": 3555, "close": 3561, "settlement": 3561, "volume": 1520,
                      "turnover": 54123456.5, "oi": 1203456, "endDate": 20250102,
                      "endTime": 2101}, separators=(",", ":")).encode()
    prefix = json.dumps(head, separators=(",", ":")).encode()[:-1] + b',"klines":{"1":['
    block = (bar + b",") * ((1 << 20) // (len(bar) + 1))
    blocks = (size - len(prefix)) // len(block) - 1
    last_bars = (size - len(prefix) - blocks * len(block) - 3 - len(bar)) // (len(bar) + 1)
    # Whitespace after the last bar makes up the size exactly.
    tail = (bar + b",") * last_bars + bar
    tail += b" " * (size - len(prefix) - blocks * len(block) - len(tail) - 3) + b"]}}"
    gzip = repeated_gzip(prefix, block, blocks, tail)
    packed = base64.b64encode(gzip).decode("ascii")
    return encode_frame({"opCode": 51, "result": 0, "c": 1, "data": packed})


# One state of a price walk, as its quote push tells it: the day's prices and
# totals, the best bid and ask with their volumes, what the step that made it
# added to the open interest, and the moment of that step.
LiveQuote = collections.namedtuple(
    "LiveQuote", "time last open high low pre_close pre_settlement upper lower tick volume turnover "
                 "open_interest open_interest_change bid bid_volume ask ask_volume")


class PriceWalk:
    """A price that moves by whole ticks within the daily limits; the same
    instrument id always walks the same way.

    An instrument of the reference data starts where its snapshot (and so
    the history the HTTP side serves) ends: its last price, open, range,
    previous close and settlement, limits, day totals and tick. Any other
    starts at a previous settlement of its own between 2000 and 8000 on a
    tick of 1, with limits of +-7 %."""

    def __init__(self, instrument_id):
        seed = zlib.crc32(instrument_id.encode("utf-8"))
        self._state = seed or 1
        if reference_data.known(instrument_id):
            product = reference_data.PRODUCT_BY_INSTRUMENT[instrument_id]
            self.tick, self.multiple = product["tick"], product["multiple"]
            today = reference_data.snapshot(instrument_id)
        else:
            self.tick, self.multiple = 1.0, 1
            today = self._own_start(seed)
        self.pre_settlement = today["preSettlementPrice"]
        self.pre_close = today["preClosePrice"]
        self.upper = today["upperLimitPrice"]
        self.lower = today["lowerLimitPrice"]
        self.last = today["lastPrice"]
        self.open = today["openPrice"]
        self.high = today["highestPrice"]
        self.low = today["lowestPrice"]
        self.volume = today["volume"]
        self.turnover = today["turnover"]
        self.open_interest = today["openInterest"]
        # What the last step added to the open interest: a deal carries the
        # change its own trade made, not the running total.
        self.open_interest_change = 0
        # The last step's moment and lots; no moment while the walk has not
        # moved from where it started.
        self.moved_at = None
        self.traded = 0
        # The one-minute bar being traded: its start, prices, volume and
        # turnover.
        self.minute = None
        self.minute_open = self.minute_high = self.minute_low = self.last
        self.minute_volume = 0
        self.minute_turnover = 0.0
        # What every minute of the live session traded, as the history of
        # the HTTP side serves it: minute -> (open, high, low, close,
        # volume, open interest).
        self.tape = {}

    @staticmethod
    def _own_start(seed):
        """The snapshot fields of an instrument the reference data does not
        know: nothing traded yet at its previous settlement."""
        pre_settlement = float(2000 + seed % 6000)
        band = round(pre_settlement * 0.07)
        return {"preSettlementPrice": pre_settlement, "preClosePrice": pre_settlement,
                "upperLimitPrice": pre_settlement + band, "lowerLimitPrice": pre_settlement - band,
                "lastPrice": pre_settlement, "openPrice": pre_settlement,
                "highestPrice": pre_settlement, "lowestPrice": pre_settlement,
                "volume": 0, "turnover": 0.0, "openInterest": 100000 + seed % 50000}

    def _next_random(self):
        # xorshift32: deterministic and independent of Python's own generator.
        x = self._state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self._state = x
        return x

    def step(self, now=None):
        move = self._next_random() % 5 - 2
        moved = reference_data.round_tick(self.last + move * self.tick, self.tick)
        self.last = min(self.upper, max(self.lower, moved))
        traded = 1 + self._next_random() % 20
        self.volume += traded
        self.turnover += traded * self.last * self.multiple
        self.open_interest_change = self._next_random() % 7 - 3
        self.open_interest += self.open_interest_change
        self.high = max(self.high, self.last)
        self.low = min(self.low, self.last)
        self.moved_at = now or datetime.datetime.now()
        self.traded = traded
        minute = self.moved_at.replace(second=0, microsecond=0)
        if minute != self.minute:
            self.minute = minute
            self.minute_open = self.minute_high = self.minute_low = self.last
            self.minute_volume = 0
            self.minute_turnover = 0.0
        self.minute_high = max(self.minute_high, self.last)
        self.minute_low = min(self.minute_low, self.last)
        self.minute_volume += traded
        self.minute_turnover += traded * self.last
        session = reference_data.live_session()
        if session is not None and session[0] <= minute < session[1]:
            self.tape[minute] = (self.minute_open, self.minute_high, self.minute_low, self.last,
                                 self.minute_volume, self.open_interest)
        return traded

    def quote(self):
        """The walk's state as its quote push tells it: the best bid and ask
        a tick either side of the last price, within the limits."""
        bid = max(self.lower, reference_data.round_tick(self.last - self.tick, self.tick))
        ask = min(self.upper, reference_data.round_tick(self.last + self.tick, self.tick))
        return LiveQuote(self.moved_at, self.last, self.open, self.high, self.low, self.pre_close,
                         self.pre_settlement, self.upper, self.lower, self.tick, self.volume,
                         self.turnover, self.open_interest, self.open_interest_change,
                         bid, 1 + self.traded, ask, 2 + self.traded)

    def minute_bar(self):
        """The one-minute K-line push of the minute being traded: [minute,
        minute + 1) with the minute's own prices and volume; "settlement" is
        the minute's average price."""
        start = self.minute
        end = start + datetime.timedelta(minutes=1)
        average = self.minute_turnover / self.minute_volume if self.minute_volume else self.last
        return {"kLineType": 1, "customValue": 0, "year": start.year, "month": start.month,
                "day": start.day, "hour": start.hour, "minute": start.minute, "second": 0,
                "high": self.minute_high, "open": self.minute_open, "low": self.minute_low,
                "close": self.last, "settlement": reference_data.round_tick(average, self.tick),
                "volume": self.minute_volume,
                "turnover": round(self.minute_turnover * self.multiple, 2), "oi": self.open_interest,
                "endDate": int(end.strftime("%Y%m%d")), "endTime": end.hour * 100 + end.minute}


class InstrumentRegistry:
    """The instruments whose quotes are pushed, shared between the TCP and the
    HTTP side when both run in one process, and the price walk of every
    instrument ever pushed: one that is no longer pushed keeps its price, so
    the market's prices do not depend on who watches them, and pushes again
    from there when it is registered again."""

    def __init__(self, instruments=()):
        self._lock = threading.Lock()
        self._walks = {}
        self._pushed = set()
        self.register(instruments)

    def register(self, instrument_ids):
        with self._lock:
            for instrument_id in instrument_ids:
                if instrument_id:
                    self._pushed.add(instrument_id)
                    if instrument_id not in self._walks:
                        self._walks[instrument_id] = PriceWalk(instrument_id)

    def unregister(self, instrument_ids):
        with self._lock:
            self._pushed.difference_update(instrument_ids)

    def ids(self):
        """The pushed instruments."""
        with self._lock:
            return sorted(self._pushed)

    def quote(self, instrument_id):
        """(last price, previous settlement) of a walked instrument without
        moving it; None when it was never pushed. The simulated broker
        matches its orders against this price."""
        with self._lock:
            walk = self._walks.get(instrument_id)
            return None if walk is None else (walk.last, walk.pre_settlement)

    def live_quote(self, instrument_id):
        """The LiveQuote of the instrument's last push; None while its walk
        has not moved (or it was never pushed)."""
        with self._lock:
            walk = self._walks.get(instrument_id)
            return None if walk is None or walk.moved_at is None else walk.quote()

    def live_tape(self, instrument_id):
        """A copy of the walk's tape of the live session (see PriceWalk);
        None when the instrument was never pushed."""
        with self._lock:
            walk = self._walks.get(instrument_id)
            return None if walk is None else dict(walk.tape)

    def step(self, instrument_id, now=None):
        """Moves a pushed instrument's price at now (the wall clock by
        default); None when it is not pushed. Comes back with the new
        LiveQuote, the lots the step traded and the minute bar built so far,
        taken together so that a push never mixes two steps."""
        with self._lock:
            walk = self._walks.get(instrument_id)
            if walk is None or instrument_id not in self._pushed:
                return None
            traded = walk.step(now)
            return walk.quote(), traded, walk.minute_bar()


class ServerState:
    def __init__(self, registry, push_interval):
        self.lock = threading.Lock()
        self.registry = registry
        self.push_interval = push_interval
        self.refuse_logins = False
        self.timeout_count = 30
        self.timeout_unit = 1000
        self.next_session = 81230
        self.logins = 0
        self.heartbeats = 0
        self.load_rate = 0
        # The latest trading day a broker of the same process opened
        # (yyyymmdd), which the heartbeats tell from then on: an exchange
        # moves the market's day and the brokers' together.
        self.followed_day = None

    def trading_day(self, now):
        """The heartbeat's trading day: the clock's, or the day a broker
        moved on to when that is later."""
        day = trading_day(now)
        with self.lock:
            followed = self.followed_day
        return followed if followed is not None and followed > day else day


class Connection(FramedConnection):
    """One client connection and its session."""

    def __init__(self, server, sock, address):
        super().__init__(server, sock, address)
        self.state = server.state
        self.log = server.log
        self.outer = server.outer
        self.session = 0
        self.last_session_status = None
        self.last_product_statuses = {}

    # -- requests ---------------------------------------------------------

    def handle_request(self, request):
        command = request.get("command")
        self.log.record(SERVICE, "TCP", f"command/{command}", {}, json.dumps(request).encode("utf-8"))
        if command == 100:
            self.answer_login()
        elif command == 120:
            self.answer_heartbeat()

    def answer_login(self):
        with self.state.lock:
            refuse = self.state.refuse_logins
            if not refuse:
                self.state.next_session += 1
                self.session = self.state.next_session
                self.state.logins += 1
            count, unit = self.state.timeout_count, self.state.timeout_unit
        if refuse:
            self.send({"opCode": 100, "result": 1, "message": "登录被拒绝"})
            return
        self.send({"opCode": 100, "result": 0, "message": "",
                   "data": {"sessionId": self.session, "port": 0, "loadBalanceInterval": 60,
                            "sessionTimeoutCount": count, "sessionTimeoutUnit": unit}})
        self.push_session_state(force=True)

    def answer_heartbeat(self):
        now = datetime.datetime.now()
        _, period = session_state(now)
        with self.state.lock:
            self.state.heartbeats += 1
        stamp = now.strftime("%Y-%m-%d-%H-%M-%S-") + f"{now.microsecond // 1000:03d}"
        self.send({"opCode": 120, "result": 0, "message": "",
                   "data": {"timestamp": stamp, "period": period,
                            "tradingDay": self.state.trading_day(now)}})

    # -- pushes -----------------------------------------------------------

    def push_session_state(self, force=False):
        now = datetime.datetime.now()
        owned = [i for i in self.state.registry.ids() if self.owns(i)]
        self.push_product_statuses(now, owned, force)
        status, _ = session_state(now)
        if not force and status == self.last_session_status:
            return
        self.last_session_status = status
        for instrument_id in owned:
            code, _ = split_key(instrument_id)
            self.send({"opCode": 59, "result": 0,
                       "data": {"instrumentID": code, "type": "1", "clearFlag": False}})

    def push_product_statuses(self, now, instrument_ids, force=False):
        """Every product's trade status at login (force), then the products
        whose status changed since the last push: a market server tells its
        clients each phase of every product's sessions, so an order that
        waits for trading goes out at any hour of a demo."""
        statuses = product_statuses(now, self.outer, instrument_ids)
        changed = sorted(code for code, status in statuses.items()
                         if force or self.last_product_statuses.get(code) != status)
        self.last_product_statuses = statuses
        if changed:
            # the real server never pushes an empty status list
            self.send({"opCode": 60, "result": 0,
                       "data": [self.trade_status_entry(code, statuses[code]) for code in changed]})

    def trade_status_entry(self, product, wire_status):
        code, exchange = split_key(product)
        entry = {"productCd": code, "tradeStatus": wire_status}
        if exchange is not None:
            entry["exchangeID"] = exchange
        return entry

    def push_quote(self, instrument_id, with_details):
        now = datetime.datetime.now()
        moved = self.state.registry.step(instrument_id, now)
        if moved is None:
            return
        quote, traded, bar = moved
        code, exchange = split_key(instrument_id)
        data = {"instrumentID": code, "quoteType": "1", "type": "1",
                "date": now.strftime("%Y%m%d"), "time": now.strftime("%H:%M:%S"),
                "quote": {"1": quote.open, "2": quote.high, "3": quote.low, "4": quote.pre_close,
                          "5": quote.last, "11": quote.volume, "12": quote.turnover,
                          "13": quote.open_interest, "15": quote.pre_settlement,
                          "51": quote.bid, "52": quote.bid_volume, "53": quote.ask,
                          "54": quote.ask_volume, "91": quote.upper, "92": quote.lower}}
        if exchange is not None:
            data["exchangeID"] = exchange
        self.send({"opCode": 50, "result": 0, "data": data})
        if not with_details:
            return
        kline = {"instrumentID": code, "type": "1", "klines": {"1": [bar]}}
        if exchange is not None:
            kline["exchangeID"] = exchange
        self.send({"opCode": 51, "result": 0, "data": kline})
        self.send({"opCode": 52, "result": 0,
                   "data": {"instrumentID": code, "type": "1",
                            "dealDetail": {"instrumentID": code, "natureDate": int(now.strftime("%Y%m%d")),
                                           "tradingTime": now.hour * 10000 + now.minute * 100 + now.second,
                                           "oi": quote.open_interest_change, "property": traded % 5,
                                           "tradingPrice": quote.last, "volume": traded}}})

    def owns(self, instrument_id):
        return ("." in instrument_id) == self.outer

    def push_loop(self):
        tick = 0
        while not self.closed.wait(self.state.push_interval):
            if not self.session:
                continue
            tick += 1
            self.push_session_state()
            for instrument_id in self.state.registry.ids():
                if self.owns(instrument_id):
                    self.push_quote(instrument_id, with_details=tick % 4 == 0)

    def load_loop(self):
        """Extra quote pushes at the commanded rate, in 10 ms batches."""
        carry = 0.0
        while not self.closed.wait(0.01):
            rate = self.state.load_rate
            if not self.session or rate <= 0:
                carry = 0.0
                continue
            ids = [i for i in self.state.registry.ids() if self.owns(i)]
            if not ids:
                continue
            carry += rate / 100.0
            count = int(carry)
            carry -= count
            for n in range(count):
                self.push_quote(ids[n % len(ids)], with_details=False)


class MarketTcpServer(FramedServer):
    """The push server and its control port, each on its own thread."""

    connection_class = Connection
    service_name = SERVICE

    def __init__(self, host=HOST, port=0, control_port=0, registry=None, request_log=None,
                 push_interval=0.5, outer=False, control_host=None):
        log = request_log or RequestLog(None)
        super().__init__(host, port, log, peer_framed=False, max_length=MAX_REQUEST)
        self.state = ServerState(registry or InstrumentRegistry(), push_interval)
        self.outer = outer
        self.commands = self._make_commands()
        self._control = ControlServer(self.commands, control_host or host, control_port)

    @property
    def control_port(self):
        return self._control.port

    @property
    def registry(self):
        return self.state.registry

    def start(self):
        super().start()
        self._control.start()
        return self

    def shutdown(self):
        super().shutdown()
        self._control.shutdown()

    # -- connections ------------------------------------------------------

    def on_connect(self, connection):
        for loop in (connection.push_loop, connection.load_loop):
            threading.Thread(target=loop, daemon=True).start()

    def on_message(self, connection, message):
        connection.handle_request(message)

    def _sessions(self):
        return [c for c in self.connections() if c.session]

    # -- control ----------------------------------------------------------

    def control(self, line):
        """One control command; its answer line."""
        return self.commands.execute(line)

    def _make_commands(self):
        commands = CommandRegistry(self.log, SERVICE)
        commands.register("instruments", "ID...", "push quotes for these instruments too",
                          self._register_instruments)
        commands.register("unregister", "ID...", "stop pushing them (their prices stay)",
                          self._unregister_instruments)
        commands.register("drop", "", "close every client connection", self._drop)
        commands.register("refuse-logins", "on|off", "answer logins with result 1",
                          self._refuse_logins)
        commands.register("malformed", "", "send a frame that is not JSON",
                          lambda _: self._broadcast_raw(struct.pack(">I", 9) + b"not json!"))
        commands.register("oversized", "", "announce a 32 MiB frame (header only)",
                          lambda _: self._broadcast_raw(struct.pack(">I", OVERSIZED_LENGTH)
                                                        + b"{\"opCode\":50"))
        commands.register("kline-bomb", "ID", "push a K-line push of ID whose compressed payload "
                          "inflates to 255 MiB", self._kline_bomb)
        commands.register("rate", "N", f"push N quotes per second in all (0 stops; at most "
                          f"{MAX_LOAD_RATE})", self._rate)
        commands.register("refresh", "", "push an instrument refresh (200)",
                          lambda _: self._broadcast_raw(encode_frame(
                              {"opCode": 200, "result": 0, "message": ""})))
        commands.register("trade-status", "PRODUCT WIRE_STATUS",
                          "push one product trade status (wire code, e.g. 10, 20, 30)",
                          self._trade_status)
        commands.register("session-timeout", "COUNT UNIT", "time-out values of later login answers",
                          self._session_timeout)
        commands.register("status", "", "JSON: connections, logins, sessions, instruments",
                          self._status)
        return commands

    def _register_instruments(self, args):
        self.registry.register(args)
        return " ".join(self.registry.ids())

    def _unregister_instruments(self, args):
        self.registry.unregister(args)
        return " ".join(self.registry.ids())

    def _drop(self, _args):
        connections = self.connections()
        for connection in connections:
            connection.close()
        return f"dropped {len(connections)}"

    def _refuse_logins(self, args):
        refuse = parse_switch(args[0])
        with self.state.lock:
            self.state.refuse_logins = refuse

    def _rate(self, args):
        rate = min(parse_int(args[0], low=0, what="rate"), MAX_LOAD_RATE)
        with self.state.lock:
            self.state.load_rate = rate
        return f"rate {rate}"

    def _trade_status(self, args):
        status = parse_int(args[1], what="wire status")
        sessions = self._sessions()
        for connection in sessions:
            connection.send({"opCode": 60, "result": 0,
                             "data": [connection.trade_status_entry(args[0], status)]})
        return f"sent {len(sessions)}"

    def _kline_bomb(self, args):
        return self._broadcast_raw(kline_bomb_frame(args[0]))

    def _session_timeout(self, args):
        count, unit = parse_int(args[0], what="count"), parse_int(args[1], what="unit")
        with self.state.lock:
            self.state.timeout_count, self.state.timeout_unit = count, unit

    def _status(self, _args):
        connections = self.connections()
        with self.state.lock:
            status = {"connections": len(connections), "logins": self.state.logins,
                      "heartbeats": self.state.heartbeats,
                      "sessions": sorted(c.session for c in connections if c.session),
                      "refuseLogins": self.state.refuse_logins, "rate": self.state.load_rate,
                      "instruments": self.registry.ids()}
        status["tradingDay"] = self.state.trading_day(datetime.datetime.now())
        return json.dumps(status)

    def follow_trading_day(self, day):
        """A broker of the same process opened that trading day (yyyymmdd):
        the heartbeats tell it from now on, as a market's day moves with its
        exchanges'."""
        with self.state.lock:
            if self.state.followed_day is None or day > self.state.followed_day:
                self.state.followed_day = day

    def _broadcast_raw(self, data):
        return f"sent {self.broadcast_raw(data, only=lambda c: c.session)}"


def start_server(port=0, control_port=0, registry=None, request_log=None, push_interval=0.5,
                 host=HOST, outer=False, control_host=None):
    """Starts the push server and its control port; returns the running
    MarketTcpServer (see its port, control_port and shutdown)."""
    return MarketTcpServer(host, port, control_port, registry, request_log, push_interval,
                           outer, control_host).start()
