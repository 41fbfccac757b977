"""The simulated broker's answers to the queries of a logged-in account:
investor, broker parameters, statement and its confirmation, instruments,
funds, positions, order and trade lists, margin and commission rates. A
part of BrokerBook (broker_book), under its lock."""

import base64

from . import broker_data
from .broker_records import (ERR_NO_INSTRUMENT, LONG, OK_INFO, SHORT, STATEMENT_RECORD_BYTES,
                             Valuation, is_option, rsp_info, text_field)


class BrokerAnswers:
    """The query answers of BrokerBook."""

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
        day = text_field(record, "TradingDay")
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
        wanted = text_field(record, "InstrumentID")
        exchange = text_field(record, "ExchangeID")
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
        if is_option(instrument):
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
        self._rsp_list(session, "OnRspQryTradingAccount", request_id,
                       self._dated("ReqQryTradingAccount", records))

    def _dated(self, request, records):
        """The records as answered to that query: dated another trading day
        where the answer-day control says so."""
        day = self.answer_days.get(request)
        if day is None:
            return records
        return [dict(record, TradingDay=day) for record in records]

    # -- positions ----------------------------------------------------------

    def position_records(self, acct, wanted=""):
        records = []
        for (instrument_id, direction), position in sorted(acct.positions.items()):
            if (wanted and instrument_id != wanted) or (instrument_id, direction) in acct.unlisted_positions:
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
                       self._dated("ReqQryInvestorPosition",
                                   self.position_records(acct, text_field(record, "InstrumentID"))))

    # -- order and trade lists ----------------------------------------------

    def _ReqQryOrder(self, session, acct, request_id, record):
        wanted = text_field(record, "InstrumentID")
        sys_id = text_field(record, "OrderSysID")
        records = [dict(o.record) for o in acct.orders
                   if not o.unlisted and (not wanted or o.record["InstrumentID"] == wanted)
                   and (not sys_id or o.record["OrderSysID"] == sys_id)]
        self._rsp_list(session, "OnRspQryOrder", request_id, records)

    def _ReqQryTrade(self, session, acct, request_id, record):
        wanted = text_field(record, "InstrumentID")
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
        wanted = text_field(record, "InstrumentID")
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
                            "HedgeFlag": text_field(record, "HedgeFlag") or "1",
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
