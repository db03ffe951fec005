import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { highlight, trailOff } from "../lecture/card-view";
import { Cube } from "../mascot/figures/cube";
import { Icon } from "../ui/icon";
import { growFerns, nameSize, type Ferns } from "./ferns";
import type { FreezeModel, FreezeView } from "./freeze-model";

const quoted = (text: string) => `“${text}”`;

function Lit({ line, lit, bold }: { line: string; lit: string | null; bold?: boolean }) {
  const parts = highlight(line, lit);
  if (!parts) return <>{line}</>;
  return (
    <>
      {parts[0]}
      {bold ? <strong>{parts[1]}</strong> : <mark className="tv-freeze-lit">{parts[1]}</mark>}
      {parts[2]}
    </>
  );
}

// The full-screen overlay shown when the student's name is called: the name very large over frosted glass, and a
// card with what was asked and what to say.
export function FreezeOverlay({ model }: { model: FreezeModel }) {
  const { view, phase } = useStore(model.store);
  const layer = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);

  useLayoutEffect(() => {
    const element = layer.current;
    if (!element || size) return;
    const { width, height } = element.getBoundingClientRect();
    if (width > 0 && height > 0) setSize({ width, height });
  }, [view, size]);

  if (!view) return null;
  const chip = view.preview ? "Preview · this is what you’ll see" : "They just said your name";
  return (
    <div
      ref={layer}
      className="tv-freeze"
      data-phase={phase}
      role="dialog"
      aria-modal="true"
      aria-label={`${chip}: ${view.name}`}
      onClick={() => model.melt()}
      onAnimationEnd={(event) => event.animationName === "tv-frost-out" && model.melted()}
    >
      <div className="tv-frost" aria-hidden="true">
        <div className="tv-frost-tint" />
        <div className="tv-frost-mist" />
        <div className="tv-frost-grain" />
        {size && <FernDrawing width={size.width} height={size.height} />}
        <div className="tv-frost-rim" />
      </div>
      <div className="tv-freeze-stack">
        <Cube size={132} pose="alert" className="tv-freeze-mascot" />
        <p className="tv-freeze-chip">
          <Icon name={view.preview ? "eye" : "hand.raised"} size={15} />
          {chip}
        </p>
        <h1 className="tv-freeze-name" style={{ fontSize: nameSize(view.name, size?.width ?? window.innerWidth) }}>
          {view.name}
        </h1>
        <FreezeCard view={view} model={model} />
      </div>
    </div>
  );
}

function FernDrawing({ width, height }: { width: number; height: number }) {
  const [ferns] = useState<Ferns>(() => growFerns(width, height));
  return (
    <svg className="tv-ferns" viewBox={`0 0 ${width} ${height}`} width={width} height={height}>
      <path d={ferns.trunks} strokeWidth={1.6} />
      <path d={ferns.branches} strokeWidth={1.1} />
      <path d={ferns.twigs} strokeWidth={0.7} />
      <path d={ferns.sparks} strokeWidth={1} className="tv-fern-sparks" />
    </svg>
  );
}

function FreezeCard({ view, model }: { view: FreezeView; model: FreezeModel }) {
  const gotIt = useRef<HTMLButtonElement>(null);
  useEffect(() => gotIt.current?.focus(), []);
  let first: ReactNode = null;
  if (view.thinking && view.heard) first = quoted(trailOff(view.heard));
  else if (view.asked) first = quoted(view.asked);
  else if (!view.thinking) first = view.answer ? "No question yet. They’re on:" : "No question yet";
  const topicOnly = !view.asked && !view.thinking;
  return (
    <div className="tv-freeze-card" onClick={(event) => event.stopPropagation()}>
      {first && <p className="tv-freeze-asked">{first}</p>}
      {topicOnly ? (
        view.answer && <p className="tv-freeze-topic">{view.answer}</p>
      ) : (
        <p className="tv-freeze-answer">
          {view.thinking && <Icon name="sparkles" size={22} />}
          <Lit line={view.answer} lit={view.lit} />
        </p>
      )}
      {view.points.length > 0 && (
        <div className="tv-freeze-points">
          {view.label === "Know this" && <p className="tv-freeze-label">Know this</p>}
          {view.steps ? (
            <ol>
              {view.points.map((point, index) => (
                <li key={index}>
                  <Lit line={point.text} lit={point.lit} bold />
                </li>
              ))}
            </ol>
          ) : (
            <ul>
              {view.points.map((point, index) => (
                <li key={index}>
                  <Lit line={point.text} lit={point.lit} bold />
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      <div className="tv-freeze-buttons">
        <button ref={gotIt} type="button" className="tv-freeze-button tv-freeze-primary" onClick={() => model.melt()}>
          Got it <kbd>esc</kbd>
        </button>
        <button type="button" className="tv-freeze-button" onClick={() => model.openApp()}>
          Open app
        </button>
      </div>
    </div>
  );
}
