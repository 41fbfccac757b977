"""Upgrade service on the path prefix /deduroradize/:

  GET getupgradeinfo/<segment>     JSON with the current program and
                                   default-configuration versions
  GET download/setting/<segment>   zip archive of default configuration files

Scenario switches make it misbehave the ways tests need. They are chosen with
--scenario at start, or at run time with POST /control/scenario and a JSON body
such as {"scenario": "forced-upgrade", "settingVersion": "13"}; GET
/control/scenario shows the current state.
"""

import io
import json
import threading
import time
import zipfile

from .common import LoggedHandler, make_http_server

PREFIX = "/deduroradize/"
INFO_PATH = PREFIX + "getupgradeinfo/"
SETTING_PATH = PREFIX + "download/setting/"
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
}


class UpgradeState:
    """Scenario and versions, shared by the request threads."""

    def __init__(self, segment, program_version, setting_version, scenario="normal",
                 delay_seconds=3.0):
        self.lock = threading.Lock()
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
    ]
    return (f"{setting_version}\n[Broker]\nBrokerListStr=\"{'|'.join(brokers)}\"\n")


def setting_package(state):
    """A configuration package built on the fly: one file at the top, a folder
    and a file in it; the zip-slip scenario adds entries that point outside."""
    s = state.snapshot()
    version = s["settingVersion"]
    if s["scenario"] == "newer-setting":
        version = str(int(version) + 1)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("BrokerConfig.ini", broker_config_text(version))
        archive.writestr(zipfile.ZipInfo("skins/"), b"")
        archive.writestr("skins/notice.txt", "默认配置已更新\n")
        if s["scenario"] == "zip-slip":
            archive.writestr("../escaped.txt", "outside the target\n")
            archive.writestr("skins/../../escaped2.txt", "outside the target\n")
            archive.writestr("/tmp/vorbek_sim_absolute.txt", "absolute path\n")
    return buffer.getvalue()


class UpgradeHandler(LoggedHandler):
    service_name = "upgrade"

    def handle_request(self, method, path, body):
        path = path.split("?", 1)[0]
        state = self.server.state
        if path == CONTROL_PATH:
            self._control(method, body)
            return
        if method != "GET" or not (path.startswith(INFO_PATH) or path.startswith(SETTING_PATH)):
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
        else:
            if scenario == "non-zip":
                self.send_bytes(200, b"<html>maintenance</html>", "text/html")
            else:
                self.send_bytes(200, setting_package(state), "application/zip")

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
