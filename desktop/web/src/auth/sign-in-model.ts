import { createStore } from "zustand/vanilla";
import type { Session, SignInClient } from "../platform/sign-in";
import { SIGN_IN_CONSENT, type Consent } from "./identity";

export type SignInStage = "start" | "email" | "browser";
export type SignInBusy = null | "email" | "google" | "code";

export const SIGN_IN_MESSAGES = {
  google: "Could not sign in with Google. Try again.",
  address: "Type the email address to send the code to.",
  send: "Could not send the email. Check the address and the connection.",
  code: "That code did not work. Check it, or send a new one.",
  resent: "New code sent.",
  resend: "Could not send a new code yet. Wait a minute, then try again.",
  agree: "Tick the box to agree first.",
} as const;

export const CODE_LENGTH = 6;

export interface SignInState {
  stage: SignInStage;
  email: string;
  code: string;
  wrong: boolean;
  busy: SignInBusy;
  google: boolean;
  agreed: boolean;
  // The box was required but not ticked.
  wanted: boolean;
  status: string | null;
}

const EMAIL_ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isEmailAddress(text: string): boolean {
  return EMAIL_ADDRESS.test(text.trim());
}

const fresh = (google: boolean): SignInState => ({
  stage: "start",
  email: "",
  code: "",
  wrong: false,
  busy: null,
  google,
  agreed: false,
  wanted: false,
  status: null,
});

// The sign-in screen's state and steps. Only the newest action may show a failure: every action takes a number,
// and cancelling or completing makes older numbers stale.
export class SignInModel {
  readonly store = createStore<SignInState>(() => fresh(false));
  private action = 0;
  private completed = false;

  constructor(
    private readonly auth: SignInClient,
    private readonly onSignedIn: (session: Session, consent: Consent) => void,
  ) {}

  private get state() {
    return this.store.getState();
  }

  private set(patch: Partial<SignInState>) {
    this.store.setState(patch);
  }

  open() {
    this.action++;
    this.set(fresh(this.state.google));
    void this.auth.providers().then(
      (providers) => this.set({ google: providers.google }),
      () => this.set({ google: false }),
    );
  }

  setEmail(email: string) {
    this.set({ email, status: this.state.status === SIGN_IN_MESSAGES.agree ? this.state.status : null });
  }

  setAgreed(agreed: boolean) {
    this.set({ agreed, status: this.state.status === SIGN_IN_MESSAGES.agree ? null : this.state.status });
  }

  // Digits only, at most six; the sixth digit checks the code at once.
  setCode(text: string) {
    const code = text.replace(/\D/g, "").slice(0, CODE_LENGTH);
    this.set({ code, wrong: false });
    if (code.length === CODE_LENGTH) this.checkCode();
  }

  private agreedFirst(): boolean {
    if (this.state.agreed) return true;
    this.set({ status: SIGN_IN_MESSAGES.agree, wanted: true });
    return false;
  }

  private begin(): number {
    return ++this.action;
  }

  private isCurrent(action: number): boolean {
    return action === this.action && !this.completed;
  }

  private complete(session: Session) {
    if (this.completed) return;
    this.completed = true;
    this.action++;
    this.onSignedIn(session, SIGN_IN_CONSENT);
  }

  sendCode() {
    if (this.state.busy || !this.agreedFirst()) return;
    if (!isEmailAddress(this.state.email)) {
      this.set({ status: SIGN_IN_MESSAGES.address });
      return;
    }
    const action = this.begin();
    this.set({ busy: "email", code: "", wrong: false, status: null });
    this.auth
      .signInWithEmail(this.state.email.trim(), () => {
        if (this.isCurrent(action)) this.set({ stage: "email", busy: null });
      })
      .then(
        (session) => this.complete(session),
        () => this.isCurrent(action) && this.set({ stage: "start", busy: null, status: SIGN_IN_MESSAGES.send }),
      );
  }

  resend() {
    if (this.state.busy) return;
    const action = this.begin();
    this.set({ busy: "email", status: null });
    this.auth
      .signInWithEmail(this.state.email.trim(), () => {
        if (this.isCurrent(action)) this.set({ busy: null, status: SIGN_IN_MESSAGES.resent });
      })
      .then(
        (session) => this.complete(session),
        () => this.isCurrent(action) && this.set({ busy: null, status: SIGN_IN_MESSAGES.resend }),
      );
  }

  checkCode() {
    if (this.state.busy === "code" || this.state.code.length !== CODE_LENGTH) return;
    const action = this.begin();
    this.set({ busy: "code", status: null });
    this.auth.verifyEmailCode(this.state.email.trim(), this.state.code).then(
      (session) => {
        this.auth.cancel();
        this.complete(session);
      },
      () => this.isCurrent(action) && this.set({ busy: null, code: "", wrong: true, status: SIGN_IN_MESSAGES.code }),
    );
  }

  useAnotherEmail() {
    this.action++;
    this.auth.cancel();
    this.set({ stage: "start", busy: null, code: "", wrong: false, status: null });
  }

  google() {
    if (this.state.busy || !this.agreedFirst()) return;
    const action = this.begin();
    this.set({ stage: "browser", busy: "google", status: null });
    this.auth.signInWithGoogle().then(
      (session) => this.complete(session),
      () => this.isCurrent(action) && this.set({ stage: "start", busy: null, status: SIGN_IN_MESSAGES.google }),
    );
  }

  // A closed or lost browser tab: a new attempt opens the page again, and the old one's end is ignored.
  reopenBrowser() {
    if (this.state.stage !== "browser") return;
    this.action++;
    this.auth.cancel();
    this.set({ busy: null });
    this.google();
  }

  cancelBrowser() {
    this.action++;
    this.auth.cancel();
    this.set({ stage: "start", busy: null });
  }
}
