import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { useStore } from "zustand";
import { boxOf, textEndOf, useCoverMascot, useOnChange } from "../shared/ui/mascot/cover-mascot-context";
import { Icon } from "../shared/ui/icon";
import { Spinner } from "../shared/ui/spinner";
import { graphemes } from "../shared/ui/cover/animated-letters";
import { CoverFrame, CoverTitle } from "../shared/ui/cover/cover-frame";
import { alsoListensFor, nameFromForm, splitSpellings } from "./name-form";
import type { SetupModel } from "./setup-model";

// Step 1: the name professors call the student by, and the spellings the lecture service listens for.

const returnPressed = (event: KeyboardEvent) => event.key === "Enter" && !event.nativeEvent.isComposing;

const lightButton =
  "inline-flex h-11 items-center justify-center gap-2 rounded-xl bg-white px-5 text-[15px] font-medium text-stone-900 transition-colors hover:bg-sky-100 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-400 disabled:cursor-not-allowed disabled:bg-white/15 disabled:text-white/45";

const darkField =
  "h-11 w-full rounded-xl border border-white/15 bg-white/10 px-3.5 text-[15px] text-white placeholder:text-slate-400 focus:border-sky-400 focus:ring-2 focus:ring-sky-400/30 focus:outline-none";

// The stage swap mounts a step out of sight first; the field takes the focus once it can be seen.
function useFocusWhenShown(field: RefObject<HTMLInputElement | null>) {
  useEffect(() => {
    const element = field.current;
    if (!element || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return;
      element.focus();
      observer.disconnect();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [field]);
}

export function NameStep({ model }: { model: SetupModel }) {
  const { form, saving, status } = useStore(model.store);
  const nameField = useRef<HTMLInputElement>(null);
  useFocusWhenShown(nameField);
  const mascot = useCoverMascot();
  useOnChange(form.first, () => {
    if (nameField.current) mascot.look(textEndOf(nameField.current), boxOf(nameField.current));
  });
  // The field freezes while the name is saved: the name was accepted.
  useOnChange(saving, (frozen) => frozen && mascot.play("hop"));
  const [flipped, setFlipped] = useState(false);
  const [scrolled, setScrolled] = useState(0);
  const save = () => void model.saveName();
  const onReturn = (event: KeyboardEvent) => {
    if (!returnPressed(event)) return;
    event.preventDefault();
    save();
  };
  const also = alsoListensFor(form);
  return (
    <CoverFrame
      tone="navy"
      label="Your name"
      at={1}
      of={4}
      mascot="peek"
      aside={
        // The spellings line heads the card, so that it stays in view where the card goes below the fields.
        <div className="flex w-full max-w-sm flex-col gap-3">
          {form.first.trim() !== "" && (
            <div className="flex items-start justify-between gap-3 px-1 text-sm">
              <p className="min-w-0 text-slate-300">
                {also.length > 0 && (
                  <>
                    <span className="text-slate-400">Also listens for </span>
                    {also.join(", ")}
                  </>
                )}
              </p>
              <button type="button" onClick={() => setFlipped(!flipped)} className="shrink-0 font-medium text-sky-300 hover:text-sky-200">
                {flipped ? "Done" : also.length > 0 ? "Edit" : "Spellings"}
              </button>
            </div>
          )}
          {flipped ? <SpellingsCard model={model} /> : <NotchPreview name={form.nickname.trim() || form.first.trim() || "Your name"} />}
        </div>
      }
    >
      <label className="flex flex-col gap-3">
        <CoverTitle tone="navy" lines={["What do professors", "call you?"]} />
        <span className="relative mt-2 block">
          <input
            ref={nameField}
            value={form.first}
            placeholder="Your name"
            autoComplete="given-name"
            readOnly={saving}
            onChange={(event) => model.editName("first", event.target.value)}
            onScroll={(event) => setScrolled(event.currentTarget.scrollLeft)}
            onKeyDown={onReturn}
            className="w-full border-b-2 border-white/25 bg-transparent pb-2 text-4xl font-semibold tracking-tight text-transparent caret-white placeholder:text-white/30 selection:bg-sky-400/40 focus:border-sky-400 focus:outline-none read-only:opacity-70"
          />
          {/* The name drawn letter by letter over the field, which keeps the caret and the selection. */}
          <span
            aria-hidden="true"
            className={`pointer-events-none absolute inset-x-0 top-0 overflow-hidden text-4xl leading-10 font-semibold tracking-tight whitespace-pre text-white ${saving ? "opacity-70" : ""}`}
          >
            <span className="inline-block" style={{ transform: `translateX(${-scrolled}px)` }}>
              {graphemes(form.first).map((letter, index) => (
                <span key={index} className="lt-typed">
                  {letter}
                </span>
              ))}
            </span>
          </span>
        </span>
      </label>
      <div className="grid gap-3 sm:grid-cols-2">
        <label className="flex flex-col gap-1.5 text-sm text-slate-300">
          Last name
          <input value={form.last} autoComplete="family-name" onChange={(event) => model.editName("last", event.target.value)} onKeyDown={onReturn} className={darkField} />
        </label>
        <label className="flex flex-col gap-1.5 text-sm text-slate-300">
          <span className="flex items-center gap-2">
            Nickname
            {form.nickname === "" && <span className="rounded-full bg-white/10 px-2 py-px text-xs text-slate-300">Optional</span>}
          </span>
          <input value={form.nickname} autoComplete="nickname" onChange={(event) => model.editName("nickname", event.target.value)} onKeyDown={onReturn} className={darkField} />
        </label>
      </div>
      <div className="flex flex-col items-start gap-2">
        <button type="button" className={lightButton} disabled={nameFromForm(form) === null} aria-busy={saving} onClick={save}>
          {saving && <Spinner />}
          Continue
        </button>
        <p role="status" className="min-h-5 text-sm text-amber-300">
          {status}
        </p>
      </div>
    </CoverFrame>
  );
}

function NotchPreview({ name }: { name: string }) {
  return (
    <figure aria-label={`In class, when a professor says ${name}`} className="flex flex-col gap-3 rounded-3xl bg-white/5 p-4 ring-1 ring-white/10">
      <div className="mx-auto flex w-56 items-center justify-between rounded-b-2xl bg-black px-4 py-1.5 text-xs text-white">
        <span className="flex items-center gap-1.5">
          <span className="size-1.5 rounded-full bg-emerald-400" />
          Listening
        </span>
        <span className="tabular-nums text-slate-300">12:04</span>
      </div>
      <div className="rounded-2xl bg-white p-4 text-stone-900 shadow-lg">
        <p className="text-xs font-medium text-stone-500">Why does a zero determinant matter?</p>
        <p className="mt-1 text-lg font-semibold">
          It has <mark className="rounded bg-amber-200 px-0.5">no inverse</mark>.
        </p>
        <div className="mt-3 rounded-xl bg-stone-100 px-3 py-2 text-sm">
          <p className="text-xs font-semibold text-stone-600">Why</p>
          <p>
            Its columns are <mark className="rounded bg-amber-200 px-0.5">dependent</mark>
          </p>
        </div>
      </div>
      <div className="flex flex-col gap-1 px-1 text-sm">
        <p className="text-slate-400">Now, who can tell me why that matters?</p>
        <p className="text-slate-200">
          <mark className="rounded bg-sky-400/30 px-1 text-white">{name}</mark>, what do you think?
        </p>
      </div>
    </figure>
  );
}

function SpellingsCard({ model }: { model: SetupModel }) {
  const spellings = splitSpellings(useStore(model.store, (state) => state.form.spellings));
  const [adding, setAdding] = useState("");
  return (
    <section aria-label="It listens for" className="flex flex-col gap-3 rounded-3xl bg-white p-5 text-stone-900 shadow-lg">
      <h2 className="text-sm font-semibold text-stone-500">It listens for</h2>
      <ul className="flex flex-wrap gap-2">
        {spellings.map((spelling) => (
          <li key={spelling} className="flex items-center gap-1 rounded-full bg-stone-100 py-1 pr-1 pl-3 text-sm">
            {spelling}
            <button type="button" aria-label={`Remove ${spelling}`} onClick={() => model.removeSpelling(spelling)} className="grid size-6 place-items-center rounded-full text-stone-500 hover:bg-stone-200 hover:text-stone-900">
              <Icon name="xmark" size={12} strokeWidth={2.2} />
            </button>
          </li>
        ))}
      </ul>
      <input
        aria-label="Add a spelling"
        placeholder="+ Add a spelling"
        value={adding}
        onChange={(event) => setAdding(event.target.value)}
        onKeyDown={(event) => {
          if (!returnPressed(event)) return;
          event.preventDefault();
          if (adding.trim() !== "") model.addSpelling(adding.trim());
          setAdding("");
        }}
        className="h-10 rounded-xl border border-dashed border-stone-300 px-3 text-sm placeholder:text-stone-400 focus:border-sky-600 focus:outline-none"
      />
    </section>
  );
}
