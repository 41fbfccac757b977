import unittest

import support
from vksim.control import CommandError, CommandRegistry, ControlServer, parse_int


class CommandRegistryTest(unittest.TestCase):
    def setUp(self):
        self.registry = CommandRegistry()
        self.calls = []
        self.registry.register("add", "A B", "add two numbers",
                               lambda a: parse_int(a[0]) + parse_int(a[1]))
        self.registry.register("ids", "ID...", "list ids", lambda a: " ".join(a))
        self.registry.register("opt", "[N]", "", lambda a: self.calls.append(a))
        self.registry.register("fail", "", "", self._fail)

    @staticmethod
    def _fail(_args):
        raise CommandError("refused")

    def test_answers(self):
        cases = [
            ("add 2 3", "OK 5"),
            ("add 2", "ERR usage: add A B"),
            ("add 2 3 4", "ERR usage: add A B"),
            ("add x 3", "ERR number expected, got 'x'"),
            ("ids", "OK"),
            ("ids a b", "OK a b"),
            ("opt", "OK"),
            ("opt 1", "OK"),
            ("opt 1 2", "ERR usage: opt [N]"),
            ("fail", "ERR refused"),
            ("", "ERR empty command"),
            ("nope", "ERR unknown command: nope (try help)"),
        ]
        for line, answer in cases:
            with self.subTest(line):
                self.assertEqual(self.registry.execute(line), answer)

    def test_help_lists_every_command_on_one_line(self):
        answer = self.registry.execute("help")
        self.assertTrue(answer.startswith("OK "))
        self.assertNotIn("\n", answer)
        for usage in ("add A B - add two numbers", "ids ID...", "opt [N]", "help"):
            self.assertIn(usage, answer)

    def test_a_handler_fault_is_an_error_answer(self):
        self.registry.register("crash", "", "", lambda a: 1 / 0)
        self.assertTrue(self.registry.execute("crash").startswith("ERR internal error"))

    def test_duplicate_names_are_refused(self):
        with self.assertRaises(ValueError):
            self.registry.register("add", "", "", lambda a: None)


class ControlServerTest(unittest.TestCase):
    def test_serves_lines_and_survives_bad_bytes(self):
        registry = CommandRegistry()
        registry.register("ping", "", "", lambda a: "pong")
        server = ControlServer(registry).start()
        self.addCleanup(server.shutdown)
        with support.connect(server.port) as sock:
            sock.sendall(b"\xff\xfe\nping\nping\n")
            answers = b""
            while answers.count(b"\n") < 3:
                answers += sock.recv(4096)
        self.assertEqual(answers.decode().splitlines(),
                         ["ERR command is not UTF-8", "OK pong", "OK pong"])
        self.assertEqual(support.control(server.port, "ping"), "OK pong")


if __name__ == "__main__":
    unittest.main()
