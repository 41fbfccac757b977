"""Account analysis-report service:
GET /index.php?ctl=peizi&act=apitoken&account=<id> answers
{"status": 1, "pcurl": <report page>} for the accounts of
reference_data.REPORT_ACCOUNTS and {"status": 0} for any other; the report
page itself is GET /report/<id>.

Plain HTTP by default; make_server(..., https=True) wraps the socket in TLS
with a self-signed certificate made at start by the openssl command (the
client must then be told to trust it).
"""

import html
import os
import shutil
import ssl
import subprocess
import tempfile
from urllib.parse import parse_qs, quote, unquote, urlsplit

from . import reference_data as ref
from .common import LoggedHandler, make_http_server


class ReportHandler(LoggedHandler):
    service_name = "report"

    def handle_request(self, method, path, body):
        parts = urlsplit(path)
        if method == "GET" and parts.path == "/index.php":
            query = parse_qs(parts.query, keep_blank_values=True)
            if query.get("ctl") != ["peizi"] or query.get("act") != ["apitoken"] \
                    or len(query.get("account", [])) != 1:
                self.send_json(200, {"status": 0, "message": "参数错误"})
                return
            account = query["account"][0]
            if account not in ref.REPORT_ACCOUNTS:
                self.send_json(200, {"status": 0, "message": "无此账户的分析报告"})
                return
            self.send_json(200, {"status": 1, "pcurl": f"{self.server.base_url}/report/"
                                                      f"{quote(account, safe='')}"})
        elif method == "GET" and parts.path.startswith("/report/"):
            account = unquote(parts.path[len("/report/"):])
            page = f"<html><body><h1>{html.escape(account)} 账户分析报告</h1></body></html>"
            self.send_bytes(200, page.encode("utf-8"), "text/html;charset=UTF-8")
        else:
            self.send_text(404, "not found")


def _self_signed(directory):
    """(certificate, key) files for 127.0.0.1, or None without openssl."""
    openssl = shutil.which("openssl")
    if not openssl:
        return None
    cert, key = os.path.join(directory, "report.crt"), os.path.join(directory, "report.key")
    result = subprocess.run(
        [openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", key, "-out", cert],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return (cert, key) if result.returncode == 0 else None


def make_server(host, port, request_log, https=False):
    """The report service on host:port; the caller runs serve_forever.
    Raises RuntimeError when https is asked for and no certificate could be
    made."""
    server = make_http_server(host, port, ReportHandler, request_log)
    scheme = "http"
    if https:
        server.cert_dir = tempfile.mkdtemp(prefix="vksim-report-")
        files = _self_signed(server.cert_dir)
        if files is None:
            server.server_close()
            raise RuntimeError("openssl could not make a certificate")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*files)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    server.base_url = f"{scheme}://{host}:{server.server_address[1]}"
    return server
