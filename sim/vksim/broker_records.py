"""The simulated broker's records and codes, shared by its book, its query
answers and its order flow: the error ids and texts of the broker, the order
status codes, and the session, position, account and order of the book,
with the helpers that read a request's fields."""

import collections
import math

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
        # The answers owed to this session behind a position answer held by
        # late-position-answer, in the order they were made, until the
        # returns of its account's next fill have gone out.
        self.answers_held = None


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
        # (instrument, direction) the position answers leave out
        # (unlist-position), as a front whose answer is wrong.
        self.unlisted_positions = set()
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
        # Left out of the front's order lists and not found by a cancel,
        # while it works on (a front whose lists are behind).
        self.unlisted = False

    @property
    def remaining(self):
        return self.record["VolumeTotal"]

    @property
    def active(self):
        return self.record["OrderStatus"] in (NO_TRADE, PART_TRADED, UNKNOWN)

    def key(self):
        r = self.record
        return (r["FrontID"], r["SessionID"], r["OrderRef"])


def text_field(record, field):
    value = record.get(field)
    return value if isinstance(value, str) else ""


def number_field(record, field):
    """A numeric field; anything else (text, true, NaN or an infinity, which
    Python's JSON reader lets through) reads as 0 like a missing field."""
    value = record.get(field)
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return 0
    return value if math.isfinite(value) else 0


def is_option(instrument):
    return instrument["record"]["ProductClass"] == "2"


def on_tick(price, tick):
    """Whether the price is a whole number of ticks as an exchange reads it:
    off the grid by no more than a decimal's rounding to binary. A price
    formed in single precision (479.7200012207031 for 479.72) is off it."""
    return abs(price - round(price / tick) * tick) <= 1e-9


def take_lots(lots, volume):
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
