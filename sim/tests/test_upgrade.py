import base64
import io
import os
import shutil
import subprocess
import tempfile
import threading
import unittest
import urllib.error
import urllib.request
import zipfile

import support  # noqa: F401  (import path)
from vksim import upgrade
from vksim.common import RequestLog

OPENSSL = shutil.which("openssl")


@unittest.skipUnless(OPENSSL, "openssl is not installed")
class SignedPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp(prefix="vksim-keys-")
        cls.key = os.path.join(cls.keys, "package-signing.key")
        cls.pub = os.path.join(cls.keys, "package-signing.pub")
        subprocess.run([OPENSSL, "genpkey", "-algorithm", "ed25519", "-out", cls.key], check=True)
        subprocess.run([OPENSSL, "pkey", "-in", cls.key, "-pubout", "-out", cls.pub], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys)

    def start(self, key):
        self.state = upgrade.UpgradeState("vorbek", "1.0.0.1", "12", signing_key=key)
        server = upgrade.make_server("127.0.0.1", 0, RequestLog(None), self.state)
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        self.port = server.server_address[1]
        self.base = f"http://127.0.0.1:{self.port}{upgrade.PREFIX}download/"

    def get(self, kind):
        """(status, body) of download/<kind>/vorbek."""
        try:
            with urllib.request.urlopen(f"{self.base}{kind}/vorbek", timeout=10) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def verifies(self, data, signature_text):
        with tempfile.TemporaryDirectory() as work:
            data_file, sig_file = os.path.join(work, "data"), os.path.join(work, "sig")
            with open(data_file, "wb") as f:
                f.write(data)
            with open(sig_file, "wb") as f:
                f.write(base64.b64decode(signature_text, validate=True))
            result = subprocess.run([OPENSSL, "pkeyutl", "-verify", "-rawin", "-pubin", "-inkey",
                                     self.pub, "-sigfile", sig_file, "-in", data_file],
                                    capture_output=True, check=False)
            return result.returncode == 0

    def test_scenarios(self):
        self.start(self.key)
        # scenario, signature status, signature verifies, extra entry
        cases = [
            ("normal", 200, True, None),
            ("newer-setting", 200, True, None),
            ("zip-slip", 200, True, "../escaped.txt"),
            ("non-zip", 200, True, None),
            ("disallowed-entry", 200, True, "VorbekClient"),
            ("bad-signature", 200, False, None),
            ("no-signature", 404, None, None),
        ]
        for scenario, sig_status, valid, extra in cases:
            with self.subTest(scenario):
                self.state.update({"scenario": scenario})
                status, package = self.get("setting")
                self.assertEqual(status, 200)
                self.assertEqual(self.get("setting"), (200, package), "same bytes every time")
                status, signature = self.get("settingsig")
                self.assertEqual(status, sig_status)
                if valid is not None:
                    self.assertEqual(len(base64.b64decode(signature)), 64)
                    self.assertEqual(self.verifies(package, signature), valid)
                if extra is not None:
                    self.assertIn(extra, zipfile.ZipFile(io.BytesIO(package)).namelist())

    def get_raw(self, path):
        """(status, headers, body) without following redirects; a body cut
        short gives the bytes that came."""
        import http.client
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        self.addCleanup(connection.close)
        connection.request("GET", upgrade.PREFIX + path)
        answer = connection.getresponse()
        try:
            body = answer.read()
        except http.client.IncompleteRead as error:
            body = error.partial
        return answer.status, dict(answer.getheaders()), body

    def test_program_scenarios(self):
        self.start(self.key)
        # scenario, package status, package verifies, signature status, extra entry
        cases = [
            ("normal", 200, True, 200, None),
            ("forced-upgrade", 200, True, 200, None),
            ("tampered-program", 200, False, 200, None),
            ("bad-signature", 200, False, 200, None),
            ("no-signature", 200, None, 404, None),
            ("no-program", 404, None, 200, None),
            ("program-dotdot", 200, True, 200, "../escaped.txt"),
            ("program-absolute", 200, True, 200, "/tmp/vorbek_sim_absolute.txt"),
        ]
        for scenario, status, valid, sig_status, extra in cases:
            with self.subTest(scenario):
                self.state.update({"scenario": scenario})
                got_status, package = self.get("program")
                self.assertEqual(got_status, status)
                self.assertEqual(self.get("program"), (status, package), "same bytes every time")
                got_sig_status, signature = self.get("programsig")
                self.assertEqual(got_sig_status, sig_status)
                if valid is not None:
                    self.assertEqual(self.verifies(package, signature), valid)
                if status == 200:
                    names = zipfile.ZipFile(io.BytesIO(package)).namelist()
                    self.assertIn("resources/readme.txt", names)
                    if extra is not None:
                        self.assertIn(extra, names)
        self.state.update({"scenario": "forced-upgrade"})
        version = zipfile.ZipFile(io.BytesIO(self.get("program")[1])).read("version.txt")
        self.assertEqual(version, b"99.0.0.0\n", "the version getupgradeinfo offers")

    def test_huge_claim_scenario(self):
        self.start(self.key)
        for claim in (upgrade.DEFAULT_CLAIMED_SIZE, 0x7FFFFFE6, 0x7FFFFFFE):
            with self.subTest(claim=hex(claim)):
                if claim != upgrade.DEFAULT_CLAIMED_SIZE:
                    self.state.update({"claimedSize": claim})
                self.state.update({"scenario": "program-huge-claim"})
                status, package = self.get("program")
                self.assertEqual(status, 200)
                self.assertLess(len(package), 4096, "the claim is not backed by data")
                archive = zipfile.ZipFile(io.BytesIO(package))
                self.assertEqual(archive.getinfo(upgrade.CLAIMING_ENTRY).file_size, claim)
                self.assertEqual(archive.getinfo("version.txt").file_size, len(b"1.0.0.1\n"))
                self.assertTrue(self.verifies(package, self.get("programsig")[1].decode()))
        with self.assertRaises(ValueError):
            self.state.update({"claimedSize": 1 << 32})

    def test_program_transfer_scenarios(self):
        self.start(self.key)
        self.state.update({"scenario": "truncated-program"})
        status, headers, body = self.get_raw("download/program/vorbek")
        self.assertEqual(status, 200)
        self.assertLess(len(body), int(headers["Content-Length"]))

        self.state.update({"scenario": "redirect-loop"})
        status, headers, _ = self.get_raw("download/program/vorbek")
        self.assertEqual((status, headers["Location"]), (302, upgrade.PREFIX + "download/program/vorbek"))

        self.state.update({"scenario": "redirect-offsite"})
        status, headers, _ = self.get_raw("download/program/vorbek")
        self.assertEqual(status, 302)
        self.assertTrue(headers["Location"].startswith("http://127.0.0.2:"))

        self.state.update({"scenario": "program-redirect"})
        path = "download/program/vorbek"
        for hop in range(1, upgrade.REDIRECT_HOPS + 1):
            status, headers, _ = self.get_raw(path)
            self.assertEqual((status, headers["Location"]), (302, f"vorbek?hop={hop}"))
            path = "download/program/" + headers["Location"]
        status, _, body = self.get_raw(path)
        self.assertEqual(status, 200)
        self.assertIn("version.txt", zipfile.ZipFile(io.BytesIO(body)).namelist())

    def test_packages_are_the_same_on_every_run(self):
        snapshot = upgrade.UpgradeState("vorbek", "1.0.0.1", "12").snapshot()
        self.assertEqual(upgrade.setting_package(snapshot), upgrade.setting_package(snapshot))

    def test_missing_key_is_a_server_error_not_a_signature(self):
        self.start(os.path.join(self.keys, "absent.key"))
        self.assertEqual(self.get("setting")[0], 200)
        self.assertEqual(self.get("settingsig")[0], 500)


if __name__ == "__main__":
    unittest.main()
