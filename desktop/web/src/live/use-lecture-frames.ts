import { useEffect, useState } from "react";
import type { LectureModel, LectureState } from "../lecture/lecture-model";
import { drawOncePerFrame, pageFrames } from "./frame-batch";
import { liveLines, type LiveLine } from "./live-lines";

// The lecture and its transcript lines at most once a frame; unchanged lines keep their objects so they do not
// redraw.
export function useLectureFrames(lecture: LectureModel): { state: LectureState; lines: LiveLine[] } {
  const [view, setView] = useState(() => {
    const state = lecture.store.getState();
    return { state, lines: liveLines(state) };
  });
  useEffect(
    () =>
      drawOncePerFrame(
        (changed) => lecture.store.subscribe(changed),
        () =>
          setView((before) => {
            const state = lecture.store.getState();
            return state === before.state ? before : { state, lines: liveLines(state, before.lines) };
          }),
        pageFrames,
      ),
    [lecture],
  );
  return view;
}
