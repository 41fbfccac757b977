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
        self.base = f"http://127.0.0.1:{server.server_address[1]}{upgrade.PREFIX}download/"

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

    def test_packages_are_the_same_on_every_run(self):
        snapshot = upgrade.UpgradeState("vorbek", "1.0.0.1", "12").snapshot()
        self.assertEqual(upgrade.setting_package(snapshot), upgrade.setting_package(snapshot))

    def test_missing_key_is_a_server_error_not_a_signature(self):
        self.start(os.path.join(self.keys, "absent.key"))
        self.assertEqual(self.get("setting")[0], 200)
        self.assertEqual(self.get("settingsig")[0], 500)


if __name__ == "__main__":
    unittest.main()
