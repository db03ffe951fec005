"""Messages of a lecture's session feed as the development server plays them to the program (its
/dev/sessions/next script): the speech recognition's words and a name card."""


def token(i, text, segment):
    """The i-th word of the lecture, spoken 300 ms after the one before, in the utterance `segment`."""
    start = 600 + i * 300
    return {"atMs": start + 300, "message": {"type": "tokens", "tokens": [
        {"text": text, "start_ms": start, "end_ms": start + 280, "speaker": "S1", "is_final": True,
         "segment_id": segment}]}}


NAME_CARD = {"type": "card", "trigger": "name", "at_ms": 2500, "name": "Ada", "concept": "Nyquist rate",
             "context": "Ada, what is the slowest rate that keeps a 4 kHz tone?",
             "fragments": [{"text": "The rate must be at least twice the highest frequency.", "anchor_ms": 1800}],
             "answer": "8 kHz: twice the highest frequency."}
