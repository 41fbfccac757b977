"""The simulated broker's order flow: inserts and their refusals, matching
against the price source, fills and what they move (positions, funds),
cancels. A part of BrokerBook (broker_book), under its lock."""

from . import broker_data, reference_data
from .broker_records import (ACCEPTED, ALL_TRADED, CANCELED, CANCEL_SUBMITTED, CLOSE_TODAY, CLOSE_YESTERDAY,
                             ERR_ABOVE_UPPER_LIMIT, ERR_BAD_FIELD, ERR_BAD_INVESTOR, ERR_BAD_PRICE,
                             ERR_BAD_VOLUME, ERR_BELOW_LOWER_LIMIT, ERR_COMBINATION, ERR_DUPLICATE_ORDER,
                             ERR_NOT_CONFIRMED, ERR_NOT_TICK, ERR_NO_INSTRUMENT, ERR_NO_MONEY,
                             ERR_ORDER_DONE, ERR_ORDER_NOT_FOUND, ERR_OVER_CLOSE, ERR_OVER_CLOSE_TODAY,
                             ERR_OVER_CLOSE_YESTERDAY, FRONT_ID, INSERT_REJECTED, INSERT_SUBMITTED, LONG,
                             NO_TRADE, OPEN, Order, PART_TRADED, SHORT, UNKNOWN, Session, is_option,
                             number_field, on_tick, rsp_info, take_lots, text_field)


class BrokerOrders:
    """The order flow of BrokerBook."""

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
        instrument_id = text_field(record, "InstrumentID")
        order_ref = text_field(record, "OrderRef")
        instrument = self.tradable(acct, instrument_id)
        direction = text_field(record, "Direction")
        offset = text_field(record, "CombOffsetFlag")[:1]
        volume = number_field(record, "VolumeTotalOriginal")
        price = float(number_field(record, "LimitPrice"))
        price_type = text_field(record, "OrderPriceType") or "2"
        if self.reject_next is not None:
            error, self.reject_next = self.reject_next, None
            self._reject_insert(session, acct, request_id, record, error)
            return
        if acct.key in self.refused_accounts:
            self._reject_insert(session, acct, request_id, record, self.refused_accounts[acct.key])
            return
        error = None
        if text_field(record, "InvestorID") not in ("", acct.data["UserID"]):
            error = ERR_BAD_INVESTOR
        elif instrument is None:
            error = ERR_NO_INSTRUMENT
        elif text_field(record, "ExchangeID") not in ("", instrument["record"]["ExchangeID"]):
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
        elif price_type == "2" and not on_tick(price, instrument["record"]["PriceTick"]):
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
            if not is_option(instrument):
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
            "CombOffsetFlag": text_field(record, "CombOffsetFlag"),
            "CombHedgeFlag": text_field(record, "CombHedgeFlag") or "1", "LimitPrice": price,
            "VolumeTotalOriginal": volume, "TimeCondition": text_field(record, "TimeCondition") or "3",
            "GTDDate": "", "VolumeCondition": text_field(record, "VolumeCondition") or "1",
            "MinVolume": number_field(record, "MinVolume"),
            "ContingentCondition": text_field(record, "ContingentCondition") or "1",
            "StopPrice": float(number_field(record, "StopPrice")),
            "ForceCloseReason": text_field(record, "ForceCloseReason") or "0",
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
            "IPAddress": text_field(record, "IPAddress"), "MacAddress": text_field(record, "MacAddress")}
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
            if self.held_trades is None:
                self.release_answers(acct)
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

    def close_elsewhere(self, acct, instrument_id, direction, volume):
        """Another terminal of the account (a session of another front, which
        no connection here holds) closes that many lots of the position on
        `direction` (LONG or SHORT) at the market price now. Its order and
        fill returns go out on the account's private topic, as a broker sends
        every session of an investor the orders of all of them; the answers
        of its own requests go to that terminal alone. Caller holds the lock;
        raises ValueError when the lots cannot be closed so."""
        instrument = self.instruments.get(instrument_id)
        held = acct.positions.get((instrument_id, direction))
        if instrument is None or held is None:
            raise ValueError(f"no position {instrument_id} {direction}")
        if self.quote(instrument)[0] is None:
            raise ValueError(f"no market price of {instrument_id}")
        free_yd, free_today = held.yd - held.frozen_yd, held.today - held.frozen_today
        if instrument["record"]["ExchangeID"] in broker_data.CLOSE_TODAY_EXCHANGES:
            offset = "1" if volume <= free_yd else CLOSE_TODAY if volume <= free_today else None
        else:
            offset = "1" if volume <= free_yd + free_today else None
        if offset is None:
            raise ValueError(f"{volume} lots of {instrument_id} are not free to close")
        terminal = Session(lambda _message: None, self.next_session_id)
        self.next_session_id += 1
        terminal.front_id = FRONT_ID + 1
        terminal.user = acct.key
        self.elsewhere_refs += 1
        self._ReqOrderInsert(terminal, acct, 0, {
            "InstrumentID": instrument_id, "OrderRef": str(self.elsewhere_refs),
            "Direction": "1" if direction == LONG else "0", "CombOffsetFlag": offset, "CombHedgeFlag": "1",
            "OrderPriceType": "1", "VolumeTotalOriginal": volume, "TimeCondition": "3", "VolumeCondition": "1"})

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
            closed_today = take_lots(position.today_lots, from_today)
            take_lots(position.yd_lots, from_yd)
            # An option's gain or loss is in the premiums that changed hands.
            profit = 0.0 if is_option(instrument) else sign * (
                (price - pre) * from_yd * multiple
                + sum((price - p) * v * multiple for p, v in closed_today))
            position.close_volume += volume
            position.close_amount += price * volume * multiple
            position.close_profit += profit
            acct.close_profit += profit
        position.commission += commission
        if is_option(instrument):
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
        if self.held_trades is None and not returns_after:
            # The fill's returns are out: a position answer made before the
            # fill follows them.
            self.release_answers(acct)

    def active_order(self, sys_id):
        """The working order of any account with that OrderSysID, or None."""
        with self.lock:
            for acct in self.accounts.values():
                for order in acct.orders:
                    if order.sys_id == sys_id and order.record["OrderSysID"] and order.active:
                        return order
            return None

    def forget_order(self, order):
        """The front no longer lists the working order nor holds anything
        for it, and no return tells of its end: a cancel of it finds no
        order (as a front that lost the order's end, or whose day ended it
        unsaid)."""
        with self.lock:
            self._release(order)
            order.account.orders.remove(order)

    def fill_part(self, order, volume):
        """Fills that many lots of the working order now, at its limit."""
        with self.lock:
            self._fill(order, order.record["LimitPrice"], volume)

    def _fill_chosen(self, sys_id, volume=0):
        """Fills that many lots (0: all that is left) of the working order."""
        order = self.active_order(sys_id)
        if order is not None:
            self._fill(order, order.record["LimitPrice"], min(volume, order.remaining) or order.remaining)

    def release_trades(self):
        """Sends the fill returns kept back, in the order they were made, and
        lets the next ones go out as they are made; how many were sent."""
        with self.lock:
            held, self.held_trades = self.held_trades or [], None
            for acct, kind, name, record in held:
                self._publish(acct, kind, name, record)
                self.release_answers(acct)
            return len(held)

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
        sys_id = text_field(record, "OrderSysID")
        for candidate in acct.orders:
            if candidate.unlisted:
                continue
            if sys_id:
                if candidate.record["OrderSysID"] == sys_id and \
                        text_field(record, "ExchangeID") in ("", candidate.record["ExchangeID"]):
                    order = candidate
                    break
            elif candidate.key() == (number_field(record, "FrontID"), number_field(record, "SessionID"),
                                     text_field(record, "OrderRef")):
                order = candidate
                break
        if self.fill_at_cancel and order is not None and order.active and order.record["OrderSysID"]:
            self._fill(order, order.record["LimitPrice"], order.remaining)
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
                "OrderActionRef": number_field(record, "OrderActionRef"),
                "OrderRef": text_field(record, "OrderRef"), "RequestID": request_id,
                "FrontID": number_field(record, "FrontID"), "SessionID": number_field(record, "SessionID"),
                "ExchangeID": text_field(record, "ExchangeID"), "OrderSysID": sys_id,
                "ActionFlag": "0", "LimitPrice": 0.0, "VolumeChange": 0,
                "ActionDate": self._date(), "ActionTime": self._time(),
                "InstrumentID": text_field(record, "InstrumentID"), "UserID": acct.data["UserID"],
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
