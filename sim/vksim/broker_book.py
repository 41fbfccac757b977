"""The simulated broker's logic, free of any transport: accounts, sessions,
the answers to every request (broker_answers), order matching against a
price source (broker_orders), the books of positions and funds, and each
user's private topic.

A session stands for one connection; it is given a `send` function that
takes one message object (the wire frame's JSON object). Everything runs
under the book's lock, so messages leave in the order they were made; `send`
must not block (the front queues the frames of each connection)."""

import datetime
import threading
import time

from . import broker_data, market_tcp
from .broker_answers import BrokerAnswers
from .broker_orders import BrokerOrders
from .broker_records import (Account, ERR_AUTH_FAILED, ERR_BAD_LOGIN, ERR_DUPLICATE_LOGIN,
                             ERR_NOT_AUTHENTICATED, ERR_NOT_LOGGED_IN, ERR_QUERY_NOT_READY, ERR_UNSUPPORTED,
                             FIRST_SESSION_ID, OK_INFO, QUERY_READY_MS, SYSTEM_NAME, SYSTEM_VERSION, Session,
                             TIME_ZONE, number_field, rsp_info, text_field)


class BrokerBook(BrokerAnswers, BrokerOrders):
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
        # Query name (ReqQryTradingAccount, ReqQryInvestorPosition) -> the
        # trading day its records carry instead of the broker's, as a front
        # still answering from the books of another day does.
        self.answer_days = {}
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
        # (request name, account key, instrument, LONG or SHORT, lots):
        # another terminal of the account closes those lots when that
        # request next arrives, before its answer (close_elsewhere).
        self.close_elsewhere_on = None
        # Why the armed close could not be made when its request came.
        self.close_elsewhere_failure = None
        # The order references of those terminals' orders.
        self.elsewhere_refs = 0
        # A cancel that finds its order working fills it whole first (at its
        # limit), so the cancel is refused as the order is done: an order
        # that fills as its cancel arrives.
        self.fill_at_cancel = False
        # While a list: the fill returns (OnRtnTrade) kept back, in the order
        # they were made, each as (account, message kind, name, record); the
        # order returns go on. None: fill returns go out as they are made.
        self.held_trades = None
        # The next position query is answered from the books as they stand
        # when it comes, but the answer (and every answer of that session
        # behind it) goes out only after the returns of the account's next
        # fill: a front whose answers lag its private topic.
        self.late_position_answer = False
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
        # Called with each new trading day the broker opens (yyyymmdd): the
        # market-data side of the same process follows it (vorbek_sim.py).
        self.day_listeners = []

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
        message = {"type": "Rsp", "name": name, "requestId": request_id, "isLast": last,
                   "record": record, "rspInfo": info}
        if session.answers_held is not None:
            session.answers_held.append(message)
        else:
            session.send(message)

    def release_answers(self, acct=None):
        """Sends the answers held behind a late position answer (of the
        account's sessions, or of all); how many were sent."""
        with self.lock:
            sent = 0
            for session in self.sessions:
                if acct is not None and session.user != acct.key:
                    continue
                held, session.answers_held = session.answers_held, None
                for message in held or ():
                    # Behind what the session is owed already.
                    if session.held is not None:
                        session.held.append(message)
                    else:
                        session.send(message)
                    sent += 1
            return sent

    def _rsp_list(self, session, name, request_id, records):
        if not records:
            self._rsp(session, name, request_id, None, None)
            return
        for index, record in enumerate(records):
            self._rsp(session, name, request_id, record, None, index == len(records) - 1)

    def _publish(self, acct, kind, name, record, info=None):
        if name == "OnRtnTrade" and self.held_trades is not None:
            self.held_trades.append((acct, kind, name, record))
            return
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
            if self.close_elsewhere_on is not None and self.close_elsewhere_on[0] == name:
                (_, key, instrument_id, direction, volume), self.close_elsewhere_on = self.close_elsewhere_on, None
                try:
                    self.close_elsewhere(self.accounts[key], instrument_id, direction, volume)
                except ValueError as error:
                    # The position moved since it was armed: status tells.
                    self.close_elsewhere_failure = str(error)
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
        if name == "ReqQryInvestorPosition" and self.late_position_answer and session.answers_held is None:
            self.late_position_answer = False
            session.answers_held = []
        handler(session, acct, request_id, record)

    def _ReqAuthenticate(self, session, request_id, record, _topic):
        key = (text_field(record, "BrokerID"), text_field(record, "UserID"))
        acct = self.accounts.get(key)
        if self.refuse_auth is not None:
            error = self.refuse_auth
        elif acct is None or acct.data["AppID"] != text_field(record, "AppID") \
                or acct.data["AuthCode"] != text_field(record, "AuthCode"):
            error = ERR_AUTH_FAILED
        else:
            session.authenticated = key
            self._rsp(session, "OnRspAuthenticate", request_id,
                      {"BrokerID": key[0], "UserID": key[1],
                       "UserProductInfo": text_field(record, "UserProductInfo"),
                       "AppID": acct.data["AppID"], "AppType": "1"}, OK_INFO)
            return
        self._rsp(session, "OnRspAuthenticate", request_id, None, rsp_info(error))

    def _ReqUserLogin(self, session, request_id, record, private_topic):
        key = (text_field(record, "BrokerID"), text_field(record, "UserID"))
        acct = self.accounts.get(key)
        if self.refuse_login is not None:
            error = self.refuse_login
        elif acct is None or acct.data["Password"] != text_field(record, "Password"):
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
            mode = number_field(private_topic, "mode")
            last_seq = number_field(private_topic, "lastSeq")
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
            for listener in self.day_listeners:
                listener(self.trading_day)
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
                "currencies": self.currencies, "answerDays": dict(self.answer_days),
                "fullReplay": self.full_replay,
                "replayLate": list(self.replay_late) if self.replay_late else None,
                "rejectNext": list(self.reject_next) if self.reject_next else None,
                "refusedAccounts": {f"{broker}/{user}": list(error)
                                    for (broker, user), error in sorted(self.refused_accounts.items())},
                "fillLimit": self.fill_limit, "requireConfirm": self.require_confirm,
                "fillOn": list(self.fill_on) if self.fill_on else None,
                "closeElsewhereOn": list(self.close_elsewhere_on) if self.close_elsewhere_on else None,
                "closeElsewhereFailure": self.close_elsewhere_failure,
                "fillAtCancel": self.fill_at_cancel,
                "heldTrades": None if self.held_trades is None else len(self.held_trades),
                "latePositionAnswer": self.late_position_answer,
                "heldAnswers": sum(len(s.answers_held) for s in self.sessions if s.answers_held is not None),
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
