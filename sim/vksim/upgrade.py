"""Upgrade service on the path prefix /deduroradize/:

  GET getupgradeinfo/<segment>     JSON with the current program and
                                   default-configuration versions
  GET download/setting/<segment>   zip archive of default configuration files
  GET download/settingsig/<segment>
                                   base64 of the detached Ed25519 signature
                                   over the exact bytes download/setting serves
  GET download/program/<segment>   zip archive of the program files (a few
                                   stand-ins for the client's files)
  GET download/programsig/<segment>
                                   base64 of the detached Ed25519 signature
                                   over the exact bytes download/program serves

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
import struct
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
PROGRAM_PATH = PREFIX + "download/program/"
PROGRAM_SIGNATURE_PATH = PREFIX + "download/programsig/"
# Redirects the redirect scenario sends before the program package.
REDIRECT_HOPS = 3
# Fixed entry time: the same state gives the same package bytes, and so the
# same signature, on every run.
ENTRY_TIME = (2024, 1, 1, 0, 0, 0)
# What the huge-claim scenario's entry claims unless the control sets
# claimedSize: just below the largest byte array a 32-bit size allows.
DEFAULT_CLAIMED_SIZE = 0x7FFFFFF0
# The program entry whose claimed size the huge-claim scenario changes.
CLAIMING_ENTRY = "VorbekClient"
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
    "no-signature": "the packages have no signature (status 404)",
    "bad-signature": "the signatures are valid but made over other bytes",
    "disallowed-entry": "the package also holds a file the client does not take (VorbekClient)",
    "tampered-program": "the program package differs by one byte from the signed one",
    "no-program": "the program package is missing (status 404); its signature is served",
    "truncated-program": "the program package ends halfway through its announced length",
    "program-dotdot": "the program package also holds an entry \"../escaped.txt\" (signed)",
    "program-absolute": "the program package also holds an absolute entry (signed)",
    "program-huge-claim": f"the program package's {CLAIMING_ENTRY} claims claimedSize bytes "
                          "(default just below 2 GiB) over its few real ones (signed)",
    "program-redirect": f"the program package is reached after {REDIRECT_HOPS} relative redirects",
    "redirect-loop": "the program package redirects to itself forever",
    "redirect-offsite": "the program package redirects to another host",
}


class UpgradeState:
    """Scenario and versions, shared by the request threads."""

    def __init__(self, segment, program_version, setting_version, scenario="normal",
                 delay_seconds=3.0, signing_key=None, claimed_size=DEFAULT_CLAIMED_SIZE):
        self.lock = threading.Lock()
        self.signer = PackageSigner(signing_key)
        self._packages = {}
        self._programs = {}
        self.segment = segment
        self.program_version = program_version
        self.setting_version = setting_version
        self.scenario = scenario
        self.delay_seconds = delay_seconds
        self.claimed_size = claimed_size

    def snapshot(self):
        with self.lock:
            return {
                "scenario": self.scenario,
                "segment": self.segment,
                "programVersion": self.program_version,
                "settingVersion": self.setting_version,
                "delaySeconds": self.delay_seconds,
                "claimedSize": self.claimed_size,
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
            claimed = int(changes.get("claimedSize", self.claimed_size))
            if not 0 <= claimed <= 0xFFFFFFFE:
                raise ValueError(f"claimedSize {claimed} does not fit a zip entry")
            self.claimed_size = claimed

    def package(self):
        """The bytes download/setting serves in the current state, built once
        per state so the package and its signature always match."""
        return self._built(self._packages, "settingVersion", setting_package)

    def program_package(self):
        """The bytes of the signed program package in the current state (the
        tampered scenario serves them altered, see program_body)."""
        return self._built(self._programs, "programVersion", program_package)

    def _built(self, cache, version_field, build):
        s = self.snapshot()
        key = (s["scenario"], s[version_field], s["claimedSize"])
        with self.lock:
            cached = cache.get(key)
        if cached is None:
            cached = build(s)
            with self.lock:
                cache[key] = cached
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
        "9004;6666;模拟期货三;CYD;mn;127.0.0.1:41205;simulator_app;0000000000000000;simulator",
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


def program_version(snapshot):
    """The version the program package carries: the one getupgradeinfo offers."""
    if snapshot["scenario"] in ("forced-upgrade", "optional-upgrade"):
        return "99.0.0.0"
    return snapshot["programVersion"]


def program_entries(snapshot):
    """(name, text, unix mode) of the program package; a name ending in "/"
    is a folder."""
    version = program_version(snapshot)
    entries = [
        ("VorbekClient", f"#!/bin/sh\necho 'VorbekClient {version} (simulated)'\n", 0o755),
        ("version.txt", f"{version}\n", 0o644),
        ("resources/", "", 0o755),
        ("resources/readme.txt", f"程序包 {version}\n", 0o644),
    ]
    scenario = snapshot["scenario"]
    if scenario == "program-dotdot":
        entries.append(("../escaped.txt", "outside the installation\n", 0o644))
    elif scenario == "program-absolute":
        entries.append(("/tmp/vorbek_sim_absolute.txt", "absolute path\n", 0o644))
    return entries


def claim_size(package, name, size):
    """The package with the uncompressed size that the local and the central
    header of the entry `name` record set to `size`; the data stays as it is."""
    data = bytearray(package)
    encoded = name.encode("utf-8")
    # (signature, offset of the name, offset of the uncompressed size)
    headers = ((b"PK\x03\x04", 30, 22), (b"PK\x01\x02", 46, 24))
    for signature, name_at, size_at in headers:
        at = data.find(signature)
        while at >= 0:
            if data[at + name_at:at + name_at + len(encoded)] == encoded:
                struct.pack_into("<I", data, at + size_at, size)
            at = data.find(signature, at + 4)
    return bytes(data)


def program_package(snapshot):
    """The program package of a state snapshot, byte for byte the same for the
    same state."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text, mode in program_entries(snapshot):
            info = zipfile.ZipInfo(name, ENTRY_TIME)
            if name.endswith("/"):
                info.external_attr = (0o040000 | mode) << 16 | 0x10
                archive.writestr(info, b"", zipfile.ZIP_STORED)
            else:
                info.external_attr = (0o100000 | mode) << 16
                archive.writestr(info, text, zipfile.ZIP_DEFLATED)
    if snapshot["scenario"] == "program-huge-claim":
        return claim_size(buffer.getvalue(), CLAIMING_ENTRY, snapshot["claimedSize"])
    return buffer.getvalue()


def program_body(state):
    """The bytes download/program serves: the signed package, or in the
    tampered scenario the same with one byte of the last entry's data changed."""
    data = state.program_package()
    if state.snapshot()["scenario"] != "tampered-program":
        return data
    changed = bytearray(data)
    middle = len(changed) // 3
    changed[middle] ^= 0x01
    return bytes(changed)


def package_signature(state, program=False):
    """The base64 text download/settingsig (or download/programsig) serves, or
    None when the scenario has no signature."""
    scenario = state.snapshot()["scenario"]
    if scenario == "no-signature":
        return None
    data = state.program_package() if program else state.package()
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
        if method != "GET" or not path.startswith((INFO_PATH, SETTING_PATH, SIGNATURE_PATH,
                                                   PROGRAM_PATH, PROGRAM_SIGNATURE_PATH)):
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
        elif path.startswith(PROGRAM_PATH):
            self._program(scenario)
        else:
            self._signature(program=path.startswith(PROGRAM_SIGNATURE_PATH))

    def _redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _program(self, scenario):
        state = self.server.state
        query = self.path.split("?", 1)[1] if "?" in self.path else ""
        segment = self.path.split("?", 1)[0][len(PROGRAM_PATH):]
        if scenario == "no-program":
            self.send_text(404, "not found")
        elif scenario == "redirect-loop":
            self._redirect(self.path)
        elif scenario == "redirect-offsite":
            host = "127.0.0.2" if self.server.server_address[0] != "127.0.0.2" else "127.0.0.3"
            self._redirect(f"http://{host}:{self.server.server_address[1]}{self.path}")
        elif scenario == "program-redirect" and query != f"hop={REDIRECT_HOPS}":
            hop = int(query[4:]) + 1 if query.startswith("hop=") and query[4:].isdigit() else 1
            # Relative to the current address, as a server behind a proxy sends it.
            self._redirect(f"{segment}?hop={hop}")
        elif scenario == "truncated-program":
            data = program_body(state)
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
        else:
            self.send_bytes(200, program_body(state), "application/zip")

    def _signature(self, program):
        try:
            signature = package_signature(self.server.state, program)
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
