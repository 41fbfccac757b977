"""Line-based control ports: one command per line, one answer line back,
"OK ..." or "ERR ...".

A service builds a CommandRegistry, registers its commands (name, argument
help, handler) and serves it with ControlServer. "help" is always there and
lists every command on one line. A handler gets the command's words after the
name and returns the text after "OK" (or None); it raises CommandError to
answer "ERR <text>".
"""

import socketserver

from .common import TcpService

MAX_LINE = 64 * 1024


class CommandError(Exception):
    """Answered as "ERR <message>"."""


class _Command:
    def __init__(self, name, args, help_text, handler):
        self.name = name
        self.args = args
        self.help = help_text
        self.handler = handler
        words = args.split()
        # "[X]" is optional, "X..." takes any number (none included).
        self.min_args = sum(1 for w in words if not w.startswith("[") and not w.endswith("..."))
        self.max_args = None if any(w.endswith("...") for w in words) else len(words)

    def usage(self):
        return f"{self.name} {self.args}".strip()


class CommandRegistry:
    def __init__(self, log=None, service_name="control"):
        self._commands = {}
        self.log = log
        self.service_name = service_name
        self.register("help", "", "list the commands", self._help)

    def register(self, name, args, help_text, handler):
        """args is the argument help ("ID...", "on|off", "COUNT UNIT",
        "[N]"); it also sets how many words the command takes."""
        if not name or any(ch.isspace() for ch in name):
            raise ValueError(f"bad command name {name!r}")
        if name in self._commands:
            raise ValueError(f"command {name!r} registered twice")
        self._commands[name] = _Command(name, args, help_text, handler)

    def names(self):
        return sorted(self._commands)

    def execute(self, line):
        words = line.split()
        if not words:
            return "ERR empty command"
        command = self._commands.get(words[0])
        if command is None:
            return f"ERR unknown command: {words[0]} (try help)"
        args = words[1:]
        if len(args) < command.min_args or (command.max_args is not None
                                            and len(args) > command.max_args):
            return f"ERR usage: {command.usage()}"
        try:
            text = command.handler(args)
        except CommandError as error:
            return f"ERR {error}"
        except Exception as error:  # a fault of the simulator, not of the caller
            if self.log is not None:
                self.log.note(self.service_name, f"command {line!r} failed: {error!r}")
            return f"ERR internal error: {error}"
        text = "" if text is None else str(text)
        # One line per answer, whatever the handler made.
        text = " ".join(text.splitlines())
        return f"OK {text}" if text else "OK"

    def _help(self, _args):
        return "; ".join(f"{c.usage()} - {c.help}" if c.help else c.usage()
                         for c in (self._commands[n] for n in self.names()))


def parse_int(text, low=None, high=None, what="number"):
    """An integer argument, or CommandError."""
    try:
        value = int(text)
    except ValueError:
        raise CommandError(f"{what} expected, got {text!r}") from None
    if low is not None and value < low:
        raise CommandError(f"{what} {value} below {low}")
    if high is not None and value > high:
        raise CommandError(f"{what} {value} above {high}")
    return value


def parse_switch(text):
    """on|off as a bool, or CommandError."""
    if text not in ("on", "off"):
        raise CommandError(f"on or off expected, got {text!r}")
    return text == "on"


class ControlServer(TcpService):
    """Serves a CommandRegistry on a TCP port, any number of commands per
    connection."""

    def __init__(self, registry, host="127.0.0.1", port=0):
        self.registry = registry
        owner = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                while True:
                    try:
                        raw = self.rfile.readline(MAX_LINE + 1)
                    except OSError:
                        return
                    if not raw:
                        return
                    if len(raw) > MAX_LINE and not raw.endswith(b"\n"):
                        self._answer(f"ERR line longer than {MAX_LINE} bytes")
                        return
                    try:
                        line = raw.decode("utf-8")
                    except UnicodeDecodeError:
                        answer = "ERR command is not UTF-8"
                    else:
                        answer = owner.registry.execute(line.strip())
                    if not self._answer(answer):
                        return

            def _answer(self, text):
                try:
                    self.wfile.write((text + "\n").encode("utf-8"))
                    self.wfile.flush()
                    return True
                except OSError:
                    return False

        super().__init__(host, port, Handler)
