"""The simulated broker front as its tests reach it: a blocking client that
speaks the library's side of the wire, and a test case running a front of
its own."""

import unittest

import support  # noqa: F401  (puts the simulator package on the path)
from support import connect, control, frame, read_frame

from vksim import broker_data
from vksim.broker_front import BrokerService

BROKER, USER = "9999", "880001"


def login_records(broker=BROKER, user=USER, password=broker_data.DEMO_PASSWORD):
    auth = {"BrokerID": broker, "UserID": user, "AppID": broker_data.DEMO_APP_ID,
            "AuthCode": broker_data.DEMO_AUTH_CODE, "UserProductInfo": "simulator"}
    login = {"BrokerID": broker, "UserID": user, "Password": password}
    return auth, login


def order(ref, instrument="rb2405", direction="0", offset="0", price=4010.0, volume=1, **extra):
    record = {"BrokerID": BROKER, "InvestorID": USER, "InstrumentID": instrument,
              "OrderRef": f"{ref:012d}", "OrderPriceType": "2", "Direction": direction,
              "CombOffsetFlag": offset, "CombHedgeFlag": "1", "LimitPrice": price,
              "VolumeTotalOriginal": volume, "TimeCondition": "3", "VolumeCondition": "1",
              "MinVolume": 1, "ContingentCondition": "1", "ForceCloseReason": "0"}
    record.update(extra)
    return record


class BrokerClient:
    """A blocking stand-in for the simulated library: sends requests and
    sorts what comes back into answers and private messages."""

    def __init__(self, port):
        self.sock = connect(port)
        self.next_id = 100
        self.answers = []
        self.private = []
        self.login = None  # the accepted login answer's record
        self.sock.sendall(frame({"type": "Hello", "vendor": "velkranto", "version": 1}))
        self.hello = read_frame(self.sock)

    def close(self):
        self.sock.close()

    def send(self, name, record, **extra):
        request_id = self.next_id
        self.next_id += 1
        message = {"type": "Req", "name": name, "requestId": request_id, "record": record}
        message.update(extra)
        self.sock.sendall(frame(message))
        return request_id

    def _read(self):
        message = read_frame(self.sock)
        (self.answers if message["type"] == "Rsp" else self.private).append(message)

    def answer(self, request_id):
        """Every Rsp of the request, up to the one flagged last."""
        while True:
            mine = [a for a in self.answers if a["requestId"] == request_id]
            if mine and mine[-1]["isLast"]:
                self.answers = [a for a in self.answers if a["requestId"] != request_id]
                return mine
            self._read()

    def ask(self, name, record=None, **extra):
        return self.answer(self.send(name, record or {}, **extra))

    def wait_private(self, count):
        while len(self.private) < count:
            self._read()
        return self.private

    def log_in(self, broker=BROKER, user=USER, mode=2, last_seq=0):
        auth, login = login_records(broker, user)
        self.ask("ReqAuthenticate", auth)
        return self.ask("ReqUserLogin", login, privateTopic={"mode": mode, "lastSeq": last_seq})[0]


class BrokerFrontCase(unittest.TestCase):
    """A front of its own per test, and the clients it logs in."""

    def setUp(self):
        self.service = BrokerService(match_interval=3600).start()
        self.clients = []
        self.control("set-price rb2405 4000")
        # These clients ask at once after their login; the front's "not
        # ready" has its own test.
        self.control("query-ready 0")

    def tearDown(self):
        for client in self.clients:
            client.close()
        self.service.shutdown()

    def control(self, line):
        answer = control(self.service.control_port, line)
        self.assertTrue(answer.startswith("OK"), answer)
        return answer

    def client(self):
        client = BrokerClient(self.service.port)
        self.clients.append(client)
        return client

    def logged_in(self, **kwargs):
        client = self.client()
        answer = client.log_in(**kwargs)
        self.assertEqual(answer["rspInfo"]["ErrorID"], 0, answer)
        client.login = answer["record"]
        return client

    def order_statuses(self, client, ref):
        return [m["record"]["OrderStatus"] for m in client.private
                if m["name"] == "OnRtnOrder" and m["record"]["OrderRef"] == f"{ref:012d}"]
