import { useStore } from "zustand";
import { primaryButton } from "../main/controls";
import { BrandMark } from "../main/brand";
import { Icon } from "../ui/icon";
import { CoverFrame, CoverTitle } from "./cover-frame";
import type { SetupModel } from "./setup-model";

// Step 4: the closing screen; leaving it ends the set-up.

const CONFETTI = ["bg-sky-400", "bg-amber-400", "bg-rose-400", "bg-emerald-400", "bg-violet-400"];

export function ReadyStep({ model }: { model: SetupModel }) {
  const { form, imported } = useStore(model.store);
  const name = form.nickname.trim() || form.first.trim();
  return (
    <CoverFrame tone="white" label="You're set" at={4} of={4} mascot="circle" aside={<ReadyArt name={name} />}>
      <CoverTitle lines={["You're", "set."]} motion="slam" size="extra" />
      <p className="text-xl text-stone-600">See you in class, {name}.</p>
      <p className="flex flex-wrap items-center gap-2 text-stone-600">
        In class, press
        <span className="inline-flex items-center gap-1.5 rounded-lg border border-stone-300 border-b-[3px] bg-stone-50 px-2.5 py-1 text-sm font-medium text-stone-800">
          <Icon name="mic.fill" size={14} className="text-rose-600" />
          Start recording
        </span>
      </p>
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" className={primaryButton} onClick={() => model.next()}>
          {imported > 0 ? "See your classes" : "Go to my class"}
        </button>
        <button type="button" className="ml-auto rounded-lg px-3 py-2 text-sm font-medium text-stone-500 hover:text-stone-900" onClick={() => model.back()}>
          Back
        </button>
      </div>
    </CoverFrame>
  );
}

function ReadyArt({ name }: { name: string }) {
  return (
    <div aria-hidden="true" className="relative flex w-full max-w-sm flex-col items-center gap-8 py-6">
      <div className="flex w-64 items-center justify-between rounded-b-3xl bg-black px-5 py-2 text-sm text-white shadow-lg">
        <span className="font-semibold">{name}</span>
        <span className="flex items-center gap-1.5 text-xs text-emerald-300">
          <span className="size-1.5 rounded-full bg-emerald-400" />
          Ready
        </span>
      </div>
      <div className="relative grid size-40 place-items-center">
        <span className="absolute inset-0 rounded-full bg-sky-100" />
        <span className="absolute inset-5 rounded-full bg-sky-200/70" />
        <span className="relative">
          <BrandMark size={72} />
        </span>
        {CONFETTI.map((colour, index) => (
          <span
            key={colour}
            className={`absolute size-2.5 rounded-sm ${colour}`}
            style={{ transform: `rotate(${index * 72 + 20}deg) translateY(-92px) rotate(${index * 31}deg)` }}
          />
        ))}
      </div>
      <p className="rounded-full bg-stone-100 px-4 py-2 text-sm font-medium text-stone-700">Help me answer</p>
    </div>
  );
}
