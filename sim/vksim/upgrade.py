"""Upgrade service on the path prefix /deduroradize/:

  GET getupgradeinfo/<segment>     JSON with the current program and
                                   default-configuration versions
  GET download/setting/<segment>   zip archive of default configuration files
  GET download/settingsig/<segment>
                                   base64 of the detached Ed25519 signature
                                   over the exact bytes download/setting serves

Scenario switches make it misbehave the ways tests need. They are chosen with
--scenario at start, or at run time with POST /control/scenario and a JSON body
such as {"scenario": "forced-upgrade", "settingVersion": "13"}; GET
/control/scenario shows the current state.
"""

import base64
import hashlib
import io
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import zipfile

from .common import LoggedHandler, make_http_server

PREFIX = "/deduroradize/"
INFO_PATH = PREFIX + "getupgradeinfo/"
SETTING_PATH = PREFIX + "download/setting/"
SIGNATURE_PATH = PREFIX + "download/settingsig/"
# Fixed entry time: the same state gives the same package bytes, and so the
# same signature, on every run.
ENTRY_TIME = (2024, 1, 1, 0, 0, 0)
CONTROL_PATH = "/control/scenario"

SCENARIOS = {
    "normal": "current versions, nothing to upgrade beyond what the options say",
    "forced-upgrade": "a newer program version that may not be declined",
    "optional-upgrade": "a newer program version that may be declined",
    "newer-setting": "setting version one above the configured one",
    "other-segment": "both parts of the answer name another segment",
    "service-error": "code 1 with a message and no data",
    "broken-json": "status 200 with text that is not JSON",
    "not-object": "status 200 with a JSON array",
    "empty-body": "status 200 with an empty body",
    "non-zip": "the configuration package is not a zip archive",
    "zip-slip": "the package also holds entries reaching outside the target",
    "status-500": "every upgrade request answers status 500",
    "slow": "every upgrade request answers after delaySeconds",
    "no-signature": "the package has no signature (status 404)",
    "bad-signature": "the signature is valid but made over other bytes",
    "disallowed-entry": "the package also holds a file the client does not take (VorbekClient)",
}


class UpgradeState:
    """Scenario and versions, shared by the request threads."""

    def __init__(self, segment, program_version, setting_version, scenario="normal",
                 delay_seconds=3.0, signing_key=None):
        self.lock = threading.Lock()
        self.signer = PackageSigner(signing_key)
        self._packages = {}
        self.segment = segment
        self.program_version = program_version
        self.setting_version = setting_version
        self.scenario = scenario
        self.delay_seconds = delay_seconds

    def snapshot(self):
        with self.lock:
            return {
                "scenario": self.scenario,
                "segment": self.segment,
                "programVersion": self.program_version,
                "settingVersion": self.setting_version,
                "delaySeconds": self.delay_seconds,
            }

    def update(self, changes):
        if "scenario" in changes and changes["scenario"] not in SCENARIOS:
            raise ValueError(f"unknown scenario {changes['scenario']!r}")
        with self.lock:
            self.scenario = changes.get("scenario", self.scenario)
            self.segment = str(changes.get("segment", self.segment))
            self.program_version = str(changes.get("programVersion", self.program_version))
            self.setting_version = str(changes.get("settingVersion", self.setting_version))
            self.delay_seconds = float(changes.get("delaySeconds", self.delay_seconds))

    def package(self):
        """The bytes download/setting serves in the current state, built once
        per state so the package and its signature always match."""
        s = self.snapshot()
        key = (s["scenario"], s["settingVersion"])
        with self.lock:
            cached = self._packages.get(key)
        if cached is None:
            cached = setting_package(s)
            with self.lock:
                self._packages[key] = cached
        return cached


class PackageSigner:
    """Signs packages with the openssl command and an Ed25519 private key
    (PKCS#8 PEM); signatures are cached by the bytes they cover."""

    def __init__(self, key_path):
        self.key_path = key_path
        self._lock = threading.Lock()
        self._signatures = {}

    def sign(self, data):
        """The 64-byte signature; RuntimeError when there is no key or
        openssl failed."""
        digest = hashlib.sha256(data).digest()
        with self._lock:
            cached = self._signatures.get(digest)
        if cached is not None:
            return cached
        openssl = shutil.which("openssl")
        if not openssl:
            raise RuntimeError("openssl is not installed")
        if not self.key_path or not os.path.isfile(self.key_path):
            raise RuntimeError(f"no signing key at {self.key_path} (scripts/setup makes one)")
        with tempfile.NamedTemporaryFile(prefix="vksim-package-") as package:
            package.write(data)
            package.flush()
            result = subprocess.run([openssl, "pkeyutl", "-sign", "-rawin", "-inkey",
                                     self.key_path, "-in", package.name],
                                    capture_output=True, check=False)
        if result.returncode != 0 or len(result.stdout) != 64:
            raise RuntimeError("openssl could not sign: "
                               + result.stderr.decode("utf-8", "replace").strip())
        with self._lock:
            self._signatures[digest] = result.stdout
        return result.stdout


def upgrade_info(state):
    """The JSON answer of getupgradeinfo for the current scenario."""
    s = state.snapshot()
    scenario = s["scenario"]
    if scenario == "service-error":
        return {"code": 1, "message": "segment is not configured"}
    segment = s["segment"] if scenario != "other-segment" else s["segment"] + "-other"
    program = {"segment": segment, "version": s["programVersion"],
               "memo": "常规维护版本", "forceUpgrade": "0"}
    setting_version = s["settingVersion"]
    if scenario == "forced-upgrade":
        program.update(version="99.0.0.0", memo="<b>重要更新</b><br/>修复交易问题",
                       forceUpgrade="1")
    elif scenario == "optional-upgrade":
        program.update(version="99.0.0.0", memo="界面改进", forceUpgrade="0")
    elif scenario == "newer-setting":
        setting_version = str(int(setting_version) + 1)
    return {
        "code": 0,
        "message": "success",
        "data": {
            "program": program,
            "setting": {"segment": segment, "version": setting_version},
        },
    }


def broker_config_text(setting_version):
    """A BrokerConfig.ini as the package ships it: the version on the first
    line, then the broker list."""
    brokers = [
        "9001;9999;模拟期货一;VKTSIM;mn;127.0.0.1:41205;simulator_app;0000000000000000;simulator",
        "9002;8888;模拟期货二;VKTSIM;mn;127.0.0.1:41205,127.0.0.1:41206;simulator_app;0000000000000000;simulator",
        "9003;7777;模拟外盘;VKTOUT;mn;127.0.0.1:41205;simulator_app;0000000000000000;simulator",
    ]
    return (f"{setting_version}\n[Broker]\nBrokerListStr=\"{'|'.join(brokers)}\"\n")


def setting_package(snapshot):
    """The configuration package of a state snapshot: the broker list only (the
    client takes nothing but its configuration files); the zip-slip scenario
    adds entries that point outside, the disallowed-entry one a program
    file."""
    scenario = snapshot["scenario"]
    if scenario == "non-zip":
        return b"<html>maintenance</html>"
    version = snapshot["settingVersion"]
    if scenario == "newer-setting":
        version = str(int(version) + 1)
    entries = [("BrokerConfig.ini", broker_config_text(version))]
    if scenario == "zip-slip":
        entries += [("../escaped.txt", "outside the target\n"),
                    ("skins/../../escaped2.txt", "outside the target\n"),
                    ("/tmp/vorbek_sim_absolute.txt", "absolute path\n")]
    elif scenario == "disallowed-entry":
        entries.append(("VorbekClient", "#!/bin/sh\necho replaced\n"))
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in entries:
            info = zipfile.ZipInfo(name, ENTRY_TIME)
            info.external_attr = 0o100644 << 16
            archive.writestr(info, text, zipfile.ZIP_DEFLATED)
    return buffer.getvalue()


def package_signature(state):
    """The base64 text download/settingsig serves, or None when the scenario
    has no signature."""
    scenario = state.snapshot()["scenario"]
    if scenario == "no-signature":
        return None
    data = state.package()
    if scenario == "bad-signature":
        data += b"\0"  # a real signature, of bytes that are not the package
    return base64.b64encode(state.signer.sign(data)).decode("ascii")


class UpgradeHandler(LoggedHandler):
    service_name = "upgrade"

    def handle_request(self, method, path, body):
        path = path.split("?", 1)[0]
        state = self.server.state
        if path == CONTROL_PATH:
            self._control(method, body)
            return
        if method != "GET" or not path.startswith((INFO_PATH, SETTING_PATH, SIGNATURE_PATH)):
            self.send_text(404, "not found")
            return

        scenario = state.snapshot()["scenario"]
        if scenario == "slow":
            time.sleep(state.snapshot()["delaySeconds"])
        if scenario == "status-500":
            self.send_text(500, "internal error")
            return

        if path.startswith(INFO_PATH):
            if scenario == "broken-json":
                self.send_bytes(200, b'{"code":0,"data":{"program":', "application/json")
            elif scenario == "not-object":
                self.send_json(200, [1, 2, 3])
            elif scenario == "empty-body":
                self.send_bytes(200, b"", "application/json")
            else:
                self.send_json(200, upgrade_info(state))
        elif path.startswith(SETTING_PATH):
            content_type = "text/html" if scenario == "non-zip" else "application/zip"
            self.send_bytes(200, state.package(), content_type)
        else:
            self._signature()

    def _signature(self):
        try:
            signature = package_signature(self.server.state)
        except RuntimeError as error:
            self.server.request_log.note(self.service_name, f"cannot sign the package: {error}")
            self.send_text(500, "signing failed")
            return
        if signature is None:
            self.send_text(404, "not found")
        else:
            self.send_text(200, signature)

    def _control(self, method, body):
        state = self.server.state
        if method == "POST":
            try:
                state.update(json.loads(body.decode("utf-8") or "{}"))
            except (ValueError, TypeError, AttributeError) as error:
                self.send_json(400, {"error": str(error), "scenarios": sorted(SCENARIOS)})
                return
        elif method != "GET":
            self.send_text(405, "method not allowed")
            return
        self.send_json(200, state.snapshot())


def make_server(host, port, request_log, state):
    server = make_http_server(host, port, UpgradeHandler, request_log)
    server.state = state
    return server
