"""Lectures through the program: the options capture_start takes, the reports the page hears, speech played into
the room's microphone, and the check that every packet of audio reached the service."""

import os
import subprocess
import threading
import wave

from systemtest.page import invoke, listen, seen_events
from systemtest.waiting import expect_equal, wait_for

# The recorder sends one Opus packet for each 20 ms of audio.
PACKET_MS = 20


def lecture_options(session_url, session_id, token="dev-token", lecture_id="lecture-1", venue="room"):
    """capture_start's options for a lecture from the default microphone."""
    return {"venue": venue, "microphone": "default", "sessionUrl": session_url, "sessionToken": token,
            "lectureId": lecture_id, "sessionId": session_id, "keys": None}


def stand_in_lecture_options(session_id):
    """A room lecture against the session stand-in that desktop-test's --stand-in started."""
    return lecture_options(os.environ["TARVIK_STAND_IN"].replace("http", "ws", 1) + "/v1/session", session_id)


def capture_statuses(driver):
    """The statuses of the capture://state reports the page has heard, in order."""
    return [payload["status"] for payload in seen_events(driver, "capture://state")]


def start_lecture(driver, options, listener_id):
    """Listens to capture://state, starts the lecture and waits until it records."""
    listen(driver, "capture://state", listener_id)
    expect_equal(invoke(driver, "capture_start", {"options": options}), {"value": None}, "capture_start")
    wait_for("the lecture to record", lambda: "recording" in capture_statuses(driver))


def spoken(text):
    """The text spoken by espeak-ng, as a WAV file in the run's home."""
    path = os.path.join(os.environ["HOME"], "speech.wav")
    subprocess.run(["espeak-ng", "-w", path, text], check=True)
    return path


class Speaker:
    """Plays a speech file into a sink again and again, counting the seconds it played."""

    def __init__(self, device, speech):
        self.device = device
        self.speech = speech
        self.playing = threading.Event()
        self.played_s = 0.0
        self.thread = None

    def start(self):
        self.playing.set()
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def _loop(self):
        # The file's own length, not paplay's running time: under load paplay's start and drain add time that was
        # never sound.
        with wave.open(self.speech) as speech:
            length_s = speech.getnframes() / speech.getframerate()
        while self.playing.is_set():
            subprocess.run(["paplay", f"--device={self.device}", "--latency-msec=20", self.speech], check=True)
            self.played_s += length_s

    def stop(self):
        self.playing.clear()
        self.thread.join()
        return self.played_s


def check_no_audio_lost(record):
    """Every 20 ms of the lecture's timeline reached the development server, across dropped connections; answers
    the seconds of audio received."""
    times = sorted({packet["atMs"] for packet in record["packets"]})
    expected = list(range(times[0], times[-1] + PACKET_MS, PACKET_MS))
    missing = sorted(set(expected) - set(times))
    if missing:
        raise AssertionError(f"{len(missing)} packets never reached the service, from {missing[0]} ms on")
    for connection in record["connections"]:
        expect_equal(connection["pageErrors"], [], f"Ogg pages of connection {connection['index']}")
    expect_equal(record["errors"], [], "protocol faults of the client")
    return len(times) * PACKET_MS / 1000
