import { useEffect, useState } from "react";
import type { LectureModel, LectureState } from "../lecture/lecture-model";
import { liveLines, type LiveLine } from "./live-lines";

// A lecture change waits at most this long for a frame to draw it in.
const FRAME_FALLBACK_MS = 100;

// The lecture and its transcript lines at most once a frame, so a fast feed's messages redraw the page together;
// unchanged lines keep their objects so they do not redraw.
export function useLectureFrames(lecture: LectureModel): { state: LectureState; lines: LiveLine[] } {
  const [view, setView] = useState(() => {
    const state = lecture.store.getState();
    return { state, lines: liveLines(state) };
  });
  useEffect(() => {
    let frame = 0;
    let fallback = 0;
    const draw = () => {
      cancelAnimationFrame(frame);
      clearTimeout(fallback);
      frame = fallback = 0;
      setView((before) => {
        const state = lecture.store.getState();
        return state === before.state ? before : { state, lines: liveLines(state, before.lines) };
      });
    };
    // A hidden window gets no frames, and may lose its pending one: it draws at once or on the timer instead.
    const unsubscribe = lecture.store.subscribe(() => {
      if (document.hidden) draw();
      else if (frame === 0) {
        frame = requestAnimationFrame(draw);
        fallback = window.setTimeout(draw, FRAME_FALLBACK_MS);
      }
    });
    draw();
    return () => {
      unsubscribe();
      cancelAnimationFrame(frame);
      clearTimeout(fallback);
    };
  }, [lecture]);
  return view;
}
