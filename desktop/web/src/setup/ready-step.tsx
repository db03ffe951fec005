import { useStore } from "zustand";
import { primaryButton } from "../shared/ui/controls";
import { useCoverMascot } from "../shared/ui/mascot/cover-mascot-context";
import { Confetti, CoverMascot } from "../shared/ui/mascot/cover-mascot-figure";
import { Icon } from "../shared/ui/icon";
import { AnimatedLetters } from "../shared/ui/cover/animated-letters";
import { CoverFrame, CoverTitle } from "../shared/ui/cover/cover-frame";
import type { Os } from "../platform/chords";
import { microphoneBlockedNote } from "./hearing-step";
import type { MicrophoneAccess, SetupModel } from "./setup-model";

// Step 4: the closing screen; leaving it ends the set-up.

export interface ReadyTexts {
  title: [string, string];
  // What is still missing, each a sentence.
  missing: string[];
  button: string;
}

// "You're set." only when the microphone can be heard; what was refused or skipped is said, not hidden.
export function readyTexts(microphone: MicrophoneAccess, imported: number, os: Os): ReadyTexts {
  const refused = microphone === "denied";
  const missing = [
    ...(refused ? [microphoneBlockedNote(os)] : []),
    ...(imported === 0 ? ["No classes brought in yet: add them from Home whenever you like."] : []),
  ];
  return { title: refused ? ["Almost", "set."] : ["You're", "set."], missing, button: imported > 0 ? "See your classes" : "Go to Home" };
}

export function ReadyStep({ model }: { model: SetupModel }) {
  const { form, imported, microphone } = useStore(model.store);
  const name = form.nickname.trim() || form.first.trim();
  const texts = readyTexts(microphone, imported, model.os);
  return (
    <CoverFrame tone="white" label={texts.title.join(" ").replace(/\.$/, "")} at={4} of={4} aside={<ReadyArt name={name} />}>
      <Confetti />
      <CoverTitle lines={texts.title} motion="slam" size="extra" />
      <p className="text-xl text-stone-600">See you in class, {name}.</p>
      <p className="flex flex-wrap items-center gap-x-1.5 text-stone-600">
        In class, press
        <span className="inline-flex items-center gap-1 font-semibold whitespace-nowrap text-stone-900">
          <Icon name="mic.fill" size={14} className="text-rose-600" />
          Start recording
        </span>
      </p>
      {texts.missing.length > 0 && (
        <ul aria-label="Still to do" className="flex flex-col gap-2">
          {texts.missing.map((line) => (
            <li key={line} className="flex items-start gap-2 rounded-xl bg-amber-50 px-3.5 py-2.5 text-sm text-amber-900">
              <Icon name="exclamationmark.circle" size={16} className="mt-0.5 shrink-0" />
              {line}
            </li>
          ))}
        </ul>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" className={primaryButton} onClick={() => model.next()}>
          {texts.button}
        </button>
        <button type="button" className="ml-auto rounded-lg px-3 py-2 text-sm font-medium text-stone-500 hover:text-stone-900" onClick={() => model.back()}>
          Back
        </button>
      </div>
    </CoverFrame>
  );
}

// The notch greeting the student by name, the mascot landing on its sun, and what it will help with.
function ReadyArt({ name }: { name: string }) {
  const controller = useCoverMascot();
  return (
    <div aria-hidden="true" className="flex w-full max-w-sm flex-col items-center gap-16 py-4">
      <div className="flex w-64 items-center justify-between gap-3 rounded-b-3xl bg-black px-5 py-2 text-sm text-white shadow-lg">
        <span className="min-w-0 truncate font-semibold">
          <AnimatedLetters text={name} motion="type" />
        </span>
        <span className="flex shrink-0 items-center gap-1.5 text-xs text-emerald-300">
          <span className="size-1.5 rounded-full bg-emerald-400" />
          Ready
        </span>
      </div>
      <CoverMascot controller={controller} spot="circle" size={120} burst />
      <p className="flex items-center gap-2 rounded-full bg-stone-100 px-4 py-2 text-sm font-medium text-stone-700">
        <Icon name="sparkles" size={15} className="text-amber-500" />
        Help me answer
      </p>
    </div>
  );
}
