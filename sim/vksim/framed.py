"""TCP server base of every simulated long-connection service.

The server sends frames: a 4-byte big-endian length, then that many bytes of
UTF-8 JSON holding one object. The peer's direction is either framed the same
way or bare JSON objects one after another (the market-data client sends its
requests without a length). A bad message - a length of 0 or above the limit,
bytes that are not UTF-8, text that is not JSON, JSON that is not an object -
is logged and closes that one connection; the server keeps serving the others.

Each accepted connection gets a thread of its own that reads and dispatches;
writes to a connection are serialised by its send lock, so pushes from other
threads never interleave with answers.
"""

import json
import socket
import socketserver
import struct
import threading

from .common import TcpService

DEFAULT_MAX_FRAME = 4 * 1024 * 1024
HEADER = struct.Struct(">I")


class FrameError(Exception):
    """The peer sent something that is not one JSON object in the agreed form."""


def encode_frame(obj):
    body = json.dumps(obj, ensure_ascii=False).encode("utf-8")
    return HEADER.pack(len(body)) + body


def _decode_object(body):
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError as error:
        raise FrameError(f"not UTF-8 ({error.reason} at byte {error.start})") from None
    try:
        obj = json.loads(text)
    except ValueError as error:
        raise FrameError(f"not JSON ({error})") from None
    if not isinstance(obj, dict):
        raise FrameError(f"JSON {type(obj).__name__} instead of an object")
    return obj


class FrameReader:
    """Splits the peer's byte stream into JSON objects. feed() returns the
    objects completed so far and, when a bad one followed them, the
    FrameError that ends the stream (else None)."""

    def __init__(self, framed=True, max_length=DEFAULT_MAX_FRAME):
        self.framed = framed
        self.max_length = max_length
        self._buffer = bytearray()
        # Bare-JSON scanner state, kept between reads so a long object is
        # scanned once.
        self._scan = 0
        self._depth = 0
        self._in_string = False
        self._escaped = False

    def feed(self, data):
        self._buffer += data
        messages = []
        try:
            while True:
                body = self._next_framed() if self.framed else self._next_bare()
                if body is None:
                    return messages, None
                messages.append(_decode_object(body))
        except FrameError as error:
            return messages, error

    def _next_framed(self):
        if len(self._buffer) < HEADER.size:
            return None
        (length,) = HEADER.unpack_from(self._buffer)
        if length == 0 or length > self.max_length:
            raise FrameError(f"frame length {length} outside 1..{self.max_length}")
        if len(self._buffer) < HEADER.size + length:
            return None
        body = bytes(self._buffer[HEADER.size:HEADER.size + length])
        del self._buffer[:HEADER.size + length]
        return body

    def _next_bare(self):
        if self._scan == 0:
            start = 0
            while start < len(self._buffer) and self._buffer[start] in b" \t\r\n":
                start += 1
            del self._buffer[:start]
            if not self._buffer:
                return None
            if self._buffer[0] != ord("{"):
                raise FrameError(f"bare message starts with byte 0x{self._buffer[0]:02x}, not '{{'")
        # UTF-8 continuation and lead bytes are all >= 0x80, so scanning the
        # bytes for ASCII braces, quotes and backslashes is safe.
        buffer = self._buffer
        for index in range(self._scan, len(buffer)):
            byte = buffer[index]
            if self._in_string:
                if self._escaped:
                    self._escaped = False
                elif byte == 0x5C:
                    self._escaped = True
                elif byte == 0x22:
                    self._in_string = False
            elif byte == 0x22:
                self._in_string = True
            elif byte == 0x7B:
                self._depth += 1
            elif byte == 0x7D:
                self._depth -= 1
                if self._depth == 0:
                    body = bytes(buffer[:index + 1])
                    del buffer[:index + 1]
                    self._scan = 0
                    return body
        self._scan = len(buffer)
        if self._scan > self.max_length:
            raise FrameError(f"bare message longer than {self.max_length} bytes")
        return None


class FramedConnection:
    """One peer: its socket, its send lock and whatever the service keeps per
    connection (subclasses add their own fields)."""

    def __init__(self, server, sock, address):
        self.server = server
        self.sock = sock
        self.address = address
        self.closed = threading.Event()
        self._send_lock = threading.Lock()

    def send(self, obj):
        return self.send_raw(encode_frame(obj))

    def send_raw(self, data):
        """Sends bytes as they are (tests of the peer's frame checks); False
        once the connection is gone."""
        with self._send_lock:
            if self.closed.is_set():
                return False
            try:
                self.sock.sendall(data)
                return True
            except OSError:
                pass
        self.close()
        return False

    def close(self):
        if self.closed.is_set():
            return
        self.closed.set()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class FramedServer(TcpService):
    """Base of a framed TCP service. Subclasses override on_connect,
    on_message and on_disconnect, and may set connection_class."""

    connection_class = FramedConnection
    service_name = "framed"

    def __init__(self, host="127.0.0.1", port=0, log=None, peer_framed=True,
                 max_length=DEFAULT_MAX_FRAME):
        self.log = log
        self.peer_framed = peer_framed
        self.max_length = max_length
        self._lock = threading.Lock()
        self._connections = set()
        owner = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                owner._serve(self.request, self.client_address)

        super().__init__(host, port, Handler)

    def shutdown(self):
        for connection in self.connections():
            connection.close()
        super().shutdown()

    def connections(self):
        """The open connections: one closed by the service itself (a drop)
        leaves the list only when its reading thread ends, which may come
        after the peer saw the close."""
        with self._lock:
            return [c for c in self._connections if not c.closed.is_set()]

    def broadcast(self, obj, only=None):
        """Sends one frame to every connection (those `only` accepts); the
        number of connections it went to."""
        return self.broadcast_raw(encode_frame(obj), only)

    def broadcast_raw(self, data, only=None):
        targets = [c for c in self.connections() if only is None or only(c)]
        for connection in targets:
            connection.send_raw(data)
        return len(targets)

    def note(self, text):
        if self.log is not None:
            self.log.note(self.service_name, text)

    # -- hooks ------------------------------------------------------------

    def on_connect(self, connection):
        pass

    def on_message(self, connection, message):
        raise NotImplementedError

    def on_disconnect(self, connection):
        pass

    # -- per connection ---------------------------------------------------

    def _serve(self, sock, address):
        connection = self.connection_class(self, sock, address)
        with self._lock:
            self._connections.add(connection)
        reader = FrameReader(self.peer_framed, self.max_length)
        peer = f"{address[0]}:{address[1]}"
        try:
            self.on_connect(connection)
            while not connection.closed.is_set():
                try:
                    chunk = sock.recv(65536)
                except OSError:
                    break
                if not chunk:
                    break
                messages, error = reader.feed(chunk)
                for message in messages:
                    try:
                        self.on_message(connection, message)
                    except Exception as fault:  # the simulator's fault: log it, keep the others
                        error = f"handling {message!r:.200} failed: {fault!r}"
                        break
                if error is not None:
                    self.note(f"dropping {peer}: {error}")
                    break
        finally:
            # Out of the list before the peer sees the close, so a peer that
            # saw it never finds the connection still counted.
            with self._lock:
                self._connections.discard(connection)
            connection.close()
            self.on_disconnect(connection)
            try:
                sock.close()
            except OSError:
                pass
