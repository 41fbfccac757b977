"""Market-data HTTP API of the simulated market-data servers.

One port serves both markets: the domestic endpoints lie under the URL
prefix of the domestic server (default "/vktquote2/"), the overseas ones at
the root. Every request is a POST of compact JSON; every answer is
{"opCode", "versionRet", "result", "message", "c", "data"} with "data" plain
or, when compression is on, the base64 text of its gzip ("c" 1). The answers
come from reference_data, so they are the same on every run; only during a
live session (reference_data.open_live_session) do the snapshots and the
day's K-line bar of an instrument that the pushes have moved tell the price
walk's state, as the last quote push told it (current_snapshot), and do its
minute history and time-share go on through the minutes the pushes traded
(live_tape), so a chart loaded at any time of the session meets its live
bars without a gap.

Control (same port): POST /control/market with a JSON object changes the
behaviour for later requests, GET shows it:
  "compress": true|false       answer with compressed "data"
  "status": 0|HTTP status      answer every endpoint with this bare status
  "emptyBody": true|false      answer 200 with an empty body
  "tokenSegment": text         the segment the token request must carry
  "snapshotGaps": [keys]       instruments the current snapshot leaves
                               unfilled (the backup snapshot still has them)
  "damage": ""|"bomb"|"cut"|"crc"|"garbage"
                               answer every "data" and token compressed and
                               damaged: a bomb (JSON of just under 256 MiB in
                               a few hundred kilobytes), the stream cut in
                               half, a wrong CRC in its trailer, or bytes
                               that are no gzip stream

Runs alone with  python3 sim/vorbek_sim.py --market-port N [--request-log F].
"""

import base64
import collections
import datetime
import functools
import gzip
import hashlib
import json
import threading
from urllib.parse import urlsplit

from . import reference_data as ref
from .common import LoggedHandler, make_http_server, repeated_gzip

DEFAULT_PREFIX = "/vktquote2/"
TOKEN_SEGMENT = "mirok_te_lu_sa_bo_273"
RANDOM_ALPHABET = set("ABCDEF0123456789")
DAMAGES = ("", "bomb", "cut", "crc", "garbage")
BOMB_SIZE = 256 * 1024 * 1024 - 1


class MarketState:
    """Behaviour switches shared by the handler threads."""

    def __init__(self, compress=False, token_segment=TOKEN_SEGMENT):
        self._lock = threading.Lock()
        self.values = {"compress": compress, "status": 0, "emptyBody": False,
                       "tokenSegment": token_segment, "snapshotGaps": [], "damage": ""}
        self.tokens = set()

    def get(self, name):
        with self._lock:
            return self.values[name]

    def update(self, changes):
        with self._lock:
            for name, value in changes.items():
                if name not in self.values or type(value) is not type(self.values[name]):
                    return False
                if name == "damage" and value not in DAMAGES:
                    return False
            self.values.update(changes)
            return True

    def snapshot(self):
        with self._lock:
            return dict(self.values)

    def add_token(self, token):
        with self._lock:
            self.tokens.add(token)


class RequestError(Exception):
    """A request the real server would refuse; answered with result 2."""


def _keys(body, outer):
    """The instrument keys of "instrumentList": plain ids, or overseas
    {"instrumentID", "exchangeID"} objects joined as id.exchange."""
    items = body.get("instrumentList")
    if not isinstance(items, list):
        raise RequestError("instrumentList缺失")
    keys = []
    for item in items:
        if outer:
            if not isinstance(item, dict):
                raise RequestError("境外合约须为对象")
            keys.append(f"{item.get('instrumentID', '')}.{item.get('exchangeID', '')}")
        else:
            if not isinstance(item, str):
                raise RequestError("合约须为文本")
            keys.append(item)
    return keys


def _ids(key, outer):
    if outer:
        instrument, _, exchange = key.partition(".")
        return {"instrumentID": instrument, "exchangeID": exchange}
    return {"instrumentID": key}


def _int(body, name, default=0):
    value = body.get(name, default)
    if not isinstance(value, int) or isinstance(value, bool):
        raise RequestError(f"{name}须为整数")
    return value


# ---- what an instrument trades at now ----

def current_snapshot(registry, key):
    """The snapshot data of a known instrument: its reference snapshot, or,
    while a live session is open and the push side's price walk (registry)
    has moved the instrument, what the walk's last push told, on top of it."""
    reference = ref.snapshot(key)
    if registry is None or ref.live_session() is None:
        return reference
    live = registry.live_quote(key)
    return reference if live is None else live_snapshot(reference, live)


def live_tape(registry, key):
    """The minutes the push side's walk traded in the live session, or None
    outside one or without a push side."""
    if registry is None or ref.live_session() is None:
        return None
    return registry.live_tape(key)


# What an endpoint answer reads of the market now: today(key) is
# current_snapshot, tape(key) live_tape, both of the server's registry.
Market = collections.namedtuple("Market", "today tape")


def live_snapshot(reference, live):
    """The reference snapshot moved to a LiveQuote: the day's prices and
    totals and the first book level of the push; the deeper levels go on a
    tick apart from it, with their reference volumes, as far as the limits
    allow. The limits, the previous day and the volumes the push does not
    tell stay."""
    data = dict(reference)
    data.update({"updateTime": live.time.strftime("%H:%M:%S"), "openPrice": live.open,
                 "highestPrice": live.high, "lowestPrice": live.low, "lastPrice": live.last,
                 "volume": live.volume, "turnover": live.turnover,
                 "openInterest": live.open_interest,
                 "bidPrice1": live.bid, "bidVolume1": live.bid_volume,
                 "askPrice1": live.ask, "askVolume1": live.ask_volume})
    for level in range(2, 6):
        bid = ref.round_tick(live.bid - (level - 1) * live.tick, live.tick)
        ask = ref.round_tick(live.ask + (level - 1) * live.tick, live.tick)
        for side, price, inside in (("bid", bid, bid >= live.lower), ("ask", ask, ask <= live.upper)):
            if inside:
                data[f"{side}Price{level}"] = price
            else:
                del data[f"{side}Price{level}"], data[f"{side}Volume{level}"]
    return data


# ---- endpoint answers: (body, outer, market) -> data object ----

def _instrument_list(body, outer, _market):
    kind = _int(body, "instrumentType")
    if outer:
        # overseas lists send the bare ids; the client joins the exchange
        return {"instrumentList": ref.outer_instruments()}
    return {"instrumentList": ref.instruments(kind)}


def _product_list(body, outer, _market):
    return {"productList": ref.products(outer)}


def _option_product_list(body, outer, _market):
    return {"optionProductList": ref.option_products()}


def _exchange_list(body, outer, _market):
    if outer:
        return {"exchangeList": ref.OUTER_EXCHANGES}
    return {"exchangeList": ref.EXCHANGES}


def _main_list(body, outer, _market):
    main, submain = ref.main_instruments(outer)
    return {"mainInstrument": main, "submainInstrument": submain}


def _night_list(body, outer, _market):
    return {"nightInstrument": ref.night_instruments()}


def _continuous_main_list(body, outer, _market):
    return {"continuousMainInstrument": ref.continuous_main_instruments()}


def _regist(body, outer, _market):
    """Checks both lists; the answer carries the header only."""
    for suffix in ("1", "2") if "instrumentList2" in body else ("1",):
        _keys({"instrumentList": body.get("instrumentList" + suffix)}, outer)
        _int(body, "pushType" + suffix)
        if not isinstance(body.get("needSnapshot" + suffix), bool):
            raise RequestError("needSnapshot须为布尔值")
    return None


def _snapshot_answer(array_key):
    def answer(body, outer, market):
        elements = []
        for key in _keys(body, outer):
            element = dict(_ids(key, outer))
            if ref.known(key):
                element.update({"valid": 1, "clearFlag": 0, "snapshotData": market.today(key)})
            else:
                element["valid"] = 0
            elements.append(element)
        return {array_key: elements}
    return answer


def _leave_gaps(elements, keys, gaps):
    """Marks the elements of the gap keys as not valid, without data."""
    for element, key in zip(elements, keys):
        if key in gaps:
            element.pop("snapshotData", None)
            element["valid"] = 0


def _kline_answer(weekly):
    def answer(body, outer, market):
        count = _int(body, "count")
        before = _int(body, "timestamp", 0)
        entries = []
        for key in _keys(body, outer):
            entry = dict(_ids(key, outer))
            bars, partial = (ref.day_bars(key, before, count, weekly, market.today(key)) if ref.known(key)
                             else ([], None))
            entry.update({"kline": bars, "partialkline": partial})
            entries.append(entry)
        return {"klinedata": entries}
    return answer


def _minute_answer(body, outer, market):
    count = _int(body, "count")
    unit = _int(body, "minuteUnit")
    anchor = _int(body, "datetime", 0)
    before = None
    if anchor > 0:
        text = str(anchor)
        before = datetime.datetime(int(text[:4]), int(text[4:6]), int(text[6:8]),
                                       int(text[8:10]), int(text[10:12]))
    entries = []
    for key in _keys(body, outer):
        entry = dict(_ids(key, outer))
        bars = ref.minute_bars(key, before, unit, count, market.tape(key)) if ref.known(key) else []
        partial = None
        if bars and before is None:
            partial = dict(bars.pop())
            partial["fin"] = 0
        entry.update({"kline": bars, "partialkline": partial})
        entries.append(entry)
    return {"klinedata": entries}


def _timeshare_answer(body, outer, market):
    entries = []
    for key in _keys(body, outer):
        entry = dict(_ids(key, outer))
        entry["timeshare"] = ref.timeshare(key, market.tape(key)) if ref.known(key) else []
        entries.append(entry)
    return {"tradingDay": ref.day_number(ref.REFERENCE_DAY), "timeshare": entries}


def _segment_answer(body, outer, _market):
    day = _int(body, "tradingDay", 0)
    keys = [k for k in _keys(body, outer) if ref.known(k)]
    if outer:
        return {"tradingDaySegments": [
            {"instrumentInfo": _ids(key, True), "tradingDayList": ref.segment_days(key, day)}
            for key in keys]}
    return {"tradingDaySegments": {key: ref.segment_days(key, day) for key in keys}}


# path: (command, answer, served overseas too)
ENDPOINTS = {
    "instrument/list": (107, _instrument_list, True),
    "product/list": (129, _product_list, True),
    "optionproduct/list": (130, _option_product_list, False),
    "exchange/list": (128, _exchange_list, True),
    "maininstrument/list": (108, _main_list, True),
    "nightinstrument/list": (109, _night_list, False),
    "continuousmaininstrument/list": (106, _continuous_main_list, False),
    "quote/regist": (101, _regist, True),
    "instrument/snapshot": (123, _snapshot_answer("instrumentSnapshot"), True),
    "instrument/backupsnapshot": (124, _snapshot_answer("backupSnapshot"), True),
    "instrument/minuteklinedatecomplement": (130, _minute_answer, True),
    "instrument/timeshare": (132, _timeshare_answer, True),
    "instrument/daykline": (111, _kline_answer(False), True),
    "instrument/weekkline": (112, _kline_answer(True), True),
    "tradingdaysegment_minute": (500, _segment_answer, True),
}


def pack(data):
    """base64 of the gzip of the JSON text, as compressed answers carry it."""
    text = json.dumps(data, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    return base64.b64encode(gzip.compress(text)).decode("ascii")


@functools.lru_cache(maxsize=1)
def _bomb():
    """gzip of a JSON object of BOMB_SIZE bytes, almost all of it one
    string of zeros, packed a megabyte repeated (repeated_gzip): packing all
    of it took seconds of the first damaged answer, which at a busy
    machine's load outran the client's answer deadline."""
    head, tail = b'{"pad":"', b'"}'
    block = b"0" * (1 << 20)
    whole, rest = divmod(BOMB_SIZE - len(head) - len(tail), len(block))
    return repeated_gzip(head, block, whole, block[:rest] + tail)


def damaged(raw, damage):
    """base64 of the gzip of raw, damaged as the "damage" switch says."""
    if damage == "bomb":
        packed = _bomb()
    elif damage == "cut":
        packed = gzip.compress(raw)
        packed = packed[:len(packed) // 2]
    elif damage == "crc":
        packed = gzip.compress(raw)
        packed = packed[:-8] + bytes([packed[-8] ^ 0x5A]) + packed[-7:]
    else:  # "garbage"
        packed = hashlib.sha256(raw).digest() * 4
    return base64.b64encode(packed).decode("ascii")


def unpack(text):
    return json.loads(gzip.decompress(base64.b64decode(text)).decode("utf-8"))


class MarketHandler(LoggedHandler):
    service_name = "market"

    def handle_request(self, method, path, body):
        route = urlsplit(path).path
        state = self.server.state
        if route == "/control/market":
            self._control(method, body)
            return
        forced = state.get("status")
        if forced:
            self.send_bytes(forced, b"", "text/plain")
            return
        if state.get("emptyBody"):
            self.send_bytes(200, b"", "application/json;charset=UTF-8")
            return

        prefix = self.server.prefix
        outer = not route.startswith(prefix)
        endpoint = route[1:] if outer else route[len(prefix):]
        if method != "POST":
            self.send_text(405, "POST only")
            return
        try:
            request = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            self.send_text(400, "body is not JSON")
            return
        if not isinstance(request, dict):
            self.send_text(400, "body is not a JSON object")
            return
        if endpoint == "login/token":
            self._token(request)
            return
        known = ENDPOINTS.get(endpoint)
        if known is None or (outer and not known[2]):
            self.send_text(404, "not found")
            return
        command, answer, _ = known
        header = {"opCode": command, "versionRet": 1, "result": 0, "message": ""}
        try:
            if request.get("command") != command or request.get("version") != 1 \
                    or not isinstance(request.get("session"), int):
                raise RequestError("请求头无效")
            data = answer(request, outer, self.server.market)
            if endpoint == "instrument/snapshot":
                _leave_gaps(data["instrumentSnapshot"], _keys(request, outer),
                            state.get("snapshotGaps"))
        except (RequestError, ValueError, IndexError) as error:
            # malformed numbers (a datetime or trading day that is no date)
            # are refused like any other bad request
            header.update({"result": 2, "message": str(error)})
            self.send_json(200, header)
            return
        if endpoint == "quote/regist":
            self._follow_registration(request, outer)
        if data is not None:
            damage = state.get("damage")
            if damage:
                text = json.dumps(data, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
                header.update({"c": 1, "data": damaged(text, damage)})
            elif state.get("compress"):
                header.update({"c": 1, "data": pack(data)})
            else:
                header.update({"c": 0, "data": data})
        self.send_json(200, header)

    def _follow_registration(self, request, outer):
        """Hands registered instruments to the push side (push type 0 ends a
        registration) when both sides run in one process."""
        registry = self.server.registry
        if registry is None:
            return
        for suffix in ("1", "2") if "instrumentList2" in request else ("1",):
            keys = _keys({"instrumentList": request.get("instrumentList" + suffix)}, outer)
            if request.get("pushType" + suffix) == 0:
                registry.unregister(keys)
            else:
                registry.register(keys)

    def _token(self, request):
        state = self.server.state
        try:
            inner = unpack(request["s"])
            random_text = inner["random"]
            valid = (inner.get("segment") == state.get("tokenSegment")
                     and isinstance(inner.get("datetime"), int)
                     and 51 <= len(random_text) <= 100
                     and set(random_text) <= RANDOM_ALPHABET)
        except (KeyError, TypeError, ValueError, OSError, EOFError):
            valid = False
        if not valid:
            self.send_json(200, {"result": 1, "message": "令牌请求无效"})
            return
        token = "SIM" + hashlib.sha256(random_text.encode("ascii")).hexdigest()[:40]
        state.add_token(token)
        damage = state.get("damage")
        packed = damaged(token.encode("utf-8"), damage) if damage \
            else base64.b64encode(gzip.compress(token.encode("utf-8"))).decode("ascii")
        self.send_json(200, {"result": 0, "message": "", "token": packed})

    def _control(self, method, body):
        state = self.server.state
        if method == "GET":
            self.send_json(200, state.snapshot())
            return
        try:
            changes = json.loads(body.decode("utf-8") or "{}")
        except (UnicodeDecodeError, ValueError):
            changes = None
        if not isinstance(changes, dict) or not state.update(changes):
            self.send_text(400, "unknown or mistyped field")
            return
        self.send_json(200, state.snapshot())


def make_server(host, port, request_log, prefix=DEFAULT_PREFIX, compress=False,
                token_segment=TOKEN_SEGMENT, registry=None):
    """A ThreadingHTTPServer of the market-data HTTP API; the caller runs
    serve_forever. prefix: the domestic server's Url, with leading and
    trailing "/"."""
    server = make_http_server(host, port, MarketHandler, request_log)
    server.prefix = prefix
    server.state = MarketState(compress, token_segment)
    server.registry = registry
    server.market = Market(functools.partial(current_snapshot, registry),
                           functools.partial(live_tape, registry))
    return server
