import clsx from "clsx";
import { useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type PointerEvent } from "react";
import { useStore } from "zustand";
import { elapsedMinutes } from "../lecture/card-view";
import { hudLive, type LectureState } from "../lecture/lecture-model";
import { displayChord } from "../platform/chords";
import { Cube } from "../shared/ui/mascot/cube";
import { Flame } from "../shared/ui/mascot/flame";
import { useNow } from "../shared/ui/use-now";
import type { MascotPage } from "./mascot-page";
import { moodOf } from "../shared/ui/mascot/mood";
import { PanelContent, type PanelActions } from "./panel-content";
import { DEFAULT_PLACEMENT } from "./panel-model";
import { PillDrag } from "./pill-drag";
import { logFailure } from "../platform/page-log";

type Tone = "caution" | "quiet" | "live" | null;

function activityTone(lecture: LectureState): Tone {
  if (lecture.status === "recording") return lecture.degraded || lecture.lost ? "caution" : "live";
  if (lecture.status === "starting" || lecture.status === "stopping") return "quiet";
  return lecture.status === "error" ? "caution" : null;
}

// The island at the top of the screen: the strip with the mascot and the lecture's activity, and the panel with
// the live cards below it when open.
export function Island({ page }: { page: MascotPage }) {
  const { platform, clock, lecture: lectureModel, panel, notch, freeze, report } = page;
  const lecture = useStore(lectureModel.store);
  const state = useStore(panel.store);
  const settings = useStore(notch.store);
  const now = useNow(clock);
  const placement = state.placement ?? DEFAULT_PLACEMENT;
  const [dragging, setDragging] = useState(false);
  const measured = useRef<HTMLDivElement>(null);
  const [openHeight, setOpenHeight] = useState<number | null>(null);
  const [seenDiscussion, setSeenDiscussion] = useState(false);

  // While the panel plays its close, it keeps what it showed when the close began.
  const [kept, setKept] = useState({ lecture, stopAsked: state.stopAsked });
  if (state.open && (kept.lecture !== lecture || kept.stopAsked !== state.stopAsked)) setKept({ lecture, stopAsked: state.stopAsked });
  const shownLecture = state.open ? lecture : kept.lecture;
  const shownStop = state.open ? state.stopAsked : kept.stopAsked;

  const drag = useMemo(
    () =>
      new PillDrag(platform.mascot, {
        frame: (callback) => {
          const id = requestAnimationFrame(callback);
          return () => cancelAnimationFrame(id);
        },
        moved: (pill) => panel.moved(pill),
        ended: (rest) => {
          setDragging(false);
          if (rest) platform.settings.write({ islandAt: rest.at, islandDown: rest.down }).catch(logFailure("remember where the island was left"));
          report("island_slide");
        },
      }),
    [platform, panel, report],
  );

  const discussion = lecture.mode?.mode === "discussion";
  if (discussion && !seenDiscussion) setSeenDiscussion(true);

  const renderContent = state.shown && (state.open || state.leaving);
  const shape = !state.present ? "tucked" : state.open && renderContent ? "open" : "closed";
  const wide = state.wide && hudLive(lecture);

  useLayoutEffect(() => {
    const element = measured.current;
    if (!element || !renderContent) return;
    const measure = () => {
      const height = Math.ceil(element.getBoundingClientRect().height);
      if (height === 0) return;
      setOpenHeight((previous) => (previous === height ? previous : height));
      panel.fit(Math.max(0, height - placement.notch.height));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [renderContent, panel, placement.notch.height]);

  const busy = lecture.assist === "asking" || lecture.tool?.status === "asking" || lecture.card?.lookup === "thinking";
  const mood = moodOf({
    status: lecture.status === "ended" ? "idle" : lecture.status,
    degraded: lecture.degraded,
    busy,
    alertAt: lecture.cardAlertAt,
    markedAt: lecture.markedAt,
    lastActivity: now,
    now: clock.now(),
  });
  const pose = state.hovered && shape === "closed" ? "alert" : mood;
  const tone = activityTone(lecture);
  const minutes = settings.notchTime && lecture.startedAt !== null ? `${elapsedMinutes(lecture.startedAt, now)}m` : null;
  const recording = lecture.status === "recording";
  const modeSwitch = state.open && recording && lecture.mode !== null;

  const actions: PanelActions = {
    answerCard: (useful) => lectureModel.answerCard(useful),
    dismissCard: () => lectureModel.dismissCard(),
    dismissTool: () => lectureModel.dismissTool(),
    keepGoing: () => lectureModel.keepGoing(),
    stop: () => {
      report("record_stop");
      platform.capture.stop().catch(logFailure("stop the recording"));
    },
    resize: () => {
      if (!state.big) report("card_bigger");
      panel.resize();
    },
    openApp: () => {
      report("app_open");
      platform.mainWindow.show().catch(logFailure("show the main window"));
    },
    quit: () => platform.app.quit().catch(logFailure("ask the program to quit")),
    askStop: () => panel.askStop(),
    keepRecording: () => panel.keepRecording(),
    assist: () => lectureModel.assist(),
    catchUp: () => lectureModel.catchUp(5),
    suggest: () => lectureModel.suggest(),
    expandHud: () => {
      report("hud_expand");
      lectureModel.expandHud();
    },
    collapseHud: () => {
      report("hud_collapse");
      lectureModel.collapseHud();
    },
    openPoint: () => report("point_open"),
  };

  const pillLook = placement.look === "pill";
  const onPointerDown = (event: PointerEvent<HTMLElement>) => {
    if (!pillLook || shape === "tucked" || event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    panel.pressed();
    drag.down(event.screenX, event.screenY);
  };
  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    if (!drag.active) return;
    if ((event.buttons & 1) === 0) return release();
    drag.move(event.screenX, event.screenY);
    if (drag.isSliding && !dragging) setDragging(true);
  };
  const release = () => {
    if (!drag.active) return;
    const slid = drag.up();
    panel.letGo(slid);
    if (!slid) setDragging(false);
  };
  const onClick = () => {
    if (!drag.click()) panel.toggle();
  };
  const onDoubleClick = () => {
    if (!drag.doubleClickCounts()) return;
    report("app_open");
    platform.mainWindow.show().catch(logFailure("show the main window"));
  };

  const pill = placement.pill ?? null;
  const stageStyle = {
    "--cp-notch-w": `${placement.notch.width}px`,
    "--cp-notch-h": `${placement.notch.height}px`,
    ...(openHeight !== null ? { "--cp-open-h": `${openHeight}px` } : {}),
    ...(pill ? { "--cp-pill-x": `${pill.x}px`, "--cp-pill-y": `${pill.y}px` } : {}),
  } as CSSProperties;

  const figure = discussion ? (
    <Flame size={22} pose={pose} entrance />
  ) : (
    <Cube size={26} pose={pose} entrance={seenDiscussion} />
  );
  const figureNode = modeSwitch ? (
    <button
      type="button"
      className="cp-mascot-tap"
      aria-label={discussion ? "Back to lecture" : "Make it a discussion"}
      title={discussion ? "Back to lecture" : "Make it a discussion"}
      onClick={(event) => {
        event.stopPropagation();
        report(discussion ? "mode_lecture" : "mode_discussion");
        lectureModel.setMode(discussion ? "lecture" : "discussion");
      }}
    >
      {figure}
    </button>
  ) : (
    figure
  );

  return (
    <div
      className="cp-stage"
      data-look={placement.look}
      data-shape={shape}
      data-placed={pill ? "" : undefined}
      data-housing={placement.notch.width === 0 ? "none" : undefined}
      data-size={wide ? "wide" : state.big ? "big" : undefined}
      data-dragging={dragging ? "" : undefined}
      data-hover={(state.hovered || dragging) && shape === "closed" ? "" : undefined}
      style={stageStyle}
    >
      <div className="cp-island">
        <div className="cp-clip">
        <div ref={measured} className="cp-measure">
          <div className="cp-strip">
            <div className="cp-wing cp-wing-left">{figureNode}</div>
            <button
              type="button"
              className="cp-strip-button"
              aria-label={`${state.open ? "Close" : "Open"} the lecture panel${recording ? ", recording" : ""}`}
              aria-expanded={state.open}
              onPointerDown={onPointerDown}
              onPointerMove={onPointerMove}
              onPointerUp={release}
              onPointerCancel={release}
              onLostPointerCapture={release}
              onClick={onClick}
              onDoubleClick={onDoubleClick}
            />
            <div className="cp-wing cp-wing-right" data-tone={tone ?? undefined}>
              {tone && (minutes ? <span className={clsx("cp-time", minutes.length > 3 && "cp-time-small")}>{minutes}</span> : <span className="cp-dot" />)}
            </div>
          </div>
          {renderContent && (
            <div className={clsx("cp-panel", !state.open && "cp-panel-leaving")}>
              <PanelContent
                lecture={shownLecture}
                stopAsked={shownStop}
                big={state.big}
                wide={wide}
                showTranscript={settings.notchTranscript}
                assistChord={displayChord(settings.keys.assist, platform.os)}
                now={now}
                elsewhere={freeze.takes}
                actions={actions}
                clock={clock}
              />
            </div>
          )}
        </div>
        </div>
      </div>
    </div>
  );
}
