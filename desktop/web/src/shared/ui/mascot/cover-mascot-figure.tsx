import clsx from "clsx";
import { useEffect, useRef, useState } from "react";
import { realClock, type Clock } from "../../logic/clock";
import { prefersReducedMotion } from "../reduced-motion";
import { BEATS, confettiPieces, eyeCentre, LAND_DELAY_MS, lookVector, SPOT_TILT_DEG, type Beat, type Box, type CoverMascotController, type CoverSpot, type Look, type Point } from "./cover-mascot";
import { Cube } from "./cube";

interface CoverMascotProps {
  controller: CoverMascotController;
  spot: CoverSpot;
  size: number;
  burst?: boolean;
  clock?: Clock;
}

const BURST_PIECES = 10;
// The style sheet's flight takes 620 ms; no toss waits longer than this.
const TOSS_LONGEST_MS = 1500;

// The cube drawn large on a cover screen: it follows the pointer and the fields, plays beats and catches tosses.
export function CoverMascot({ controller, spot, size, burst = false, clock = realClock }: CoverMascotProps) {
  const figure = useRef<HTMLDivElement>(null);
  const [look, setLook] = useState<Look>([0, 0]);
  const tilt = SPOT_TILT_DEG[spot];

  useEffect(() => {
    const element = figure.current;
    if (!element) return;
    const lookAt = (target: Point | null, within?: Box) => {
      const rect = element.getBoundingClientRect();
      // A figure not laid out yet (a step still out of sight) looks once it is.
      if (rect.width === 0) return;
      setLook(lookVector(eyeCentre(rect), target, tilt, within));
    };
    const lookAgain = () => lookAt(controller.lastLook.target, controller.lastLook.within);
    const play = (beat: Beat) => {
      if (prefersReducedMotion()) return;
      const parts = BEATS[beat];
      const body = element.querySelector(".fig-cube-body");
      if (parts.body && body) body.animate(parts.body.keyframes, { duration: parts.body.duration_ms, easing: parts.body.easing });
      if (parts.eyes)
        for (const eye of element.querySelectorAll(".fig-cube-eye > svg"))
          eye.animate(parts.eyes.keyframes, { duration: parts.eyes.duration_ms, easing: parts.eyes.easing });
    };
    const toss = (from: Box, text: string) =>
      new Promise<void>((resolve) => {
        if (prefersReducedMotion()) return resolve();
        const flying = document.createElement("span");
        flying.className = "fig-toss";
        // A moving copy of words the page already shows.
        flying.setAttribute("aria-hidden", "true");
        flying.textContent = text;
        const start = { x: from.left, y: from.top + from.height / 2 };
        flying.style.left = `${start.x}px`;
        flying.style.top = `${start.y}px`;
        document.body.append(flying);
        // The screen may move the mascot while the text flies (a sent address changes the form): the flight
        // aims the copy's middle at where the mascot is now, every frame.
        let frame = 0;
        const aim = () => {
          const target = element.getBoundingClientRect();
          flying.style.setProperty("--tv-toss-x", `${target.left + target.width / 2 - start.x - flying.offsetWidth / 2}px`);
          flying.style.setProperty("--tv-toss-y", `${target.top + target.height * 0.48 - start.y - flying.offsetHeight / 2}px`);
          frame = requestAnimationFrame(aim);
        };
        aim();
        let stopWaiting = () => undefined as void;
        const land = () => {
          cancelAnimationFrame(frame);
          stopWaiting();
          if (!flying.isConnected) return;
          flying.remove();
          play("squash");
          resolve();
        };
        flying.addEventListener("animationend", land);
        flying.addEventListener("animationcancel", land);
        // A flight the page never runs (no style sheet, a hidden page) still lands.
        stopWaiting = clock.schedule(TOSS_LONGEST_MS, land);
      });
    const stop = controller.listen({ look: lookAt, play, toss });
    // The pointer anywhere on the page, at most once a frame.
    let frame = 0;
    let pointer: Point = { x: 0, y: 0 };
    const onMove = (event: PointerEvent) => {
      pointer = { x: event.clientX, y: event.clientY };
      frame ||= requestAnimationFrame(() => {
        frame = 0;
        controller.followPointer(pointer);
      });
    };
    window.addEventListener("pointermove", onMove, { passive: true });
    // A new spot, a figure that came into sight or moved with the window looks again at what was looked at last.
    lookAgain();
    const resized = typeof ResizeObserver === "function" ? new ResizeObserver(lookAgain) : null;
    resized?.observe(element);
    const landing = spot === "circle" ? clock.schedule(LAND_DELAY_MS, () => play("land")) : () => undefined;
    return () => {
      stop();
      landing();
      resized?.disconnect();
      cancelAnimationFrame(frame);
      window.removeEventListener("pointermove", onMove);
    };
  }, [controller, spot, tilt, clock]);

  return (
    <div ref={figure} className={clsx("fig-cover-mascot", `fig-cover-${spot}`)} style={{ transform: `rotate(${tilt}deg)` }}>
      {spot === "circle" && <span className="fig-cover-sun" aria-hidden="true" />}
      <Cube size={size} pose="awake" look={look} />
      {burst && (
        <span className="fig-burst" aria-hidden="true" style={{ ["--tv-burst-reach" as string]: `${size * 0.78}px`, ["--tv-burst-delay" as string]: `${LAND_DELAY_MS}ms` }}>
          {Array.from({ length: BURST_PIECES }, (_, i) => (
            <i key={i} style={{ ["--tv-burst-turn" as string]: `${(360 / BURST_PIECES) * i + 18}deg` }} />
          ))}
        </span>
      )}
    </div>
  );
}

// A one-off shower of confetti over a cover screen.
export function Confetti() {
  return (
    <div className="fig-confetti" aria-hidden="true">
      {confettiPieces().map((piece, i) => (
        <i
          key={i}
          style={{
            left: `${piece.x_pct}%`,
            width: piece.size_px / 2,
            height: piece.size_px,
            animationDelay: `${piece.delay_ms}ms`,
            ["--tv-drift" as string]: `${piece.drift}vw`,
            ["--tv-spin" as string]: `${piece.spin_deg}deg`,
          }}
        />
      ))}
    </div>
  );
}
