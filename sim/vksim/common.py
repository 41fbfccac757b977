"""Pieces shared by every simulated service: the request log, a request
handler base that records each request before the service answers it, the
threaded TCP listener of the line and framed services, and the packing of
the payloads that inflate far beyond their size."""

import base64
import json
import socketserver
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def repeated_gzip(head, block, count, tail):
    """One gzip member of head, count times block, then tail, packed in
    milliseconds whatever it inflates to. After a full flush the compressor
    forgets its history, so every block packs to the same bytes: one block
    is packed and repeated, and only the CRC goes over the whole."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
    packed_head = packer.compress(head) + packer.flush(zlib.Z_FULL_FLUSH)
    packed_block = packer.compress(block) + packer.flush(zlib.Z_FULL_FLUSH)
    packed_tail = packer.compress(tail) + packer.flush()
    crc = zlib.crc32(head)
    for _ in range(count):
        crc = zlib.crc32(block, crc)
    crc = zlib.crc32(tail, crc)
    size = len(head) + count * len(block) + len(tail)
    # RFC 1952: deflate, no name or time, unknown system.
    return (b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff" + packed_head + packed_block * count
            + packed_tail + struct.pack("<II", crc, size & 0xFFFFFFFF))


class RequestLog:
    """Writes one line per received request to stdout and, when a path is
    given, one JSON object per line to that file so tests can check exactly
    what the client sent."""

    def __init__(self, path=None):
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def record(self, service, method, path, headers, body):
        entry = {
            "time": time.time(),
            "service": service,
            "method": method,
            "path": path,
            "headers": dict(headers),
        }
        try:
            entry["body"] = body.decode("utf-8")
        except UnicodeDecodeError:
            entry["bodyBase64"] = base64.b64encode(body).decode("ascii")
        with self._lock:
            print(f"[{service}] {method} {path} ({len(body)} bytes)", flush=True)
            if self._file:
                self._file.write(json.dumps(entry, ensure_ascii=False) + "\n")
                self._file.flush()

    def note(self, service, text):
        """A line about the service's own doing (a dropped peer), stdout only."""
        with self._lock:
            print(f"[{service}] {text}", flush=True)

    def close(self):
        if self._file:
            self._file.close()


class LoggedHandler(BaseHTTPRequestHandler):
    """Base of the services' handlers: reads the body, logs the request and
    dispatches to ``handle_request(method, path, body)`` of the subclass."""

    service_name = "http"
    protocol_version = "HTTP/1.1"
    # A reply goes out as two writes, its headers and its body; with Nagle's
    # rule the body would wait for the client's delayed acknowledgement of
    # the headers, 40 ms a request. HTTP servers switch it off (nginx's
    # tcp_nodelay), and so does this one.
    disable_nagle_algorithm = True

    def _dispatch(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.server.request_log.record(self.service_name, self.command, self.path,
                                       self.headers.items(), body)
        self.handle_request(self.command, self.path, body)

    do_GET = _dispatch
    do_POST = _dispatch
    do_PUT = _dispatch
    do_DELETE = _dispatch

    def handle_request(self, method, path, body):
        raise NotImplementedError

    def send_bytes(self, status, payload, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def send_json(self, status, obj):
        self.send_bytes(status, json.dumps(obj, ensure_ascii=False).encode("utf-8"),
                        "application/json;charset=UTF-8")

    def send_text(self, status, text):
        self.send_bytes(status, text.encode("utf-8"), "text/plain;charset=UTF-8")

    def log_message(self, fmt, *args):
        # The request log already prints every request; keep stderr quiet.
        pass


class QuietHTTPServer(ThreadingHTTPServer):
    """A client that gives up early (a time-out test) is expected here; only
    real faults reach stderr."""

    daemon_threads = True

    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


def make_http_server(host, port, handler_class, request_log):
    server = QuietHTTPServer((host, port), handler_class)
    server.request_log = request_log
    return server


class _ThreadingTcpServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


class TcpService:
    """A threaded TCP listener run on a thread of its own: start() serves,
    shutdown() stops and closes it."""

    def __init__(self, host, port, handler_class):
        self._server = _ThreadingTcpServer((host, port), handler_class)

    @property
    def host(self):
        return self._server.server_address[0]

    @property
    def port(self):
        return self._server.server_address[1]

    def start(self):
        threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()
        return self

    def shutdown(self):
        self._server.shutdown()
        self._server.server_close()
