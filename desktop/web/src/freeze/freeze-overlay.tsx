import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { highlight, joinUnits, trailOff } from "../lecture/card-view";
import { Cube } from "../shared/ui/mascot/cube";
import { Icon } from "../shared/ui/icon";
import { growFerns, nameSize, type Ferns } from "./ferns";
import type { FreezeModel, FreezeView } from "./freeze-model";

const quoted = (text: string) => `“${text}”`;

function Lit({ line, lit, bold }: { line: string; lit: string | null; bold?: boolean }) {
  const parts = highlight(line, lit);
  if (!parts) return <>{joinUnits(line)}</>;
  return (
    <>
      {parts[0]}
      {bold ? <strong>{parts[1]}</strong> : <mark className="fz-lit">{parts[1]}</mark>}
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
      className="fz-freeze"
      data-phase={phase}
      role="dialog"
      aria-modal="true"
      aria-label={`${chip}: ${view.name}`}
      onClick={() => model.melt()}
      onAnimationEnd={(event) => event.animationName === "fz-frost-out" && model.melted()}
    >
      <div className="fz-frost" aria-hidden="true">
        <div className="fz-frost-tint" />
        <div className="fz-frost-mist" />
        <div className="fz-frost-grain" />
        {size && <FernDrawing width={size.width} height={size.height} />}
        <div className="fz-frost-rim" />
      </div>
      <div className="fz-stack">
        <Cube size={132} pose="alert" className="fz-mascot" />
        <p className="fz-chip">
          <Icon name={view.preview ? "eye" : "hand.raised"} size={15} />
          {chip}
        </p>
        <h1 className="fz-name" style={{ fontSize: nameSize(view.name, size?.width ?? window.innerWidth) }}>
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
    <svg className="fz-ferns" viewBox={`0 0 ${width} ${height}`} width={width} height={height}>
      <path d={ferns.trunks} strokeWidth={1.6} />
      <path d={ferns.branches} strokeWidth={1.1} />
      <path d={ferns.twigs} strokeWidth={0.7} />
      <path d={ferns.sparks} strokeWidth={1} className="fz-fern-sparks" />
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
    <div className="fz-card" onClick={(event) => event.stopPropagation()}>
      {first && <p className="fz-asked">{first}</p>}
      {topicOnly ? (
        view.answer && <p className="fz-topic">{view.answer}</p>
      ) : (
        <p className="fz-answer">
          {view.thinking && <Icon name="sparkles" size={22} />}
          <Lit line={view.answer} lit={view.lit} />
        </p>
      )}
      {view.points.length > 0 && (
        <div className="fz-points">
          {view.label === "Know this" && <p className="fz-label">Know this</p>}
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
      <div className="fz-buttons">
        <button ref={gotIt} type="button" className="fz-button fz-primary" onClick={() => model.melt()}>
          Got it <kbd>esc</kbd>
        </button>
        <button type="button" className="fz-button" onClick={() => model.openApp()}>
          Open app
        </button>
      </div>
    </div>
  );
}
