"""Deterministic reference data of the simulated market-data servers: the
five domestic exchanges with their products, trading times, futures, options
and combinations, the main and continuous-main lists, a small overseas set,
and generated quotes, bars, time-share points and trading segments.

Everything is a pure function of the instrument and of REFERENCE_DAY, so a
test sees the same answers on every run. Times are China local time (UTC+8);
"ts" values are milliseconds since the epoch of those local times.

A demo opens the live session (open_live_session): one more session of the
reference trading day, so that the live pushes, stamped with the wall clock,
fall inside a trading session at whatever hour the demo runs, and the
client's bars go on from the reference day's last ones (a chart's bars never
step from one trading day into the next). The pushes begin at the minute the
simulator starts and go on for eight hours. The session itself opens a little
earlier, at the latest minute whose place in the hour equals the reference
day's trading minutes before it (modulo 60): a bar of the client, counted in
trading minutes from the start of its trading day, then opens on the wall
clock's :00/:05/... (and on the hour, for every period that divides an
hour) in the live session too. The minutes of the live session before the
pushes begin are history like the rest of the day (time-share, minute bars,
the day's range), so that the history ends where the pushes begin.
"""

import datetime
import functools
import hashlib

REFERENCE_DAY = datetime.date(2024, 1, 5)  # a Friday
LOCAL = datetime.timezone(datetime.timedelta(hours=8))

# Day sessions of the commodity exchanges and of the financial exchange.
COMMODITY_DAY = [("09:00", "10:15"), ("10:30", "11:30"), ("13:30", "15:00")]
INDEX_DAY = [("09:30", "11:30"), ("13:00", "15:00")]
BOND_DAY = [("09:30", "11:30"), ("13:00", "15:15")]

EXCHANGES = [
    {"code": "SHFE", "name": "上海期货交易所"},
    {"code": "DCE", "name": "大连商品交易所"},
    {"code": "CZCE", "name": "郑州商品交易所"},
    {"code": "CFFEX", "name": "中国金融期货交易所"},
    {"code": "INE", "name": "上海国际能源交易中心"},
]

OUTER_EXCHANGES = [
    {"code": "CME", "name": "芝加哥商业交易所", "simplifiedName": "芝商所"},
    {"code": "COMEX", "name": "纽约商品交易所", "simplifiedName": "纽商所"},
    {"code": "SGX", "name": "新加坡交易所", "simplifiedName": "新交所"},
]


def _product(pid, name, exchange, tick, multiple, price, night, day=COMMODITY_DAY,
             months=(2403, 2405, 2409), margin=0.1):
    return {"productID": pid, "name": name, "exchange": exchange, "tick": tick,
            "multiple": multiple, "price": price, "night": night, "day": day,
            "months": months, "margin": margin}


# night: the night session (start, end) or None; an end before the start
# lies on the next calendar day.
PRODUCTS = [
    _product("rb", "螺纹钢", "SHFE", 1, 10, 3980, ("21:00", "23:00")),
    _product("cu", "铜", "SHFE", 10, 5, 68500, ("21:00", "01:00")),
    _product("au", "黄金", "SHFE", 0.02, 1000, 478.5, ("21:00", "02:30"), margin=0.08),
    _product("ag", "白银", "SHFE", 1, 15, 5850, ("21:00", "02:30")),
    _product("m", "豆粕", "DCE", 1, 10, 3120, ("21:00", "23:00")),
    _product("i", "铁矿石", "DCE", 0.5, 100, 985.5, ("21:00", "23:00"), margin=0.13),
    _product("jd", "鸡蛋", "DCE", 1, 10, 4105, None),
    _product("bb", "胶合板", "DCE", 0.05, 500, 148.35, None),
    _product("SR", "白糖", "CZCE", 1, 10, 6320, ("21:00", "23:00")),
    _product("TA", "PTA", "CZCE", 2, 5, 5918, ("21:00", "23:00")),
    _product("AP", "苹果", "CZCE", 1, 10, 8650, None),
    _product("IF", "沪深300股指", "CFFEX", 0.2, 300, 3386.4, None, INDEX_DAY,
             (2401, 2402, 2403), 0.12),
    _product("T", "十年期国债", "CFFEX", 0.005, 10000, 102.515, None, BOND_DAY,
             (2403, 2406, 2409), 0.02),
    _product("sc", "原油", "INE", 0.1, 1000, 541.3, ("21:00", "02:30"), margin=0.1),
]

OUTER_PRODUCTS = [
    _product("ES", "E-mini标普500", "CME", 0.25, 50, 4725.25, ("06:00", "05:00"), [],
             (2403, 2406)),
    _product("GC", "黄金", "COMEX", 0.1, 100, 2051.6, ("06:00", "05:00"), [], (2402, 2404)),
    _product("CN", "富时中国A50", "SGX", 2.5, 1, 12505.0, ("09:00", "04:45"), [], (2401, 2402)),
]

# Option products: underlying product, option product id, strikes offsets.
OPTION_PRODUCTS = [
    ("m", "m_o", "豆粕期权"),
    ("cu", "cu_o", "铜期权"),
    ("SR", "SR_o", "白糖期权"),
    ("IF", "IO", "沪深300股指期权"),
]

# Accounts for which the account-report service has a report.
REPORT_ACCOUNTS = {"8800123", "8800456", "a+b c#d"}


def _digest(text):
    return int(hashlib.sha256(text.encode("utf-8")).hexdigest()[:12], 16)


def round_tick(value, tick):
    return round(round(value / tick) * tick, 6)


def limit_prices(pre_settlement, tick):
    """(lower, upper) limit of a day's prices: 7 % around the previous
    settlement, on the tick."""
    return round_tick(pre_settlement * 0.93, tick), round_tick(pre_settlement * 1.07, tick)


def _contract_id(product, month):
    """CZCE writes the year with one digit (SR405), the others with two."""
    if product["exchange"] == "CZCE":
        return f"{product['productID']}{month % 1000:03d}"
    return f"{product['productID']}{month}"


def _expire(month):
    year, mon = 2000 + month // 100, month % 100
    return datetime.date(year, mon, 15)


def _instrument(product, month, outer=False):
    iid = _contract_id(product, month)
    expire = _expire(month)
    record = {
        "instrumentID": iid,
        "productID": product["productID"],
        "exchange": product["exchange"],
        "volumeMultiple": product["multiple"],
        "priceTick": product["tick"],
        "instrumentName": product["name"] + str(month % 10000 if not outer else month),
        "productClass": "1",
        "deliveryYear": expire.year,
        "deliveryMonth": expire.month,
        "maxMarketOrderVolume": 500 if not outer else 100,
        "minMarketOrderVolume": 1,
        "maxLimitOrderVolume": 1000 if not outer else 200,
        "minLimitOrderVolume": 1,
        "createDate": (expire - datetime.timedelta(days=365)).strftime("%Y%m%d"),
        "openDate": (expire - datetime.timedelta(days=360)).strftime("%Y%m%d"),
        "expireDate": expire.strftime("%Y%m%d"),
        "startDelivDate": (expire + datetime.timedelta(days=1)).strftime("%Y%m%d"),
        "endDelivDate": (expire + datetime.timedelta(days=5)).strftime("%Y%m%d"),
        "longMarginRatio": product["margin"],
        "shortMarginRatio": product["margin"],
        "strikePrice": 0.0,
        "optionType": "",
        "underlyingInstrumentID": "",
        "underlyingMultiple": 0.0,
        "underlyingProductID": "",
        "combinationType": "",
        "formattedInstrumentID": iid,
    }
    return record


def _options():
    records = []
    by_id = {p["productID"]: p for p in PRODUCTS}
    for underlying_pid, option_pid, _name in OPTION_PRODUCTS:
        product = by_id[underlying_pid]
        month = product["months"][1]
        underlying = _contract_id(product, month)
        step = round_tick(product["price"] * 0.02, product["tick"] * 10 or 1)
        atm = round_tick(product["price"], step)
        for offset in (-1, 0, 1):
            strike = round(atm + offset * step, 6)
            strike_text = f"{strike:g}"
            for kind, letter in (("1", "C"), ("2", "P")):
                if product["exchange"] == "DCE" or product["exchange"] == "CFFEX":
                    base = underlying if product["exchange"] == "DCE" else "IO" + str(month)
                    iid = f"{base}-{letter}-{strike_text}"
                else:
                    iid = f"{underlying}{letter}{strike_text}"
                record = _instrument(product, month)
                record.update({
                    "instrumentID": iid,
                    "productID": option_pid,
                    "instrumentName": f"{product['name']}{letter}{strike_text}",
                    "productClass": "2",
                    "volumeMultiple": product["multiple"],
                    "strikePrice": strike,
                    "optionType": kind,
                    "underlyingInstrumentID": underlying,
                    "underlyingMultiple": 1.0,
                    "underlyingProductID": underlying_pid,
                    "formattedInstrumentID": iid,
                })
                records.append(record)
    return records


def _combinations():
    records = []
    for pid, prefix in (("m", "SP"), ("i", "SP"), ("SR", "SPD"), ("TA", "SPD")):
        product = next(p for p in PRODUCTS if p["productID"] == pid)
        near, far = (_contract_id(product, m) for m in product["months"][1:3])
        iid = f"{prefix} {near}&{far}"
        record = _instrument(product, product["months"][1])
        record.update({"instrumentID": iid, "instrumentName": f"{product['name']}跨期{near}&{far}",
                       "productClass": "3", "combinationType": "1",
                       "underlyingInstrumentID": near, "formattedInstrumentID": iid})
        records.append(record)
    return records


FUTURES = [_instrument(p, m) for p in PRODUCTS for m in p["months"]]
OPTIONS = _options()
COMBINATIONS = _combinations()
OUTER_FUTURES = [_instrument(p, m, outer=True) for p in OUTER_PRODUCTS for m in p["months"]]

PRODUCT_BY_INSTRUMENT = {}
for _p in PRODUCTS:
    for _m in _p["months"]:
        PRODUCT_BY_INSTRUMENT[_contract_id(_p, _m)] = _p
for _p in OUTER_PRODUCTS:
    for _m in _p["months"]:
        PRODUCT_BY_INSTRUMENT[f"{_p['productID']}{_m}.{_p['exchange']}"] = _p
for _rec in OPTIONS + COMBINATIONS:
    PRODUCT_BY_INSTRUMENT[_rec["instrumentID"]] = next(
        p for p in PRODUCTS if p["exchange"] == _rec["exchange"]
        and p["productID"] in (_rec["underlyingProductID"] or _rec["productID"],
                               _rec["productID"]))


def instruments(instrument_type):
    """Type 1 futures, 2 options, 3 combinations, anything else all of them."""
    if instrument_type == 1:
        return FUTURES
    if instrument_type == 2:
        return OPTIONS
    if instrument_type == 3:
        return COMBINATIONS
    return FUTURES + OPTIONS + COMBINATIONS


def outer_instruments():
    return OUTER_FUTURES


def _trade_time(product):
    entries = []
    if product["night"]:
        entries.append(f"{product['night'][0]}-{product['night'][1]},1,0")
    entries += [f"{start}-{end},0,0" for start, end in product["day"]]
    return entries


def products(outer=False):
    return [{"productID": p["productID"], "name": p["name"], "exchange": p["exchange"],
             "tick": p["tick"], "tradeTime": _trade_time(p)}
            for p in (OUTER_PRODUCTS if outer else PRODUCTS)]


def option_products():
    by_id = {p["productID"]: p for p in PRODUCTS}
    return [{"productID": option_pid, "name": name, "exchange": by_id[pid]["exchange"],
             "tick": by_id[pid]["tick"], "tradeTime": _trade_time(by_id[pid])}
            for pid, option_pid, name in OPTION_PRODUCTS]


def main_instruments(outer=False):
    """The second listed month is the main contract, the third the sub-main."""
    source = OUTER_FUTURES if outer else FUTURES
    main, submain = [], []
    for product in (OUTER_PRODUCTS if outer else PRODUCTS):
        ids = [_contract_id(product, m) for m in product["months"]]
        records = [r for r in source if r["instrumentID"] in ids
                   and r["productID"] == product["productID"]]
        main.append(records[min(1, len(records) - 1)])
        if len(records) > 2:
            submain.append(records[2])
    return main, submain


def night_instruments():
    night_products = {p["productID"] for p in PRODUCTS if p["night"]}
    return [r for r in FUTURES if r["productID"] in night_products]


def continuous_main_instruments():
    main, _ = main_instruments()
    records = []
    for record in main:
        copy = dict(record)
        copy["instrumentID"] = record["productID"] + "888"
        copy["instrumentName"] = PRODUCT_BY_INSTRUMENT[record["instrumentID"]]["name"] + "主连"
        copy["formattedInstrumentID"] = copy["instrumentID"]
        copy["realInstrumentID"] = record["instrumentID"]
        records.append(copy)
    return records


# A continuous-main instrument is a series of its own on its product's
# sessions, as the market server serves it: its snapshot, history,
# time-share and pushes are its own, not its real contract's.
for _rec in continuous_main_instruments():
    PRODUCT_BY_INSTRUMENT[_rec["instrumentID"]] = PRODUCT_BY_INSTRUMENT[_rec["realInstrumentID"]]


def known(key):
    return key in PRODUCT_BY_INSTRUMENT


def reference_price(key):
    product = PRODUCT_BY_INSTRUMENT[key]
    drift = (_digest(key) % 201 - 100) / 10000.0
    return round_tick(product["price"] * (1 + drift), product["tick"])


def _day_prices(key):
    """(seed, previous settlement, open, last price) of the reference day."""
    tick = PRODUCT_BY_INSTRUMENT[key]["tick"]
    last = reference_price(key)
    seed = _digest(key + "/snapshot")
    pre_settlement = round_tick(last - (seed % 21 - 10) * tick, tick)
    open_ = round_tick(pre_settlement + (seed % 7 - 3) * tick, tick)
    return seed, pre_settlement, open_, last


def _minute_prices(key):
    """(seed, price) of every trading minute of the reference day: a walk of
    whole ticks from the day's open, bent so that the last minute ends at the
    day's last price."""
    return _minute_prices_until(key, _live_start)


@functools.lru_cache(maxsize=None)
def _minute_prices_until(key, live_start):
    tick = PRODUCT_BY_INSTRUMENT[key]["tick"]
    _, _, open_, last = _day_prices(key)
    minutes = _minutes(key, REFERENCE_DAY)
    seeds = [_digest(f"{key}/ts/{moment:%Y%m%d%H%M}") for moment in minutes]
    # ticks the free walk would end beyond the last price, taken back evenly
    excess = sum(seed % 7 - 3 for seed in seeds) - round((last - open_) / tick)
    walked = 0
    prices = []
    for position, seed in enumerate(seeds):
        walked += seed % 7 - 3
        bent = walked - round(excess * (position + 1) / len(seeds))
        prices.append((seed, round_tick(open_ + bent * tick, tick)))
    return tuple(prices)


def snapshot(key):
    product = PRODUCT_BY_INSTRUMENT[key]
    tick = product["tick"]
    seed, pre_settlement, open_, last = _day_prices(key)
    # the day's range is that of its open and of its time-share
    traded = [open_] + [price for _, price in _minute_prices(key)]
    data = {
        "updateTime": "14:59:59",
        "openPrice": open_,
        "highestPrice": max(traded),
        "lowestPrice": min(traded),
        "preClosePrice": round_tick(pre_settlement + tick, tick),
        "lastPrice": last,
        "volume": 10000 + seed % 500000,
        "turnover": round(last * product["multiple"] * (10000 + seed % 500000), 2),
        "openInterest": 50000 + seed % 800000,
        "preSettlementPrice": pre_settlement,
        "buyVolume": seed % 997,
        "sellVolume": seed % 991,
        "preOpenInterest": 50000 + seed % 790000,
        "upperLimitPrice": limit_prices(pre_settlement, tick)[1],
        "lowerLimitPrice": limit_prices(pre_settlement, tick)[0],
        "settlementPrice": round_tick(last - tick, tick),
    }
    for level in range(1, 6):
        data[f"bidPrice{level}"] = round_tick(last - level * tick, tick)
        data[f"bidVolume{level}"] = 1 + (seed >> level) % 300
        data[f"askPrice{level}"] = round_tick(last + level * tick, tick)
        data[f"askVolume{level}"] = 1 + (seed >> (level + 5)) % 300
    return data


# ---- trading calendar (weekdays only; holidays are not simulated) ----

LIVE_SESSION_LENGTH = datetime.timedelta(hours=8)
_live_start = None


def open_live_session(now):
    """Opens the live session at now's minute (None closes it)."""
    global _live_start
    _live_start = None if now is None else now.replace(second=0, microsecond=0)


def live_session():
    """(start, end) of the live session, or None while it is closed."""
    if _live_start is None:
        return None
    return _live_start, _live_start + LIVE_SESSION_LENGTH


def live_session_of(key):
    """(begin, end) of the instrument's live session, or None while it is
    closed: it ends with the pushes and begins at the latest minute, at or
    before the first push, that keeps the reference day's trading-minute
    count in step with the wall clock's minutes of the hour."""
    session = live_session()
    if session is None:
        return None
    pushes, end = session
    regular = sum(int((stop - start).total_seconds()) // 60
                  for start, stop in segments_of_day(key, REFERENCE_DAY))
    behind = (pushes.hour * 60 + pushes.minute - regular) % 60
    return pushes - datetime.timedelta(minutes=behind), end


def live_trading_day(now):
    """The reference trading day's number when now lies inside the live
    session, else None."""
    session = live_session()
    if session is None or not session[0] <= now < session[1]:
        return None
    return day_number(REFERENCE_DAY)


def trading_days_until(day, count):
    """The `count` trading days ending with `day` (inclusive), oldest first."""
    days = []
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day -= datetime.timedelta(days=1)
    return list(reversed(days))


def previous_trading_day(day):
    return trading_days_until(day - datetime.timedelta(days=1), 1)[0]


def parse_day(number):
    text = str(number)
    return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:8]))


def day_number(day):
    return day.year * 10000 + day.month * 100 + day.day


def segments_of_day(key, trading_day):
    """(start datetime, end datetime) of every segment of the trading day; a
    night session opens on the previous trading day's evening (Friday night
    for a Monday) and may run past midnight."""
    return product_segments_of_day(PRODUCT_BY_INSTRUMENT[key], trading_day)


def product_segments_of_day(product, trading_day):
    """segments_of_day of a product of PRODUCTS or OUTER_PRODUCTS."""
    result = []
    if product["night"]:
        eve = previous_trading_day(trading_day)
        start = datetime.datetime.combine(eve, _time(product["night"][0]))
        end = datetime.datetime.combine(eve, _time(product["night"][1]))
        if end <= start:
            end += datetime.timedelta(days=1)
        result.append((start, end))
    for start, end in product["day"]:
        result.append((datetime.datetime.combine(trading_day, _time(start)),
                       datetime.datetime.combine(trading_day, _time(end))))
    return result


def _time(text):
    hours, minutes = text.split(":")
    return datetime.time(int(hours), int(minutes))


def segment_days(key, trading_day=None):
    """Without a trading day the five trading days ending with the reference
    day; with one, the twenty trading days ending with it."""
    if trading_day is None or trading_day <= 0:
        days = trading_days_until(REFERENCE_DAY, 5)
    else:
        days = trading_days_until(parse_day(trading_day), 20)
    answer = []
    for day in days:
        answer.append({
            "tradingDay": day_number(day),
            "segmentList": [{
                "segmentStartDate": day_number(start.date()),
                "segmentStartTime": start.hour * 100 + start.minute,
                "segmentEndDate": day_number(end.date()),
                "segmentEndTime": end.hour * 100 + end.minute,
            } for start, end in segments_of_day(key, day)],
        })
    session = live_session_of(key)
    if session is not None and answer[-1]["tradingDay"] == day_number(REFERENCE_DAY):
        start, end = session
        answer[-1]["segmentList"].append({
            "segmentStartDate": day_number(start.date()),
            "segmentStartTime": start.hour * 100 + start.minute,
            "segmentEndDate": day_number(end.date()),
            "segmentEndTime": end.hour * 100 + end.minute,
        })
    return answer


# ---- bars and time-share ----

def _ms(moment):
    return int(moment.replace(tzinfo=LOCAL).timestamp() * 1000)


def _walk(key, label, base, tick):
    """A deterministic bar around `base` for the label (a day or a minute)."""
    seed = _digest(f"{key}/{label}")
    move = (seed % 41 - 20) * tick
    open_ = round_tick(base, tick)
    close = round_tick(base + move, tick)
    high = round_tick(max(open_, close) + (seed >> 8) % 9 * tick, tick)
    low = round_tick(min(open_, close) - (seed >> 12) % 9 * tick, tick)
    volume = 100 + (seed >> 16) % 40000
    return open_, high, low, close, volume, seed


def day_bars(key, before_ms, count, weekly=False, today=None):
    """Day (or week) bars of the 400 trading days up to the reference day;
    the last one, still open, has the prices of the snapshot `today` (by
    default the reference snapshot) and comes back as the partial bar."""
    product = PRODUCT_BY_INSTRUMENT[key]
    tick, multiple = product["tick"], product["multiple"]
    days = trading_days_until(REFERENCE_DAY, 400)
    groups = []
    for day in days:
        if weekly:
            monday = day - datetime.timedelta(days=day.weekday())
            if groups and groups[-1][0] == monday:
                groups[-1][1].append(day)
                continue
            groups.append((monday, [day]))
        else:
            groups.append((day, [day]))
    bars = []
    price = reference_price(key)
    for index, (_, members) in enumerate(groups):
        first, last = members[0], members[-1]
        segments = segments_of_day(key, first)
        start = segments[0][0]
        end = segments_of_day(key, last)[-1][1]
        base = price * (1 + ((index * 37) % 23 - 11) / 1000.0)
        open_, high, low, close, volume, seed = _walk(key, day_number(first), base, tick)
        if last == REFERENCE_DAY:
            # The bar still open is the snapshot's day: the live quotes go on
            # from its last price.
            today = today or snapshot(key)
            if first == last:
                open_, high, low = today["openPrice"], today["highestPrice"], today["lowestPrice"]
            close = today["lastPrice"]
            high, low = max(high, today["highestPrice"]), min(low, today["lowestPrice"])
        bars.append({
            "ts": _ms(start),
            "startDate": day_number(start.date()), "startTime": start.hour * 100 + start.minute,
            "endDate": day_number(end.date()), "endTime": end.hour * 100 + end.minute,
            "tradingDay": day_number(last),
            "open": open_, "high": high, "low": low, "close": close,
            "volume": volume * len(members),
            "value": round(close * multiple * volume * len(members), 2),
            "oi": 40000 + seed % 300000, "settlement": round_tick((high + low) / 2, tick),
            "fin": 1,
        })
    partial = dict(bars.pop())
    partial["fin"] = 0
    if before_ms and before_ms > 0:
        bars = [b for b in bars if b["ts"] < before_ms]
        partial = None
    return bars[-count:] if count > 0 else [], partial


def _live_end(live, tape):
    """Where the reference day's minutes end in its live session: at the
    first push, or after the last minute the pushes traded (tape)."""
    end = _live_start
    if tape:
        end = max(end, max(tape) + datetime.timedelta(minutes=1))
    return min(end, live[1])


def _minutes(key, trading_day, tape=None):
    """Every trading minute (start datetimes) of the trading day, in order;
    the reference day's go on into its live session up to the first push,
    or through the last minute of the pushes' tape (see PriceWalk)."""
    spans = list(segments_of_day(key, trading_day))
    live = live_session_of(key) if trading_day == REFERENCE_DAY else None
    if live is not None:
        spans.append((live[0], _live_end(live, tape)))
    minutes = []
    for start, end in spans:
        moment = start
        while moment < end:
            minutes.append(moment)
            moment += datetime.timedelta(minutes=1)
    return minutes


def _fold_traded(bar, minutes, tape):
    """bar (open, high, low, close, volume, oi or None; None for no bar yet)
    with the live minutes added: each as the pushes traded it (tape), or,
    untraded, flat at the close before it without volume."""
    for moment in minutes:
        traded = tape.get(moment) if tape else None
        if traded is None:
            open_ = high = low = close = bar[3]
            volume, oi = 0, bar[5]
        else:
            open_, high, low, close, volume, oi = traded
        if bar[4] is None:
            bar = (open_, high, low, close, volume, oi)
        else:
            bar = (bar[0], max(bar[1], high), min(bar[2], low), close, bar[4] + volume, oi)
    return bar


def minute_bars(key, before, unit, count, tape=None):
    """Bars of `unit` trading minutes, each within one trading day, before the
    local minute `before` (datetime or None for the most recent ones). The
    minutes of the live session after the first push are those of the
    pushes' tape (minute -> open, high, low, close, volume, open interest)."""
    product = PRODUCT_BY_INSTRUMENT[key]
    tick, multiple = product["tick"], product["multiple"]
    unit = max(1, unit)
    bars = []
    day = REFERENCE_DAY
    price = reference_price(key)
    for _ in range(60):
        minutes = _minutes(key, day, tape)
        recorded = [m for m in minutes if _live_start is None or m < _live_start]
        day_bars_list = []
        for offset in range(0, len(minutes), unit):
            chunk = minutes[offset:offset + unit]
            start, end = chunk[0], chunk[-1] + datetime.timedelta(minutes=1)
            if before is not None and start >= before:
                continue
            open_, high, low, close, volume, seed = _walk(
                key, start.strftime("%Y%m%d%H%M"), price, tick)
            if day == REFERENCE_DAY and offset < len(recorded) <= offset + unit:
                # the reference day's last bar closes at the snapshot's last price
                close, high, low = price, max(high, price), min(low, price)
            volume //= 10
            oi = 40000 + seed % 300000
            live = chunk[max(0, len(recorded) - offset):] if day == REFERENCE_DAY else []
            if live:
                bar = (open_, high, low, close, volume, oi) if len(live) < len(chunk) \
                    else (price, price, price, price, None, oi)
                open_, high, low, close, volume, oi = _fold_traded(bar, live, tape)
            day_bars_list.append({
                "ts": _ms(start),
                "startDate": day_number(start.date()), "startTime": start.hour * 100 + start.minute,
                "startIndex": offset, "endDate": day_number(end.date()),
                "endTime": end.hour * 100 + end.minute, "endIndex": offset + len(chunk) - 1,
                "tradingDay": day_number(day), "open": open_, "high": high, "low": low,
                "close": close, "vol": volume, "val": round(close * multiple * volume, 2),
                "oi": oi, "settlement": round_tick((high + low) / 2, tick),
                "fin": 1, "startFlag": offset == 0,
                "endFlag": 1 if offset + unit >= len(minutes) else 0,
            })
        bars = day_bars_list + bars
        if len(bars) >= count:
            break
        day = previous_trading_day(day)
    return bars[-count:] if count > 0 else []


def timeshare(key, tape=None):
    """One point per trading minute of the reference trading day, ending at
    the snapshot's last price, or going on through the pushes' tape (see
    minute_bars)."""
    product = PRODUCT_BY_INSTRUMENT[key]
    tick = product["tick"]
    points = []
    total_value = 0.0
    total_volume = 0
    oi = 40000 + _digest(key) % 300000
    minutes = _minutes(key, REFERENCE_DAY, tape)
    reference = _minute_prices(key)
    price = reference[-1][1] if reference else reference_price(key)
    for position, moment in enumerate(minutes):
        if position < len(reference):
            seed, price = reference[position]
            # busy contracts trade far beyond 32767 lots in a minute
            volume = 50 + seed % (60000 if product["multiple"] <= 10 else 3000)
            oi += seed % 41 - 20
        else:
            _, _, _, price, volume, oi = _fold_traded((price, price, price, price, None, oi),
                                                       [moment], tape)
        total_value += price * volume
        total_volume += volume
        points.append({
            "date": day_number(moment.date()), "time": moment.hour * 100 + moment.minute,
            "volume": volume, "oi": oi, "lastPrice": price,
            "settlementPrice": round_tick(total_value / total_volume, tick),
            "partial": 1 if position == len(minutes) - 1 else 0,
        })
    return points
