"""Local stand-ins for the services the Vorbek client talks to.

One module per service; each exposes a ``make_server(host, port, ...)`` that
returns a ready ``ThreadingHTTPServer`` (or socket server) whose
``serve_forever`` the entry script runs on a thread of its own.
"""
