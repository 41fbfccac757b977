"""Helpers of the simulator's own tests: the package on the import path and
small blocking clients of the framed and the control ports."""

import json
import os
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

LIMIT_SECONDS = 10


def connect(port, host="127.0.0.1"):
    sock = socket.create_connection((host, port), timeout=LIMIT_SECONDS)
    return sock


def read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise EOFError("connection closed")
        data += chunk
    return data


def read_frame(sock):
    (length,) = struct.unpack(">I", read_exact(sock, 4))
    return json.loads(read_exact(sock, length).decode("utf-8"))


def read_frame_where(sock, accept):
    """The first frame accept() takes; pushes in between are skipped."""
    while True:
        frame = read_frame(sock)
        if accept(frame):
            return frame


def frame(obj):
    body = json.dumps(obj).encode("utf-8")
    return struct.pack(">I", len(body)) + body


def closed_by_peer(sock):
    """True once the peer has closed (reads until end of stream)."""
    try:
        while sock.recv(65536):
            pass
    except ConnectionResetError:
        pass
    return True


def control(port, line, host="127.0.0.1"):
    with socket.create_connection((host, port), timeout=LIMIT_SECONDS) as sock:
        sock.sendall(line.encode("utf-8") + b"\n")
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = sock.recv(4096)
            if not chunk:
                break
            answer += chunk
        return answer.decode("utf-8").strip()
