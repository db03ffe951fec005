"""The development server on the address the built web UI names, and the session stand-in that desktop-test's
--stand-in starts; both answer with what they recorded of the program's sessions."""

import contextlib
import json
import os
import subprocess
import urllib.request

from systemtest.program import SOURCE
from systemtest.waiting import BOUND_S

# desktop-test's --own-network gives the run a network of its own, where this address is always free.
DEVSERVER = "http://127.0.0.1:8787"


def start_devserver(*options):
    """Starts the development server with its seed data (or `options`) and waits until it listens."""
    devserver = os.path.join(SOURCE, "devserver")
    server = subprocess.Popen([os.path.join(devserver, "node_modules", ".bin", "tsx"), "src/server.ts", "--port", "8787",
                               *options], cwd=devserver, stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    if "listening on http://127.0.0.1:8787" not in line:
        server.kill()
        raise AssertionError(f"the development server did not start on 8787: {line!r}")
    return server


def stop_devserver(server):
    server.terminate()
    try:
        server.wait(BOUND_S)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


@contextlib.contextmanager
def running_devserver(*options):
    """The development server for the length of a `with` block."""
    server = start_devserver(*options)
    try:
        yield server
    finally:
        stop_devserver(server)


def request(method, path, body=None, bearer=None):
    """A JSON request to the development server; answers the decoded JSON, None for an empty answer."""
    headers = {"content-type": "application/json"}
    if bearer:
        headers["authorization"] = f"Bearer {bearer}"
    data = json.dumps(body).encode() if body is not None else None
    with urllib.request.urlopen(urllib.request.Request(DEVSERVER + path, data=data, method=method, headers=headers),
                                timeout=10) as answer:
        text = answer.read()
        return json.loads(text) if text else None


def session_records():
    """The development server's record of every session so far, by session id."""
    return request("GET", "/dev/sessions")


def stand_in_record(session_id):
    """The session stand-in's record of one session: its connections, with the text frames and audio received."""
    url = f"{os.environ['TARVIK_STAND_IN']}/control/sessions/{session_id}"
    with urllib.request.urlopen(url, timeout=5) as answer:
        return json.load(answer)


def stand_in_texts(session_id):
    """The client's text frames as the stand-in received them, exactly."""
    record = stand_in_record(session_id)
    return [text["raw"] for connection in record["connections"] for text in connection["texts"]]
