import socket
import struct
import threading
import unittest

import support  # noqa: F401  (import path)
from vksim.common import RequestLog
from vksim.framed import FrameReader, FramedServer


class EchoServer(FramedServer):
    service_name = "echo"

    def on_message(self, connection, message):
        if message.get("crash"):
            raise RuntimeError("handler fault")
        connection.send({"echo": message})


class FrameReaderTest(unittest.TestCase):
    def test_splits_framed_and_bare_streams_across_reads(self):
        cases = [
            ("framed", True, support.frame({"a": 1}) + support.frame({"b": "价"})),
            ("bare", False, '{"a": 1} \n{"b": "价 } { \\" "}'.encode("utf-8")),
        ]
        for name, framed, data in cases:
            with self.subTest(name):
                reader = FrameReader(framed)
                got = []
                for i in range(len(data)):  # byte by byte: every split point
                    messages, error = reader.feed(data[i:i + 1])
                    self.assertIsNone(error)
                    got += messages
                self.assertEqual(len(got), 2)
                self.assertEqual(got[0], {"a": 1})

    def test_bad_input_is_an_error_after_the_good_messages(self):
        good = support.frame({"ok": True})
        cases = [
            ("zero length", True, good + struct.pack(">I", 0)),
            ("too long", True, good + struct.pack(">I", 1025)),
            ("not UTF-8", True, good + struct.pack(">I", 3) + b"\xff\xfe{"),
            ("not JSON", True, good + struct.pack(">I", 9) + b"not json!"),
            ("not an object", True, good + support.frame([1, 2])),
            ("bare prefix", False, b'{"ok": true}garbage{}'),
            ("bare not JSON", False, b'{"ok": true}{"a": nope}'),
            ("bare not UTF-8", False, b'{"ok": true}{"a": "\xc3("}'),
            ("bare too long", False, b'{"ok": true}{"a": "' + b"x" * 2000),
        ]
        for name, framed, data in cases:
            with self.subTest(name):
                messages, error = FrameReader(framed, max_length=1024).feed(data)
                self.assertEqual(messages, [{"ok": True}])
                self.assertIsNotNone(error)


class FramedServerTest(unittest.TestCase):
    def setUp(self):
        self.log = RequestLog(None)

    def serve(self, **kwargs):
        server = EchoServer(log=self.log, **kwargs).start()
        self.addCleanup(server.shutdown)
        return server

    def test_a_bad_message_drops_only_its_connection(self):
        server = self.serve()
        with support.connect(server.port) as good:
            for name, bad_bytes in [("bad length", struct.pack(">I", 0xFFFFFFFF)),
                                    ("bad JSON", struct.pack(">I", 5) + b"{nope"),
                                    ("not an object", support.frame("text")),
                                    ("handler fault", support.frame({"crash": True}))]:
                with self.subTest(name), support.connect(server.port) as bad:
                    bad.sendall(bad_bytes)
                    self.assertTrue(support.closed_by_peer(bad))
                    good.sendall(support.frame({"n": name}))
                    self.assertEqual(support.read_frame(good), {"echo": {"n": name}})

    def test_bare_peer_direction(self):
        server = self.serve(peer_framed=False)
        with support.connect(server.port) as sock:
            sock.sendall(b'{"command": 100}{"command":')
            self.assertEqual(support.read_frame(sock), {"echo": {"command": 100}})
            sock.sendall(b' 120}')
            self.assertEqual(support.read_frame(sock), {"echo": {"command": 120}})
            sock.sendall(b"\x00junk")
            self.assertTrue(support.closed_by_peer(sock))

    def test_concurrent_sends_never_interleave(self):
        server = self.serve()
        with support.connect(server.port) as sock:
            sock.sendall(support.frame({"hello": 1}))
            support.read_frame(sock)
            connection = server.connections()[0]
            payload = {"fill": "x" * 100000}
            senders = [threading.Thread(target=lambda: [connection.send(payload) for _ in range(5)])
                       for _ in range(4)]
            for sender in senders:
                sender.start()
            for _ in range(20):
                self.assertEqual(support.read_frame(sock), payload)
            for sender in senders:
                sender.join()

    def test_binds_the_given_host(self):
        server = self.serve(host="127.0.0.2")
        self.assertEqual(server.host, "127.0.0.2")
        with socket.create_connection(("127.0.0.2", server.port), timeout=5) as sock:
            sock.sendall(support.frame({}))
            self.assertEqual(support.read_frame(sock), {"echo": {}})


if __name__ == "__main__":
    unittest.main()
