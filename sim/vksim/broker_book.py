"""The simulated broker's logic, free of any transport: accounts, sessions,
the answers to every request, order matching against a price source, the
books of positions and funds, and each user's private topic.

A session stands for one connection; it is given a `send` function that
takes one message object (the wire frame's JSON object). Everything runs
under the book's lock, so messages leave in the order they were made; `send`
must not block (the front queues the frames of each connection)."""

import base64
import collections
import datetime
import math
import threading
import time

from . import broker_data, market_tcp, reference_data

FRONT_ID = 1
FIRST_SESSION_ID = 210000001
STATEMENT_RECORD_BYTES = 500
SYSTEM_NAME = "VKSIM"
SYSTEM_VERSION = "VKSIM_V1.0"
TIME_ZONE = "UTC+8"

# Error ids and texts of the broker.
ERR_NOT_AUTHENTICATED = (62, "CTP:客户端未认证")
ERR_AUTH_FAILED = (63, "CTP:客户端认证失败")
ERR_BAD_LOGIN = (3, "CTP:不合法的登录")
ERR_DUPLICATE_LOGIN = (2, "CTP:重复的登录")
ERR_NOT_LOGGED_IN = (8, "CTP:还没有登录")
ERR_BAD_INVESTOR = (13, "CTP:找不到投资者")
ERR_NO_INSTRUMENT = (16, "CTP:找不到合约")
ERR_BAD_FIELD = (15, "CTP:报单字段有误")
ERR_BAD_VOLUME = (15, "CTP:报单数量不合法")
ERR_BAD_PRICE = (15, "CTP:报单价格不合法")
ERR_NOT_TICK = (15, "CTP:报单价格不是最小变动价位的整数倍")
ERR_ABOVE_UPPER_LIMIT = (15, "CTP:报单价格高于涨停板")
ERR_BELOW_LOWER_LIMIT = (15, "CTP:报单价格低于跌停板")
ERR_COMBINATION = (90, "CTP:不支持组合合约报单")
ERR_DUPLICATE_ORDER = (22, "CTP:报单重复")
ERR_NO_MONEY = (31, "CTP:资金不足")
ERR_OVER_CLOSE = (30, "CTP:平仓量超过持仓量")
ERR_OVER_CLOSE_TODAY = (50, "CTP:平今仓位不足")
ERR_OVER_CLOSE_YESTERDAY = (51, "CTP:平昨仓位不足")
ERR_NOT_CONFIRMED = (42, "CTP:结算结果未确认")
ERR_ORDER_NOT_FOUND = (25, "CTP:撤单找不到相应报单")
ERR_ORDER_DONE = (26, "CTP:报单已全成交或已撤销，不能再撤")
ERR_UNSUPPORTED = (999, "CTP:不支持的请求")
ERR_QUERY_NOT_READY = (90, "CTP:查询未就绪，请稍后重试")

# A front answers a query that comes this soon after its session's login
# "not ready" (ERR_QUERY_NOT_READY), as a real one does while it readies the
# account's data.
QUERY_READY_MS = 300

# OrderStatus and OrderSubmitStatus codes.
ALL_TRADED, PART_TRADED, NO_TRADE, CANCELED, UNKNOWN = "0", "1", "3", "5", "a"
INSERT_SUBMITTED, CANCEL_SUBMITTED, ACCEPTED, INSERT_REJECTED = "0", "1", "3", "4"

LONG, SHORT = "2", "3"
OPEN = "0"
CLOSE_TODAY, CLOSE_YESTERDAY = "3", "4"


Valuation = collections.namedtuple("Valuation", "margin profit cost open_cost pre last")


def rsp_info(error):
    return {"ErrorID": error[0], "ErrorMsg": error[1]}


OK_INFO = {"ErrorID": 0, "ErrorMsg": "CTP:正确"}


class Session:
    """One connection of the front: its login and the frames it is sent."""

    def __init__(self, send, session_id):
        self.send = send
        self.session_id = session_id
        self.front_id = FRONT_ID
        self.authenticated = None  # (BrokerID, UserID) of the accepted authentication
        self.user = None  # the logged-in account's key
        self.logged_in_at = None  # time.monotonic() of the login answer
        # A replay held back by replay-late: the private messages owed to
        # this session, in seq order, until `release_after` is answered.
        self.held = None
        self.release_after = None
        self.release_ms = 0


class Position:
    """One instrument and direction of an account: yesterday's contracts (at
    their open price, valued at the previous settlement) and today's lots."""

    def __init__(self, instrument, direction):
        self.instrument = instrument
        self.direction = direction
        self.yd_start = 0  # YdPosition: what the day began with
        self.yd_lots = []  # [open price, volume]
        self.today_lots = []
        self.frozen_yd = 0
        self.frozen_today = 0
        self.open_volume = self.close_volume = 0
        self.open_amount = self.close_amount = 0.0
        self.close_profit = 0.0
        self.commission = 0.0

    @property
    def yd(self):
        return sum(v for _, v in self.yd_lots)

    @property
    def today(self):
        return sum(v for _, v in self.today_lots)


class Account:
    def __init__(self, data, instruments):
        self.data = data
        self.key = (data["BrokerID"], data["UserID"])
        self.pre_balance = data["PreBalance"]
        self.close_profit = 0.0
        self.commission = 0.0
        self.cash_in = 0.0  # option premiums received less those paid
        self.positions = {}
        self.orders = []
        self.trades = []
        self.topic = []  # private messages of the day, seq = index + 1
        # (trading day confirmed, time) of the latest statement confirmation;
        # kept across days, as a front lists the latest one.
        self.confirmed = None
        self.max_order_ref = 0
        for instrument_id, direction, volume, price in data["positions"]:
            position = self.position(instruments[instrument_id], direction)
            position.yd_lots.append([price, volume])
            position.yd_start += volume

    def position(self, instrument, direction):
        key = (instrument["record"]["InstrumentID"], direction)
        if key not in self.positions:
            self.positions[key] = Position(instrument, direction)
        return self.positions[key]


class Order:
    def __init__(self, record, account, instrument, sys_id):
        self.record = record  # the OnRtnOrder record, kept current
        self.account = account
        self.instrument = instrument
        self.sys_id = sys_id
        self.freeze_yd = 0
        self.freeze_today = 0
        self.frozen_margin = 0.0
        self.frozen_commission = 0.0
        self.frozen_cash = 0.0  # premium of an option bought

    @property
    def remaining(self):
        return self.record["VolumeTotal"]

    @property
    def active(self):
        return self.record["OrderStatus"] in (NO_TRADE, PART_TRADED, UNKNOWN)

    def key(self):
        r = self.record
        return (r["FrontID"], r["SessionID"], r["OrderRef"])


def _text(record, field):
    value = record.get(field)
    return value if isinstance(value, str) else ""


def _number(record, field):
    """A numeric field; anything else (text, true, NaN or an infinity, which
    Python's JSON reader lets through) reads as 0 like a missing field."""
    value = record.get(field)
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return 0
    return value if math.isfinite(value) else 0


class BrokerBook:
    """The broker. `prices` has quote(key) -> (last, previous settlement) or
    None; `now` returns the local datetime (tests inject a fixed one);
    `trading_day` (yyyymmdd) is the day the broker starts on, by default the
    market's by the clock (a night session belongs to the next day)."""

    def __init__(self, prices, accounts=None, now=datetime.datetime.now, trading_day=None):
        self.lock = threading.RLock()
        self.prices = prices
        self.now = now
        self.instruments = broker_data.instruments()
        self.trading_day = trading_day or market_tcp.trading_day(now())
        self.accounts = {}
        for data in accounts if accounts is not None else broker_data.demo_accounts():
            acct = Account(data, self.instruments)
            self.accounts[acct.key] = acct
        self.sessions = []
        self.next_session_id = FIRST_SESSION_ID
        self.next_sys_id = 1000001
        # Exchange -> the next trade id: exchanges number their fills from 1
        # every trading day.
        self.next_trade_ids = {}
        self.next_sequence = 1
        # Test controls.
        self.silenced = set()
        # Request name -> (ErrorID, ErrorMsg) the request is answered with.
        self.refused_requests = {}
        self.refuse_auth = None
        self.refuse_login = None
        self.fill_first = False
        # The day the overseas accounts' fills carry, their exchanges' own
        # calendar; None: the trading day.
        self.exchange_day = None
        self.split_statement = None
        self.currencies = None
        self.full_replay = False
        # (list request name, milliseconds): the next login's replay waits
        # until that list is answered, then that long.
        self.replay_late = None
        self.reject_next = None
        # (BrokerID, UserID) -> (ErrorID, text): every order insert of that
        # account is refused, as a broker does for an account it restricted.
        self.refused_accounts = {}
        self.exchange_reject_next = None
        self.fill_limit = 0
        # (request name, OrderSysID, "before" or "after"): the order fills
        # whole, at its limit, when that request next arrives.
        self.fill_on = None
        # A request name: the broker settles the day and opens the next one
        # when that request next arrives, before answering it.
        self.next_day_on = None
        self.require_confirm = False
        # Query name -> how many of the next ones are answered with "query
        # not ready" (ErrorID 90), or left unanswered.
        self.query_errors = {}
        self.query_unanswered = {}
        # Query name -> how many the libraries refused for the front's query
        # limits (they tell the front).
        self.query_refusals = {}
        # Query name -> [code, count]: the libraries refuse the next COUNT of
        # that query with the code (-2, -3) whatever the limits (the front
        # tells them; query-refuse).
        self.forced_refusals = {}
        # A query within this many milliseconds of its session's login is
        # answered "not ready".
        self.query_ready_ms = QUERY_READY_MS
        self.requests = 0

    # -- sessions -----------------------------------------------------------

    def connect(self, send):
        with self.lock:
            session = Session(send, self.next_session_id)
            self.next_session_id += 1
            self.sessions.append(session)
            return session

    def disconnect(self, session):
        with self.lock:
            if session in self.sessions:
                self.sessions.remove(session)

    # -- helpers ------------------------------------------------------------

    def _time(self):
        return self.now().strftime("%H:%M:%S")

    def _date(self):
        return self.now().strftime("%Y%m%d")

    def _rsp(self, session, name, request_id, record, info=None, last=True):
        session.send({"type": "Rsp", "name": name, "requestId": request_id, "isLast": last,
                      "record": record, "rspInfo": info})

    def _rsp_list(self, session, name, request_id, records):
        if not records:
            self._rsp(session, name, request_id, None, None)
            return
        for index, record in enumerate(records):
            self._rsp(session, name, request_id, record, None, index == len(records) - 1)

    def _publish(self, acct, kind, name, record, info=None):
        message = {"type": kind, "name": name, "seq": len(acct.topic) + 1, "record": record}
        if info is not None:
            message["rspInfo"] = info
        acct.topic.append(message)
        for session in self.sessions:
            if session.user != acct.key:
                continue
            if session.held is not None:
                session.held.append(message)
            else:
                session.send(message)

    def quote(self, instrument):
        """(last price, previous settlement) of an instrument, (None, None)
        when the price source has none."""
        found = self.prices.quote(instrument["key"])
        if found is None:
            return None, None
        last, pre = found
        return float(last), float(pre)

    # -- requests -----------------------------------------------------------

    def request(self, session, name, request_id, record, private_topic=None):
        """Answers one request of the wire; record is the request's fields.
        An armed fill-on of that request fills its order before or after the
        answer."""
        if not isinstance(record, dict):
            record = {}
        with self.lock:
            self.requests += 1
            armed = None
            if self.fill_on is not None and self.fill_on[0] == name:
                armed, self.fill_on = self.fill_on, None
            if self.next_day_on == name:
                self.next_day_on = None
                self.begin_next_day()
            if armed and armed[2] == "before":
                self._fill_chosen(armed[1], armed[3])
            self._answer(session, name, request_id, record, private_topic)
            if armed and armed[2] == "after":
                self._fill_chosen(armed[1], armed[3])
            if session.held is not None and session.release_after == name \
                    and name not in self.silenced:
                session.release_after = None
                timer = threading.Timer(session.release_ms / 1000.0, self._release_replay, (session,))
                timer.daemon = True
                timer.start()

    def _release_replay(self, session):
        """Sends a held replay and what was published behind it."""
        with self.lock:
            held, session.held = session.held, None
            if held is None or session not in self.sessions:
                return
            for message in held:
                session.send(message)

    @staticmethod
    def _take_once(pending, name):
        """Whether one of the next requests of that name was asked for."""
        left = pending.get(name, 0)
        if left <= 0:
            return False
        if left == 1:
            del pending[name]
        else:
            pending[name] = left - 1
        return True

    def _too_early(self, session, name):
        """A query the session asks before its login's data is ready."""
        return (name.startswith("ReqQry") and session.logged_in_at is not None
                and (time.monotonic() - session.logged_in_at) * 1000 < self.query_ready_ms)

    def _answer(self, session, name, request_id, record, private_topic):
        if name in self.silenced or self._take_once(self.query_unanswered, name):
            return
        if self._take_once(self.query_errors, name) or self._too_early(session, name):
            self._rsp(session, "OnRsp" + name[3:], request_id, None, rsp_info(ERR_QUERY_NOT_READY))
            return
        if name in self.refused_requests and name.startswith("Req"):
            self._rsp(session, "OnRsp" + name[3:], request_id, None, rsp_info(self.refused_requests[name]))
            return
        handler = getattr(self, "_" + name, None) if name.startswith("Req") else None
        if handler is None:
            self._rsp(session, "OnRsp" + name[3:] if name.startswith("Req") else name,
                      request_id, None, rsp_info(ERR_UNSUPPORTED))
            return
        if name in ("ReqAuthenticate", "ReqUserLogin"):
            handler(session, request_id, record, private_topic)
            return
        acct = self.accounts.get(session.user) if session.user else None
        if acct is None:
            self._rsp(session, "OnRsp" + name[3:], request_id, None, rsp_info(ERR_NOT_LOGGED_IN))
            return
        handler(session, acct, request_id, record)

    def _ReqAuthenticate(self, session, request_id, record, _topic):
        key = (_text(record, "BrokerID"), _text(record, "UserID"))
        acct = self.accounts.get(key)
        if self.refuse_auth is not None:
            error = self.refuse_auth
        elif acct is None or acct.data["AppID"] != _text(record, "AppID") \
                or acct.data["AuthCode"] != _text(record, "AuthCode"):
            error = ERR_AUTH_FAILED
        else:
            session.authenticated = key
            self._rsp(session, "OnRspAuthenticate", request_id,
                      {"BrokerID": key[0], "UserID": key[1],
                       "UserProductInfo": _text(record, "UserProductInfo"),
                       "AppID": acct.data["AppID"], "AppType": "1"}, OK_INFO)
            return
        self._rsp(session, "OnRspAuthenticate", request_id, None, rsp_info(error))

    def _ReqUserLogin(self, session, request_id, record, private_topic):
        key = (_text(record, "BrokerID"), _text(record, "UserID"))
        acct = self.accounts.get(key)
        if self.refuse_login is not None:
            error = self.refuse_login
        elif acct is None or acct.data["Password"] != _text(record, "Password"):
            error = ERR_BAD_LOGIN
        elif session.authenticated != key:
            error = ERR_NOT_AUTHENTICATED
        elif session.user is not None:
            error = ERR_DUPLICATE_LOGIN
        else:
            error = None
        if error is not None:
            self._rsp(session, "OnRspUserLogin", request_id, None, rsp_info(error))
            return
        now = self._time()
        self._rsp(session, "OnRspUserLogin", request_id, {
            "TradingDay": self.trading_day, "LoginTime": now, "BrokerID": key[0], "UserID": key[1],
            "SystemName": SYSTEM_NAME, "FrontID": session.front_id, "SessionID": session.session_id,
            "MaxOrderRef": f"{acct.max_order_ref:012d}", "SHFETime": now, "DCETime": now,
            "CZCETime": now, "FFEXTime": now, "INETime": now, "GFEXTime": now,
            "SysVersion": SYSTEM_VERSION, "TimeZone": TIME_ZONE}, OK_INFO)
        mode, last_seq = 2, 0
        if isinstance(private_topic, dict):
            mode = _number(private_topic, "mode")
            last_seq = _number(private_topic, "lastSeq")
        if self.full_replay:
            mode = 0
            self.full_replay = False
        if mode == 0:
            replay = acct.topic
        elif mode == 1 and last_seq <= len(acct.topic):
            replay = acct.topic[max(0, int(last_seq)):]
        elif mode == 1:
            # A resume point past the topic's end was kept from an earlier
            # run of the broker: the topic began again, so all of it is new.
            replay = acct.topic
        else:
            replay = []
        if self.replay_late is not None:
            session.held = list(replay)
            session.release_after, session.release_ms = self.replay_late
            self.replay_late = None
        else:
            for message in replay:
                session.send(message)
        session.user = key
        session.logged_in_at = time.monotonic()

    def _ReqQryInvestor(self, session, acct, request_id, _record):
        data = acct.data
        self._rsp(session, "OnRspQryInvestor", request_id, {
            "InvestorID": data["UserID"], "BrokerID": data["BrokerID"], "InvestorGroupID": "1",
            "InvestorName": data["InvestorName"], "IdentifiedCardType": "1",
            "IdentifiedCardNo": "110101199001011234", "IsActive": 1, "Telephone": "",
            "Address": "上海市浦东新区模拟路1号", "OpenDate": "20200102", "Mobile": "",
            "CommModelID": "", "MarginModelID": ""})

    def _ReqQryBrokerTradingParams(self, session, acct, request_id, _record):
        self._rsp(session, "OnRspQryBrokerTradingParams", request_id, {
            "BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
            "MarginPriceType": "1", "Algorithm": "1", "AvailIncludeCloseProfit": "0",
            "CurrencyID": acct.data["currency"], "OptionRoyaltyPriceType": "1",
            "AccountID": acct.data["UserID"]})

    def statement_records(self, acct, day):
        pieces = broker_data.statement_pieces(
            broker_data.statement_text(acct.data, day, acct.data["positions"]),
            STATEMENT_RECORD_BYTES, self.split_statement)
        records = []
        for number, piece in enumerate(pieces, start=1):
            try:
                content = piece.decode("gb18030")
                # A piece that decodes only by luck of a split is still sent raw.
                if content.encode("gb18030") != piece:
                    raise UnicodeDecodeError("gb18030", piece, 0, len(piece), "split")
            except UnicodeDecodeError:
                content = {"bytes": base64.b64encode(piece).decode("ascii")}
            records.append({"TradingDay": day, "SettlementID": 1, "BrokerID": acct.data["BrokerID"],
                            "InvestorID": acct.data["UserID"], "SequenceNo": number,
                            "Content": content, "AccountID": acct.data["UserID"],
                            "CurrencyID": acct.data["currency"]})
        return records

    def _ReqQrySettlementInfo(self, session, acct, request_id, record):
        day = _text(record, "TradingDay")
        if not day:
            day = broker_data.previous_trading_day(self.trading_day)
        elif not day.isdigit() or day >= self.trading_day:
            self._rsp(session, "OnRspQrySettlementInfo", request_id, None)
            return
        self._rsp_list(session, "OnRspQrySettlementInfo", request_id, self.statement_records(acct, day))

    def _confirm_record(self, acct):
        return {"BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
                "ConfirmDate": acct.confirmed[0], "ConfirmTime": acct.confirmed[1],
                "SettlementID": 1, "AccountID": acct.data["UserID"],
                "CurrencyID": acct.data["currency"]}

    def _ReqQrySettlementInfoConfirm(self, session, acct, request_id, _record):
        record = self._confirm_record(acct) if acct.confirmed else None
        self._rsp(session, "OnRspQrySettlementInfoConfirm", request_id, record)

    def confirmed_today(self, acct):
        """Whether the account confirmed the statement of the trading day."""
        return acct.confirmed is not None and acct.confirmed[0] == self.trading_day

    def _ReqSettlementInfoConfirm(self, session, acct, request_id, _record):
        # The confirmation is of the statement the trading day awaits: it
        # carries that day as its date, so the night session's confirmation
        # is the next day's.
        acct.confirmed = (self.trading_day, self._time())
        self._rsp(session, "OnRspSettlementInfoConfirm", request_id, self._confirm_record(acct), OK_INFO)

    def _ReqQryInstrument(self, session, acct, request_id, record):
        wanted = _text(record, "InstrumentID")
        exchange = _text(record, "ExchangeID")
        records = [i["record"] for i in self.instruments.values() if i["outer"] == acct.data["overseas"]
                   and (not wanted or i["record"]["InstrumentID"] == wanted)
                   and (not exchange or i["record"]["ExchangeID"] == exchange)]
        self._rsp_list(session, "OnRspQryInstrument", request_id, records)

    # -- funds --------------------------------------------------------------

    def _valuation(self, instrument, direction, yd_lots, today_lots):
        """What lots of one instrument and direction are worth at the current
        price: margin and costs on the previous settlement (the broker's
        MarginPriceType 1), profits marked to market by date."""
        record = instrument["record"]
        multiple = record["VolumeMultiple"]
        last, pre = self.quote(instrument)
        if last is None:
            last = pre = 0.0
        sign = 1 if direction == LONG else -1
        ratio = record["LongMarginRatio"] if direction == LONG else record["ShortMarginRatio"]
        yd = sum(v for _, v in yd_lots)
        today = sum(v for _, v in today_lots)
        if _is_option(instrument):
            # Buyers paid the premium in cash and hold no margin; sellers hold
            # the premium's value and a share of the strike. What an option is
            # worth is the client's to mark, so it has no position profit.
            margin = 0.0 if direction == LONG else \
                (pre + ratio * record["StrikePrice"]) * multiple * (yd + today)
            profit = 0.0
        else:
            margin = ratio * pre * multiple * (yd + today)
            profit = sign * ((last - pre) * yd * multiple
                             + sum((last - price) * v * multiple for price, v in today_lots))
        return Valuation(
            margin=margin, profit=profit,
            cost=pre * yd * multiple + sum(price * v * multiple for price, v in today_lots),
            open_cost=sum(price * v * multiple for price, v in yd_lots + today_lots),
            pre=pre, last=last)

    def funds(self, acct):
        margin = profit = 0.0
        for position in acct.positions.values():
            value = self._valuation(position.instrument, position.direction,
                                    position.yd_lots, position.today_lots)
            margin += value.margin
            profit += value.profit
        frozen_margin = sum((o.frozen_margin for o in acct.orders if o.active), 0.0)
        frozen_commission = sum((o.frozen_commission for o in acct.orders if o.active), 0.0)
        frozen_cash = sum((o.frozen_cash for o in acct.orders if o.active), 0.0)
        balance = acct.pre_balance + acct.close_profit + profit - acct.commission + acct.cash_in
        available = balance - margin - frozen_margin - frozen_commission - frozen_cash
        return {"BrokerID": acct.data["BrokerID"], "AccountID": acct.data["UserID"],
                "PreBalance": acct.pre_balance, "PreMargin": 0.0, "Deposit": 0.0, "Withdraw": 0.0, "FrozenMargin": round(frozen_margin, 2),
                "FrozenCash": round(frozen_cash, 2), "FrozenCommission": round(frozen_commission, 2),
                "CurrMargin": round(margin, 2), "CashIn": round(acct.cash_in, 2),
                "Commission": round(acct.commission, 2),
                "CloseProfit": round(acct.close_profit, 2), "PositionProfit": round(profit, 2),
                "Balance": round(balance, 2), "Available": round(available, 2),
                "WithdrawQuota": round(max(available, 0.0), 2), "Reserve": 0.0,
                "TradingDay": self.trading_day, "SettlementID": 1, "Credit": 0.0, "Mortgage": 0.0,
                "ExchangeMargin": round(margin, 2), "CurrencyID": acct.data["currency"]}

    def _ReqQryTradingAccount(self, session, acct, request_id, _record):
        own = self.funds(acct)
        currencies = self.currencies if self.currencies is not None else [acct.data["currency"]]
        records = []
        for currency in currencies:
            if currency == acct.data["currency"]:
                records.append(own)
                continue
            # Other currencies hold a plain deposit and no positions.
            other = dict(own)
            base = 100000.0
            other.update({"CurrencyID": currency, "PreBalance": base, "Balance": base,
                          "Available": base, "WithdrawQuota": base, "CurrMargin": 0.0,
                          "ExchangeMargin": 0.0, "FrozenMargin": 0.0, "FrozenCommission": 0.0,
                          "Commission": 0.0, "CloseProfit": 0.0, "PositionProfit": 0.0})
            records.append(other)
        self._rsp_list(session, "OnRspQryTradingAccount", request_id, records)

    # -- positions ----------------------------------------------------------

    def position_records(self, acct, wanted=""):
        records = []
        for (instrument_id, direction), position in sorted(acct.positions.items()):
            if wanted and instrument_id != wanted:
                continue
            instrument = position.instrument
            record = instrument["record"]
            # Exchanges that tell today's contracts from yesterday's get one
            # record for each; the others one record with both counts. The
            # day's totals (volumes, profit, commission) go on the last one.
            if record["ExchangeID"] in broker_data.CLOSE_TODAY_EXCHANGES:
                parts = []
                if position.yd_lots or position.yd_start:
                    parts.append(("2", position.yd_start, position.yd_lots, [], position.frozen_yd))
                if position.today_lots or position.open_volume:
                    parts.append(("1", 0, [], position.today_lots, position.frozen_today))
            else:
                parts = [("1", position.yd_start, position.yd_lots, position.today_lots,
                          position.frozen_yd + position.frozen_today)]
            for index, (date, yd_start, yd_lots, today_lots, frozen) in enumerate(parts):
                value = self._valuation(instrument, direction, yd_lots, today_lots)
                totals = index == len(parts) - 1
                today = sum(v for _, v in today_lots)
                records.append({
                    "InstrumentID": instrument_id, "ExchangeID": record["ExchangeID"],
                    "BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
                    "PosiDirection": direction, "HedgeFlag": "1", "PositionDate": date,
                    "YdPosition": yd_start, "Position": sum(v for _, v in yd_lots) + today,
                    "TodayPosition": today,
                    # Contracts that resting closing orders hold.
                    "LongFrozen": frozen if direction == SHORT else 0,
                    "ShortFrozen": frozen if direction == LONG else 0,
                    "OpenVolume": position.open_volume if date == "1" else 0,
                    "OpenAmount": position.open_amount if date == "1" else 0.0,
                    "CloseVolume": position.close_volume if totals else 0,
                    "CloseAmount": position.close_amount if totals else 0.0,
                    "PositionCost": round(value.cost, 4), "OpenCost": round(value.open_cost, 4),
                    "UseMargin": round(value.margin, 2), "ExchangeMargin": round(value.margin, 2),
                    "PreMargin": 0.0, "FrozenMargin": 0.0, "FrozenCash": 0.0,
                    "FrozenCommission": 0.0, "CashIn": 0.0,
                    "Commission": round(position.commission, 2) if totals else 0.0,
                    "CloseProfit": round(position.close_profit, 2) if totals else 0.0,
                    "CloseProfitByDate": round(position.close_profit, 2) if totals else 0.0,
                    "CloseProfitByTrade": round(position.close_profit, 2) if totals else 0.0,
                    "PositionProfit": round(value.profit, 2),
                    "PreSettlementPrice": value.pre, "SettlementPrice": value.last,
                    "TradingDay": self.trading_day, "SettlementID": 1,
                    "MarginRateByMoney": record["LongMarginRatio"], "MarginRateByVolume": 0.0})
        return records

    def _ReqQryInvestorPosition(self, session, acct, request_id, record):
        self._rsp_list(session, "OnRspQryInvestorPosition", request_id,
                       self.position_records(acct, _text(record, "InstrumentID")))

    # -- order and trade lists ----------------------------------------------

    def _ReqQryOrder(self, session, acct, request_id, record):
        wanted = _text(record, "InstrumentID")
        sys_id = _text(record, "OrderSysID")
        records = [dict(o.record) for o in acct.orders
                   if (not wanted or o.record["InstrumentID"] == wanted)
                   and (not sys_id or o.record["OrderSysID"] == sys_id)]
        self._rsp_list(session, "OnRspQryOrder", request_id, records)

    def _ReqQryTrade(self, session, acct, request_id, record):
        wanted = _text(record, "InstrumentID")
        records = [dict(t) for t in acct.trades if not wanted or t["InstrumentID"] == wanted]
        self._rsp_list(session, "OnRspQryTrade", request_id, records)

    def tradable(self, acct, instrument_id):
        """The instrument of that id when the account's broker trades it: a
        domestic broker its exchanges' contracts, an overseas one the others."""
        instrument = self.instruments.get(instrument_id)
        if instrument is None or instrument["outer"] != acct.data["overseas"]:
            return None
        return instrument

    def _rate_instruments(self, acct, record):
        wanted = _text(record, "InstrumentID")
        if wanted:
            instrument = self.tradable(acct, wanted)
            return [instrument] if instrument else []
        return [i for i in self.instruments.values()
                if i["record"]["ProductClass"] == "1" and i["outer"] == acct.data["overseas"]]

    def _ReqQryInstrumentMarginRate(self, session, acct, request_id, record):
        records = []
        for instrument in self._rate_instruments(acct, record):
            r = instrument["record"]
            records.append({"InstrumentID": r["InstrumentID"], "InvestorRange": "3",
                            "BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
                            "HedgeFlag": _text(record, "HedgeFlag") or "1",
                            "LongMarginRatioByMoney": r["LongMarginRatio"],
                            "LongMarginRatioByVolume": 0.0,
                            "ShortMarginRatioByMoney": r["ShortMarginRatio"],
                            "ShortMarginRatioByVolume": 0.0, "IsRelative": 0,
                            "ExchangeID": r["ExchangeID"]})
        if not records:
            self._rsp(session, "OnRspQryInstrumentMarginRate", request_id, None,
                      rsp_info(ERR_NO_INSTRUMENT))
            return
        self._rsp_list(session, "OnRspQryInstrumentMarginRate", request_id, records)

    def _ReqQryInstrumentCommissionRate(self, session, acct, request_id, record):
        records = []
        for instrument in self._rate_instruments(acct, record):
            r = instrument["record"]
            (open_money, open_volume), (close_money, close_volume), (today_money, today_volume) = \
                broker_data.commission_rates(r["ProductID"])
            records.append({"InstrumentID": r["InstrumentID"], "InvestorRange": "3",
                            "BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
                            "OpenRatioByMoney": open_money, "OpenRatioByVolume": open_volume,
                            "CloseRatioByMoney": close_money, "CloseRatioByVolume": close_volume,
                            "CloseTodayRatioByMoney": today_money,
                            "CloseTodayRatioByVolume": today_volume,
                            "ExchangeID": r["ExchangeID"], "BizType": "", "InvestUnitID": ""})
        if not records:
            self._rsp(session, "OnRspQryInstrumentCommissionRate", request_id, None,
                      rsp_info(ERR_NO_INSTRUMENT))
            return
        self._rsp_list(session, "OnRspQryInstrumentCommissionRate", request_id, records)

    # -- orders -------------------------------------------------------------

    @staticmethod
    def _commission(instrument, offset, price, volume):
        record = instrument["record"]
        rates = broker_data.commission_rates(record["ProductID"])
        index = 0 if offset == OPEN else 2 if offset == CLOSE_TODAY else 1
        by_money, by_volume = rates[index]
        return by_money * price * volume * record["VolumeMultiple"] + by_volume * volume

    def _close_split(self, acct, instrument, direction, offset, volume):
        """(from yesterday, from today) for a closing order, or an error."""
        held = acct.positions.get((instrument["record"]["InstrumentID"], direction))
        free_yd = held.yd - held.frozen_yd if held else 0
        free_today = held.today - held.frozen_today if held else 0
        if instrument["record"]["ExchangeID"] in broker_data.CLOSE_TODAY_EXCHANGES:
            if offset == CLOSE_TODAY:
                return (0, volume) if volume <= free_today else ERR_OVER_CLOSE_TODAY
            return (volume, 0) if volume <= free_yd else ERR_OVER_CLOSE_YESTERDAY
        if offset == CLOSE_TODAY:
            return (0, volume) if volume <= free_today else ERR_OVER_CLOSE_TODAY
        if offset == CLOSE_YESTERDAY:
            return (volume, 0) if volume <= free_yd else ERR_OVER_CLOSE_YESTERDAY
        if volume > free_yd + free_today:
            return ERR_OVER_CLOSE
        from_yd = min(volume, free_yd)
        return from_yd, volume - from_yd

    def _limit_refusal(self, instrument, price):
        """The refusal of a domestic future's limit price outside the day's
        band around its previous settlement; None inside it, for options,
        combinations and overseas contracts, and without a price source."""
        if instrument["outer"] or instrument["record"]["ProductClass"] != "1":
            return None
        _, pre = self.quote(instrument)
        if not pre:
            return None
        lower, upper = reference_data.limit_prices(pre, instrument["record"]["PriceTick"])
        if price > upper:
            return ERR_ABOVE_UPPER_LIMIT
        if price < lower:
            return ERR_BELOW_LOWER_LIMIT
        return None

    def _reject_insert(self, session, acct, request_id, record, error):
        info = rsp_info(error)
        self._rsp(session, "OnRspOrderInsert", request_id, dict(record), info)
        self._publish(acct, "ErrRtn", "OnErrRtnOrderInsert", dict(record), info)

    def _ReqOrderInsert(self, session, acct, request_id, record):
        instrument_id = _text(record, "InstrumentID")
        order_ref = _text(record, "OrderRef")
        instrument = self.tradable(acct, instrument_id)
        direction = _text(record, "Direction")
        offset = _text(record, "CombOffsetFlag")[:1]
        volume = _number(record, "VolumeTotalOriginal")
        price = float(_number(record, "LimitPrice"))
        price_type = _text(record, "OrderPriceType") or "2"
        if self.reject_next is not None:
            error, self.reject_next = self.reject_next, None
            self._reject_insert(session, acct, request_id, record, error)
            return
        if acct.key in self.refused_accounts:
            self._reject_insert(session, acct, request_id, record, self.refused_accounts[acct.key])
            return
        error = None
        if _text(record, "InvestorID") not in ("", acct.data["UserID"]):
            error = ERR_BAD_INVESTOR
        elif instrument is None:
            error = ERR_NO_INSTRUMENT
        elif _text(record, "ExchangeID") not in ("", instrument["record"]["ExchangeID"]):
            # An order may name the exchange; the contract is not listed on
            # another one.
            error = ERR_NO_INSTRUMENT
        elif instrument["record"]["ProductClass"] == "3":
            error = ERR_COMBINATION
        elif direction not in ("0", "1") or offset not in ("0", "1", "2", "3", "4", "5", "6"):
            error = ERR_BAD_FIELD
        elif not isinstance(volume, int) or volume <= 0 \
                or volume > instrument["record"]["MaxLimitOrderVolume"]:
            error = ERR_BAD_VOLUME
        elif price_type == "2" and price <= 0:
            error = ERR_BAD_PRICE
        elif price_type == "2" and not _on_tick(price, instrument["record"]["PriceTick"]):
            error = ERR_NOT_TICK
        elif price_type == "2" and (beyond := self._limit_refusal(instrument, price)) is not None:
            error = beyond
        elif self.require_confirm and not self.confirmed_today(acct):
            error = ERR_NOT_CONFIRMED
        elif any(o.key() == (session.front_id, session.session_id, order_ref) for o in acct.orders):
            error = ERR_DUPLICATE_ORDER
        if error is not None:
            self._reject_insert(session, acct, request_id, record, error)
            return
        last, _ = self.quote(instrument)
        basis = price if price_type == "2" else (last or 0.0)
        freeze_yd = freeze_today = 0
        frozen_margin = frozen_commission = frozen_cash = 0.0
        if offset == OPEN:
            r = instrument["record"]
            ratio = r["LongMarginRatio"] if direction == "0" else r["ShortMarginRatio"]
            if not _is_option(instrument):
                frozen_margin = ratio * basis * r["VolumeMultiple"] * volume
            elif direction == "0":
                frozen_cash = basis * r["VolumeMultiple"] * volume
            else:
                frozen_margin = (basis + ratio * r["StrikePrice"]) * r["VolumeMultiple"] * volume
            frozen_commission = self._commission(instrument, offset, basis, volume)
            if frozen_margin + frozen_commission + frozen_cash > self.funds(acct)["Available"]:
                self._reject_insert(session, acct, request_id, record, ERR_NO_MONEY)
                return
        else:
            held = LONG if direction == "1" else SHORT
            split = self._close_split(acct, instrument, held, offset, volume)
            if isinstance(split[1], str):
                self._reject_insert(session, acct, request_id, record, split)
                return
            freeze_yd, freeze_today = split
            position = acct.positions[(instrument_id, held)]
            position.frozen_yd += freeze_yd
            position.frozen_today += freeze_today
        if not order_ref:
            # The broker numbers orders that come without a reference.
            order_ref = f"{acct.max_order_ref + 1:012d}"
        if order_ref.isdigit():
            acct.max_order_ref = max(acct.max_order_ref, int(order_ref))
        sys_id = str(self.next_sys_id)
        self.next_sys_id += 1
        now = self._time()
        rtn = {
            "BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
            "InstrumentID": instrument_id, "OrderRef": order_ref, "UserID": acct.data["UserID"],
            "OrderPriceType": price_type, "Direction": direction,
            "CombOffsetFlag": _text(record, "CombOffsetFlag"),
            "CombHedgeFlag": _text(record, "CombHedgeFlag") or "1", "LimitPrice": price,
            "VolumeTotalOriginal": volume, "TimeCondition": _text(record, "TimeCondition") or "3",
            "GTDDate": "", "VolumeCondition": _text(record, "VolumeCondition") or "1",
            "MinVolume": _number(record, "MinVolume"),
            "ContingentCondition": _text(record, "ContingentCondition") or "1",
            "StopPrice": float(_number(record, "StopPrice")),
            "ForceCloseReason": _text(record, "ForceCloseReason") or "0",
            "IsAutoSuspend": 0, "BusinessUnit": "", "RequestID": request_id,
            "OrderLocalID": f"{self.next_sequence:012d}",
            "ExchangeID": instrument["record"]["ExchangeID"], "ParticipantID": "0001",
            "ClientID": acct.data["UserID"], "TraderID": "0001", "InstallID": 1,
            "OrderSubmitStatus": INSERT_SUBMITTED, "NotifySequence": 0,
            "TradingDay": self.trading_day, "SettlementID": 1, "OrderSysID": "",
            "OrderSource": "0", "OrderStatus": UNKNOWN, "OrderType": "0", "VolumeTraded": 0,
            "VolumeTotal": volume, "InsertDate": self._date(), "InsertTime": now,
            "ActiveTime": "", "SuspendTime": "", "UpdateTime": "", "CancelTime": "",
            "ActiveTraderID": "", "ClearingPartID": "", "SequenceNo": self.next_sequence,
            "FrontID": session.front_id, "SessionID": session.session_id,
            "UserProductInfo": "", "StatusMsg": "报单已提交", "UserForceClose": 0,
            "ActiveUserID": "", "BrokerOrderSeq": self.next_sequence, "RelativeOrderSysID": "",
            "ZCETotalTradedVolume": 0, "IsSwapOrder": 0, "BranchID": "", "InvestUnitID": "",
            "AccountID": acct.data["UserID"], "CurrencyID": acct.data["currency"],
            "IPAddress": _text(record, "IPAddress"), "MacAddress": _text(record, "MacAddress")}
        self.next_sequence += 1
        order = Order(rtn, acct, instrument, sys_id)
        order.freeze_yd, order.freeze_today = freeze_yd, freeze_today
        order.frozen_margin, order.frozen_commission = frozen_margin, frozen_commission
        order.frozen_cash = frozen_cash
        acct.orders.append(order)
        if self.fill_first and self._crossed(order, last) is not None:
            # The fill goes out first; the order returns follow it.
            self.fill_first = False
            order.record = dict(rtn, OrderSysID=sys_id, OrderSubmitStatus=ACCEPTED,
                                OrderStatus=NO_TRADE, StatusMsg="未成交")
            self._match_order(order, last, returns_after=True)
            self._publish(acct, "Rtn", "OnRtnOrder", dict(rtn))
            self._publish(acct, "Rtn", "OnRtnOrder", dict(order.record))
            return
        self._publish(acct, "Rtn", "OnRtnOrder", dict(rtn))
        if self.exchange_reject_next is not None:
            text, self.exchange_reject_next = self.exchange_reject_next, None
            rtn.update({"OrderSubmitStatus": INSERT_REJECTED, "OrderStatus": CANCELED,
                        "StatusMsg": text, "CancelTime": self._time(), "VolumeTotal": volume})
            self._release(order)
            self._publish(acct, "Rtn", "OnRtnOrder", dict(rtn))
            return
        rtn.update({"OrderSysID": sys_id, "OrderSubmitStatus": ACCEPTED, "OrderStatus": NO_TRADE,
                    "StatusMsg": "未成交"})
        self._publish(acct, "Rtn", "OnRtnOrder", dict(rtn))
        self._match_order(order, last)

    def _release(self, order):
        """Frees what a finished order still holds."""
        if order.freeze_yd or order.freeze_today:
            position = order.account.positions.get(
                (order.instrument["record"]["InstrumentID"],
                 LONG if order.record["Direction"] == "1" else SHORT))
            if position is not None:
                position.frozen_yd -= order.freeze_yd
                position.frozen_today -= order.freeze_today
        order.freeze_yd = order.freeze_today = 0
        order.frozen_margin = order.frozen_commission = order.frozen_cash = 0.0

    def _crossed(self, order, last):
        """The fill price when the order can trade at `last`, else None."""
        if last is None or not order.active or order.remaining <= 0:
            return None
        record = order.record
        if record["OrderPriceType"] != "2":
            return last
        limit = record["LimitPrice"]
        if record["Direction"] == "0":
            return min(limit, last) if last <= limit else None
        return max(limit, last) if last >= limit else None

    def _match_order(self, order, last, returns_after=False):
        """returns_after: the caller sends the order's returns after the fill."""
        price = self._crossed(order, last)
        record = order.record
        if price is None:
            if record["TimeCondition"] == "1" and order.active:
                self._cancel(order, "已撤单报单已提交")
            return
        volume = order.remaining
        if self.fill_limit > 0 and record["OrderPriceType"] == "2":
            volume = min(volume, self.fill_limit)
        if record["VolumeCondition"] == "3" and volume < order.remaining:
            self._cancel(order, "已撤单")
            return
        self._fill(order, price, volume, returns_after)
        if record["TimeCondition"] == "1" and order.active:
            self._cancel(order, "部分成交不在队列中")

    def _fill(self, order, price, volume, returns_after=False):
        acct = order.account
        instrument = order.instrument
        r = instrument["record"]
        record = order.record
        offset = record["CombOffsetFlag"][:1]
        multiple = r["VolumeMultiple"]
        commission = self._commission(instrument, offset, price, volume)
        acct.commission += commission
        if offset == OPEN:
            position = acct.position(instrument, LONG if record["Direction"] == "0" else SHORT)
            position.today_lots.append([price, volume])
            position.open_volume += volume
            position.open_amount += price * volume * multiple
            share = volume / record["VolumeTotal"]
            order.frozen_margin -= order.frozen_margin * share
            order.frozen_commission -= order.frozen_commission * share
            order.frozen_cash -= order.frozen_cash * share
        else:
            position = acct.positions[(r["InstrumentID"], LONG if record["Direction"] == "1" else SHORT)]
            from_yd = min(volume, order.freeze_yd)
            from_today = volume - from_yd
            order.freeze_yd -= from_yd
            order.freeze_today -= from_today
            position.frozen_yd -= from_yd
            position.frozen_today -= from_today
            _, pre = self.quote(instrument)
            sign = 1 if position.direction == LONG else -1
            closed_today = _take(position.today_lots, from_today)
            _take(position.yd_lots, from_yd)
            # An option's gain or loss is in the premiums that changed hands.
            profit = 0.0 if _is_option(instrument) else sign * (
                (price - pre) * from_yd * multiple
                + sum((price - p) * v * multiple for p, v in closed_today))
            position.close_volume += volume
            position.close_amount += price * volume * multiple
            position.close_profit += profit
            acct.close_profit += profit
        position.commission += commission
        if _is_option(instrument):
            premium = price * volume * multiple
            acct.cash_in += premium if record["Direction"] == "1" else -premium
        record["VolumeTraded"] += volume
        record["VolumeTotal"] -= volume
        now = self._time()
        if record["VolumeTotal"] == 0:
            record.update({"OrderStatus": ALL_TRADED, "StatusMsg": "全部成交", "UpdateTime": now})
            self._release(order)
        else:
            record.update({"OrderStatus": PART_TRADED, "StatusMsg": "部分成交还在队列中",
                           "UpdateTime": now})
        trade = {
            "BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
            "InstrumentID": r["InstrumentID"], "OrderRef": record["OrderRef"],
            "UserID": acct.data["UserID"], "ExchangeID": r["ExchangeID"],
            "TradeID": str(self.next_trade_ids.get(r["ExchangeID"], 1)), "Direction": record["Direction"],
            "OrderSysID": order.sys_id, "ParticipantID": "0001", "ClientID": acct.data["UserID"],
            "TradingRole": "1", "ExchangeInstID": r["InstrumentID"], "OffsetFlag": offset,
            "HedgeFlag": record["CombHedgeFlag"][:1] or "1", "Price": price, "Volume": volume,
            "TradeDate": self._date(), "TradeTime": now, "TradeType": "0", "PriceSource": "0",
            "TraderID": "0001", "OrderLocalID": record["OrderLocalID"], "ClearingPartID": "",
            "BusinessUnit": "", "SequenceNo": self.next_sequence,
            "TradingDay": (self.exchange_day if acct.data["overseas"] and self.exchange_day else self.trading_day),
            "SettlementID": 1, "BrokerOrderSeq": record["BrokerOrderSeq"], "TradeSource": "0",
            "InvestUnitID": ""}
        self.next_trade_ids[r["ExchangeID"]] = int(trade["TradeID"]) + 1
        self.next_sequence += 1
        acct.trades.append(trade)
        if returns_after:
            self._publish(acct, "Rtn", "OnRtnTrade", dict(trade))
        elif self.fill_first:
            self.fill_first = False
            self._publish(acct, "Rtn", "OnRtnTrade", dict(trade))
            self._publish(acct, "Rtn", "OnRtnOrder", dict(record))
        else:
            self._publish(acct, "Rtn", "OnRtnOrder", dict(record))
            self._publish(acct, "Rtn", "OnRtnTrade", dict(trade))

    def active_order(self, sys_id):
        """The working order of any account with that OrderSysID, or None."""
        with self.lock:
            for acct in self.accounts.values():
                for order in acct.orders:
                    if order.sys_id == sys_id and order.record["OrderSysID"] and order.active:
                        return order
            return None

    def fill_part(self, order, volume):
        """Fills that many lots of the working order now, at its limit."""
        with self.lock:
            self._fill(order, order.record["LimitPrice"], volume)

    def _fill_chosen(self, sys_id, volume=0):
        """Fills that many lots (0: all that is left) of the working order."""
        order = self.active_order(sys_id)
        if order is not None:
            self._fill(order, order.record["LimitPrice"], min(volume, order.remaining) or order.remaining)

    def _cancel(self, order, text="已撤单"):
        record = order.record
        record.update({"OrderStatus": CANCELED, "OrderSubmitStatus": ACCEPTED, "StatusMsg": text,
                       "CancelTime": self._time(), "UpdateTime": self._time()})
        self._release(order)
        self._publish(order.account, "Rtn", "OnRtnOrder", dict(record))

    def match(self):
        """Trades every resting order that the current prices cross."""
        with self.lock:
            for acct in self.accounts.values():
                for order in list(acct.orders):
                    if order.active and order.record["OrderSysID"]:
                        last, _ = self.quote(order.instrument)
                        self._match_order(order, last)

    def _ReqOrderAction(self, session, acct, request_id, record):
        order = None
        sys_id = _text(record, "OrderSysID")
        for candidate in acct.orders:
            if sys_id:
                if candidate.record["OrderSysID"] == sys_id and \
                        _text(record, "ExchangeID") in ("", candidate.record["ExchangeID"]):
                    order = candidate
                    break
            elif candidate.key() == (_number(record, "FrontID"), _number(record, "SessionID"),
                                     _text(record, "OrderRef")):
                order = candidate
                break
        error = None
        if order is None:
            error = ERR_ORDER_NOT_FOUND
        elif not order.active:
            error = ERR_ORDER_DONE
        if error is not None:
            info = rsp_info(error)
            self._rsp(session, "OnRspOrderAction", request_id, dict(record), info)
            action = {
                "BrokerID": acct.data["BrokerID"], "InvestorID": acct.data["UserID"],
                "OrderActionRef": _number(record, "OrderActionRef"),
                "OrderRef": _text(record, "OrderRef"), "RequestID": request_id,
                "FrontID": _number(record, "FrontID"), "SessionID": _number(record, "SessionID"),
                "ExchangeID": _text(record, "ExchangeID"), "OrderSysID": sys_id,
                "ActionFlag": "0", "LimitPrice": 0.0, "VolumeChange": 0,
                "ActionDate": self._date(), "ActionTime": self._time(),
                "InstrumentID": _text(record, "InstrumentID"), "UserID": acct.data["UserID"],
                "OrderActionStatus": "c", "StatusMsg": info["ErrorMsg"]}
            if order is not None:
                action.update({"OrderRef": order.record["OrderRef"],
                               "FrontID": order.record["FrontID"],
                               "SessionID": order.record["SessionID"],
                               "ExchangeID": order.record["ExchangeID"],
                               "OrderSysID": order.sys_id,
                               "InstrumentID": order.record["InstrumentID"]})
            self._publish(acct, "ErrRtn", "OnErrRtnOrderAction", action, info)
            return
        order.record.update({"OrderSubmitStatus": CANCEL_SUBMITTED, "StatusMsg": "撤单已提交"})
        self._publish(acct, "Rtn", "OnRtnOrder", dict(order.record))
        self._cancel(order)

    # -- controls -----------------------------------------------------------

    def begin_next_day(self):
        """Settles the trading day and opens the next one (a Friday's next is
        Monday), as a front that stays up through the change does: the
        sessions stay connected and logged in, working orders end with the
        day, the order and trade lists and every private topic start empty
        (the topics number their messages from 1 again, and the exchanges
        their fills), today's lots become yesterday's at their open price,
        the day's closed profit, commission and premiums go into the balance
        the next day starts from, and every statement awaits confirmation
        again (its latest confirmation, of the day before, stays listed). An
        overseas account's fills of an exchange date that did not move stay
        listed.
        Returns the new trading day."""
        with self.lock:
            day = datetime.datetime.strptime(self.trading_day, "%Y%m%d").date() + datetime.timedelta(days=1)
            while day.weekday() >= 5:
                day += datetime.timedelta(days=1)
            self.trading_day = day.strftime("%Y%m%d")
            self.next_trade_ids = {}
            for acct in self.accounts.values():
                acct.pre_balance += acct.close_profit - acct.commission + acct.cash_in
                acct.close_profit = acct.commission = acct.cash_in = 0.0
                acct.orders = []
                acct.trades = self._fills_listed_into(acct)
                acct.topic = []
                for position in acct.positions.values():
                    position.yd_lots.extend(position.today_lots)
                    position.today_lots = []
                    position.yd_start = position.yd
                    position.frozen_yd = position.frozen_today = 0
                    position.open_volume = position.close_volume = 0
                    position.open_amount = position.close_amount = 0.0
                    position.close_profit = position.commission = 0.0
            return self.trading_day

    def _fills_listed_into(self, acct):
        """The fills the account's trade list keeps into the next trading day:
        an overseas broker lists an exchange's fills by that exchange's date,
        so those of a date that did not move with the broker's day stay
        listed (exchange-day); every other fill ends with the day."""
        if not acct.data["overseas"] or self.exchange_day is None:
            return []
        return [t for t in acct.trades if t["TradingDay"] == self.exchange_day]

    def status(self):
        with self.lock:
            return {
                "tradingDay": self.trading_day,
                "sessions": [{"sessionId": s.session_id, "user": "/".join(s.user) if s.user else None}
                             for s in self.sessions],
                "requests": self.requests,
                "silenced": sorted(self.silenced),
                "refuseAuth": list(self.refuse_auth) if self.refuse_auth else None,
                "refuseLogin": list(self.refuse_login) if self.refuse_login else None,
                "refusedRequests": {name: list(error) for name, error in sorted(self.refused_requests.items())},
                "fillFirst": self.fill_first, "splitStatement": self.split_statement,
                "currencies": self.currencies, "fullReplay": self.full_replay,
                "replayLate": list(self.replay_late) if self.replay_late else None,
                "rejectNext": list(self.reject_next) if self.reject_next else None,
                "refusedAccounts": {f"{broker}/{user}": list(error)
                                    for (broker, user), error in sorted(self.refused_accounts.items())},
                "fillLimit": self.fill_limit, "requireConfirm": self.require_confirm,
                "fillOn": list(self.fill_on) if self.fill_on else None,
                "nextDayOn": self.next_day_on,
                "queryErrors": dict(self.query_errors), "queryUnanswered": dict(self.query_unanswered),
                "queryRefusals": dict(self.query_refusals),
                "forcedRefusals": {name: list(entry) for name, entry in sorted(self.forced_refusals.items())},
                "queryReadyMs": self.query_ready_ms,
                "accounts": [{"broker": a.key[0], "user": a.key[1], "orders": len(a.orders),
                              "trades": len(a.trades), "topic": len(a.topic),
                              "available": self.funds(a)["Available"]}
                             for a in self.accounts.values()],
            }


def _is_option(instrument):
    return instrument["record"]["ProductClass"] == "2"


def _on_tick(price, tick):
    """Whether the price is a whole number of ticks as an exchange reads it:
    off the grid by no more than a decimal's rounding to binary. A price
    formed in single precision (479.7200012207031 for 479.72) is off it."""
    return abs(price - round(price / tick) * tick) <= 1e-9


def _take(lots, volume):
    """Removes `volume` contracts from the front of lots; returns them."""
    taken = []
    while volume > 0 and lots:
        price, available = lots[0]
        used = min(available, volume)
        taken.append((price, used))
        volume -= used
        if used == available:
            lots.pop(0)
        else:
            lots[0][1] -= used
    return taken
