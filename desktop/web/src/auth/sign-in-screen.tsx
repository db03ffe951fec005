import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import { linkButton, primaryButton, secondaryButton, textField } from "../shared/ui/controls";
import { Cover } from "../shared/ui/cover/cover";
import type { Consent } from "./identity";
import type { LegalLinks } from "../shared/logic/navigation";
import type { Session, SignInClient } from "../platform/sign-in";
import { boxOf, centreOf, CoverMascotScreen, textEndOf, useCoverMascot, useOnChange } from "../shared/ui/mascot/cover-mascot-context";
import { CoverMascot } from "../shared/ui/mascot/cover-mascot-figure";
import { siGoogle } from "simple-icons";
import { Notice } from "../shared/ui/notice";
import { useBrowserName } from "../platform/browser-name";
import { browserPlace } from "../platform/browser-words";
import { BrandMark } from "../shared/ui/brand-mark";
import { ConsentBox } from "./consent-box";
import { CODE_LENGTH, isEmailAddress, SignInModel, SIGN_IN_MESSAGES, type SignInStage } from "./sign-in-model";

export interface SignInScreenProps {
  auth: SignInClient;
  legal: LegalLinks;
  onSignedIn(session: Session, consent: Consent): void;
  // The service ended the student's sign-in while they worked: say so above the form, with their address filled in.
  expired?: boolean;
  email?: string | null;
}

const TITLES: Record<Exclude<SignInStage, "browser">, string> = { start: "Sign in", email: "Check your email" };
export const EXPIRED_TITLE = "Your sign-in has expired.";
const EXPIRED_LINE = "Sign in again to carry on where you were.";
const headline = "text-[34px] leading-[1.1] font-semibold tracking-tight text-stone-900";

export default function SignInScreen(props: SignInScreenProps) {
  return (
    <CoverMascotScreen>
      <SignInStages {...props} />
    </CoverMascotScreen>
  );
}

function SignInStages({ auth, legal, onSignedIn, expired = false, email = null }: SignInScreenProps) {
  const [model] = useState(() => new SignInModel(auth, onSignedIn));
  const mascot = useCoverMascot();
  const state = useStore(model.store);
  const place = browserPlace(useBrowserName());
  useEffect(() => {
    model.open();
    if (email) model.setEmail(email);
  }, [model, email]);
  const status = state.status && (
    <p role={state.status === SIGN_IN_MESSAGES.resent ? "status" : "alert"} className={`text-sm ${state.status === SIGN_IN_MESSAGES.resent ? "text-emerald-700" : "text-red-700"}`}>
      {state.status}
    </p>
  );

  return (
    <Cover
      label={state.stage === "browser" ? `Finish in ${place}` : TITLES[state.stage]}
      mark={
        <div aria-hidden="true" className="pointer-events-none self-start pt-2 pl-1">
          <CoverMascot controller={mascot} spot="top" size={84} />
        </div>
      }
    >
      {expired && state.stage !== "browser" && <Notice icon="lock.fill" tone="warn" title={EXPIRED_TITLE} line={EXPIRED_LINE} />}
      {state.stage === "start" && <StartStage model={model} legal={legal} status={status} />}
      {state.stage === "email" && <EmailStage model={model} status={status} />}
      {state.stage === "browser" && (
        <>
          <h1 className={headline}>
            Finish in
            <br />
            {place}.
          </h1>
          <p className="text-stone-600">Then come back here.</p>
          {status}
          <div className="flex flex-wrap items-center gap-2">
            <button type="button" className={secondaryButton} onClick={() => model.reopenBrowser()}>
              Open the page again
            </button>
            <button type="button" className={linkButton} onClick={() => model.cancelBrowser()}>
              Cancel
            </button>
          </div>
        </>
      )}
    </Cover>
  );
}

function StartStage({ model, legal, status }: { model: SignInModel; legal: LegalLinks; status: ReactNode }) {
  const state = useStore(model.store);
  const emailId = useId();
  const field = useRef<HTMLInputElement>(null);
  const send = useRef<HTMLButtonElement>(null);
  const mascot = useCoverMascot();
  // The address stays out of the field while the mascot catches it.
  const [away, setAway] = useState(false);
  useOnChange(state.email, (email, before) => {
    const valid = isEmailAddress(email);
    if (valid && send.current) mascot.look(centreOf(boxOf(send.current)));
    if (!valid && field.current) mascot.look(textEndOf(field.current), boxOf(field.current));
    if (valid && !isEmailAddress(before)) mascot.play("hop");
    else if (atSigns(email) > atSigns(before)) mascot.play("blink");
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    model.sendCode();
    if (model.store.getState().busy !== "email" || !field.current) return;
    setAway(true);
    void mascot.toss(boxOf(field.current), state.email.trim()).then(() => setAway(false));
  };
  return (
    <>
      <h1 className={headline}>
        <span className="sr-only">Sign in. </span>
        Hear your name.
        <br />
        <span className="text-sky-700">Have your answer.</span>
      </h1>
      <form className="flex flex-col gap-3" onSubmit={submit} noValidate>
        <label htmlFor={emailId} className="text-sm font-medium text-stone-700">
          Email
        </label>
        <input
          ref={field}
          id={emailId}
          type="email"
          autoComplete="email"
          placeholder="you@school.edu"
          className={textField}
          style={away ? { color: "transparent" } : undefined}
          value={state.email}
          aria-invalid={state.status === SIGN_IN_MESSAGES.address}
          onChange={(event) => model.setEmail(event.target.value)}
        />
        {/* The box comes before the button it unlocks, in reading and in tab order. */}
        <ConsentBox checked={state.agreed} onChange={(on) => model.setAgreed(on)} legal={legal} wanted={state.wanted} />
        <button ref={send} type="submit" className={primaryButton} disabled={state.busy !== null}>
          {state.busy === "email" ? "Sending…" : "Email me a code"}
        </button>
      </form>
      {status}
      {state.google && (
        <>
          <div className="flex items-center gap-3 text-xs text-stone-400" aria-hidden="true">
            <span className="h-px flex-1 bg-stone-200" />
            or
            <span className="h-px flex-1 bg-stone-200" />
          </div>
          <button type="button" className={secondaryButton} disabled={state.busy !== null} onClick={() => model.google()}>
            <BrandMark icon={siGoogle} size={18} />
            Continue with Google
          </button>
        </>
      )}
    </>
  );
}

const atSigns = (text: string) => text.split("@").length - 1;

function EmailStage({ model, status }: { model: SignInModel; status: ReactNode }) {
  const state = useStore(model.store);
  const codeId = useId();
  const hintId = useId();
  const field = useRef<HTMLInputElement>(null);
  const mascot = useCoverMascot();
  useOnChange(state.wrong, (wrong) => wrong && mascot.play("shake"));
  useOnChange(state.busy === "code", (checking) => {
    if (!checking || !field.current) return;
    const box = boxOf(field.current);
    mascot.look({ x: box.left - 0.35 * box.width, y: box.top - 6 * box.height });
  });
  // Each new digit: the mascot looks where the next one goes.
  useOnChange(state.code, (code, before) => {
    if (code.length > before.length && code.length < CODE_LENGTH && field.current) mascot.look(textEndOf(field.current), boxOf(field.current));
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    model.checkCode();
  };
  return (
    <>
      <h1 className={headline}>Check your email.</h1>
      <form className="flex flex-col gap-3" onSubmit={submit} noValidate>
        <label htmlFor={codeId} className="text-sm font-medium text-stone-700">
          Code
        </label>
        <input
          ref={field}
          id={codeId}
          autoFocus
          inputMode="numeric"
          autoComplete="one-time-code"
          aria-describedby={hintId}
          aria-invalid={state.wrong}
          className={`${textField} font-medium tracking-[0.4em] tabular-nums`}
          value={state.code}
          onChange={(event) => model.setCode(event.target.value)}
        />
        <p id={hintId} className="text-sm text-stone-500">
          Sent to {state.email.trim()}
        </p>
        <button type="submit" className={primaryButton} disabled={state.code.length < CODE_LENGTH || state.busy === "code"}>
          {state.busy === "code" ? "Signing in…" : "Sign in"}
        </button>
      </form>
      {status}
      <div className="flex items-center justify-between">
        <button type="button" className={linkButton} onClick={() => model.useAnotherEmail()}>
          Use another email
        </button>
        <button type="button" className={linkButton} disabled={state.busy === "email"} onClick={() => model.resend()}>
          {state.busy === "email" ? "Sending…" : "Send a new code"}
        </button>
      </div>
    </>
  );
}
