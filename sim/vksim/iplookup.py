"""Public-IP lookup service: GET /futures-trade/api/getip answers a short
text holding one dotted IPv4 address."""

from .common import LoggedHandler, make_http_server

LOOKUP_PATH = "/futures-trade/api/getip"


class IpLookupHandler(LoggedHandler):
    service_name = "iplookup"

    def handle_request(self, method, path, body):
        if method == "GET" and path.split("?", 1)[0] == LOOKUP_PATH:
            self.send_text(200, f"your ip: {self.server.public_ip}\n")
        else:
            self.send_text(404, "not found")


def make_server(host, port, request_log, public_ip="203.0.113.7"):
    server = make_http_server(host, port, IpLookupHandler, request_log)
    server.public_ip = public_ip
    return server
