"""Demo data of the simulated broker: its accounts, the instruments it trades
(taken from the reference data set), their margin and commission rates, the
price source it matches against and the settlement statements it keeps.

Everything here is a pure function of its arguments, so the broker's answers
are the same on every run."""

import datetime
import threading

from . import reference_data

# Authentication data shared by the demo brokers (also in
# resources/BrokerConfig.ini, which points the client at the front).
DEMO_APP_ID = "simulator_app"
DEMO_AUTH_CODE = "0000000000000000"
DEMO_PASSWORD = "sim123456"

# The overseas broker reports its main funds record without a currency.
DOMESTIC_CURRENCY = "CNY"
OVERSEAS_CURRENCY = ""

# Exchanges whose closing orders name today's or yesterday's contracts.
CLOSE_TODAY_EXCHANGES = {"SHFE", "INE"}

# Commission rates per product: open, close, close-today as (by money, by
# volume). Products not listed pay the default.
DEFAULT_COMMISSION = ((0.0001, 0.0), (0.0001, 0.0), (0.0001, 0.0))
COMMISSIONS = {
    "m": ((0.0, 1.5), (0.0, 1.5), (0.0, 1.5)),
    "SR": ((0.0, 3.0), (0.0, 3.0), (0.0, 0.0)),
    "jd": ((0.00015, 0.0), (0.00015, 0.0), (0.00015, 0.0)),
    "IF": ((0.000023, 0.0), (0.000023, 0.0), (0.000345, 0.0)),
    "au": ((0.0, 10.0), (0.0, 10.0), (0.0, 0.0)),
}


def account(broker_id, user_id, name, balance, positions=(), overseas=False,
            password=DEMO_PASSWORD, app_id=DEMO_APP_ID, auth_code=DEMO_AUTH_CODE):
    """positions: (instrument id, PosiDirection '2' long / '3' short, volume,
    open price) of the contracts held from earlier days."""
    return {"BrokerID": broker_id, "UserID": user_id, "Password": password,
            "AppID": app_id, "AuthCode": auth_code, "InvestorName": name,
            "PreBalance": float(balance), "overseas": overseas,
            "currency": OVERSEAS_CURRENCY if overseas else DOMESTIC_CURRENCY,
            "positions": list(positions)}


def demo_accounts():
    return [
        account("9999", "880001", "模拟客户一", 1000000,
                [("rb2405", "2", 3, 3950.0), ("m2405", "3", 2, 3150.0)]),
        account("9999", "880002", "模拟客户二", 500000),
        account("8888", "880001", "模拟客户三", 2000000, [("IF2402", "2", 1, 3370.0)]),
        # At a broker the client reaches through another vendor's library
        # (CYD), so that one order in the demo goes out through two kinds.
        account("6666", "660001", "模拟客户四", 800000),
        account("7777", "990001", "外盘模拟客户", 300000,
                [("GC2404", "2", 2, 2040.0)], overseas=True),
        account("7777", "990002", "外盘模拟客户二", 200000, overseas=True),
    ]


def previous_trading_day(day):
    """The trading day before `day` (yyyyMMdd), as yyyyMMdd."""
    date = datetime.datetime.strptime(day, "%Y%m%d").date()
    return reference_data.previous_trading_day(date).strftime("%Y%m%d")


# ---- instruments -----------------------------------------------------------

def _broker_instrument(ref, product, outer):
    key = f"{ref['instrumentID']}.{ref['exchange']}" if outer else ref["instrumentID"]
    record = {
        "InstrumentID": ref["instrumentID"],
        "ExchangeID": ref["exchange"],
        "InstrumentName": ref["instrumentName"],
        "ExchangeInstID": ref["instrumentID"],
        "ProductID": ref["productID"],
        "ProductClass": ref["productClass"],
        "DeliveryYear": ref["deliveryYear"],
        "DeliveryMonth": ref["deliveryMonth"],
        "MaxMarketOrderVolume": ref["maxMarketOrderVolume"],
        "MinMarketOrderVolume": ref["minMarketOrderVolume"],
        "MaxLimitOrderVolume": ref["maxLimitOrderVolume"],
        "MinLimitOrderVolume": ref["minLimitOrderVolume"],
        "VolumeMultiple": ref["volumeMultiple"],
        "PriceTick": ref["priceTick"],
        "CreateDate": ref["createDate"],
        "OpenDate": ref["openDate"],
        "ExpireDate": ref["expireDate"],
        "StartDelivDate": ref["startDelivDate"],
        "EndDelivDate": ref["endDelivDate"],
        "InstLifePhase": "1",
        "IsTrading": 1,
        "PositionType": "2",
        "PositionDateType": "1" if ref["exchange"] in CLOSE_TODAY_EXCHANGES else "2",
        "LongMarginRatio": ref["longMarginRatio"],
        "ShortMarginRatio": ref["shortMarginRatio"],
        "MaxMarginSideAlgorithm": "1",
        "UnderlyingInstrID": ref["underlyingInstrumentID"],
        "StrikePrice": ref["strikePrice"],
        "OptionsType": ref["optionType"],
        "UnderlyingMultiple": ref["underlyingMultiple"],
        "CombinationType": ref["combinationType"] or "0",
    }
    if outer:
        # The overseas API generation carries the trading currency and the
        # rate to the account currency (as text) in the instrument record.
        record["CurrencyID"] = "USD"
        record["ExchangeRate"] = "7.1"
    return {"key": key, "record": record, "product": product, "outer": outer}


def instruments():
    """Every instrument the broker trades, keyed by the InstrumentID of the
    wire (overseas codes without their exchange)."""
    table = {}
    for ref in reference_data.FUTURES + reference_data.OPTIONS + reference_data.COMBINATIONS:
        table[ref["instrumentID"]] = _broker_instrument(
            ref, reference_data.PRODUCT_BY_INSTRUMENT[ref["instrumentID"]], False)
    for ref in reference_data.OUTER_FUTURES:
        key = f"{ref['instrumentID']}.{ref['exchange']}"
        table[ref["instrumentID"]] = _broker_instrument(
            ref, reference_data.PRODUCT_BY_INSTRUMENT[key], True)
    return table


def commission_rates(product_id):
    return COMMISSIONS.get(product_id, DEFAULT_COMMISSION)


# ---- prices ----------------------------------------------------------------

class ReferencePrices:
    """Prices of the broker when it runs alone: the reference data set's
    price of each instrument, or the price a control command set."""

    def __init__(self):
        self._lock = threading.Lock()
        self._set = {}

    def set_price(self, key, price):
        with self._lock:
            self._set[key] = price

    def quote(self, key):
        """(last price, previous settlement) of an instrument key (overseas
        keys are "CODE.EXCHANGE"), or None when it has no price."""
        if not reference_data.known(key):
            return None
        snapshot = reference_data.snapshot(key)
        with self._lock:
            last = self._set.get(key, snapshot["lastPrice"])
        return last, snapshot["preSettlementPrice"]


class MarketWalkPrices(ReferencePrices):
    """Prices that follow the market-data simulator's price walk for the
    instruments it pushes; the others fall back to the reference prices.
    `walk_quote` is a function of the instrument key returning (last, previous
    settlement) or None."""

    def __init__(self, walk_quote):
        super().__init__()
        self._walk_quote = walk_quote

    def quote(self, key):
        with self._lock:
            overridden = key in self._set
        walked = None if overridden else self._walk_quote(key)
        return walked if walked is not None else super().quote(key)


# ---- settlement statements -------------------------------------------------

def statement_text(acct, day, positions):
    """The statement of a trading day: Chinese text as the broker prints it."""
    currency = acct["currency"] or "USD"
    lines = [
        "                              中期模拟期货经纪有限公司",
        "                                交易结算单(盯市)",
        f"客户号 Client ID：{acct['UserID']}          客户名称 Client Name：{acct['InvestorName']}",
        f"日期 Date：{day}",
        "",
        "          请注意：本结算单仅用于本地模拟，不构成任何交易记录。",
        "",
        f"                   资金状况  币种：{currency}",
        "------------------------------------------------------------------------------",
        f"上日结存 Balance b/f：{acct['PreBalance']:>16.2f}    基础保证金 Initial Margin：{0:>12.2f}",
        f"出 入 金 Deposit/Withdrawal：{0:>10.2f}    期末结存 Balance c/f：{acct['PreBalance']:>14.2f}",
        f"平仓盈亏 Realized P/L：{0:>16.2f}    质 押 金 Pledge Amount：{0:>12.2f}",
        f"持仓盯市盈亏 MTM P/L：{0:>15.2f}    客户权益 Client Equity：{acct['PreBalance']:>12.2f}",
        f"手 续 费 Commission：{0:>17.2f}    可用资金 Fund Avail.：{acct['PreBalance']:>14.2f}",
        "------------------------------------------------------------------------------",
        "",
        "                               持仓汇总 Positions",
        "------------------------------------------------------------------------------",
        "|   合约   |  买持  |  买均价  |  卖持  |  卖均价  |  昨结算  |  投/保 |",
        "------------------------------------------------------------------------------",
    ]
    for instrument_id, direction, volume, price in positions:
        if direction == "2":
            lines.append(f"|{instrument_id:^10}|{volume:^8}|{price:^10.2f}|{0:^8}|{0:^10.2f}|{price:^10.2f}|  投机  |")
        else:
            lines.append(f"|{instrument_id:^10}|{0:^8}|{0:^10.2f}|{volume:^8}|{price:^10.2f}|{price:^10.2f}|  投机  |")
    lines += [
        "------------------------------------------------------------------------------",
        "",
        "特别提示：期货交易风险较大，请您审慎参与。如对本结算单有异议，请于下一交易日开市前向本公司提出。",
        "",
        "                                                   制表时间 Creation Date：" + day,
    ]
    return "\n".join(lines) + "\n"


def statement_pieces(text, record_bytes, split_at=None):
    """Cuts the GB18030 bytes of a statement into record contents of at most
    record_bytes bytes, at character boundaries, except for one cut forced at
    byte split_at, which may fall inside a character."""
    data = text.encode("gb18030")
    boundaries = set()
    offset = 0
    for ch in text:
        boundaries.add(offset)
        offset += len(ch.encode("gb18030"))
    boundaries.add(offset)
    pieces = []
    start = 0
    while start < len(data):
        end = min(start + record_bytes, len(data))
        if split_at is not None and start < split_at < end:
            end = split_at
        elif end < len(data):
            snapped = end
            while snapped > start and snapped not in boundaries:
                snapped -= 1
            if snapped > start:
                end = snapped
        pieces.append(data[start:end])
        start = end
    return pieces
