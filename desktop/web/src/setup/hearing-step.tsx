import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { primaryButton, secondaryButton } from "../shared/ui/controls";
import { boxOf, centreOf, useCoverMascot, useOnChange } from "../shared/ui/mascot/cover-mascot-context";
import { Icon } from "../shared/ui/icon";
import { Spinner } from "../shared/ui/spinner";
import type { Os } from "../platform/chords";
import { CoverFrame, CoverTitle } from "../shared/ui/cover/cover-frame";
import type { MicrophoneAccess, SetupModel } from "./setup-model";

// Step 2: microphone access, asked through the native side.

const tileLook = (access: MicrophoneAccess) =>
  access === "granted" || access === "unsupported" ? "ready" : access === "denied" ? "blocked" : "ask";

export function HearingStep({ model }: { model: SetupModel }) {
  const microphone = useStore(model.store, (state) => state.microphone);
  const os = model.os;
  const look = tileLook(microphone);
  const tile = useRef<HTMLDivElement>(null);
  const mascot = useCoverMascot();
  useOnChange(microphone, (now) => {
    if (now === "asking" && tile.current) mascot.hold(centreOf(boxOf(tile.current)));
    else mascot.release();
  });
  useEffect(() => () => mascot.release(), [mascot]);
  useOnChange(look, (now) => {
    if (now === "ready") mascot.play("hop");
    if (now === "blocked") mascot.play("shake");
  });
  const blockedNote = microphoneBlockedNote(os);
  return (
    <CoverFrame tone="ice" label="Let it listen" at={2} of={4} mascot="top">
      <CoverTitle lines={["Let it listen."]} motion="wave" />
      <div
        ref={tile}
        className={`flex items-center gap-4 rounded-2xl border bg-white p-4 shadow-sm ${look === "blocked" ? "border-amber-300" : look === "ready" ? "border-emerald-300" : "border-stone-200"}`}
      >
        <span className={`grid size-12 shrink-0 place-items-center rounded-xl ${look === "ready" ? "bg-emerald-100 text-emerald-700" : look === "blocked" ? "bg-amber-100 text-amber-800" : "bg-sky-100 text-sky-700"}`}>
          <Icon name="mic.fill" size={22} />
        </span>
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="text-[17px] font-semibold text-stone-900">Microphone</span>
          <span className="text-sm text-stone-500">{look === "blocked" ? blockedNote : "In the room"}</span>
        </span>
        {look === "ready" && (
          <span className="flex items-center gap-2">
            <Icon name="waveform" size={20} className="text-emerald-600" />
            <span className="inline-flex items-center gap-1 rounded-full bg-emerald-100 px-2.5 py-1 text-xs font-semibold text-emerald-800">
              <Icon name="checkmark" size={12} strokeWidth={2.4} />
              Allowed
            </span>
          </span>
        )}
        {look === "blocked" && <span className="rounded-full bg-amber-100 px-2.5 py-1 text-xs font-semibold text-amber-900">Not allowed</span>}
      </div>
      <p className="text-sm text-stone-500">Audio is transcribed as it is said, never kept.</p>
      <div className="flex flex-wrap items-center gap-2">
        {look === "ready" && (
          <button type="button" className={primaryButton} onClick={() => model.next()}>
            Continue
          </button>
        )}
        {look === "blocked" && (
          <>
            {os !== "linux" && (
              <button type="button" className={primaryButton} onClick={() => model.openMicrophoneSettings()}>
                Open mic settings
              </button>
            )}
            <button type="button" className={secondaryButton} onClick={() => model.next()}>
              Continue
            </button>
          </>
        )}
        {look === "ask" && (
          <>
            <button type="button" className={primaryButton} aria-busy={microphone === "asking"} onClick={() => void model.allowMicrophone()}>
              {microphone === "asking" ? <Spinner /> : <Icon name="mic.fill" />}
              Allow microphone
            </button>
            <button type="button" className={secondaryButton} onClick={() => model.next()}>
              Not now
            </button>
          </>
        )}
        <button type="button" className="ml-auto rounded-lg px-3 py-2 text-sm font-medium text-stone-500 hover:text-stone-900" onClick={() => model.back()}>
          Back
        </button>
      </div>
    </CoverFrame>
  );
}

// What to do about a microphone that could not be opened or was refused, in the system's own words.
export function microphoneBlockedNote(os: Os): string {
  return os === "linux"
    ? "No microphone could be opened. Plug one in or check your sound settings."
    : `Turn it on in ${os === "windows" ? "Settings › Privacy & security" : "System Settings › Privacy & Security"} › Microphone`;
}
